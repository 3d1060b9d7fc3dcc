// The job tree: every command runs under a JobContext node that carries its progress, a cancel flag
// shared by the whole tree and a start clock for remaining-time estimates.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A lock that its owner thread may take again, as often as it releases it.
class RecursiveLock {
public:
    void acquire() { mutex_.lock(); }
    void release() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds one level of a RecursiveLock for a scope.
class LockGuard {
public:
    explicit LockGuard(RecursiveLock &lock) : lock_(&lock), held_(true) { lock.acquire(); }
    ~LockGuard() { release(); }
    LockGuard(const LockGuard &) = delete;
    LockGuard &operator=(const LockGuard &) = delete;
    void release() {
        if (held_) {
            held_ = false;
            lock_->release();
        }
    }

private:
    RecursiveLock *lock_;
    bool held_;
};

// Milliseconds since the process started, as a 32-bit count.
std::uint32_t processClock();

class JobContext {
public:
    JobContext();
    // A node under a parent with the given weight.
    JobContext(JobContext &parent, double weight);
    ~JobContext();
    JobContext(const JobContext &) = delete;
    JobContext &operator=(const JobContext &) = delete;

    // Sets the parent and lists this node among its children; false when this node is cancelled.
    bool attachTo(JobContext &parent, double weight);
    bool addChild(JobContext &child, double weight);
    bool removeChild(JobContext &child);

    bool notStarted();
    bool setTotalSteps(std::uint64_t n);
    bool setCurrentStep(std::uint64_t n);
    bool markComplete();
    bool isComplete();
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    double percent();
    void remainingTime(std::uint64_t &hours, std::uint64_t &minutes, std::uint64_t &seconds);

    JobContext *parent() const { return parent_.load(); }
    std::size_t childCount();
    std::uint64_t totalSteps() const { return totalSteps_.load(); }
    std::uint64_t currentStep() const { return currentStep_.load(); }
    std::uint32_t startClock() const { return startClock_.load(); }
    // For tests and estimates: pretends the node started at the given process clock.
    void setStartClock(std::uint32_t clock) { startClock_.store(clock); }
    RecursiveLock &lock() { return lock_; }

private:
    RecursiveLock lock_;
    std::atomic<JobContext *> parent_{nullptr};
    std::vector<JobContext *> children_;
    std::vector<double> weights_;
    std::atomic<std::uint64_t> totalSteps_{0};
    std::atomic<std::uint64_t> currentStep_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint32_t> startClock_;
};

// The process's root node: the job of the command given on the command line.
JobContext &rootJob();

// A list of default job nodes, one per script line.
class JobContextList {
public:
    // n fresh nodes; an unchanged count keeps the nodes. False and empty when memory runs out.
    bool allocate(std::size_t n);
    void clear() { items_.clear(); }
    std::size_t count() const { return items_.size(); }
    JobContext &operator[](std::size_t i) { return *items_[i]; }

private:
    std::vector<std::unique_ptr<JobContext>> items_;
};
