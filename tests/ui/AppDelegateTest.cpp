#include "AppDelegate.h"
#include "FakeModel.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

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

TEST(AppDelegate, ClosingTheWindowWhilePlayingLeavesTheApplicationRunning)
{
    AppDelegate delegate;
    FakeModel model;
    QWindow window;
    delegate.setModel(&model);
    delegate.setWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The game starts: the window steps aside.
    model.insert(QStringLiteral("isPlaying"), true);
    EXPECT_FALSE(window.isVisible());

    // Shown again by the player and closed: nothing quits.
    window.show();
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    window.close();
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.calls.isEmpty());

    // The game ends: the window comes back.
    model.insert(QStringLiteral("isPlaying"), false);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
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
