/*
 * Runs a body on its own thread and hands its outcome to the main thread. A WorkerTask shares a
 * TaskState with its thread: cancel requests stop there, and an Ended handle lets others wait for
 * the end. A TaskSlot keeps one current task; starting another cancels it, keeps it as superseded,
 * and makes the new body wait for every predecessor still running. A process-wide count of live
 * threads lets shutdown wait for all workers.
 */
#include "tasks/WorkerTask.h"

#include "tasks/Cancellation.h"
#include "tasks/MainThread.h"
#include "base/PellError.h"

#include <condition_variable>
#include <mutex>

#include <sys/resource.h>
#include <unistd.h>

namespace pellamy {

// Shared by the task object, its thread and every Ended handle, so it lives as long as the last of
// them.
struct TaskState {
    std::stop_source stop;
    mutable std::mutex mutex;
    mutable std::condition_variable_any finishedChanged;
    bool finished = false;

    void markFinished()
    {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        finishedChanged.notify_all();
    }
};

namespace {

// The worker threads of the process that have not ended yet.
struct LiveThreads {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

LiveThreads &liveThreads()
{
    static LiveThreads *threads = new LiveThreads; // outlives every worker, whenever the program ends
    return *threads;
}

// Linux keeps the nice value per thread: this lowers only the worker, and
// every process it starts inherits the lower priority.
void setThisThreadsPriority(TaskPriority priority)
{
    if (priority == TaskPriority::low)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), WorkerTask::lowPriorityNice);
}

TaskOutcome runCatching(const WorkerTask::Body &body, std::stop_token stop)
{
    TaskOutcome outcome;
    try {
        body(stop);
    } catch (const Cancelled &) {
        outcome.kind = TaskOutcome::Kind::cancelled;
    } catch (const PellError &error) {
        outcome = {TaskOutcome::Kind::failed, error.message()};
    } catch (const std::exception &error) {
        outcome = {TaskOutcome::Kind::failed, QString::fromLocal8Bit(error.what())};
    } catch (...) {
        outcome = {TaskOutcome::Kind::failed, QStringLiteral("Unknown error")};
    }
    // Set for every outcome, a normal return included, so the receiver can tell a run that ended
    // after stop was requested.
    outcome.stopRequested = stop.stop_requested();
    return outcome;
}

} // namespace

WorkerTask::WorkerTask(QObject *context, TaskPriority priority, Body body, OnEnd onEnd)
    : m_state(std::make_shared<TaskState>())
{
    {
        std::lock_guard lock(liveThreads().mutex);
        ++liveThreads().count;
    }
    m_thread = std::jthread(
        [state = m_state, priority, body = std::move(body), context = QPointer<QObject>(context),
         onEnd = std::move(onEnd)]() mutable {
            setThisThreadsPriority(priority);
            const TaskOutcome outcome = runCatching(body, state->stop.get_token());
            body = nullptr; // the body's captures go here, on the worker
            // Marked before the outcome is posted, so a destructor on the main thread finds the
            // task finished and joins instead of detaching.
            state->markFinished();
            // The post runs onEnd on the main thread, and only if `context` still exists then.
            postToMainThread(context, [onEnd = std::move(onEnd), outcome] { onEnd(outcome); });
            LiveThreads &live = liveThreads();
            {
                std::lock_guard lock(live.mutex);
                // Decremented after the post, so a count of zero means every worker has already
                // posted its outcome.
                --live.count;
            }
            live.changed.notify_all();
        });
}

WorkerTask::~WorkerTask()
{
    cancel();
    // A finished thread is joined at once; an unfinished one is detached so that the caller never
    // blocks, and its state lives on through the shared pointer.
    if (isFinished())
        m_thread.join();
    else
        m_thread.detach();
}

bool WorkerTask::waitForAllThreads(std::chrono::milliseconds timeout)
{
    LiveThreads &live = liveThreads();
    std::unique_lock lock(live.mutex);
    return live.changed.wait_for(lock, timeout, [&] { return live.count == 0; });
}

void WorkerTask::cancel()
{
    m_state->stop.request_stop();
}

bool WorkerTask::isFinished() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

WorkerTask::Ended WorkerTask::ended() const
{
    Ended ended;
    ended.m_state = m_state;
    return ended;
}

void WorkerTask::Ended::wait(std::stop_token stop) const
{
    std::unique_lock lock(m_state->mutex);
    m_state->finishedChanged.wait(lock, stop, [this] { return m_state->finished; });
    // The wait also ends on the waiter's own stop request, which then becomes Cancelled rather
    // than a normal return.
    throwIfCancelled(stop);
}

void WorkerTask::Ended::cancel() const
{
    m_state->stop.request_stop();
}

bool WorkerTask::Ended::hasEnded() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

bool WorkerTask::waitUntilFinished(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->finishedChanged.wait_for(lock, timeout, [this] { return m_state->finished; });
}

TaskSlot::~TaskSlot()
{
    // Everything winds down in parallel, on its own threads.
    cancel();
    for (auto &task : m_superseded)
        task->cancel();
}

void TaskSlot::start(QObject *context, TaskPriority priority, WorkerTask::Body body, WorkerTask::OnEnd onEnd)
{
    dropFinished();
    if (m_current) {
        m_current->cancel();
        m_superseded.push_back(std::move(m_current));
    }
    if (!m_superseded.empty()) {
        // The new body first waits for every earlier task still running, so runs of one slot never
        // overlap; a stop on the new task also ends that wait.
        body = [previous = running(), body = std::move(body)](std::stop_token stop) {
            for (const WorkerTask::Ended &ended : previous)
                ended.wait(stop);
            body(stop);
        };
    }
    // Filled in only after construction, because the end callback needs the task's own address to
    // recognise itself.
    auto ended = std::make_shared<WorkerTask *>(nullptr);
    m_current = std::make_unique<WorkerTask>(
        context, priority, std::move(body), [this, ended, onEnd = std::move(onEnd)](const TaskOutcome &outcome) {
            TaskOutcome delivered = outcome;
            // Only the task that is still current clears m_current; the outcome of a superseded
            // task is delivered with current false.
            delivered.current = m_current && m_current.get() == *ended;
            if (delivered.current)
                m_current.reset();
            dropFinished();
            onEnd(delivered);
        });
    *ended = m_current.get();
}

void TaskSlot::cancel()
{
    if (m_current)
        m_current->cancel();
}

std::vector<WorkerTask::Ended> TaskSlot::running() const
{
    std::vector<WorkerTask::Ended> result;
    for (const auto &task : m_superseded)
        result.push_back(task->ended());
    if (m_current)
        result.push_back(m_current->ended());
    return result;
}

void TaskSlot::waitForAll()
{
    const auto waitFor = [](const std::unique_ptr<WorkerTask> &task) {
        // Waits in one-second slices until the task ends, with no overall limit.
        while (task && !task->waitUntilFinished(std::chrono::seconds(1))) {
        }
    };
    waitFor(m_current);
    for (const auto &task : m_superseded)
        waitFor(task);
}

void TaskSlot::dropFinished()
{
    // Only finished tasks are erased, so their destructors join rather than detach.
    std::erase_if(m_superseded, [](const auto &task) { return task->isFinished(); });
}

} // namespace pellamy
