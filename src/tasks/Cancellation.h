#pragma once

#include <chrono>
#include <stop_token>

namespace pellamy {

// A worker's run is cancelled by requesting stop on its token; the run then
// ends with pellamy::Cancelled at its next check.

// Throws Cancelled when stop has been requested.
void throwIfCancelled(std::stop_token stop);

// Sleeps for `duration`, but wakes at once and throws Cancelled when stop is
// requested before it has passed.
void pause(std::chrono::milliseconds duration, std::stop_token stop);

} // namespace pellamy
