/*
 * Loads the app's main QML window with a model chosen per test, sets fields, then checks which
 * texts are shown or enabled, which operations reach the model, and saves screenshots to a folder.
 * The Screens fixture routes warnings into a list that fails the test at teardown, points settings
 * and the data home at temporary folders, and builds a new engine for each show(). Items are found
 * through the text property by walking the visual tree and are clicked at their centres; scene
 * clocks are frozen for repeatable pictures. Most tests use FakeModel, two use AppModel. show()
 * must come before any lookup, and closeWindow() before a model goes away.
 */
#include "FakeModel.h"
#include "engine/Bundle.h"
#include "model/AppModel.h"
#include "base/PellError.h"
#include "support/TestSupport.h"
#include "ui/SceneClock.h"

#include "Version.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <gtest/gtest.h>

#include <memory>

// Links in the statically built QML plugin, so that loading the main window can resolve its
// module's types.
Q_IMPORT_QML_PLUGIN(PellamyPlugin)

// Readable failures for texts and lists of calls.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A plain message handler gets no context pointer, so collected messages live in this global.
QStringList g_messages;

// Debug and info lines are dropped; warnings and worse are kept, so any QML binding or type
// warning fails the test in TearDown.
void collectMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages << message;
}

// The window of the app, loaded with a fake model in a given state.
class Screens : public testing::Test {
protected:
    // The software renderer makes grabWindow work with no GPU. mkpath also succeeds when the
    // folder already exists.
    static void SetUpTestSuite()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QDir().mkpath(QStringLiteral(PELLAMY_SCREENS_DIR));
    }

    // Cleared before the handler is installed so nothing from an earlier test is counted; the
    // previous handler is kept to be restored.
    void SetUp() override
    {
        g_messages.clear();
        m_previousHandler = qInstallMessageHandler(collectMessages);
        // The real model's settings and support folder stay in the test's own folders.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        // Qt consults XDG_DATA_HOME for data locations on Linux, so a real model's files land in
        // this test's temporary folder.
        qputenv("XDG_DATA_HOME", m_dataDir.path().toLocal8Bit());
    }

    // The engine goes first so warnings raised while the window is destroyed are still collected,
    // and only then is the handler restored and the list checked.
    void TearDown() override
    {
        m_engine.reset();
        qInstallMessageHandler(m_previousHandler);
        EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(QLatin1Char('\n')).toStdString();
    }

    // At the design size, whatever the (offscreen, 800 x 600) screen; or
    // fitted to the screen as the program is.
    enum class Size { design, fitted };

    // Each call builds a fresh engine; replacing the old one destroys any window shown before.
    // With no object given, the fixture's model is used.
    QQuickWindow *show(QObject *shown = nullptr, Size size = Size::design)
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue<QObject *>(shown ? shown : &model)}};
        // A fit of 1.0 pins the design size; when it is left out the view computes its own fit
        // from the screen, as WindowFitsASmallScreen checks.
        if (size == Size::design)
            properties.insert(QStringLiteral("fit"), 1.0);
        m_engine->setInitialProperties(properties);
        m_engine->load(QUrl(QStringLiteral("qrc:/Pellamy/MainWindow.qml")));
        // Null when loading produced no root object; callers ASSERT on it.
        if (m_engine->rootObjects().isEmpty())
            return nullptr;
        // The first root object is expected to be the window; qobject_cast gives null for anything
        // else.
        auto *window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        window->show();
        // Waiting for exposure gives a rendered scene before any grab or click.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // Stops every scene clock at `seconds` so that pictures are repeatable.
    static void freezeScene(QQuickWindow *window, double seconds)
    {
        // Each clock is stopped before its time is set, so it cannot move on between setting and
        // grabbing.
        for (SceneClock *clock : window->findChildren<SceneClock *>()) {
            clock->setRunning(false);
            clock->setSeconds(seconds);
        }
    }

    // Saves to "<name>.png" in the screens folder and returns the image so a caller can crop it.
    static QImage save(QQuickWindow *window, const QString &name)
    {
        // A short pause lets pending updates and bindings render before the grab.
        QTest::qWait(30);
        const QImage image = window->grabWindow();
        EXPECT_FALSE(image.isNull());
        image.save(QStringLiteral(PELLAMY_SCREENS_DIR "/") + name + QStringLiteral(".png"));
        return image;
    }

    // Every one of `texts` is on screen.
    static void expectShown(QQuickWindow *window, std::initializer_list<const char *> texts)
    {
        // Each missing text is reported on its own, with the text streamed into the failure.
        for (const char *text : texts)
            EXPECT_NE(findText(window, QString::fromUtf8(text)), nullptr) << text;
    }

    // The visible item showing `text` (a Text, a button), or null.
    static QQuickItem *findText(QQuickWindow *window, const QString &text)
    {
        // Starts from the content item, the top of the window's visual tree.
        return findText(window->contentItem(), text);
    }

    // Walks the visual tree: list delegates and popups have no object parent.
    static QQuickItem *findText(QQuickItem *item, const QString &text)
    {
        // A hidden or fully transparent item hides its whole subtree, so the search stops here.
        // Items with no text property read as an empty string, so searching for an empty text
        // would match them.
        if (!item->isVisible() || item->opacity() == 0)
            return nullptr;
        if (item->property("text").toString() == text)
            return item;
        // Depth first, in child order; the first match wins.
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findText(child, text))
                return found;
        return nullptr;
    }

    // isVisible already folds in the parents' visibility, but opacity does not, so every
    // ancestor's opacity is checked up the chain.
    static bool effectivelyVisible(QQuickItem *item)
    {
        for (; item; item = item->parentItem()) {
            if (!item->isVisible() || item->opacity() == 0)
                return false;
        }
        return true;
    }

    // An ASSERT here only leaves this helper; the calling test goes on unless it checks too.
    static void click(QQuickWindow *window, QQuickItem *item)
    {
        ASSERT_NE(item, nullptr);
        // The centre in scene coordinates, which for the content item's scene are window
        // coordinates.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    // Requiring an "opened" property picks the popup itself rather than any other object that
    // carries the same title.
    static QObject *openPanel(QQuickWindow *window)
    {
        for (QObject *child : window->findChildren<QObject *>())
            if (child->property("title").toString() == QStringLiteral("Choose your disc or ISO")
                && child->metaObject()->indexOfProperty("opened") >= 0)
                return child;
        return nullptr;
    }

    // Ends the window before a model that lives shorter than the fixture.
    void closeWindow() { m_engine.reset(); }

    // Declared before the engine, so in the fixture's own destruction the engine, and with it the
    // window, goes first.
    FakeModel model;

private:
    // Both folders are removed when the fixture is destroyed, with what the real model wrote into
    // them.
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_dataDir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QtMessageHandler m_previousHandler = nullptr;
};

// Makes a QString from UTF-8 text, for strings with ellipses, dashes and other non-ASCII
// characters.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// One key click per character, sent to the window's focus; it relies on each character mapping to
// a key.
void typeText(QWindow *window, const char *text)
{
    for (; *text; ++text)
        QTest::keyClick(window, *text);
}

} // namespace

// The idle welcome screen at the design size of 1100 by 720. Equal minimum and maximum sizes mean
// the window cannot be resized.
TEST_F(Screens, WelcomeIdle)
{
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Pellamy"));
    QQuickItem *root = window->findChild<QQuickItem *>(QStringLiteral("rootView"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->size(), QSizeF(1100, 720));
    EXPECT_EQ(window->width(), 1100);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_NE(findText(window, u("Drop your disc or ISO here")), nullptr);
    EXPECT_NE(findText(window, u("Pellamy includes nothing from the game. You need your own original copy of The Neverhood.")), nullptr);
    QQuickItem *choose = findText(window, u("Choose file…"));
    ASSERT_NE(choose, nullptr);
    EXPECT_TRUE(choose->isEnabled());
    save(window, QStringLiteral("welcome-idle"));

    click(window, choose);
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("chooseDisc")});
    // With discInDrive empty the drive button is not shown.
    EXPECT_EQ(findText(window, u("Disc in drive")), nullptr);
}

// A non-empty discInDrive offers a drive button next to the file chooser, and the button calls
// openDiscInDrive.
TEST_F(Screens, WelcomeOffersTheGameDiscInADrive)
{
    model.insert(QStringLiteral("discInDrive"), QStringLiteral("/dev/sr0"));
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    QQuickItem *drive = findText(window, u("Disc in drive"));
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->isEnabled());
    EXPECT_NE(findText(window, u("Choose file…")), nullptr);
    save(window, QStringLiteral("welcome-disc-in-drive"));
    click(window, drive);
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("openDiscInDrive")});

    // busy turns true after the window is shown; processEvents lets the binding update before
    // enabled is read.
    model.insert(QStringLiteral("busy"), true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(drive->isEnabled());
}

// While busy, the copy progress replaces the drop prompt and the file chooser is disabled, but
// drops still go through.
TEST_F(Screens, WelcomeBusyShowsTheCopyAndStillTakesDrops)
{
    model.insert(QStringLiteral("busy"), true);
    model.insert(QStringLiteral("importBytesDone"), qint64(312'000'000));
    model.insert(QStringLiteral("importBytesTotal"), qint64(598'000'000));
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(findText(window, u("Copying the game from your disc…")), nullptr);
    EXPECT_EQ(findText(window, u("Drop your disc or ISO here")), nullptr);
    // The test expects the bytes in decimal megabytes: 312,000,000 reads as "312 MB".
    EXPECT_NE(findText(window, u("312 MB of 598 MB")), nullptr);
    QQuickItem *choose = findText(window, u("Choose file…"));
    ASSERT_NE(choose, nullptr);
    EXPECT_FALSE(choose->isEnabled());
    save(window, QStringLiteral("welcome-busy"));

    // Two files dropped on the zone: only the first reaches the model, busy or not.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/discs/first.iso")),
                  QUrl::fromLocalFile(QStringLiteral("/discs/second.iso"))});
    // A point inside the drop zone at the design size.
    const QPoint zone(550, 420);
    QDragEnterEvent enter(zone, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    save(window, QStringLiteral("welcome-drop-hover"));
    QDropEvent drop(QPointF(zone), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    // The drop may reach the model later, so it is polled; remembered comes through as false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.calls == QStringList{QStringLiteral("open file:///discs/first.iso false")}; })) << model.calls.join(QLatin1Char(',')).toStdString();
}

// A drag carrying only text is refused, and nothing reaches the model.
TEST_F(Screens, WelcomeRefusesDragsWithoutFiles)
{
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    QMimeData mime;
    mime.setText(QStringLiteral("just some words"));
    const QPoint zone(550, 420);
    QDragEnterEvent enter(zone, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // A short wait so that a queued call would have arrived before the list is checked.
    QTest::qWait(20);
    EXPECT_TRUE(model.calls.isEmpty());
}

// A web link is not a disc: dragged alone it is refused; dragged with a file,
// the file is what reaches the model.
TEST_F(Screens, WelcomeTakesOnlyLocalFiles)
{
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    const QPoint zone(550, 420);
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://example.org/neverhood.iso"))});
    QDragEnterEvent enterLink(zone, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enterLink);
    EXPECT_FALSE(enterLink.isAccepted());
    // Ends the refused drag before a new one enters.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);

    QMimeData mixed;
    mixed.setUrls({QUrl(QStringLiteral("https://example.org/a.iso")), QUrl::fromLocalFile(QStringLiteral("/discs/b.iso"))});
    QDragEnterEvent enter(zone, Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // One local file among the URLs is enough for the drag to be taken.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(zone), Qt::CopyAction, &mixed, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.calls.isEmpty(); }));
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("open file:///discs/b.iso false")});
}

// An error message takes the notice's place, and the notice comes back as soon as the error is
// cleared.
TEST_F(Screens, WelcomeErrorReplacesTheNotice)
{
    const QString error = u("This doesn’t look like a disc of The Neverhood. Pellamy needs the original Windows CD "
                            "(or an ISO made from it).");
    model.insert(QStringLiteral("errorMessage"), error);
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(findText(window, error), nullptr);
    EXPECT_EQ(findText(window, u("Pellamy includes nothing from the game. You need your own original copy of The Neverhood.")), nullptr);
    save(window, QStringLiteral("welcome-error"));

    model.insert(QStringLiteral("errorMessage"), QString());
    // Checked with no wait: clearing the field is enough for the binding to bring the notice back.
    EXPECT_NE(findText(window, u("Pellamy includes nothing from the game. You need your own original copy of The Neverhood.")), nullptr);
}

// The enhancing screen at the start of a run, with its stage text and its promise to keep work
// local.
TEST_F(Screens, EnhanceAtZero)
{
    model.insert(QStringLiteral("screen"), int(FakeModel::enhancing));
    model.insert(QStringLiteral("isEnhancing"), true);
    model.insert(QStringLiteral("stage"), u("Reading your disc…"));
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    // A fixed scene time keeps the screenshot the same from run to run.
    freezeScene(window, 1.0);
    expectShown(window, {
        "Reading your disc…",
        "Re-sculpting the world in HD",
        "Everything stays on this computer. Nothing is uploaded."
    });
    save(window, QStringLiteral("enhance-zero"));
}

// A run half done: 120 of 240, and 150 seconds left, which the test expects to read as about 3
// minutes.
TEST_F(Screens, EnhanceMidRunAndItsButtons)
{
    model.insert(QStringLiteral("screen"), int(FakeModel::enhancing));
    model.insert(QStringLiteral("isEnhancing"), true);
    model.insert(QStringLiteral("stage"), u("Sculpting in HD…"));
    model.insert(QStringLiteral("done"), qint64(120));
    model.insert(QStringLiteral("total"), qint64(240));
    model.insert(QStringLiteral("secondsLeft"), qint64(150));
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    freezeScene(window, 3.0);
    EXPECT_NE(findText(window, u("120 of 240 backgrounds")), nullptr);
    EXPECT_NE(findText(window, u("about 3 minutes left")), nullptr);
    save(window, QStringLiteral("enhance-mid-run"));

    click(window, findText(window, u("Skip HD for now")));
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("skipEnhance")});
    model.calls.clear();
    click(window, findText(window, u("Play now")));
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("play")});
    // FakeModel::play only records, so the screen being ready shows the view wrote the field
    // itself.
    EXPECT_EQ(model.value(QStringLiteral("screen")).toInt(), int(FakeModel::ready));
}

// Saves the whole window and, cropped, the scene alone at each moment the ScenePose tests check.
TEST_F(Screens, SceneAtEachMomentOfTheLoop)
{
    model.insert(QStringLiteral("screen"), int(FakeModel::enhancing));
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    SceneClock *clock = window->findChild<SceneClock *>();
    ASSERT_NE(clock, nullptr);
    QQuickItem *scene = clock->parentItem();
    for (double phase : {1.0, 2.0, 3.0, 3.5, 4.0, 4.2}) {
        freezeScene(window, phase);
        // The scene's own rectangle in window coordinates, used to crop the grab.
        const QRectF area = scene->mapRectToScene(QRectF(0, 0, scene->width(), scene->height()));
        // One decimal in the name, so 3.5 saves as "scene-3.5".
        const QImage picture = save(window, QStringLiteral("scene-%1").arg(phase, 0, 'f', 1));
        picture.copy(area.toRect()).save(QStringLiteral(PELLAMY_SCREENS_DIR "/scene-%1-only.png").arg(phase, 0, 'f', 1));
    }
}

// The ready screen before any HD work: the disc has a source but no discName.
TEST_F(Screens, ReadyWithoutHd)
{
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    model.insert(QStringLiteral("disc"), QVariantMap{{QStringLiteral("source"), QStringLiteral("/home/p/.local/share/Pellamy/game")}});
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    expectShown(window, {
        "ORIGINAL GRAPHICS",
        "Make HD backgrounds",
        "Runs on this computer",
        "Not made yet",
        "game", // no remembered name: the folder's
        "Optional · takes a while, about 3 GB",
        "Optional · about 20 minutes"
    });
    save(window, QStringLiteral("ready-without-hd"));

    // Return presses Play; the HD card starts a first run on its screen.
    QTest::keyClick(window, Qt::Key_Return);
    click(window, findText(window, u("Make HD backgrounds")));
    // showScreen true, redo false: a first run shown on its screen.
    EXPECT_EQ(model.calls, (QStringList{QStringLiteral("play"), QStringLiteral("startEnhance true false")}));
}

// With HD backgrounds made the badge and counts change, and the five switches write their model
// fields directly.
TEST_F(Screens, ReadyWithHdAndTheSwitches)
{
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    model.insert(QStringLiteral("disc"), QVariantMap{{QStringLiteral("source"), QStringLiteral("/home/p/.local/share/Pellamy/game")}});
    model.insert(QStringLiteral("discName"), QStringLiteral("NEVERHOOD.iso"));
    model.insert(QStringLiteral("hdImageCount"), 300);
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    expectShown(window, {
        "HD BACKGROUNDS READY",
        "Re-sculpt HD",
        "300 scenes ready",
        "300 re-sculpted scenes",
        "NEVERHOOD.iso"
    });
    save(window, QStringLiteral("ready-with-hd"));

    // Each switch writes its field, and follows the model afterwards.
    const char *fields[] = {"hdEnabled", "smoothPicture", "hdVideos", "hdSprites", "fullScreen"};
    // Found in findChildren order, which the loop below relies on matching fields; only visible
    // switches count.
    const QList<QQuickItem *> switches = [&] {
        QList<QQuickItem *> found;
        for (QQuickItem *item : window->findChildren<QQuickItem *>())
            if (QByteArray(item->metaObject()->className()).contains("Switch") && effectivelyVisible(item))
                found << item;
        return found;
    }();
    // Exactly five; a visible switch added or lost would also misalign the fields.
    ASSERT_EQ(switches.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const bool before = model.value(QString::fromLatin1(fields[i])).toBool();
        click(window, switches[i]);
        EXPECT_EQ(model.value(QString::fromLatin1(fields[i])).toBool(), !before) << fields[i];
        // Writing back the old value checks that the click left the switch bound to the model, not
        // set on its own.
        model.insert(QString::fromLatin1(fields[i]), before);
        EXPECT_EQ(switches[i]->property("checked").toBool(), before) << fields[i];
    }
    // The switches change fields only; none of them calls an operation.
    EXPECT_TRUE(model.calls.isEmpty());

    // HD switched off: the badge goes back to the original graphics.
    model.insert(QStringLiteral("hdEnabled"), false);
    EXPECT_NE(findText(window, u("ORIGINAL GRAPHICS")), nullptr);

    // With no work running, Change goes ahead at once.
    click(window, findText(window, u("Change")));
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("forgetDisc")});
}

// Throwing away hours of work asks first, and says how much: "Re-sculpt HD"
// with finished backgrounds, "Change" while HD work runs. The safe answer is
// the default; only the other one goes ahead.
TEST_F(Screens, ReadyAsksBeforeThrowingWorkAway)
{
    // Focus must be in the window so that Return and Escape reach the dialogs.
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    model.insert(QStringLiteral("hdImageCount"), 300);
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    const QString redoMessage = u("This throws away the 300 HD backgrounds already made and makes them all again, "
                                  "which takes hours on this computer.");

    click(window, findText(window, u("Re-sculpt HD")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, redoMessage) != nullptr; }));
    // The dialog fades in; keys and pictures wait until it is done.
    QTest::qWait(300);
    save(window, QStringLiteral("ready-redo-question"));
    // Return answers with the focused default, which throws nothing away and so calls nothing.
    QTest::keyClick(window, Qt::Key_Return); // the safe answer has the focus
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, redoMessage) == nullptr; }));
    EXPECT_TRUE(model.calls.isEmpty());
    click(window, findText(window, u("Re-sculpt HD")));
    // Exact matching tells the dialog's "Re-sculpt" button apart from the card's "Re-sculpt HD".
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Re-sculpt")) != nullptr; }));
    QTest::qWait(300);
    click(window, findText(window, u("Re-sculpt")));
    // showScreen and redo both true.
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("startEnhance true true")});

    model.calls.clear();
    // Any HD work running makes Change ask first, even with backgrounds finished.
    model.insert(QStringLiteral("isEnhancingVideos"), true);
    QTest::qWait(300);
    click(window, findText(window, u("Change")));
    const QString changeMessage = u("Pellamy is still making HD videos for this disc. Changing stops that work and "
                                    "removes the game copy; what is finished stays.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, changeMessage) != nullptr; }));
    QTest::qWait(300);
    // Escape also gives the safe answer.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, changeMessage) == nullptr; }));
    EXPECT_TRUE(model.calls.isEmpty());
    click(window, findText(window, u("Change")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Stop and change")) != nullptr; }));
    QTest::qWait(300);
    click(window, findText(window, u("Stop and change")));
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("forgetDisc")});
}

// The settings choose the graphics device the upscaler runs on; the
// enhancing screen names the one at work.
TEST_F(Screens, ReadyChoosesTheUpscalersDeviceAndEnhancingNamesIt)
{
    // The first choice names the automatic pick; the view shows whichever index gpuChoice holds.
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    model.insert(QStringLiteral("gpuChoices"),
                 QStringList{u("Automatic (Intel(R) UHD Graphics 620)"), u("llvmpipe (LLVM 15.0.6, 256 bits) · CPU · 24 GB"),
                             u("Intel(R) UHD Graphics 620 · integrated GPU · 1 GB")});
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    QQuickItem *box = nullptr;
    // The loop keeps the last visible combo box it meets.
    for (QQuickItem *item : window->findChildren<QQuickItem *>())
        if (QByteArray(item->metaObject()->className()).contains("ComboBox") && effectivelyVisible(item))
            box = item;
    ASSERT_NE(box, nullptr);
    EXPECT_NE(findText(window, u("Upscale on")), nullptr);
    EXPECT_EQ(box->property("displayText").toString(), u("Automatic (Intel(R) UHD Graphics 620)"));
    save(window, QStringLiteral("ready-device-choice"));

    // The box needs the active focus for Down to change its choice.
    box->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Down);
    // The key writes the new index into the model field.
    EXPECT_EQ(model.value(QStringLiteral("gpuChoice")).toInt(), 1);
    // A change made by the model must show in the box.
    model.insert(QStringLiteral("gpuChoice"), 2);
    EXPECT_EQ(box->property("displayText").toString(), u("Intel(R) UHD Graphics 620 · integrated GPU · 1 GB"));
    // A new window for the enhancing screen; the model keeps its fields.
    closeWindow();

    model.insert(QStringLiteral("screen"), int(FakeModel::enhancing));
    model.insert(QStringLiteral("gpuInUse"), u("Upscaling on Intel(R) UHD Graphics 620 (integrated GPU)"));
    window = show();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(findText(window, u("Upscaling on Intel(R) UHD Graphics 620 (integrated GPU)")), nullptr);
    save(window, QStringLiteral("enhance-device"));
}

// Records the links the views hand to the desktop instead of opening them.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed over, in order.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls a handler's method by name with the URL, so this slot's name must
    // match the one given to setUrlHandler.
    void open(const QUrl &url) { opened << url; }
};

// "Saved games" opens the saves folder. "About Pellamy" shows the About
// window: version, licence, what Pellamy uses with their licences, where the
// source is; its "Read me" opens the README installed beside the program
// (which the build stages too), and Escape closes it.
TEST_F(Screens, ReadyCardsOpenSavesAndAbout)
{
    // file: links go to the catcher for this test only.
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    click(window, findText(window, u("Saved games")));
    click(window, findText(window, u("About Pellamy")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Version " PELLAMY_VERSION)) != nullptr; }));
    QTest::qWait(300); // the dialog's fade-in
    save(window, QStringLiteral("about"));
    expectShown(window, {"Pellamy uses", "GPL 2.0 or later", "MIT", "BSD 3-Clause", PELLAMY_SOURCE_URL});
    EXPECT_NE(findText(window, u("Real-ESRGAN ncnn Vulkan")), nullptr);
    click(window, findText(window, u("Read me")));
    // Removed before the assertions so a failing ASSERT cannot leave the handler pointing at the
    // catcher after it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.opened.size(), 2);
    // The saves folder is under FakeModel's fixed supportDir.
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(QStringLiteral("/tmp/Pellamy/saves")));
    const QString readme = catcher.opened[1].toLocalFile();
    EXPECT_TRUE(readme.endsWith(QStringLiteral("/share/doc/pellamy/README.md"))) << readme.toStdString();
    // The README must also exist at the staged path.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(PELLAMY_STAGE_DIR "/share/doc/pellamy/README.md")));

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Version " PELLAMY_VERSION)) == nullptr; }));
}

// While the game runs Play is disabled and Return does nothing. With no disc set the view shows
// "No disc".
TEST_F(Screens, ReadyWhilePlaying)
{
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    model.insert(QStringLiteral("isPlaying"), true);
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    QQuickItem *play = findText(window, u("Playing…"));
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->isEnabled());
    EXPECT_NE(findText(window, u("No disc")), nullptr);
    save(window, QStringLiteral("ready-playing"));
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(model.calls.isEmpty());
}

// Three runs at once, backgrounds, videos and sprites, each with its own progress text, plus an
// error.
TEST_F(Screens, ReadyWithSpriteAndVideoRuns)
{
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    model.insert(QStringLiteral("disc"), QVariantMap{{QStringLiteral("source"), QStringLiteral("/x/game")}});
    model.insert(QStringLiteral("discName"), QStringLiteral("Neverhood"));
    model.insert(QStringLiteral("isEnhancing"), true);
    model.insert(QStringLiteral("done"), qint64(12));
    model.insert(QStringLiteral("total"), qint64(240));
    model.insert(QStringLiteral("hdVideos"), true);
    model.insert(QStringLiteral("isEnhancingVideos"), true);
    model.insert(QStringLiteral("videoDone"), qint64(3));
    model.insert(QStringLiteral("videoTotal"), qint64(120));
    // 7384 seconds is 2 hours and 184 seconds, so the test expects "about 2h 3m".
    model.insert(QStringLiteral("videoSecondsLeft"), qint64(7384));
    model.insert(QStringLiteral("hdSprites"), true);
    model.insert(QStringLiteral("isEnhancingSprites"), true);
    model.insert(QStringLiteral("spriteStage"), u("Upscaling characters…"));
    model.insert(QStringLiteral("spriteDone"), qint64(40));
    model.insert(QStringLiteral("spriteTotal"), qint64(900));
    model.insert(QStringLiteral("errorMessage"), u("The game stopped unexpectedly. Could not find the data files."));
    model.insert(QStringLiteral("hdImageCount"), 12);
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    expectShown(window, {
        "Sculpting in HD…",
        "12 of 240 scenes",
        "Sculpting 3 of 120 · about 2h 3m left",
        "Upscaling characters… 40 of 900",
        "The game stopped unexpectedly. Could not find the data files."
    });
    save(window, QStringLiteral("ready-sprite-video-runs"));

    // The running sprite pipeline ends with its flags recorded by the model.
    model.insert(QStringLiteral("spritesReady"), true);
    model.insert(QStringLiteral("isEnhancingSprites"), false);
    EXPECT_NE(findText(window, u("Characters & objects re-sculpted")), nullptr);
    // Groups the game has not shown yet are still to come, and the row says how.
    model.insert(QStringLiteral("spriteGroupsToCome"), qint64(4));
    EXPECT_NE(findText(window, u("Characters & objects re-sculpted; 4 more once the game has shown them — then switch off and on")), nullptr);
    save(window, QStringLiteral("ready-sprites-to-come"));
    model.insert(QStringLiteral("spriteGroupsToCome"), qint64(0));
    // Results of an older version are not complete: the row asks to start again.
    model.insert(QStringLiteral("spritesReady"), false);
    // With no stage and not ready, the row asks for the sprites to be started again.
    model.insert(QStringLiteral("spriteStage"), QString());
    EXPECT_NE(findText(window, u("Paused — switch off and on to start")), nullptr);
    // A finished video run with none counted reads as not started.
    model.insert(QStringLiteral("isEnhancingVideos"), false);
    // Complete with videoDone still 0 reads like videos never started.
    model.insert(QStringLiteral("videoComplete"), true);
    EXPECT_NE(findText(window, u("Optional · takes a while, about 3 GB")), nullptr);

    // The HD card while a run goes on leads back to its screen.
    click(window, findText(window, u("Sculpting in HD…")));
    // The card writes screen itself; no operation is called.
    EXPECT_EQ(model.value(QStringLiteral("screen")).toInt(), int(FakeModel::enhancing));
    EXPECT_TRUE(model.calls.isEmpty());
}

// A screen smaller than the design: the window fits its free area and the
// content is drawn smaller, all of it.
TEST_F(Screens, WindowFitsASmallScreen)
{
    // Leaving fit out lets the view size the window to the offscreen screen.
    QQuickWindow *window = show(nullptr, Size::fitted);
    ASSERT_NE(window, nullptr);
    const QRect free = window->screen()->availableGeometry();
    // The test only means something when that screen is smaller than the design size.
    ASSERT_TRUE(free.width() < 1100 || free.height() < 720) << "the offscreen screen is expected to be small";
    EXPECT_LE(window->width(), free.width());
    EXPECT_LE(window->height(), free.height());
    auto *root = window->findChild<QQuickItem *>(QStringLiteral("rootView"));
    ASSERT_NE(root, nullptr);
    EXPECT_LT(root->scale(), 1.0);
    // The root keeps its design width and is scaled, so the width times the scale meets the
    // window's width to within a point.
    EXPECT_NEAR(root->width() * root->scale(), window->width(), 1.0);
    save(window, QStringLiteral("welcome-small-screen"));
}

// The keyboard walk through each screen: Tab visits every control once, in
// reading order, and each shows its focus ring while it has the focus.
TEST_F(Screens, TabWalksEveryControlWithAVisibleRing)
{
    // For each screen, the texts of its controls in the Tab order expected.
    const struct {
        FakeModel::Screen screen;
        QStringList controls;
    } rows[] = {
        {FakeModel::welcome, {u("Choose file…"), u("ScummVM")}},
        {FakeModel::enhancing, {u("Play now"), u("Skip HD for now"), u("ScummVM")}},
        {FakeModel::ready,
         {u("Play"), u("Make HD backgrounds"), u("Saved games"), u("About Pellamy"), u("HD backgrounds"),
          u("Smooth picture"), u("HD videos"), u("HD characters"), u("Full screen"), u("Change"), u("ScummVM")}},
    };
    for (const auto &row : rows) {
        model.insert(QStringLiteral("screen"), int(row.screen));
        QQuickWindow *window = show();
        ASSERT_NE(window, nullptr);
        window->requestActivate();
        freezeScene(window, 1.0);
        // Waiting out the fade before Tab keeps it from landing on a control that is still fading
        // in.
        QTest::qWait(300); // the cross-fade
        QStringList reached;
        for (int step = 0; step < row.controls.size(); ++step) {
            QTest::keyClick(window, Qt::Key_Tab);
            // After each Tab the focused item's text is recorded.
            QQuickItem *focused = window->activeFocusItem();
            ASSERT_NE(focused, nullptr);
            reached << focused->property("text").toString();
            bool ringShown = false;
            // The ring is any visible descendant whose class name starts with FocusRing.
            for (QQuickItem *item : focused->findChildren<QQuickItem *>())
                ringShown = ringShown
                    || (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("FocusRing"))
                        && item->isVisible());
            EXPECT_TRUE(ringShown) << reached.last().toStdString() << " has no visible ring";
            // Only the first control of each screen is saved as a picture.
            if (step == 0)
                save(window, QStringLiteral("focus-") + row.controls.first());
        }
        EXPECT_EQ(reached, row.controls) << row.screen;
        // One Tab past the last control wraps round to the first.
        QTest::keyClick(window, Qt::Key_Tab); // and round again
        EXPECT_EQ(window->activeFocusItem()->property("text").toString(), row.controls.first()) << row.screen;
        closeWindow();
    }
}

// Ctrl+O asks for a disc on both screens, and the panel it opens then takes Return.
TEST_F(Screens, OpenShortcutOnWelcomeAndReady)
{
    for (FakeModel::Screen screen : {FakeModel::welcome, FakeModel::ready}) {
        model.calls.clear();
        model.insert(QStringLiteral("screen"), int(screen));
        QQuickWindow *window = show();
        ASSERT_NE(window, nullptr);
        window->requestActivate();
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(model.calls, QStringList{QStringLiteral("chooseDisc")}) << screen;
        // The panel answers the model's request.
        QObject *panel = openPanel(window);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->property("opened").toBool(); }));
        // Return belongs to the panel while it is open, not to Play.
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->property("visible").toBool(); }));
        // Exactly two calls: chooseDisc, then open; Play adds nothing.
        ASSERT_EQ(model.calls.size(), 2) << screen;
        EXPECT_TRUE(model.calls[1].startsWith(QStringLiteral("open file:///"))) << model.calls[1].toStdString();
    }
}

// Three ways out of the panel, checked in one list of calls: a folder selected, a file selected,
// nothing selected.
TEST_F(Screens, OpenPanelChoosesAFolderOrAFile)
{
    pellamy::test::TempDir place;
    pellamy::test::writeFile(place.file(QStringLiteral("Neverhood/DATA/HD.BLB")), "hd");
    pellamy::test::writeFile(place.file(QStringLiteral("neverhood.iso")), "iso");
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    QObject *panel = openPanel(window);
    ASSERT_NE(panel, nullptr);

    // An ASSERT inside this lambda only leaves the lambda. The folder is set after the panel
    // opens, so the list shows the temporary place.
    const auto openAt = [&] {
        model.chooseDisc();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->property("opened").toBool(); }));
        panel->setProperty("folder", QUrl::fromLocalFile(place.path()));
    };

    // A folder selected and opened.
    openAt();
    // The test expects folders listed with "▸  " and files with four spaces in front.
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("▸  Neverhood")) != nullptr; }));
    save(window, QStringLiteral("open-panel"));
    click(window, findText(window, u("▸  Neverhood")));
    click(window, findText(window, u("Open")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->property("visible").toBool(); }));

    // A disc image.
    openAt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("    neverhood.iso")) != nullptr; }));
    click(window, findText(window, u("    neverhood.iso")));
    click(window, findText(window, u("Open")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->property("visible").toBool(); }));

    // Nothing selected: the folder shown is the choice.
    openAt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("▸  Neverhood")) != nullptr; }));
    click(window, findText(window, u("Open")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->property("visible").toBool(); }));

    // The expected calls, built on the place's URL: each open follows a chooseDisc, and remembered
    // is false for all.
    const QString root = QUrl::fromLocalFile(place.path()).toString();
    EXPECT_EQ(model.calls, (QStringList{
        QStringLiteral("chooseDisc"), QStringLiteral("open %1/Neverhood false").arg(root),
        QStringLiteral("chooseDisc"), QStringLiteral("open %1/neverhood.iso false").arg(root),
        QStringLiteral("chooseDisc"), QStringLiteral("open %1 false").arg(root),
    }));
}

// The panel from the keyboard alone: into a folder and back up, a path
// typed relative to the folder shown, a path that leads nowhere.
TEST_F(Screens, OpenPanelWorksFromTheKeyboard)
{
    // Two entries in the folder: a subfolder with a data file inside, and an image file.
    pellamy::test::TempDir place;
    pellamy::test::writeFile(place.file(QStringLiteral("Neverhood/DATA/HD.BLB")), "hd");
    pellamy::test::writeFile(place.file(QStringLiteral("neverhood.iso")), "iso");
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    QObject *panel = openPanel(window);
    ASSERT_NE(panel, nullptr);
    model.chooseDisc();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->property("opened").toBool(); }));
    const QUrl top = QUrl::fromLocalFile(place.path());
    panel->setProperty("folder", top);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("▸  Neverhood")) != nullptr; }));

    // Down to the first entry, Return goes into it, Backspace comes back.
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Return);
    // Return on a folder goes into it instead of choosing it.
    EXPECT_EQ(panel->property("folder").toUrl(), QUrl::fromLocalFile(place.file(QStringLiteral("Neverhood"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("▸  DATA")) != nullptr; }));
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_EQ(panel->property("folder").toUrl(), top);
    EXPECT_TRUE(panel->property("visible").toBool());

    // A path that leads nowhere says so and keeps the panel open.
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    typeText(window, "no-such.iso");
    QTest::keyClick(window, Qt::Key_Return);
    // A path that leads nowhere shows a message, and nothing reaches the model.
    EXPECT_NE(findText(window, u("There is no file or folder at that path.")), nullptr);
    EXPECT_TRUE(panel->property("visible").toBool());
    save(window, QStringLiteral("open-panel-typed-path"));

    // A typed file is taken at once.
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    typeText(window, "neverhood.iso");
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->property("visible").toBool(); }));
    // Only the file typed second reaches the model.
    EXPECT_EQ(model.calls, (QStringList{QStringLiteral("chooseDisc"),
                                        QStringLiteral("open %1/neverhood.iso false").arg(top.toString())}));
}

// The File menu from the keyboard: F10 and Alt+F open it; after Escape the
// menu bar no longer looks pressed.
TEST_F(Screens, FileMenuFromTheKeyboard)
{
    // The menu bar's File item must open on F10 or Alt+F, and after Escape show no pressed colour.
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    QQuickItem *file = findText(window, u("File"));
    ASSERT_NE(file, nullptr);
    // The found text is the label; its parent is the menu bar item that owns the background.
    QQuickItem *fileItem = file->parentItem();
    auto *background = qvariant_cast<QQuickItem *>(fileItem->property("background"));
    ASSERT_NE(background, nullptr);
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_F10, Qt::NoModifier}, std::pair{Qt::Key_F, Qt::AltModifier}}) {
        QTest::keyClick(window, key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Open Disc or ISO…")) != nullptr; })) << key;
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Open Disc or ISO…")) == nullptr; })) << key;
        // A fully transparent colour means the item no longer looks pressed.
        EXPECT_EQ(background->property("color").value<QColor>().alpha(), 0) << key << " left File lit";
    }
}

// The views bound to the real model: an import of a game folder ends on the
// ready screen, named after the folder, without a warning on the way.
TEST_F(Screens, RealModelFromWelcomeToReady)
{
    // A bundle with nothing in it. With HD off, no background run starts after the import.
    pellamy::AppModel real(pellamy::Bundle{});
    real.setHdEnabled(false); // no background run to hand over to
    pellamy::test::TempDir source;
    // Two data files in a DATA folder, enough for the import to accept the folder.
    pellamy::test::writeFile(source.file(QStringLiteral("Neverhood/DATA/HD.BLB")), "hd");
    pellamy::test::writeFile(source.file(QStringLiteral("Neverhood/DATA/I.BLB")), "i");

    QQuickWindow *window = show(&real);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(findText(window, u("Drop your disc or ISO here")), nullptr);
    save(window, QStringLiteral("real-welcome"));

    real.open(QUrl::fromLocalFile(source.file(QStringLiteral("Neverhood"))), false);
    // The import may take a while, so the wait goes up to 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return real.screen() == pellamy::Screen::ready; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Neverhood")) != nullptr; }));
    EXPECT_NE(findText(window, u("ORIGINAL GRAPHICS")), nullptr);
    EXPECT_NE(findText(window, u("Make HD backgrounds")), nullptr);
    QTest::qWait(300); // the cross-fade
    save(window, QStringLiteral("real-ready"));

    // "Change" forgets the disc and goes back to the welcome screen.
    click(window, findText(window, u("Change")));
    // Change with no work running goes back to welcome with no question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return real.screen() == pellamy::Screen::welcome; }));
    closeWindow();
}

// "Play now" on the real model: the view switches the screen itself, then
// asks the model to play (which, with no engine in the bundle, says so).
TEST_F(Screens, RealModelPlayNowShowsReadyAndStartsTheGame)
{
    // Same setup as the test above: reach ready, then go to the enhancing screen.
    pellamy::AppModel real(pellamy::Bundle{});
    real.setHdEnabled(false);
    pellamy::test::TempDir source;
    pellamy::test::writeFile(source.file(QStringLiteral("Neverhood/DATA/HD.BLB")), "hd");
    pellamy::test::writeFile(source.file(QStringLiteral("Neverhood/DATA/I.BLB")), "i");
    QQuickWindow *window = show(&real);
    ASSERT_NE(window, nullptr);
    real.open(QUrl::fromLocalFile(source.file(QStringLiteral("Neverhood"))), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return real.screen() == pellamy::Screen::ready; }, 10000));

    real.setScreen(pellamy::Screen::enhancing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Play now")) != nullptr; }));
    QTest::qWait(300); // the cross-fade
    click(window, findText(window, u("Play now")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return real.screen() == pellamy::Screen::ready; }));
    // The error must equal the message PellError builds for a missing tool named "game engine".
    EXPECT_EQ(real.errorMessage(), pellamy::PellError::toolMissing(QStringLiteral("game engine")).message());
    closeWindow();
}

TEST_F(Screens, FileMenuOpensTheDisc)
{
    // A pointer click opens the File menu too, and its item asks the model for a disc.
    model.insert(QStringLiteral("screen"), int(FakeModel::ready));
    QQuickWindow *window = show();
    ASSERT_NE(window, nullptr);
    click(window, findText(window, u("File")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findText(window, u("Open Disc or ISO…")) != nullptr; }));
    // Waiting for the fade-in before saving and clicking.
    QTest::qWait(300); // the menu's own fade-in
    save(window, QStringLiteral("file-menu"));
    click(window, findText(window, u("Open Disc or ISO…")));
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("chooseDisc")});
}

#include "ScreensTest.moc"
