/*
 * Tests ChildProcess, which starts a program with its arguments and an optional output file, and
 * the Cancellation helpers waitForExit and pause, which wait on a child or sleep until a stop
 * token fires. Each test starts a short shell script or sleep. It then checks the status the child
 * reports and what reached its log file or error-line callback. It also checks that the process is
 * gone afterwards. processExists and procStat read the kernel's view of a pid, so a test can tell
 * a reaped child from a zombie or a live one, and can read the child's process group and nice
 * value.
 */
#include "tasks/Cancellation.h"
#include "enhance/ChildProcess.h"
#include "base/PellError.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

// Options that run `script` under /bin/sh -c, so one helper covers exits, signals, traps and
// redirections; the last field is left empty.
ChildProcess::Options shell(const QString &script, const QString &outputFile = {})
{
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, outputFile, {}};
}

bool processExists(pid_t pid)
{
    // kill with signal 0 only checks that the pid can be signalled: success, or any error but
    // ESRCH such as EPERM, means the process still exists. A zombie still answers too, so a false
    // result shows the child was also reaped.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

QStringList procStat(pid_t pid)
{
    // The fields returned start at the process state, so index n is field n + 3 of the stat line.
    const QByteArray stat = test::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // Fields after the command name, which is in parentheses and may hold spaces.
    return QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2)).split(u' ');
}

TEST(ChildProcess, reportsExitStatus)
{
    struct Case {
        const char *script;
        int status;
    };
    // In the third case the shell kills itself, so the status must encode the signal as 128 +
    // SIGKILL rather than an exit code.
    for (const Case &c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -KILL $$", 128 + SIGKILL}}) {
        ChildProcess child(shell(QString::fromLatin1(c.script)));
        // wait blocks until the child ends and returns the same status that exitStatus keeps
        // afterwards.
        EXPECT_EQ(child.wait(), c.status) << c.script;
        EXPECT_FALSE(child.isRunning());
        EXPECT_EQ(child.exitStatus(), c.status);
    }
}

TEST(ChildProcess, startFailureCarriesTheSystemsText)
{
    try {
        // The constructor itself throws when the program cannot start, so no object exists for a
        // failed start.
        ChildProcess child({QStringLiteral("/nonexistent/upscaler"), {}, {}, {}});
        FAIL() << "started a missing program";
    } catch (const PellError &error) {
        EXPECT_TRUE(error.isSystem());
        EXPECT_TRUE(error.message().contains(QStringLiteral("/nonexistent/upscaler")));
        // The message must hold both the path and the system's own text for ENOENT.
        EXPECT_TRUE(error.message().contains(QString::fromLocal8Bit(std::strerror(ENOENT))));
    }
}

TEST(ChildProcess, unwritableOutputFileIsAStartFailure)
{
    test::TempDir dir;
    // The folder "missing" is never created, so the log cannot be opened and the constructor must
    // throw rather than start a child whose output has nowhere to go.
    EXPECT_THROW(ChildProcess(shell(QStringLiteral("exit 0"), dir.file(QStringLiteral("missing/log")))),
                 PellError);
}

TEST(ChildProcess, sendsBothOutputsToTheFileWithExtraEnvironment)
{
    test::TempDir dir;
    const QString log = dir.file(QStringLiteral("engine.log"));
    // Old content shows that the log is truncated, not appended to.
    test::writeFile(log, "old content that must go\n");
    // One run shows three things: the extra variable is set, standard error lands in the same file
    // in order, and the inherited environment (HOME) is kept beside the extra variable.
    ChildProcess::Options options = shell(QStringLiteral("echo out $SDL_VIDEODRIVER; echo err >&2; "
                                                         "test -n \"$HOME\" && echo inherited"),
                                          log);
    options.extraEnvironment = {{"SDL_VIDEODRIVER", "dummy"}};
    ChildProcess child(options);
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(test::readFile(log), "out dummy\nerr\ninherited\n");
}

TEST(ChildProcess, terminateEndsAndReapsTheChild)
{
    ChildProcess child({QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, {}});
    const pid_t pid = child.pid();
    EXPECT_TRUE(child.isRunning());
    // terminate returns only after the child is reaped, so isRunning and exitStatus are settled
    // right after it.
    child.terminate();
    EXPECT_FALSE(child.isRunning());
    EXPECT_EQ(child.exitStatus(), 128 + SIGTERM);
    // Once the child is reaped, kill(pid, 0) fails with ESRCH; an unreaped child would still be
    // seen here as a zombie.
    EXPECT_FALSE(processExists(pid)) << "left a zombie or a live process";
}

TEST(ChildProcess, terminateKillsAChildThatIgnoresTheRequest)
{
    // The shell ignores SIGTERM, and an ignored signal stays ignored across exec, so only a forced
    // kill ends the sleep.
    ChildProcess child(shell(QStringLiteral("trap '' TERM; exec sleep 30")));
    std::this_thread::sleep_for(100ms); // let the shell install its trap
    const auto start = std::chrono::steady_clock::now();
    // After a 50 ms grace period the child must end by SIGKILL; the 2 s bound shows the 30 s sleep
    // is not waited out.
    child.terminate(50ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(child.exitStatus(), 128 + SIGKILL);
    EXPECT_FALSE(processExists(child.pid()));
}

TEST(ChildProcess, destructorTerminatesARunningChild)
{
    pid_t pid = 0;
    {
        ChildProcess child({QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, {}});
        // Leaving the scope destroys the child while sleep still runs, and the destructor must end
        // and reap it.
        pid = child.pid();
    }
    EXPECT_FALSE(processExists(pid));
}

TEST(ChildProcess, runsInAProcessGroupOfItsOwnAtTheThreadsNiceLevel)
{
    pid_t pid = 0;
    QStringList stat;
    // The nice value is raised on this worker thread alone (a thread id given to setpriority
    // changes only that thread on Linux), so the child must take the starting thread's niceness.
    std::thread worker([&] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 7);
        ChildProcess child({QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, {}});
        pid = child.pid();
        stat = procStat(pid);
    });
    worker.join();
    // At least 18 fields are needed so that index 16 exists.
    ASSERT_GT(stat.size(), 17);
    // A process group id equal to the pid means the child leads a group of its own.
    EXPECT_EQ(stat[2].toInt(), pid) << "process group";   // field 5: pgrp
    EXPECT_EQ(stat[16].toInt(), 7) << "nice";             // field 19: nice
    // The main thread must still read nice 0, since only the worker's priority was changed.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), 0) << "main thread untouched";
}

TEST(Cancellation, waitForExitReturnsTheStatus)
{
    // The script outlives several 20 ms intervals; 300 ms leaves room for far more than the 3
    // ticks required.
    ChildProcess child(shell(QStringLiteral("sleep 0.3; exit 5")));
    std::stop_source never;
    int ticks = 0;
    // The tick runs once per interval while the child lives; a source never asked to stop keeps
    // the wait going until the exit.
    EXPECT_EQ(waitForExit(child, 20ms, never.get_token(), [&] { ++ticks; }), 5);
    EXPECT_GE(ticks, 3);
}

TEST(Cancellation, stopDuringAWaitTerminatesTheChildPromptly)
{
    ChildProcess child({QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, {}});
    std::stop_source stop;
    std::chrono::steady_clock::time_point requested;
    // The stop comes at 150 ms, partway through the first 200 ms interval.
    std::thread canceller([&] {
        std::this_thread::sleep_for(150ms);
        requested = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    // The latency bound is shorter than the interval, which shows that the stop wakes the wait
    // instead of the next tick.
    EXPECT_THROW(waitForExit(child, 200ms, stop.get_token()), Cancelled);
    const auto latency = std::chrono::steady_clock::now() - requested;
    canceller.join();
    EXPECT_LT(latency, 200ms);
    EXPECT_FALSE(processExists(child.pid()));
}

TEST(Cancellation, waitForExitWakesForTheEndWithoutTicking)
{
    // No tick asked for: the wait sleeps until the child ends, however long
    // the interval, and no longer.
    ChildProcess child(shell(QStringLiteral("sleep 0.2; exit 4")));
    std::stop_source never;
    const auto start = std::chrono::steady_clock::now();
    // With a 30 s interval and no tick, only the child's end can wake the wait before 5 s.
    EXPECT_EQ(waitForExit(child, 30s, never.get_token()), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(ChildProcess, errorLinesArriveAsTheyComeAndTheLastOneUnended)
{
    std::vector<QByteArray> lines;
    // The stdout line must not reach the callback; "one\r\n" must arrive as "one", without the
    // carriage return, and "last", which has no newline and comes after a pause, must still arrive
    // when the child ends.
    ChildProcess::Options options = shell(QStringLiteral("echo to-stdout; printf 'one\\r\\ntwo\\n' >&2; "
                                                         "sleep 0.1; printf 'last' >&2"));
    options.onErrorLine = [&](const QByteArray &line) { lines.push_back(line); };
    ChildProcess child(options);
    std::stop_source never;
    EXPECT_EQ(waitForExit(child, 10ms, never.get_token()), 0);
    EXPECT_EQ(lines, (std::vector<QByteArray>{"one", "two", "last"}));
}

TEST(ChildProcess, diesWithTheThreadThatStartedIt)
{
    // As when Pellamy is killed: nothing gets to terminate the child, yet
    // it does not live on.
    pid_t pid = 0;
    std::thread starter([&] {
        // Allocated and leaked so no destructor or terminate runs; only the starting thread's exit
        // may end the child.
        auto *orphan = new ChildProcess({QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, {}});
        pid = orphan->pid(); // deliberately never destroyed
    });
    starter.join();
    ASSERT_GT(pid, 0);
    // Killed by the system; reaped here, as it is still our child.
    int status = 0;
    // The process is still a child of this test process, so waitpid can reap it, blocking until
    // the system has killed it.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(Cancellation, pauseWakesOnStop)
{
    std::stop_source stop;
    std::thread canceller([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    // pause must throw Cancelled once the stop arrives at 50 ms, long before 30 s.
    EXPECT_THROW(pause(30s, stop.get_token()), Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    canceller.join();

    std::stop_source running;
    // A short pause on a token that is never stopped just returns.
    EXPECT_NO_THROW(pause(10ms, running.get_token()));
}

} // namespace
} // namespace pellamy
