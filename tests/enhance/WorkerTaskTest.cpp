/*
 * Tests WorkerTask and the main-thread helpers through a TaskSlot owned by a small QObject that
 * collects each TaskOutcome. A task body runs on a worker thread with a stop token and may post
 * work to the main thread with applyOnMainThread, then wait for it. Outcomes arrive on the main
 * thread, so most tests call processEventsUntil until one is recorded. The cases cover outcome
 * kinds, thread priority, update order, cancelling a child process, superseding a run, and
 * destroying owners while their workers still run.
 */
#include "tasks/Cancellation.h"
#include "enhance/ChildProcess.h"
#include "enhance/EventLoop.h"
#include "tasks/MainThread.h"
#include "tasks/WorkerTask.h"
#include "base/PellError.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace pellamy {
namespace {

using test::processEventsUntil;

// Stands in for the model: a main-thread object that owns a task slot.
class Owner : public QObject {
public:
    TaskSlot slot;
    std::vector<TaskOutcome> outcomes;

    void start(WorkerTask::Body body, TaskPriority priority = TaskPriority::low)
    {
        // Every outcome the slot delivers is appended, so tests can check how many arrived and in
        // what order.
        slot.start(this, priority, std::move(body), [this](const TaskOutcome &outcome) { outcomes.push_back(outcome); });
    }
};

TEST(WorkerTask, deliversEachKindOfOutcome)
{
    struct Case {
        const char *name;
        WorkerTask::Body body;
        TaskOutcome::Kind kind;
        QString message;
    };
    // Returning finishes, Cancelled cancels, and any PellError fails with that error's message as
    // text.
    const Case cases[] = {
        {"returns", [](std::stop_token) {}, TaskOutcome::Kind::finished, {}},
        {"Cancelled", [](std::stop_token) { throw Cancelled(); }, TaskOutcome::Kind::cancelled, {}},
        {"PellError", [](std::stop_token) { throw PellError::notTheGame(); }, TaskOutcome::Kind::failed,
         PellError::notTheGame().message()},
        {"system error", [](std::stop_token) { throw PellError::system(QStringLiteral("Disk full")); },
         TaskOutcome::Kind::failed, QStringLiteral("Disk full")},
    };
    for (const Case &c : cases) {
        Owner owner;
        owner.start(c.body);
        ASSERT_TRUE(processEventsUntil([&] { return !owner.outcomes.empty(); })) << c.name;
        EXPECT_EQ(owner.outcomes[0].kind, c.kind) << c.name;
        EXPECT_EQ(owner.outcomes[0].errorMessage, c.message) << c.name;
        // Each run here is the only one started on its slot, so its outcome is current and the
        // slot is idle afterwards.
        EXPECT_TRUE(owner.outcomes[0].current) << c.name;
        EXPECT_FALSE(owner.slot.isActive()) << c.name;
    }
}

TEST(WorkerTask, bodyRunsOffTheMainThreadAtItsPriority)
{
    // getpriority with a thread id reads the nice value of that one thread, since Linux keeps it
    // per thread.
    const int inherited = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    // Low priority may only raise the nice value, so a thread that inherited a higher one keeps
    // it; normal priority keeps what was inherited.
    const struct {
        TaskPriority priority;
        int nice;
    } cases[] = {
        {TaskPriority::low, std::max(inherited, WorkerTask::lowPriorityNice)},
        {TaskPriority::normal, inherited},
    };
    for (const auto &c : cases) {
        Owner owner;
        // -100 is outside the nice range, so a value left unchanged shows the body never ran.
        std::atomic<int> nice = -100;
        std::atomic<bool> onMain = true;
        const auto mainThread = std::this_thread::get_id();
        owner.start(
            [&](std::stop_token) {
                nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
                onMain = std::this_thread::get_id() == mainThread;
            },
            c.priority);
        ASSERT_TRUE(processEventsUntil([&] { return !owner.outcomes.empty(); }));
        EXPECT_EQ(nice, c.nice);
        EXPECT_FALSE(onMain);
    }
}

TEST(WorkerTask, updatesAreAppliedOnTheMainThreadInOrderBeforeTheOutcome)
{
    Owner owner;
    std::vector<int> applied;
    const auto mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    QPointer<QObject> context(&owner);
    owner.start([&, context](std::stop_token stop) {
        for (int i = 1; i <= 5; ++i) {
            applyOnMainThread(context, stop, [&, i] {
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
                applied.push_back(i);
            });
            // Awaited: the update is in place before the worker goes on.
            if (applied.size() != static_cast<size_t>(i))
                throw PellError::badData();
        }
    });
    ASSERT_TRUE(processEventsUntil([&] { return !owner.outcomes.empty(); }));
    EXPECT_EQ(owner.outcomes[0].kind, TaskOutcome::Kind::finished);
    EXPECT_EQ(applied, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(allOnMain);
}

TEST(WorkerTask, cancellingEndsTheRunAndItsChildPromptly)
{
    Owner owner;
    std::atomic<pid_t> pid = 0;
    owner.start([&](std::stop_token stop) {
        ChildProcess child({QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, {}, {}});
        pid = child.pid();
        waitForExit(child, 200ms, stop);
    });
    ASSERT_TRUE(processEventsUntil([&] { return pid != 0; }));
    // A short pause so the cancel lands while the body waits on the child, not while it starts it.
    std::this_thread::sleep_for(50ms);
    const auto requested = std::chrono::steady_clock::now();
    owner.slot.cancel();
    ASSERT_TRUE(processEventsUntil([&] { return !owner.outcomes.empty(); }));
    // The child sleeps 30 seconds, so an outcome within 500 ms means the cancel ended it rather
    // than waiting for it.
    EXPECT_LT(std::chrono::steady_clock::now() - requested, 500ms);
    EXPECT_EQ(owner.outcomes[0].kind, TaskOutcome::Kind::cancelled);
    EXPECT_TRUE(owner.outcomes[0].stopRequested);
    // kill with signal 0 still succeeds on an unreaped zombie, so ESRCH shows the child was both
    // ended and reaped.
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "upscaler left running or unreaped";
}

TEST(WorkerTask, anUpdateQueuedBeforeACancelIsDropped)
{
    Owner owner;
    QPointer<QObject> context(&owner);
    std::atomic<bool> posted = false;
    bool applied = false;
    owner.start([&, context](std::stop_token stop) {
        posted = true;
        applyOnMainThread(context, stop, [&] { applied = true; });
        throwIfCancelled(stop);
    });
    // The main thread is busy (not processing events) when it cancels.
    while (!posted)
        std::this_thread::sleep_for(1ms);
    // The update has been posted but not applied, since this thread has not processed events; the
    // cancel must drop it.
    std::this_thread::sleep_for(20ms);
    owner.slot.cancel();
    ASSERT_TRUE(processEventsUntil([&] { return !owner.outcomes.empty(); }));
    EXPECT_FALSE(applied);
    EXPECT_EQ(owner.outcomes[0].kind, TaskOutcome::Kind::cancelled);
}

TEST(WorkerTask, startingAgainSupersedesAndTheNewRunWaitsOnItsWorker)
{
    Owner owner;
    std::atomic<bool> firstStarted = false;
    std::atomic<bool> firstEnded = false;
    std::atomic<bool> secondSawTheFirstEnded = false;
    owner.start([&](std::stop_token) {
        firstStarted = true;
        std::this_thread::sleep_for(400ms); // deaf to stop for a while, like a slow step
        firstEnded = true;
    });
    while (!firstStarted)
        std::this_thread::sleep_for(1ms);
    const auto start = std::chrono::steady_clock::now();
    // The second start returns at once; its body waits for the first worker to end, which takes
    // the rest of that worker's 400 ms.
    owner.start([&](std::stop_token stop) {
        secondSawTheFirstEnded = firstEnded.load();
        pause(100ms, stop);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "the main thread waited";
    ASSERT_TRUE(processEventsUntil([&] { return owner.outcomes.size() == 2; }));
    // The new run's body began only once the old one had let go.
    EXPECT_TRUE(secondSawTheFirstEnded);
    // The superseded run is reported as stopped and not current; only the new run is current.
    EXPECT_FALSE(owner.outcomes[0].current);
    EXPECT_TRUE(owner.outcomes[0].stopRequested);
    EXPECT_TRUE(owner.outcomes[1].current);
    EXPECT_EQ(owner.outcomes[1].kind, TaskOutcome::Kind::finished);
    EXPECT_FALSE(owner.slot.isActive());
}

TEST(WorkerTask, destroyingTheOwnerMidRunNeitherDeadlocksNorWaitsLong)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto *owner = new Owner;
    QPointer<QObject> context(owner);
    std::atomic<int> updates = 0;
    // ended is shared so the worker can still write it after the test moves on. It is set on any
    // exception, which is then rethrown to give the real outcome.
    owner->start([ended, context, &updates](std::stop_token stop) {
        try {
            for (;;) {
                applyOnMainThread(context, stop, [&updates] { ++updates; });
                throwIfCancelled(stop);
            }
        } catch (...) {
            *ended = true;
            throw;
        }
    });
    // Several updates have already been applied, so the worker is inside its loop of posting and
    // waiting.
    ASSERT_TRUE(processEventsUntil([&] { return updates > 3; }));
    // The worker is now waiting for an update that the main thread will not
    // apply while it destroys the owner.
    const auto start = std::chrono::steady_clock::now();
    delete owner;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Once the owner is gone, the pending wait is abandoned and the loop ends with an exception.
    EXPECT_TRUE(processEventsUntil([&] { return ended->load(); }));
}

TEST(WorkerTask, destroyingOwnersWaitsForNoneOfTheirThreads)
{
    // Runs that take a while to see the stop, as a worker inside a long
    // system call does; the window quitting owns several of them.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Both counters are shared because the worker threads outlive the owners that started them.
    auto ended = std::make_shared<std::atomic<int>>(0);
    constexpr int owners = 5;
    std::vector<std::unique_ptr<Owner>> running;
    for (int i = 0; i < owners; ++i) {
        running.push_back(std::make_unique<Owner>());
        running.back()->start([release, ended](std::stop_token) {
            while (!*release)
                std::this_thread::sleep_for(5ms);
            ++*ended;
        });
    }
    const auto start = std::chrono::steady_clock::now();
    // Destroying the owners does not join their workers, which keep looping until released.
    running.clear();
    // Waiting a moment for each would add up to far more.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms * owners);
    EXPECT_EQ(ended->load(), 0);

    // The end of the program waits for all of them at once.
    EXPECT_FALSE(WorkerTask::waitForAllThreads(10ms));
    *release = true;
    // After release every worker ends, so waiting for all threads succeeds and the count reaches
    // all five.
    EXPECT_TRUE(WorkerTask::waitForAllThreads(5s));
    EXPECT_EQ(ended->load(), owners);
}

TEST(MainThread, waitIsAbandonedWhenTheContextIsGone)
{
    auto *context = new QObject;
    std::stop_source never;
    std::atomic<bool> returned = false;
    bool applied = false;
    // A plain thread with a token that is never stopped, so only deleting the context can end the
    // wait.
    std::thread worker([&, guarded = QPointer<QObject>(context)] {
        applyOnMainThread(guarded, never.get_token(), [&] { applied = true; });
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned) << "did not wait for the main thread";
    delete context;
    // The worker returns once the context is deleted, and the function it posted is never run.
    EXPECT_TRUE(processEventsUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_FALSE(applied);
}

} // namespace
} // namespace pellamy
