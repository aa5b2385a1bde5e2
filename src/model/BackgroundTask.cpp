#include "model/BackgroundTask.h"

#include <QThread>

namespace pellamy {

std::shared_ptr<BackgroundTask> BackgroundTask::start(QObject *receiver, Work work)
{
    std::shared_ptr<BackgroundTask> task(new BackgroundTask(receiver));
    // The thread keeps the task alive while the work runs. Its QThread object
    // lives on the receiver's thread and is deleted there only after the run
    // has ended, so posting through it from inside the work is always safe.
    task->m_thread = QThread::create([task, work = std::move(work)] { work(*task); });
    QObject::connect(task->m_thread, &QThread::finished, task->m_thread, &QObject::deleteLater);
    task->m_thread->start();
    return task;
}

void BackgroundTask::post(std::function<void()> fn) const
{
    QMetaObject::invokeMethod(
        m_thread,
        [receiver = m_receiver, fn = std::move(fn)] {
            if (receiver)
                fn();
        },
        Qt::QueuedConnection);
}

} // namespace pellamy
