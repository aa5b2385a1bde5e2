#pragma once

#include <chrono>
#include <functional>

namespace pellamy::test {

// Runs the main thread's event loop until `done` holds or `timeout` passes;
// returns whether `done` held.
bool processEventsUntil(const std::function<bool()> &done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace pellamy::test
