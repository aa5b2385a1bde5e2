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

// Where `window` (a top-level window, a child of the root) lies in the stack:
// a higher number is nearer the viewer.
int stackingPosition(Display *display, Window window)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return -1;
    int position = -1;
    for (unsigned int i = 0; i < count; ++i) {
        // The program's window may sit inside a frame of its own making.
        Window inner = children[i];
        if (inner == window || viewableWindowNamed(display, inner, "Pellamy") == window)
            position = int(i);
    }
    if (children)
        XFree(children);
    return position;
}

// The staged program, started on `display` with its own settings and data.
class Program {
public:
    Program(const QString &display, const pellamy::test::TempDir &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(PELLAMY_STAGE_DIR "/bin/pellamy"), {});
        m_started = m_process.waitForStarted(5000);
    }
    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    bool m_started = false;
};

// Waits until a window titled "Pellamy" is mapped and drawn; its number of
// colours tells a drawn window from a blank one.
std::optional<Window> drawnWindow(Display *display, size_t &colours)
{
    std::optional<Window> window;
    colours = 0;
    // The first frame may take a moment on a software renderer.
    for (auto waited = 0ms; waited < 20s && colours < 16; waited += 250ms) {
        std::this_thread::sleep_for(250ms);
        if (!window)
            window = viewableWindowNamed(display, DefaultRootWindow(display), "Pellamy");
        if (window)
            colours = colourCount(display, *window);
    }
    return window;
}

} // namespace

TEST(AppWindow, StartedAsAPlayerStartsItShowsItsWindow)
{
    VirtualDisplay server;
    ASSERT_FALSE(server.name().isEmpty()) << "Xvfb did not start";

    pellamy::test::TempDir home;
    Program app(server.name(), home);
    ASSERT_TRUE(app.started()) << app.process().errorString().toStdString();

    Display *display = XOpenDisplay(server.name().toLocal8Bit().constData());
    ASSERT_NE(display, nullptr);
    size_t colours = 0;
    const std::optional<Window> window = drawnWindow(display, colours);
    XCloseDisplay(display);

    ASSERT_TRUE(window.has_value()) << "no window titled Pellamy was mapped; the program said: "
                                    << app.process().readAllStandardError().toStdString();
    EXPECT_GE(colours, 16u) << "the window is mapped but blank";
}

// A second start does not run a second copy: it brings the running window
// out from under another window and ends.
TEST(AppWindow, ASecondStartBringsTheRunningWindowForward)
{
    VirtualDisplay server;
    ASSERT_FALSE(server.name().isEmpty()) << "Xvfb did not start";
    pellamy::test::TempDir home;
    Program first(server.name(), home);
    ASSERT_TRUE(first.started());

    Display *display = XOpenDisplay(server.name().toLocal8Bit().constData());
    ASSERT_NE(display, nullptr);
    size_t colours = 0;
    const std::optional<Window> window = drawnWindow(display, colours);
    ASSERT_TRUE(window.has_value()) << first.process().readAllStandardError().toStdString();

    // Another program's window over it.
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1400, 900, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_LT(stackingPosition(display, *window), stackingPosition(display, cover));

    Program second(server.name(), home);
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(second.process().waitForFinished(10000)) << "the second start kept running";
    EXPECT_EQ(second.process().exitCode(), 0);

    bool forward = false;
    for (auto waited = 0ms; waited < 5s && !forward; waited += 100ms) {
        std::this_thread::sleep_for(100ms);
        forward = stackingPosition(display, *window) > stackingPosition(display, cover);
    }
    EXPECT_TRUE(forward) << "the running window stayed under the other window";
    EXPECT_EQ(first.process().state(), QProcess::Running);
    XCloseDisplay(display);
}

