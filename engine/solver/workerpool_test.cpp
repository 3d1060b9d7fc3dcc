/*
 * Tests how a worker pool runs a batch of items on threads under a limit on how many run at once.
 * Batch builds items that share two atomic counters, attaches a pool to a parent job, runs it and
 * checks that the job tree is left without children. The tests vary the limit, a failing item,
 * cancellation before and during the run, and a thread that can't start. Several then reuse the
 * same limit for another batch, which shows that units taken by a failed run came back.
 */
#include "engine/solver/workerpool.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testsupport/consolelines.h"

namespace {

struct CountingItem {
    int index = 0;
    bool fail = false;
    bool ran = false;
    std::atomic<int> *running = nullptr;
    std::atomic<int> *peak = nullptr;
};

// Counts itself in on entry and out before returning, so the peak is the largest number of bodies
// that overlapped.
bool countingItem(CountingItem &item, JobContext &) {
    int now = ++*item.running;
    int seen = item.peak->load();
    // A failed exchange reloads seen, so the loop ends once this thread has stored its count or
    // another has stored one at least as high. With now = 2 and a peak already raised to 3,
    // nothing is written.
    while (now > seen && !item.peak->compare_exchange_weak(seen, now)) {
    }
    // Holds the item open long enough for others to overlap it; instant bodies could hide a broken
    // limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --*item.running;
    item.ran = true;
    return !item.fail;
}

// The items point at this object's own counters, so a Batch must stay in place and outlive its
// run.
struct Batch {
    std::vector<CountingItem> items;
    std::atomic<int> running{0};
    std::atomic<int> peak{0};

    explicit Batch(int n) : items(static_cast<std::size_t>(n)) {
        for (int i = 0; i < n; ++i) {
            items[static_cast<std::size_t>(i)].index = i;
            items[static_cast<std::size_t>(i)].running = &running;
            items[static_cast<std::size_t>(i)].peak = &peak;
        }
    }
    bool run(JobContext &parent, WorkerLimit &limit) {
        WorkerPool<CountingItem> pool;
        pool.itemCount = items.size();
        pool.items = items.data();
        pool.itemFunction = &countingItem;
        // Attached before the run, so that a failure can cancel upwards and a cancelled parent can
        // stop the pool.
        pool.attachTo(parent);
        bool ok = runWorkerPool(pool, limit);
        EXPECT_EQ(pool.job.childCount(), 0u) << "item jobs are detached after the run";
        if (ok) {
            EXPECT_TRUE(pool.job.isComplete());
        }
        // Must come before the parent's check, which expects the pool's job to have left the tree.
        pool.destroy();
        EXPECT_EQ(parent.childCount(), 0u);
        return ok;
    }
};

TEST(WorkerPool, RunsEveryItemWithinTheLimit) {
    for (std::uint64_t max : {1u, 3u}) {
        WorkerLimit limit(max);
        JobContext parent;
        Batch batch(10);
        EXPECT_TRUE(batch.run(parent, limit));
        for (const CountingItem &item : batch.items)
            EXPECT_TRUE(item.ran);
        EXPECT_LE(batch.peak.load(), static_cast<int>(max));
        EXPECT_GE(batch.peak.load(), 1);
        EXPECT_FALSE(parent.isCancelled());
    }
}

TEST(WorkerPool, LimitOfZeroRunsOneAtATimeAndEmptyBatchCompletes) {
    WorkerLimit limit(0);
    EXPECT_EQ(limit.capacity(), 1);
    JobContext parent;
    Batch empty(0);
    EXPECT_TRUE(empty.run(parent, limit));
    Batch batch(4);
    EXPECT_TRUE(batch.run(parent, limit));
    EXPECT_EQ(batch.peak.load(), 1);
    // 0x100000003 is 2^32 + 3, so 3 remains.
    EXPECT_EQ(WorkerLimit(0x100000003ull).capacity(), 3) << "only the low 32 bits count";
}

// With one unit the items run in order: 0 and 1 succeed, 2 fails, and 3 to 9 must never start. The
// pool hangs under parent, yet root must be cancelled too, so the failure climbs the whole tree.
TEST(WorkerPool, FailingItemCancelsTreeAndStopsFurtherItems) {
    WorkerLimit limit(1);
    {
        JobContext root;
        JobContext parent(root, 1.0);
        Batch batch(10);
        batch.items[2].fail = true;
        EXPECT_FALSE(batch.run(parent, limit));
        EXPECT_TRUE(root.isCancelled());
        EXPECT_TRUE(batch.items[2].ran);
        for (std::size_t i = 3; i < 10; ++i)
            EXPECT_FALSE(batch.items[i].ran) << i;
    }
    // The units all came back: a new tree still runs with the full count.
    JobContext parent;
    Batch batch(3);
    EXPECT_TRUE(batch.run(parent, limit));
}

TEST(WorkerPool, CancelledTreeStartsNothing) {
    WorkerLimit limit(2);
    JobContext parent;
    parent.cancel();
    Batch batch(3);
    EXPECT_FALSE(batch.run(parent, limit));
    for (const CountingItem &item : batch.items)
        EXPECT_FALSE(item.ran);
}

// Keeps its unit until the job is cancelled, so under a limit of 1 the next item can't get one.
bool waitForCancel(CountingItem &item, JobContext &job) {
    item.ran = true;
    while (!job.isCancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
}

TEST(WorkerPool, CancellationFromOutsideEndsARunThatWaitsForAUnit) {
    WorkerLimit limit(1);
    JobContext root;
    Batch batch(3);
    WorkerPool<CountingItem> pool;
    pool.itemCount = batch.items.size();
    pool.items = batch.items.data();
    pool.itemFunction = &waitForCancel;
    pool.attachTo(root);
    std::thread aborter([&root] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        root.cancel();
    });
    EXPECT_FALSE(runWorkerPool(pool, limit));
    // The thread holds a reference to root, so it has to end before root goes out of scope.
    aborter.join();
    pool.destroy();
    EXPECT_TRUE(batch.items[0].ran);
    EXPECT_FALSE(batch.items[1].ran);
}

// Starts the thread on odd calls and refuses on even ones, leaving the thread object untouched and
// the body unrun. The count lasts for the whole process, not for one batch.
bool refuseSecondThread(std::thread &thread, std::function<void()> body) {
    static std::atomic<int> calls{0};
    if (++calls % 2 == 0)
        return false;
    thread = std::thread(std::move(body));
    return true;
}

TEST(WorkerPool, ThreadThatCannotStartFailsTheBatchWithAnErrorLine) {
    WorkerLimit limit(1);
    JobContext parent;
    Batch batch(4);
    ThreadStarter previous = setThreadStarter(&refuseSecondThread);
    testing::internal::CaptureStdout();
    bool ok = batch.run(parent, limit);
    std::string console = testing::internal::GetCapturedStdout();
    // Restored before the second batch, which needs its threads to start.
    setThreadStarter(previous);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(batch.items[0].ran);
    EXPECT_FALSE(batch.items[1].ran);
    EXPECT_FALSE(batch.items[2].ran);
    EXPECT_EQ(linesWith(console, "ERR: "), std::vector<std::string>{"Error: Can not start a worker thread"});
    Batch again(2);
    EXPECT_TRUE(again.run(parent, limit)) << "the unit of the refused thread was given back";
}

TEST(WorkerPoolDeathTest, ProcessLimitIsFixedByTheFirstBatch) {
    // The threadsafe style runs the child as a fresh process, so no batch of another test has
    // fixed the process limit beforehand.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            JobContext parent;
            Batch first(8);
            WorkerPool<CountingItem> pool;
            pool.itemCount = first.items.size();
            pool.items = first.items.data();
            pool.itemFunction = &countingItem;
            pool.attachTo(parent);
            bool ok = runWorkerPool(pool, 4);
            pool.destroy();
            Batch second(8);
            WorkerPool<CountingItem> later;
            later.itemCount = second.items.size();
            later.items = second.items.data();
            later.itemFunction = &countingItem;
            later.attachTo(parent);
            ok = runWorkerPool(later, 1) && ok;
            later.destroy();
            std::exit(ok && processWorkerLimit(1).capacity() == 4 && second.peak.load() <= 4 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
