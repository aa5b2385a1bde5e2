#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

namespace pellamy {

class ChildProcess;

// A pipeline run is cancelled by requesting stop on its token; the run then
// ends with pellamy::Cancelled at its next check.

// Throws Cancelled when stop has been requested.
void throwIfCancelled(std::stop_token stop);

// Sleeps for `duration`, but wakes at once and throws Cancelled when stop is
// requested before it has passed.
void pause(std::chrono::milliseconds duration, std::stop_token stop);

// Waits for `child` to end, looking every `interval` (calling `onTick`, if
// given, before each pause), and returns its exit status. When stop is
// requested the child is terminated and Cancelled is thrown.
int waitForExit(ChildProcess &child, std::chrono::milliseconds interval, std::stop_token stop,
                const std::function<void()> &onTick = {});

} // namespace pellamy
