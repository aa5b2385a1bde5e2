/*
 * Repeatedly pumps the Qt event queue and checks a condition until the condition holds or a
 * steady-clock deadline passes.
 */
#include "enhance/EventLoop.h"

#include <QCoreApplication>

#include <thread>

namespace pellamy::test {

bool processEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so one that already holds returns true even
    // with a zero timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace pellamy::test
