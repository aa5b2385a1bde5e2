#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

namespace pellamy {

// What a task's thread and its owner share.
struct TaskState;

// How a task's thread runs: user-initiated work (an import) at the normal
// priority, the pipelines that run behind the player's back at a low one.
enum class TaskPriority { normal, low };

// How a task ended, as the main thread learns it.
struct TaskOutcome {
    enum class Kind { finished, cancelled, failed };
    Kind kind = Kind::finished;
    QString errorMessage;        // for `failed`: the error's text for the player
    bool stopRequested = false;  // the task was cancelled, however the body ended
    bool current = true;         // still the task its TaskSlot holds (not superseded)
};

// One run of a body on a thread of its own, at the given priority. The
// body gets the task's stop token and checks it where it can stop; when it
// returns or throws, the outcome (Cancelled -> cancelled, any other error ->
// failed with its message) is handed to `onEnd` on the main thread, provided
// `context` still exists then.
//
// The body must own everything it uses (capture by value): a task whose
// owner goes away is left to finish on its own.
class WorkerTask {
public:
    using Body = std::function<void(std::stop_token)>;
    using OnEnd = std::function<void(const TaskOutcome &)>;

    // The nice level of low-priority threads and of the processes they start.
    static constexpr int lowPriorityNice = 10;

    // The end of a task's body, to be waited for on another worker: a run
    // that must not start before the previous one has let go of its folders.
    class Ended {
    public:
        // Returns once the body has ended; throws Cancelled when stop is
        // requested first.
        void wait(std::stop_token stop) const;
        bool hasEnded() const;
        // Asks the task to stop, from any thread.
        void cancel() const;

    private:
        friend class WorkerTask;
        std::shared_ptr<TaskState> m_state;
    };

    WorkerTask(QObject *context, TaskPriority priority, Body body, OnEnd onEnd);
    // Requests stop and lets a thread that is still busy go without waiting
    // for it: it ends by itself at its next check. The main thread never
    // waits here, however many tasks its owner had.
    ~WorkerTask();

    WorkerTask(const WorkerTask &) = delete;
    WorkerTask &operator=(const WorkerTask &) = delete;

    // For the end of a program, once its owners are gone: waits until every
    // worker thread of the process has ended, for all of them at once and
    // at most `timeout`. True when none is left.
    static bool waitForAllThreads(std::chrono::milliseconds timeout);

    void cancel();
    bool isFinished() const;
    Ended ended() const;
    // True when the body has ended within `timeout`.
    bool waitUntilFinished(std::chrono::milliseconds timeout) const;

private:
    std::shared_ptr<TaskState> m_state;
    std::jthread m_thread;
};

// The one task handle a model keeps per kind of work (the import, each
// pipeline). Starting a new run cancels the previous one; the new body starts
// only once every earlier body of the slot has ended (waited for on the new
// worker, never on the main thread), so two runs never share their folders.
// The superseded task is kept until its thread has ended, and its outcome
// arrives marked as not current.
// Destroying the slot cancels every task and waits for none.
//
// Main thread only; `context` must be the object that owns the slot.
class TaskSlot {
public:
    TaskSlot() = default;
    ~TaskSlot();

    TaskSlot(const TaskSlot &) = delete;
    TaskSlot &operator=(const TaskSlot &) = delete;

    void start(QObject *context, TaskPriority priority, WorkerTask::Body body, WorkerTask::OnEnd onEnd);
    void cancel();
    // The ends of every task of the slot whose body may still run, for
    // work elsewhere that must wait for them (after cancel(), say).
    std::vector<WorkerTask::Ended> running() const;
    // Blocks until the thread of every task of this slot has ended, however
    // long that takes: for work that stops promptly once cancelled and must
    // not outlive its owner (an import writing into the support directory).
    void waitForAll();
    // A task was started and its outcome has not been delivered yet.
    bool isActive() const { return m_current != nullptr; }

private:
    void dropFinished();

    std::unique_ptr<WorkerTask> m_current;
    std::vector<std::unique_ptr<WorkerTask>> m_superseded;
};

} // namespace pellamy
