// The engine's only parallel facility: a batch of work items, each run on a thread of its own that
// ends with the item, with at most a fixed number of item threads running at once in the whole
// process.
//
// The limit is one counting semaphore per process, created by the first batch with that batch's
// limit (0 counts as 1) and never resized: a later change of pc_num_core does not change it. Between
// two batches the calling thread holds one unit of it.
//
// Every item gets a job of its own, a child of the pool's job with weight 1. An item whose function
// answers false cancels that job, and so the whole tree the pool's job belongs to: no further item is
// started, the running ones are waited for, and the batch answers false.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <semaphore>
#include <thread>

#include "engine/core/jobs.h"

// A worker limit: the units that item threads take while they run.
class WorkerLimit {
public:
    using Semaphore = std::counting_semaphore<std::numeric_limits<std::int32_t>::max()>;

    // Only the low 32 bits of the limit count; 0 gives 1, more than the largest signed 32-bit count
    // gives that count.
    explicit WorkerLimit(std::uint64_t maxRunning);
    WorkerLimit(const WorkerLimit &) = delete;
    WorkerLimit &operator=(const WorkerLimit &) = delete;

    std::ptrdiff_t capacity() const { return capacity_; }

    void acquire() { units_.acquire(); }
    void release() { units_.release(); }
    // Start of a batch: the calling thread gives back the unit it holds between batches (taking it
    // first on its first batch).
    void giveBackCallerUnit();
    // End of a batch: the calling thread takes its unit again.
    void takeCallerUnit() { units_.acquire(); }

private:
    std::ptrdiff_t capacity_;
    Semaphore units_;
    std::atomic<bool> callerUnitTaken_{false};
};

// The process-wide limit, created by the first call with its argument; later arguments are ignored.
WorkerLimit &processWorkerLimit(std::uint64_t maxRunning);

// Starts an item thread. Replaceable so that tests can simulate a system that refuses new threads;
// a starter answers false when the thread could not be created.
using ThreadStarter = bool (*)(std::thread &thread, std::function<void()> body);
// Installs a starter (nullptr: the default one) and answers the one it replaces.
ThreadStarter setThreadStarter(ThreadStarter starter);

// Runs itemFunction(i, item job) for i = 0 .. itemCount - 1, each on its own thread, under `poolJob`.
// False when an item failed, the tree was cancelled, memory ran out or a thread could not be started
// (the last two write an ERR line).
bool runWorkerBatch(JobContext &poolJob, std::size_t itemCount,
                    const std::function<bool(std::size_t, JobContext &)> &itemFunction, WorkerLimit &limit);

// A batch of items of one kind. The caller fills the first three fields, attaches `job` to a parent
// job, runs the pool, destroys it on every path and then reads what each item wrote into its record.
template <class Item> struct WorkerPool {
    std::uint64_t itemCount = 0;
    Item *items = nullptr;
    bool (*itemFunction)(Item &item, JobContext &itemJob) = nullptr;
    JobContext job;

    // Attaches the pool's job under a parent with weight 1; under a cancelled parent it starts
    // cancelled.
    void attachTo(JobContext &parent) {
        LockGuard guard(job.lock());
        if (!job.attachTo(parent, 1.0) || parent.isCancelled())
            job.cancel();
    }
    // Detaches the pool's job from its parent.
    void destroy() {
        if (JobContext *parent = job.parent())
            parent->removeChild(job);
    }
};

template <class Item> bool runWorkerPool(WorkerPool<Item> &pool, WorkerLimit &limit) {
    Item *items = pool.items;
    auto function = pool.itemFunction;
    if (pool.itemCount > std::numeric_limits<std::size_t>::max() || (pool.itemCount != 0 && !function))
        return false;
    return runWorkerBatch(
        pool.job, static_cast<std::size_t>(pool.itemCount),
        [items, function](std::size_t i, JobContext &itemJob) { return function(items[i], itemJob); }, limit);
}

// Runs the pool against the process-wide limit (created with maxRunning by the first batch).
template <class Item> bool runWorkerPool(WorkerPool<Item> &pool, std::uint64_t maxRunning) {
    return runWorkerPool(pool, processWorkerLimit(maxRunning));
}
