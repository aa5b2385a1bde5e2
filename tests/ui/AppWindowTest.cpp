#include "support/TestSupport.h"
#include "support/VirtualDisplay.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <set>
#include <thread>

#include <unistd.h>

// The program as a player starts it: on a real X server, without any test
// harness showing its window for it.

namespace {

using namespace std::chrono_literals;
using pellamy::test::VirtualDisplay;

std::optional<std::string> windowName(Display *display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 256, False, utf8, &type, &format, &count,
                           &after, &data) == Success && data) {
        std::string name(reinterpret_cast<char *>(data), count);
        XFree(data);
        return name;
    }
    char *plain = nullptr;
    if (XFetchName(display, window, &plain) && plain) {
        std::string name(plain);
        XFree(plain);
        return name;
    }
    return std::nullopt;
}

// A window with the given title that the X server shows, anywhere in the tree.
std::optional<Window> viewableWindowNamed(Display *display, Window parent, const std::string &title)
{
    Window root, ancestor, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &ancestor, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes)
            || attributes.map_state != IsViewable)
            continue;
        if (windowName(display, children[i]) == title)
            found = children[i];
        else
            found = viewableWindowNamed(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// The number of different colours in the window's picture, as the X server
// holds it (a sample of every fourth pixel each way).
size_t colourCount(Display *display, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XImage *image = XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < attributes.height; y += 4)
        for (int x = 0; x < attributes.width; x += 4)
            colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return colours.size();
}

} // namespace

TEST(AppWindow, StartedAsAPlayerStartsItShowsItsWindow)
{
    VirtualDisplay server;
    ASSERT_FALSE(server.name().isEmpty()) << "Xvfb did not start";

    pellamy::test::TempDir home;
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), server.name());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy"), {});
    ASSERT_TRUE(app.waitForStarted(5000)) << app.errorString().toStdString();

    Display *display = XOpenDisplay(server.name().toLocal8Bit().constData());
    ASSERT_NE(display, nullptr);
    std::optional<Window> window;
    size_t colours = 0;
    // Found, then drawn: the first frame may take a moment on a software renderer.
    for (auto waited = 0ms; waited < 20s && colours < 16; waited += 250ms) {
        std::this_thread::sleep_for(250ms);
        if (!window)
            window = viewableWindowNamed(display, DefaultRootWindow(display), "Pellamy");
        if (window)
            colours = colourCount(display, *window);
    }
    XCloseDisplay(display);

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    app.waitForFinished(5000);

    ASSERT_TRUE(window.has_value()) << "no window titled Pellamy was mapped; the program said: "
                                    << app.readAllStandardError().toStdString();
    EXPECT_GE(colours, 16u) << "the window is mapped but blank";
}
