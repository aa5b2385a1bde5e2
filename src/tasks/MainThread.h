#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <stop_token>

namespace pellamy {

// The awaited hand-off from a worker to the main thread: `apply` runs on the
// main (application) thread and the worker waits until it has run, so
// updates are applied in order and never after the run has ended.
//
// The wait is abandoned, without running `apply`, when stop is requested or
// `context` is gone (a model destroyed mid-run), so a main thread that
// cancels a run and then waits for its worker cannot deadlock. Once stop is
// requested, an update that is still queued is dropped rather than applied:
// a cancelled run never changes its context again through this path.
//
// Called on the main thread itself, it applies at once.
void applyOnMainThread(const QPointer<QObject> &context, std::stop_token stop,
                       const std::function<void()> &apply);

// Posts `deliver` to the main thread without waiting; it runs there only if
// `context` still exists then.
void postToMainThread(const QPointer<QObject> &context, std::function<void()> deliver);

} // namespace pellamy
