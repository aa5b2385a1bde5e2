/*
 * Turns a stop request on a worker's token into a thrown Cancelled, either at once or by cutting a
 * wait short.
 */
#include "tasks/Cancellation.h"

#include "base/PellError.h"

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
    // The predicate never holds, so only a stop request or the timeout ends this wait.
    wakeUp.wait_for(lock, stop, duration, [] { return false; });
    throwIfCancelled(stop);
}

} // namespace pellamy
