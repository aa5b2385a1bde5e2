// The staged pellamy-engine never strands the player: a game it cannot start
// ends with one "Error:" line and status 1 by itself, with no process left,
// and a running game ends when it is asked to.

#include "EngineRunner.h"
#include "support/SyntheticGame.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace pellamy {
namespace {

using test::EngineOutcome;
using test::EngineRunner;

// Long enough for a slow start on a busy machine; a game stuck in a dialog or
// the debugger never ends at all. The time each case took is printed.
constexpr int endsByItselfWithin = 15000;

struct Case {
    const char *name;
    // Breaks the game or the configuration; returns the configuration text.
    std::function<QString(EngineRunner &)> breakIt;
};

QString headless(EngineRunner &runner) { return runner.config({.hd = true}); }

void truncate(const QString &file)
{
    QFile archive(file);
    ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
    ASSERT_TRUE(archive.resize(archive.size() / 2));
}

class EngineFailure : public testing::TestWithParam<Case> {};

TEST_P(EngineFailure, endsWithAnErrorLineAndStatusOne)
{
    EngineRunner runner;
    test::sceneGame(test::logoScene, test::testPattern(640, 480, 1)).write(runner.dataFolder());
    const QString config = GetParam().breakIt(runner);

    const EngineOutcome outcome = runner.run(config, endsByItselfWithin);
    std::cout << GetParam().name << ": ended after " << outcome.milliseconds << " ms\n";
    ASSERT_TRUE(outcome.finished) << "still running after " << endsByItselfWithin << " ms:\n"
                                  << qPrintable(outcome.lines.join(u'\n'));
    EXPECT_EQ(outcome.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(outcome.exitCode, 1) << qPrintable(outcome.lines.join(u'\n'));
    EXPECT_FALSE(outcome.errorLine().isEmpty()) << "no line starts with \"Error:\":\n"
                                                << qPrintable(outcome.lines.join(u'\n'));
    EXPECT_TRUE(runner.processesLeft().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineFailure,
    testing::Values(
        Case{"no_archives",
             [](EngineRunner &runner) {
                 EXPECT_TRUE(QDir(runner.dataFolder()).removeRecursively());
                 EXPECT_TRUE(QDir().mkpath(runner.dataFolder()));
                 return headless(runner);
             }},
        Case{"one_archive_missing",
             [](EngineRunner &runner) {
                 EXPECT_TRUE(QFile::remove(runner.dataFolder() + QStringLiteral("/t.blb")));
                 return headless(runner);
             }},
        Case{"truncated_archive",
             [](EngineRunner &runner) {
                 truncate(runner.dataFolder() + QStringLiteral("/i.blb"));
                 return headless(runner);
             }},
        Case{"no_engine_data_file",
             [](EngineRunner &runner) {
                 const QString empty = runner.supportDir() + QStringLiteral("/no-engine-data");
                 EXPECT_TRUE(QDir().mkpath(empty));
                 QString text = headless(runner);
                 text.replace(QRegularExpression(QStringLiteral("^extrapath=.*$"),
                                                 QRegularExpression::MultilineOption),
                              QStringLiteral("extrapath=") + empty);
                 return text;
             }},
        Case{"game_folder_missing",
             [](EngineRunner &runner) {
                 EXPECT_TRUE(QDir(runner.gameFolder()).removeRecursively());
                 return headless(runner);
             }},
        Case{"configuration_without_the_game",
             [](EngineRunner &runner) {
                 const QString text = headless(runner);
                 return text.left(text.indexOf(QStringLiteral("[neverhood]")));
             }},
        Case{"configuration_not_an_ini_file",
             [](EngineRunner &) { return QStringLiteral("\x01\x02 this is not\n[[[\n=\n"); }}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(EngineRunning, endsWhenTerminated)
{
    EngineRunner runner;
    test::sceneGame(test::logoScene, test::testPattern(640, 480, 1)).write(runner.dataFolder());
    runner.start(runner.config({.hd = true}));
    ASSERT_TRUE(runner.waitUntilOpen(runner.dataFolder() + QStringLiteral("/i.blb"), 30000))
        << "the game did not start";
    runner.terminate(); // as the application does when it quits
    const EngineOutcome outcome = runner.finish(endsByItselfWithin);
    EXPECT_TRUE(outcome.finished) << qPrintable(outcome.lines.join(u'\n'));
    EXPECT_TRUE(runner.processesLeft().isEmpty());
}

} // namespace
} // namespace pellamy
