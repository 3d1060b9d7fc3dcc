/*
 * Runs a batch of items on one thread each, while a counting semaphore bounds how many run
 * together. The calling thread gives back its own unit, then takes one unit for each thread it
 * starts; the thread releases that unit when its item is finished. Failure travels through the job
 * tree: a failed item cancels its job, and the starting loop sees this on the pool's job. Every
 * started thread is joined before the batch returns, so the threads may refer to its locals.
 */
#include "engine/solver/workerpool.h"

#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/messages.h"

namespace {

// 4294967298 has low bits of 2 and gives 2, 4294967296 gives 1, and 3000000000 is cut to
// 2147483647, the most the semaphore is declared to hold.
std::ptrdiff_t limitCount(std::uint64_t maxRunning) {
    auto low = static_cast<std::uint32_t>(maxRunning & 0xffffffffu);
    if (low == 0)
        return 1;
    if (low > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::ptrdiff_t>(low);
}

// On failure `thread` stays without a thread, so the batch's join loop passes over it.
bool startThreadDefault(std::thread &thread, std::function<void()> body) {
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error &) {
        return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

std::atomic<ThreadStarter> threadStarter{&startThreadDefault};

// One item of a running batch: its job is a child of the pool's job for the batch's duration.
struct WorkSlot {
    std::size_t item = 0;
    JobContext job;
    std::atomic<bool> done{false};
};

void workerThreadEntry(WorkSlot &slot, const std::function<bool(std::size_t, JobContext &)> &itemFunction,
                       WorkerLimit &limit) {
    bool ok = false;
    try {
        ok = itemFunction(slot.item, slot.job);
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
    }
    // The cancel must come before the release: the starting loop may be waiting for this unit and
    // tests for cancellation as soon as it gets it.
    if (!ok)
        slot.job.cancel();
    limit.release();
    slot.done.store(true);
}

} // namespace

WorkerLimit::WorkerLimit(std::uint64_t maxRunning)
    : capacity_(limitCount(maxRunning)), units_(limitCount(maxRunning)) {}

// With a capacity of 4, the first batch goes from 4 to 3 and back to 4, and its end leaves 3.
// Later batches only release, from 3 to 4.
void WorkerLimit::giveBackCallerUnit() {
    if (!callerUnitTaken_.load()) {
        units_.acquire();
        callerUnitTaken_.store(true);
    }
    units_.release();
}

WorkerLimit &processWorkerLimit(std::uint64_t maxRunning) {
    // Kept to the end of the process; never destroyed while a late thread might still use it.
    static WorkerLimit *limit = new WorkerLimit(maxRunning);
    return *limit;
}

ThreadStarter setThreadStarter(ThreadStarter starter) {
    return threadStarter.exchange(starter ? starter : &startThreadDefault);
}

bool runWorkerBatch(JobContext &poolJob, std::size_t itemCount,
                    const std::function<bool(std::size_t, JobContext &)> &itemFunction, WorkerLimit &limit) {
    std::unique_ptr<WorkSlot[]> slots;
    if (!allocated([&] { slots = std::make_unique<WorkSlot[]>(itemCount); }))
        return false;
    if (poolJob.isCancelled())
        return false;
    poolJob.setTotalSteps(1);

    // Both allocations come before the caller's unit is given back, so these early returns leave
    // the semaphore's count as it was.
    std::vector<std::thread> threads;
    if (!allocated([&] { threads.resize(itemCount); })) {
        logError(msg::kMemory);
        return false;
    }

    for (std::size_t i = 0; i < itemCount; ++i) {
        WorkSlot &slot = slots[i];
        slot.item = i;
        LockGuard guard(slot.job.lock());
        slot.job.attachTo(poolJob, 1.0);
    }

    limit.giveBackCallerUnit();
    bool result = true;
    ThreadStarter start = threadStarter.load();
    for (std::size_t i = 0; i < itemCount; ++i) {
        limit.acquire();
        // Tested after the wait, since an item may have failed meanwhile. Both ways out of the
        // loop return the unit just taken; otherwise the limit would shrink for good.
        if (poolJob.isCancelled()) {
            limit.release();
            result = false;
            break;
        }
        WorkSlot *slot = &slots[i];
        // The slot pointer is captured by value because it changes with each turn of the loop.
        if (!start(threads[i],
                   [slot, &itemFunction, &limit] { workerThreadEntry(*slot, itemFunction, limit); })) {
            limit.release();
            logError("Error: Can not start a worker thread");
            result = false;
            break;
        }
    }
    // Entries never started are not joinable and are skipped. Testing for cancellation after each
    // join catches items that failed after the last start.
    for (std::size_t i = 0; i < itemCount; ++i) {
        if (threads[i].joinable())
            threads[i].join();
        if (poolJob.isCancelled())
            result = false;
    }
    limit.takeCallerUnit();

    if (!poolJob.isCancelled()) {
        LockGuard guard(poolJob.lock());
        poolJob.markComplete();
    }
    return result;
}
