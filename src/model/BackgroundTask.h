#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace pellamy {

// A run on a thread of its own that hands its results to the thread of a
// receiver (the main thread, where the model lives). The model keeps the
// handle to cancel the run; dropping the handle neither waits for nor stops
// the run.
class BackgroundTask {
public:
    using Work = std::function<void(const BackgroundTask &task)>;

    // Starts `work` on a new thread. `receiver` must live on the calling thread.
    static std::shared_ptr<BackgroundTask> start(QObject *receiver, Work work);

    // From inside the work: runs `fn` later on the receiver's thread, in the
    // order posted, and not at all once the receiver has been destroyed.
    void post(std::function<void()> fn) const;

    // Asks the work to stop; the work checks isCancelled() where it can stop.
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }

private:
    BackgroundTask(QObject *receiver) : m_receiver(receiver) {}

    QPointer<QObject> m_receiver;
    QThread *m_thread = nullptr; // deletes itself after the work has ended
    std::atomic<bool> m_cancelled{false};
};

using TaskHandle = std::shared_ptr<BackgroundTask>;

} // namespace pellamy
