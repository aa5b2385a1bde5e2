/*
 * Cancellation helpers built on std::stop_token: a check that throws Cancelled, a sleep that a
 * stop request cuts short, and a polling wait for a child process that terminates the child when
 * any exception ends the wait.
 */
#include "enhance/Cancellation.h"

#include "enhance/ChildProcess.h"
#include "model/PellError.h"

#include <condition_variable>
#include <mutex>

namespace pellamy {

void throwIfCancelled(std::stop_token stop)
{
    if (stop.stop_requested())
        throw Cancelled();
}

void pause(std::chrono::milliseconds duration, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // The predicate is always false, so the wait ends only when the duration passes or stop is
    // requested; the check below tells the two apart.
    wakeUp.wait_for(lock, stop, duration, [] { return false; });
    throwIfCancelled(stop);
}

int waitForExit(ChildProcess &child, std::chrono::milliseconds interval, std::stop_token stop,
                const std::function<void()> &onTick)
{
    try {
        for (;;) {
            throwIfCancelled(stop);
            if (!child.isRunning())
                return *child.exitStatus();
            if (onTick)
                onTick();
            pause(interval, stop);
        }
    } catch (...) {
        // Whatever ends the wait early (cancellation, a failing tick) ends the child too.
        child.terminate();
        throw;
    }
}

} // namespace pellamy
