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
// low priority starts low-priority children.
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
    bool reap(int options);

    pid_t m_pid = -1;
    std::optional<int> m_exitStatus;
};

// Waits for `child` to end, looking every `interval` (calling `onTick`, if
// given, before each pause), and returns its exit status. When stop is
// requested the child is terminated and Cancelled is thrown.
int waitForExit(ChildProcess &child, std::chrono::milliseconds interval, std::stop_token stop,
                const std::function<void()> &onTick = {});

} // namespace pellamy
