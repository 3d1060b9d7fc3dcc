/*
 * Combines the progress of a tree of jobs into one percentage and spreads completion and
 * cancelling through it. Each node has its own step counters and a weighted list of children that
 * it does not own; percent() mixes the two and remainingTime() extrapolates from the result. A
 * node's lock guards its child list, and nested locks are taken from parent to child, while the
 * counters and the cancel flag are atomics. Once set, the cancel flag stays, and later step
 * changes are refused.
 */
#include "engine/core/jobs.h"

#include <chrono>
#include <cmath>
#include <new>

namespace {

const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// Both comparisons are false for a NaN, so the 0/0 of children whose weights sum to zero comes out
// as 0.
double clampPercent(double x) {
    if (x > 0 && x < 100)
        return x;
    if (x >= 100)
        return 100;
    return 0; // negative, zero or not a number
}

} // namespace

std::uint32_t processClock() {
    auto elapsed = std::chrono::steady_clock::now() - kProcessStart;
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

JobContext::JobContext() : startClock_(processClock()) {}

JobContext::JobContext(JobContext &parent, double weight) : JobContext() {
    parent_.store(&parent);
    parent.addChild(*this, weight);
}

// Leaves the parent's list first, so that the parent's walks no longer meet this node, then clears
// the parent pointer of each child, whose later cancel() would otherwise climb into freed memory.
JobContext::~JobContext() {
    if (JobContext *parent = parent_.load())
        parent->removeChild(*this);
    LockGuard guard(lock_);
    for (JobContext *child : children_) {
        LockGuard childGuard(child->lock_);
        child->parent_.store(nullptr);
    }
    children_.clear();
    weights_.clear();
}

bool JobContext::attachTo(JobContext &parent, double weight) {
    parent_.store(&parent);
    parent.addChild(*this, weight);
    return !cancelled_.load();
}

bool JobContext::addChild(JobContext &child, double weight) {
    LockGuard guard(lock_);
    if (cancelled_.load())
        return false;
    double w = std::fabs(weight);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i] == &child) {
            weights_[i] = w;
            return true;
        }
    }
    try {
        // Room in both lists comes first, so neither push_back has to allocate, and weights_[i]
        // goes on belonging to children_[i].
        children_.reserve(children_.size() + 1);
        weights_.reserve(weights_.size() + 1);
    } catch (const std::bad_alloc &) {
        return false; // both lists keep their common length
    }
    children_.push_back(&child);
    weights_.push_back(w);
    return true;
}

bool JobContext::removeChild(JobContext &child) {
    LockGuard guard(lock_);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i] == &child) {
            {
                LockGuard childGuard(child.lock_);
                child.parent_.store(nullptr);
            }
            children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
            weights_.erase(weights_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return !cancelled_.load();
}

std::size_t JobContext::childCount() {
    LockGuard guard(lock_);
    return children_.size();
}

bool JobContext::notStarted() {
    if (cancelled_.load())
        return true;
    if (totalSteps_.load() != 0 || currentStep_.load() != 0)
        return false;
    LockGuard guard(lock_);
    for (JobContext *child : children_)
        if (!child->notStarted())
            return false;
    return true;
}

bool JobContext::setTotalSteps(std::uint64_t n) {
    if (cancelled_.load())
        return false;
    totalSteps_.store(n);
    currentStep_.store(0);
    startClock_.store(processClock());
    return true;
}

// A step above the total sticks: with total 3, step 5 is stored, then step 2 is ignored because 5
// > 3, until setTotalSteps() or markComplete() sets the counter anew.
bool JobContext::setCurrentStep(std::uint64_t n) {
    if (cancelled_.load())
        return false;
    if (totalSteps_.load() == 0)
        totalSteps_.store(1);
    if (currentStep_.load() <= totalSteps_.load())
        currentStep_.store(n);
    return true;
}

bool JobContext::markComplete() {
    if (cancelled_.load())
        return false;
    if (totalSteps_.load() == 0)
        totalSteps_.store(1);
    currentStep_.store(totalSteps_.load());
    LockGuard guard(lock_);
    for (JobContext *child : children_)
        child->markComplete();
    return true;
}

// notStarted() goes first because a node without steps and children would otherwise fall through
// to the end and count as complete. Own steps, once set, decide alone; children are asked only
// without them.
bool JobContext::isComplete() {
    if (cancelled_.load() || notStarted())
        return false;
    std::uint64_t total = totalSteps_.load(), current = currentStep_.load();
    if (total != 0 || current != 0)
        return current == total;
    LockGuard guard(lock_);
    for (JobContext *child : children_)
        if (!child->isComplete())
            return false;
    return true;
}

// The flag is set before the walk, which ends the recursion: nodes already marked are skipped. The
// climb comes before this node's lock is taken; climbing with it held would lock child before
// parent and could deadlock with percent().
void JobContext::cancel() {
    cancelled_.store(true);
    JobContext *parent = parent_.load();
    if (parent && !parent->isCancelled())
        parent->cancel();
    LockGuard guard(lock_);
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (!children_[i]->isCancelled())
            children_[i]->cancel();
}

double JobContext::percent() {
    LockGuard guard(lock_);
    if (cancelled_.load())
        return 0;
    if (isComplete())
        return 100;
    std::uint64_t total = totalSteps_.load(), current = currentStep_.load();
    if (!children_.empty()) {
        double weighted = 0, weightSum = 0;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            weightSum += weights_[i];
            if (weights_[i] != 0)
                weighted += children_[i]->percent() * weights_[i];
        }
        // The children's weighted share, from 0 to 1: weights 0.2 and 0.8 at 100 % and 25 % give
        // (20 + 20) / 100 = 0.4. It counts as part of the current step, so step 1 of 4 with f =
        // 0.25 gives (1 + 0.5 + 0.25) * 100 / 4 = 43.75.
        double f = weighted / (weightSum * 100);
        if (total == 0)
            return f == 0 ? 0 : clampPercent(f * 100);
        if (total == 1)
            return clampPercent((static_cast<double>(current) + f) * 100);
        return clampPercent((static_cast<double>(current) + 0.5 + f) * 100 / static_cast<double>(total));
    }
    if (notStarted())
        return 0;
    if (total == 1)
        return clampPercent(static_cast<double>(current) * 100);
    return clampPercent((static_cast<double>(current) + 0.5) * 100 / static_cast<double>(total));
}

void JobContext::remainingTime(std::uint64_t &hours, std::uint64_t &minutes, std::uint64_t &seconds) {
    LockGuard guard(lock_);
    std::uint32_t now = processClock();
    double p = percent();
    std::uint64_t s = 0;
    if (p != 0) {
        double elapsed = static_cast<double>(static_cast<std::uint32_t>(now - startClock_.load()));
        // At 25 % after 10000 ms: 10000 * (100 / 25 - 1) / 1000 = 30 s still to go.
        double estimate = elapsed * (100 / p - 1) / 1000;
        double whole = std::floor(estimate);
        if (estimate - whole >= 0.5)
            whole += 1;
        s = whole > 0 ? static_cast<std::uint64_t>(whole) : 0;
    }
    hours = s / 3600;
    minutes = (s / 60) % 60;
    seconds = s % 60;
}

JobContext &rootJob() {
    // Never destroyed: the monitor thread may still read it while the process ends.
    static JobContext *root = [] {
        auto *job = new JobContext();
        job->setStartClock(0); // estimates count from the start of the engine
        return job;
    }();
    return *root;
}

// Nodes are allocated one by one, so their addresses, which parents keep as raw pointers, do not
// depend on the vector's storage. Nodes kept for an unchanged count also keep their progress and
// cancel flag.
bool JobContextList::allocate(std::size_t n) {
    if (n == items_.size())
        return true;
    items_.clear();
    try {
        items_.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            items_.push_back(std::make_unique<JobContext>());
    } catch (const std::bad_alloc &) {
        items_.clear();
        return false;
    }
    return true;
}
