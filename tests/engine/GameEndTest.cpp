/*
 * Checks the message shown when the game ends against tables of status, run length and log
 * contents. A failing status always yields the prefix, followed by an explaining line or the log's
 * last non-empty line. A status of 0 on a long run yields no message. A status of 0 on a short run
 * yields a message only for the kinds of line shown in the cases. explainingLogLine is tested on
 * its own with line lists.
 */
#include "engine/GameEnd.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace pellamy {
namespace {

TEST(GameEnd, MessageFollowsStatusRunLengthAndTheExplainingLine)
{
    const QString prefix = QStringLiteral("The game stopped unexpectedly. ");
    const struct {
        const char *why;
        int status;
        bool shortRun;
        QByteArray log; // nullptr: no log file
        QString expected;
    } cases[] = {
        {"failure with an empty log", 1, true, "", prefix},
        {"failure without a log file", 3, false, nullptr, prefix},
        {"only the middle line explains", 1, true, "starting\nan Error here\nbye\n", prefix + "an Error here"},
        {"the later of two explaining lines", 1, false, "bad error 1\nok\ndata not found\nbye\n",
         prefix + "data not found"},
        {"capitals fall back to the last line", 2, false, "one\nFATAL ERROR\n", prefix + "FATAL ERROR"},
        {"killed by a signal", 9, false, "playing\n", prefix + "playing"},
        {"empty lines are dropped", 1, false, "\n\nlast words\n\n\n", prefix + "last words"},
        {"a log that is not UTF-8 counts as empty", 1, false, "an Error \xff\xfe here\n", prefix},
        {"short run whose last line shouts ERROR", 0, true, "one\nFATAL ERROR\n", prefix + "FATAL ERROR"},
        {"short run, data not found", 0, true, "x\ngame data not found\ny\n", prefix + "game data not found"},
        {"short run, Not Found in capitals is no error", 0, true, "Game Data Not Found\n", {}},
        {"short run, harmless last line", 0, true, "hello\nbye\n", {}},
        {"short run, empty log", 0, true, "", {}},
        {"long run with errors is not examined", 0, false, "Error\nerror\nnot found\n", {}},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh folder, so a log written for one case is never read by the next.
        test::TempDir dir;
        const QString log = dir.file("engine.log");
        // A QByteArray built from "" is empty but not null, while one built from nullptr is null.
        // Only the nullptr cases therefore leave the log file unwritten.
        if (!c.log.isNull())
            test::writeFile(log, c.log);
        EXPECT_EQ(gameEndMessage(c.status, c.shortRun, log), c.expected) << c.why;
    }
}

TEST(GameEnd, ExplainingLineTestsEachLineForAllThreeWords)
{
    // Both "a not found" and "c Error" explain; the later one wins. A list with no explaining line
    // falls back to its last line, and an empty list gives an empty string.
    EXPECT_EQ(explainingLogLine({"a not found", "b", "c Error", "d"}), "c Error");
    EXPECT_EQ(explainingLogLine({"an error", "b"}), "an error");
    EXPECT_EQ(explainingLogLine({"a", "b"}), "b");
    EXPECT_EQ(explainingLogLine({}), "");
}

} // namespace
} // namespace pellamy
