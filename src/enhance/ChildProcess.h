#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace pellamy {

// A program started directly (no shell) by a pipeline: the upscaler, or the
// engine in one of its headless modes. The child runs in a process group of
// its own, so a Ctrl-C in the terminal reaches only us and we decide how it
// ends; it inherits the calling thread's nice level, so a worker running at
// low priority starts low-priority children. It never outlives the thread
// that started it: when that thread ends in any way (the process killed
// included), the system kills the child.
//
// The object owns the child: destroying it while the child runs terminates
// it, and every child is reaped.
class ChildProcess {
public:
    struct Options {
        QString program;
        QStringList arguments;
        // Standard output and standard error go to this file (created or
        // emptied), or to the null device when empty.
        QString outputFile;
        // Added to the inherited environment, replacing variables of the same name.
        std::vector<std::pair<QByteArray, QByteArray>> extraEnvironment;
        // When set, standard error comes back through a pipe instead, and
        // waitForExit() hands each of its lines (without the line break) here.
        std::function<void(const QByteArray &line)> onErrorLine;
    };

    // Starts the program; a failure to start (missing or non-executable
    // program, unwritable output file) throws PellError::system with the
    // system's text.
    explicit ChildProcess(const Options &options);
    ~ChildProcess();

    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return m_pid; }

    // Does not block: reaps the child if it has ended.
    bool isRunning();

    // Blocks until the child ends; returns its exit status.
    int wait();


    // The exit status once the child has ended: its exit code, or 128 plus
    // the signal number when a signal ended it (as shells report it).
    std::optional<int> exitStatus() const { return m_exitStatus; }

    // Asks the child to stop (SIGTERM), kills it (SIGKILL) if it is still
    // there after `grace`, and reaps it. Does nothing once it has ended.
    void terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(100));

private:
    friend int waitForExit(ChildProcess &, std::chrono::milliseconds, std::stop_token,
                           const std::function<void()> &);

    // Sleeps until the child has ended, `wakeFd` is readable or `timeout`
    // has passed (a negative one: no limit), handing over the error lines
    // that arrive meanwhile.
    void waitForActivity(std::chrono::milliseconds timeout, int wakeFd);
    bool reap(int options);
    // Hands complete lines of standard error to the callback; at the end of
    // the stream, also what is left of the last line.
    void readErrorLines();
    void closeDescriptors();

    pid_t m_pid = -1;
    int m_pidFd = -1;   // readable once the child has ended; -1 where the system has none
    int m_errorFd = -1; // our end of the standard error pipe
    std::function<void(const QByteArray &)> m_onErrorLine;
    QByteArray m_partialLine;
    std::optional<int> m_exitStatus;
};

// Waits for `child` to end and returns its exit status. The wait wakes for
// the child's end, its error lines and a stop request, and, when `onTick` is
// given, calls it every `interval` (first at once). When stop is requested
// the child is terminated and Cancelled is thrown.
int waitForExit(ChildProcess &child, std::chrono::milliseconds interval, std::stop_token stop,
                const std::function<void()> &onTick = {});

} // namespace pellamy
