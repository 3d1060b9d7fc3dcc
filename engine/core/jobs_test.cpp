/*
 * Pins down the progress arithmetic, the state rules and the tree links of jobs, mostly with nodes
 * on the stack. Parents are declared before their children, so the end of a scope takes the
 * children out first; one test deletes the parent first on purpose. The last two tests bring in a
 * second thread.
 */
#include "engine/core/jobs.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(JobContext, NewNodeIsNotStartedAndAtZero) {
    JobContext job;
    EXPECT_TRUE(job.notStarted());
    EXPECT_FALSE(job.isComplete());
    EXPECT_EQ(job.percent(), 0);
}

TEST(JobContext, PercentOfStepsAddsHalfAStepAboveOneStep) {
    JobContext job;
    job.setTotalSteps(4);
    job.setCurrentStep(1);
    // (1 + 0.5) * 100 / 4: the running step counts as half done.
    EXPECT_DOUBLE_EQ(job.percent(), 37.5);

    JobContext single;
    single.setCurrentStep(1); // the total becomes 1
    EXPECT_EQ(single.totalSteps(), 1u);
    EXPECT_DOUBLE_EQ(single.percent(), 100);
    EXPECT_TRUE(single.isComplete());
}

// Step 5 gives (5 + 0.5) * 100 / 3, cut to 100, yet the job is not complete, since that needs step
// and total to be equal. markComplete() sets the step back to 3.
TEST(JobContext, StepBeyondTheTotalSticksUntilNewTotal) {
    JobContext job;
    job.setTotalSteps(3);
    job.setCurrentStep(5);
    job.setCurrentStep(2);
    EXPECT_EQ(job.currentStep(), 5u);
    EXPECT_DOUBLE_EQ(job.percent(), 100);
    EXPECT_FALSE(job.isComplete());
    EXPECT_TRUE(job.markComplete());
    EXPECT_TRUE(job.isComplete());
}

TEST(JobContext, WeightedChildrenMakeTheParentsPercent) {
    JobContext parent;
    JobContext a(parent, 0.2), b(parent, 0.8);
    a.markComplete();
    b.setTotalSteps(1);
    b.setCurrentStep(0); // not yet at 50 %: use two steps instead
    b.setTotalSteps(2);
    b.setCurrentStep(0); // (0 + 0.5) * 100 / 2 = 25 %
    EXPECT_DOUBLE_EQ(parent.percent(), 0.2 * 100 + 0.8 * 25);

    JobContext p1, p4;
    p1.setTotalSteps(1);
    p4.setTotalSteps(4);
    p4.setCurrentStep(1);
    JobContext c1(p1, 1), c4(p4, 1);
    for (JobContext *c : {&c1, &c4}) {
        c->setTotalSteps(2);
        c->setCurrentStep(0);
    }
    // A child at 25 %: parent with one step 25 %, parent at step 1 of 4 (1 + 0.5 + 0.25) * 100 / 4.
    EXPECT_DOUBLE_EQ(p1.percent(), 25);
    EXPECT_DOUBLE_EQ(p4.percent(), 43.75);
}

// Weights that sum to zero make the percent a 0/0, which is taken as 0. Once both children are
// complete, the 100 comes from isComplete(), before a weight is looked at.
TEST(JobContext, ZeroWeightChildrenCountForStateButNotPercent) {
    JobContext parent;
    JobContext a(parent, 0), b(parent, -0.0);
    a.setTotalSteps(2);
    EXPECT_FALSE(parent.notStarted());
    EXPECT_EQ(parent.percent(), 0);
    a.markComplete();
    EXPECT_FALSE(parent.isComplete());
    b.markComplete();
    EXPECT_TRUE(parent.isComplete());
    EXPECT_EQ(parent.percent(), 100);
}

TEST(JobContext, ReaddingAChildReplacesItsWeight) {
    JobContext parent, other;
    JobContext child(parent, -0.5); // stored as 0.5
    EXPECT_TRUE(parent.addChild(child, 3));
    EXPECT_EQ(parent.childCount(), 1u);
    child.markComplete();
    other.markComplete();
    parent.addChild(other, 1);
    EXPECT_DOUBLE_EQ(parent.percent(), 100);
}

// The cancel climbs from leaf over a to root and comes down again to b and cousin. cousin then
// counts as not started although it has a total of 2.
TEST(JobContext, CancelReachesEveryConnectedNode) {
    JobContext root;
    JobContext a(root, 1), b(root, 1);
    JobContext leaf(a, 1), cousin(b, 1);
    cousin.setTotalSteps(2);
    leaf.cancel();
    for (JobContext *node : {&root, &a, &b, &leaf, &cousin}) {
        EXPECT_TRUE(node->isCancelled());
        EXPECT_EQ(node->percent(), 0);
        EXPECT_FALSE(node->isComplete());
        EXPECT_TRUE(node->notStarted());
    }
    EXPECT_FALSE(cousin.setCurrentStep(1));
    EXPECT_FALSE(root.markComplete());
    JobContext late;
    EXPECT_FALSE(root.addChild(late, 1));
}

TEST(JobContext, DestroyingDetachesBothWays) {
    JobContext parent;
    {
        JobContext child(parent, 1);
        EXPECT_EQ(parent.childCount(), 1u);
    }
    EXPECT_EQ(parent.childCount(), 0u);

    auto *owner = new JobContext();
    JobContext orphan(*owner, 1);
    delete owner;
    EXPECT_EQ(orphan.parent(), nullptr);
    orphan.cancel(); // must not reach the destroyed parent
    EXPECT_TRUE(orphan.isCancelled());
}

TEST(JobContext, RemainingTimeScalesElapsedByProgress) {
    JobContext job;
    std::uint64_t h = 9, m = 9, s = 9;
    job.remainingTime(h, m, s);
    EXPECT_EQ(h + m + s, 0u);

    job.setTotalSteps(2); // (0 + 0.5) * 100 / 2 = 25 %
    // May wrap below zero in a young process; the 32-bit difference is 10000 ms all the same. At
    // 25 % that leaves 30 s, and the tolerance covers the time the test itself takes.
    job.setStartClock(processClock() - 10000);
    job.remainingTime(h, m, s);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(m, 0u);
    EXPECT_NEAR(static_cast<double>(s), 30, 1);
}

TEST(JobContext, ParallelCancelAndDetachAreSafe) {
    for (int round = 0; round < 20; ++round) {
        JobContext root;
        JobContextList lines;
        ASSERT_TRUE(lines.allocate(50));
        for (std::size_t i = 0; i < lines.count(); ++i)
            lines[i].attachTo(root, 1);
        // The thread walks the children while the main thread steps and destroys them. A step may
        // come after the cancel and be refused, so its result is not checked.
        std::thread monitor([&] {
            for (int i = 0; i < 100; ++i)
                root.percent();
            root.cancel();
        });
        for (std::size_t i = 0; i < lines.count(); ++i)
            lines[i].setCurrentStep(1);
        lines.clear();
        monitor.join();
        EXPECT_TRUE(root.isCancelled());
        EXPECT_EQ(root.childCount(), 0u);
    }
}

TEST(RecursiveLock, OwnerMayTakeItAgain) {
    RecursiveLock lock;
    {
        LockGuard outer(lock);
        LockGuard inner(lock);
        inner.release();
        inner.release(); // a second release of the same guard gives nothing back
    }
    bool taken = false;
    // Needs another thread: this one could retake the lock even while it still held a level. If a
    // level were left over, the new thread would wait and join() would not return.
    std::thread other([&] {
        LockGuard guard(lock);
        taken = true;
    });
    other.join();
    EXPECT_TRUE(taken);
}
