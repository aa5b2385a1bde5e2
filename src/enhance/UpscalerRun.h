#pragma once

#include <QStringList>

#include <chrono>
#include <functional>
#include <stop_token>

namespace pellamy {

struct Bundle;

// Runs the upscaler of `bundle` with `arguments` and returns its exit status
// (see waitForExit). A run that ran out of graphics memory is run again
// with ever smaller tiles before its outcome counts: the upscaler exits 0
// then, and what it wrote is no picture. When even the smallest tile does
// not fit, the status is 1, so callers treat the picture as failed.
//
// The upscaler's output is kept in a temporary file while it runs (it is
// where it tells of memory failures) and removed afterwards.
int runUpscaler(const Bundle &bundle, QStringList arguments, std::chrono::milliseconds poll,
                std::stop_token stop, const std::function<void()> &onTick = {});

// Whether the upscaler's output `log` tells of a failure to get memory:
// Vulkan's out-of-host- or out-of-device-memory results (-1, -2) on an
// allocation or submission, or its own "out of memory".
bool ranOutOfMemory(const QByteArray &log);

} // namespace pellamy
