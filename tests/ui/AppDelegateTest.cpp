#include "AppDelegate.h"
#include "FakeModel.h"

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the application's own event loop (last-window handling only happens
// there) while `step` runs; true if it was still running a moment later,
// false if it quit by itself.
bool stillRunningAfter(const std::function<void()> &step)
{
    QTimer moment;
    moment.setSingleShot(true);
    QObject::connect(&moment, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    moment.start(500);
    QTimer::singleShot(0, step);
    return QGuiApplication::exec() == 1;
}

// A delegate that knows the model and the shown window.
class DelegateWithWindow : public testing::Test {
protected:
    void SetUp() override
    {
        delegate.setModel(&model);
        delegate.setWindow(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    AppDelegate delegate;
    FakeModel model;
    QWindow window;
};

} // namespace

TEST(AppDelegate, ClosingQuitsUnlessTheGameRuns)
{
    AppDelegate delegate;
    EXPECT_TRUE(delegate.shouldTerminateAfterLastWindowClosed()); // no model yet

    FakeModel model;
    delegate.setModel(&model);
    EXPECT_TRUE(delegate.shouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());

    model.insert(QStringLiteral("isPlaying"), true);
    EXPECT_FALSE(delegate.shouldTerminateAfterLastWindowClosed());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

    model.insert(QStringLiteral("isPlaying"), false);
    EXPECT_TRUE(delegate.shouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(DelegateWithWindow, ClosingTheWindowWhilePlayingLeavesTheApplicationRunning)
{

    // The game starts: the window steps aside; it ends: the window is back.
    model.insert(QStringLiteral("isPlaying"), true);
    EXPECT_FALSE(window.isVisible());
    model.insert(QStringLiteral("isPlaying"), false);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());

    // Playing again, the player brings the window back and closes it: the
    // application goes on without a window.
    model.insert(QStringLiteral("isPlaying"), true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(stillRunningAfter([&] { window.close(); }));
}

TEST(AppDelegate, QuittingShutsTheModelDownOnce)
{
    AppDelegate delegate;
    delegate.applicationWillTerminate(); // no model: nothing to do

    FakeModel model;
    delegate.setModel(&model);
    model.insert(QStringLiteral("isPlaying"), true);
    delegate.applicationWillTerminate();
    delegate.applicationWillTerminate();
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("shutdown")});
}

TEST_F(DelegateWithWindow, ClosingTheWindowWhenNotPlayingQuits)
{
    EXPECT_FALSE(stillRunningAfter([&] { window.close(); }));
    // Quitting asked the model to shut down.
    EXPECT_EQ(model.calls, QStringList{QStringLiteral("shutdown")});
}
