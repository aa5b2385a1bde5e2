#include "tasks/MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace pellamy {

namespace {

// Set once the posted call has run or been thrown away: Qt destroys the
// queued functor in both cases, and with it the last copy of this signal.
class Completion {
public:
    void signal()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
    }
    void waitFor(std::stop_token stop)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, stop, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_done = false;
};

class SignalOnDestruction {
public:
    explicit SignalOnDestruction(std::shared_ptr<Completion> completion)
        : m_completion(std::move(completion))
    {
    }
    SignalOnDestruction(const SignalOnDestruction &) = delete;
    SignalOnDestruction &operator=(const SignalOnDestruction &) = delete;
    ~SignalOnDestruction() { m_completion->signal(); }

private:
    std::shared_ptr<Completion> m_completion;
};

bool onMainThread(const QCoreApplication *app)
{
    return QThread::currentThread() == app->thread();
}

} // namespace

void applyOnMainThread(const QPointer<QObject> &context, std::stop_token stop,
                       const std::function<void()> &apply)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || stop.stop_requested())
        return;
    if (onMainThread(app)) {
        if (context)
            apply();
        return;
    }
    auto completion = std::make_shared<Completion>();
    auto signal = std::make_shared<SignalOnDestruction>(completion);
    // Posted to the application object rather than to `context`: posting to
    // an object that another thread may be destroying is not safe, while the
    // guarded pointer is only looked at on the main thread.
    QMetaObject::invokeMethod(
        app,
        [context, stop, apply, signal] {
            if (context && !stop.stop_requested())
                apply();
        },
        Qt::QueuedConnection);
    signal.reset();
    completion->waitFor(stop);
}

void postToMainThread(const QPointer<QObject> &context, std::function<void()> deliver)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [context, deliver = std::move(deliver)] {
            if (context)
                deliver();
        },
        Qt::QueuedConnection);
}

} // namespace pellamy
