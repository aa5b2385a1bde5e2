#pragma once

#include <QtGlobal>

#include <functional>

namespace pellamy {

// Told how many bytes of the current step (unpacking an image, copying the
// data folder) are done out of how many. Called on the worker thread, often;
// a receiver that updates a view should throttle.
using ImportProgress = std::function<void(qint64 done, qint64 total)>;

} // namespace pellamy
