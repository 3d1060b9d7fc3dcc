/*
 * Edits a quadrupole list as a whole: swaps the roles of its electrodes, tests them against rights
 * or looks for repeats. Rows 0 to 3 of dataset.quadrupoles are A, B, M and N, and -1 stands for a
 * remote electrode. The two removing passes mark survivors in a byte mask and let keepSelected cut
 * the list once at the end. The passes that take a job start it with resetJob and end it with
 * markComplete, while the rights check reports through its return value and the log.
 */
#include "engine/sequence/filters.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <unordered_set>

#include "engine/core/messages.h"
#include "engine/sequence/geometry.h"

namespace {

// Steps 0 of 0 and a fresh clock; false when the job was cancelled.
bool resetJob(JobContext &job) {
    return !job.isCancelled() && job.setTotalSteps(0);
}

// Returns false so that a caller can log, cancel and leave in one statement. The rights check has
// no job and passes null.
bool failMemory(JobContext *job) {
    logError(msg::kMemory);
    if (job)
        job->cancel();
    return false;
}

// A quadrupole up to the order within its current pair and within its potential pair.
struct PairKey {
    // Comparing field by field is right only for keys made by keyOf, which puts each pair in
    // ascending order.
    std::int64_t a, b, m, n;
    bool operator==(const PairKey &o) const { return a == o.a && b == o.b && m == o.m && n == o.n; }
};

struct PairKeyHash {
    std::size_t operator()(const PairKey &k) const {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        // The value so far goes into every step, so the order of the fields counts and a
        // quadrupole and its reciprocal hash differently as a rule. A collision costs only time,
        // since operator== decides.
        for (std::int64_t v : {k.a, k.b, k.m, k.n}) {
            h ^= static_cast<std::uint64_t>(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h *= 0xff51afd7ed558ccdull;
        }
        // Folds the high bits into the low ones, which matter most when a bucket is picked.
        return static_cast<std::size_t>(h ^ (h >> 33));
    }
};

PairKey keyOf(const Dataset &d, std::size_t q) {
    // Each pair is sorted by itself and the two are never exchanged: (2, 1, 4, 3) gives the key 1,
    // 2, 3, 4, but the reciprocal (3, 4, 1, 2) keeps its own key and is no repeat. A remote -1
    // sorts first.
    std::int64_t a = d.quadrupoles(0, q), b = d.quadrupoles(1, q);
    std::int64_t m = d.quadrupoles(2, q), n = d.quadrupoles(3, q);
    return {std::min(a, b), std::max(a, b), std::min(m, n), std::max(m, n)};
}

// A remote electrode passes whatever the rights say. The cast turns any other negative index into
// a huge one, so it fails the range test instead of reading outside the array.
bool allowed(const ByteVector &rights, std::int64_t e) {
    return e == -1 || rights.isEmpty() ||
           (static_cast<std::uint64_t>(e) < rights.count() && rights[static_cast<std::size_t>(e)] != 0);
}

} // namespace

bool addReciprocals(JobContext &job, const ElectrodeSet &electrodes, Dataset &dataset) {
    if (!resetJob(job))
        return false;
    // Fixed before the append, so the new entries are not reversed in turn. A second call does
    // reverse them: 2 quadrupoles become 4, then 8 with repeats.
    const std::size_t count = static_cast<std::size_t>(dataset.count);
    IndexVector a, b, m, n;
    DoubleVector factors, absent;
    ByteVector skip;
    // Everything is prepared in separate arrays and appended in one call, so running out of memory
    // here leaves the list untouched.
    if (!a.allocate(count) || !b.allocate(count) || !m.allocate(count) || !n.allocate(count) ||
        !factors.allocate(count) || !absent.allocate(count) || !skip.allocate(count))
        return failMemory(&job);
    absent.fill(-1.0);
    for (std::size_t q = 0; q < count; ++q) {
        a[q] = dataset.quadrupoles(2, q);
        b[q] = dataset.quadrupoles(3, q);
        m[q] = dataset.quadrupoles(0, q);
        n[q] = dataset.quadrupoles(1, q);
        factors[q] = geometricFactor(electrodes, a[q], b[q], m[q], n[q]);
    }
    if (count != 0 &&
        !dataset.appendQuadrupoles(a, b, m, n, factors, skip, absent, absent, absent, absent, absent))
        return failMemory(&job);
    return job.markComplete();
}

bool checkTxRxProperties(const ElectrodeSet &electrodes, Dataset &dataset, bool tryReciprocal) {
    if (dataset.count == 0)
        return true;
    ByteVector keep;
    if (!keep.allocate(static_cast<std::size_t>(dataset.count)))
        return failMemory(nullptr);
    keep.fill(1);
    const ByteVector &tx = electrodes.canTransmit, &rx = electrodes.canReceive;
    if (tx.isEmpty() && rx.isEmpty())
        return true;
    // A rights array must have one entry per electrode. This is tested before the loop, so a wrong
    // length fails with the list unchanged.
    if ((!tx.isEmpty() && tx.count() != electrodes.count) ||
        (!rx.isEmpty() && rx.count() != electrodes.count)) {
        logError(msg::kSoftwareBug);
        logError("Check Tx Rx properties, bad length");
        return false;
    }
    for (std::size_t q = 0; q < dataset.count; ++q) {
        std::int64_t a = dataset.quadrupoles(0, q), b = dataset.quadrupoles(1, q);
        std::int64_t m = dataset.quadrupoles(2, q), n = dataset.quadrupoles(3, q);
        if (allowed(tx, a) && allowed(tx, b) && allowed(rx, m) && allowed(rx, n))
            continue;
        keep[q] = 0;
        // With electrode 3 barred from receiving, (1, 2, 3, 4) fails but may become (3, 4, 1, 2),
        // provided 3 and 4 may transmit and 1 and 2 may receive. The factor is computed again for
        // the new roles; the other values of the quadrupole stay.
        if (tryReciprocal && allowed(rx, a) && allowed(rx, b) && allowed(tx, m) && allowed(tx, n)) {
            dataset.quadrupoles(0, q) = m;
            dataset.quadrupoles(1, q) = n;
            dataset.quadrupoles(2, q) = a;
            dataset.quadrupoles(3, q) = b;
            dataset.geometricFactors[q] = geometricFactor(electrodes, m, n, a, b);
            keep[q] = 1;
        }
    }
    return dataset.keepSelected(keep);
}

bool removeDuplicateQuadrupoles(JobContext &job, Dataset &dataset) {
    if (!resetJob(job))
        return false;
    if (dataset.count != 0) {
        const std::size_t count = static_cast<std::size_t>(dataset.count);
        ByteVector keep;
        if (!keep.allocate(count))
            return failMemory(&job);
        bool repeats = false;
        try {
            // Being a repeat is an equivalence, so comparing with the first occurrences alone gives
            // what comparing with every earlier kept quadrupole gives.
            std::unordered_set<PairKey, PairKeyHash> seen;
            seen.reserve(count);
            for (std::size_t q = 0; q < count; ++q) {
                // insert reports true only for a key not seen before, so the first occurrence is
                // kept and later ones are marked 0.
                keep[q] = seen.insert(keyOf(dataset, q)).second ? 1 : 0;
                repeats = repeats || keep[q] == 0;
            }
        } catch (const std::bad_alloc &) {
            return failMemory(&job);
        }
        // Without repeats the list is left as it is and the mask is not applied.
        if (repeats && !dataset.keepSelected(keep)) {
            job.cancel();
            return false;
        }
    }
    return job.markComplete();
}
