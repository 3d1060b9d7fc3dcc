/*
 * Finds an order in which electrodes follow one another along a line, given their coordinates, and
 * writes it as a list of indexes. A chain is grown from the closest pair, treated as a closed
 * loop, cut at its largest gap, and then improved by exchanging two electrodes at a time while the
 * loop without that gap gets no longer. Finite coordinates take a fast search that estimates each
 * exchange from the few edges it changes. Other coordinates take a search that measures every
 * trial in full. Both share the same growth and the same measure, and accept exchanges by the same
 * rule.
 */
#include "engine/sequence/lineorder.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace {

// Keeps references to the coordinate vectors, which must outlive it, and performs no range check
// on the indexes.
struct Points {
    const DoubleVector &x, &y, &z;
    double distance(std::int64_t a, std::int64_t b) const {
        double dx = x[a] - x[b], dy = y[a] - y[b], dz = z[a] - z[b];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

// Returns the length of the closed loop less its largest gap, which is the length of the chain
// once cut there, and sets start to the position after the gap. For x = 1, 5, 0 the edges are 4, 5
// and 1, so the result is 10 - 5 = 5 with start 2, and the chain then reads 0, 1, 5. The first of
// equal gaps wins, and start is 0 if all distances are zero.
double loopMeasure(const Points &p, const std::int64_t *order, std::size_t n, std::uint64_t &start) {
    double sum = 0, largest = 0;
    start = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        double d = p.distance(order[i], order[i + 1]);
        sum += d;
        if (d > largest) {
            largest = d;
            start = i + 1;
        }
    }
    if (n > 0) {
        double d = p.distance(order[n - 1], order[0]);
        sum += d;
        if (d > largest) {
            largest = d;
            start = 0;
        }
    }
    return sum - largest;
}

// Closest pair, then growth at the nearer end: the chain before its first cut.
void growChain(const Points &p, std::size_t n, std::vector<std::int64_t> &chain) {
    // Needs at least two points: the first distance is read without a check, and n - 2 below would
    // wrap around. Callers return early for two or fewer.
    std::size_t bi = 0, bj = 1;
    double best = p.distance(0, 1);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            double d = p.distance(static_cast<std::int64_t>(i), static_cast<std::int64_t>(j));
            if (d < best) {
                best = d;
                bi = i;
                bj = j;
            }
        }
    std::vector<char> placed(n, 0);
    std::vector<std::int64_t> front{static_cast<std::int64_t>(bi)}; // reversed: head is front.back()
    std::vector<std::int64_t> back{static_cast<std::int64_t>(bj)};
    placed[bi] = placed[bj] = 1;
    std::int64_t head = static_cast<std::int64_t>(bi), tail = static_cast<std::int64_t>(bj);
    // For x = 0, 10, 1, 3 the closest pair is 0 and 1. Then 3 joins the tail, since 2 is less than
    // 3, and 10 follows it, which gives the index order 0, 2, 3, 1.
    for (std::size_t left = n - 2; left > 0; --left) {
        std::int64_t nearHead = -1, nearTail = -1;
        double headDistance = 0, tailDistance = 0;
        for (std::size_t e = 0; e < n; ++e) {
            if (placed[e])
                continue;
            auto ei = static_cast<std::int64_t>(e);
            double dh = p.distance(head, ei), dt = p.distance(tail, ei);
            // The test for -1 takes the first free electrode whatever its distance. Even if
            // distances are NaN and every comparison is false, both ends still name a valid index.
            if (nearHead < 0 || dh < headDistance) {
                nearHead = ei;
                headDistance = dh;
            }
            if (nearTail < 0 || dt < tailDistance) {
                nearTail = ei;
                tailDistance = dt;
            }
        }
        // An equal distance goes to the head, and a NaN comparison falls to the tail, so exactly
        // one electrode is placed in each round.
        if (headDistance <= tailDistance) {
            front.push_back(nearHead);
            placed[nearHead] = 1;
            head = nearHead;
        } else {
            back.push_back(nearTail);
            placed[nearTail] = 1;
            tail = nearTail;
        }
    }
    chain.assign(front.rbegin(), front.rend());
    chain.insert(chain.end(), back.begin(), back.end());
}

// Makes the element at s the first and keeps the cyclic order: 7, 8, 9 with s = 2 becomes 9, 7, 8.
// The old order remains in scratch, whose storage serves the next call.
void rotate(std::vector<std::int64_t> &order, std::uint64_t s, std::vector<std::int64_t> &scratch) {
    const std::size_t n = order.size();
    scratch.resize(n);
    for (std::size_t q = 0; q < n; ++q)
        scratch[q] = order[(s + q) % n];
    order.swap(scratch);
}

bool finite(const DoubleVector &v) {
    for (double a : v)
        if (!std::isfinite(a))
            return false;
    return true;
}

// Largest loop gap over the edges of an order: edge i joins positions i and i + 1, edge n - 1 is the
// closing one. Each leaf holds a distance; a node keeps the largest of its range, the leftmost on a tie.
class GapTree {
public:
    // Lays the tree out in an array with the root at 1 and the children of v at 2v and 2v + 1.
    // Three edges give four leaves at 4 to 7. The spare leaf keeps -1, which is less than any
    // distance and so never becomes the largest.
    void build(const std::vector<double> &edges) {
        n_ = edges.size();
        size_ = 1;
        while (size_ < n_)
            size_ *= 2;
        value_.assign(2 * size_, -1.0);
        index_.assign(2 * size_, 0);
        for (std::size_t i = 0; i < n_; ++i) {
            value_[size_ + i] = edges[i];
            index_[size_ + i] = i;
        }
        // Runs downwards so that both children are ready before their parent is computed.
        for (std::size_t v = size_ - 1; v >= 1; --v)
            pull(v);
    }
    // Changes one leaf and recomputes only its ancestors, so the cost grows with the logarithm of
    // the edge count.
    void set(std::size_t i, double d) {
        std::size_t v = size_ + i;
        value_[v] = d;
        for (v /= 2; v >= 1; v /= 2)
            pull(v);
    }
    double largest() const { return value_[1]; }
    std::size_t largestEdge() const { return index_[1]; }

private:
    void pull(std::size_t v) {
        std::size_t l = 2 * v, r = l + 1;
        // The strict comparison lets the left child win a tie, which matches loopMeasure keeping
        // the first largest gap.
        std::size_t w = value_[r] > value_[l] ? r : l;
        value_[v] = value_[w];
        index_[v] = index_[w];
    }
    std::size_t n_ = 0, size_ = 1;
    std::vector<double> value_;
    std::vector<std::size_t> index_;
};

// The exchange search, each trial measured from the edges it changes; a trial whose estimated length
// lies too near the current one for the estimate to decide is measured in full, so the accepted
// exchanges are those of the full measure.
void improveByExchanges(const Points &p, std::vector<std::int64_t> &order, double length) {
    const std::size_t n = order.size();
    constexpr double kUnit = std::numeric_limits<double>::epsilon();
    std::vector<double> edges(n);
    std::vector<std::int64_t> scratch, trial;
    GapTree tree;
    double loopSum = 0;
    // Must follow every accepted exchange, since edges, sum and tree all describe the current
    // order by position. Adding the sum afresh also keeps rounding errors from piling up over many
    // exchanges.
    auto rebuild = [&]() {
        loopSum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            edges[i] = p.distance(order[i], order[(i + 1) % n]);
            loopSum += edges[i];
        }
        tree.build(edges);
    };
    rebuild();
    bool changed = false, improved = false;
    do {
        changed = improved = false;
        for (std::size_t j = 0; j + 1 < n; ++j) {
            for (std::size_t k = j + 1; k < n; ++k) {
                // Exchanging positions j and k alters only the edges on either side of each.
                // Neighbours share an edge, as do the first and last positions: n = 5 with j = 1
                // and k = 2 gives 0, 1, 1, 2. Repeats are removed, or they would be counted twice
                // in the sums.
                std::size_t touched[4] = {(j + n - 1) % n, j, k - 1, k};
                std::size_t count = 0;
                std::size_t unique[4];
                for (std::size_t e : touched) {
                    bool seen = false;
                    for (std::size_t u = 0; u < count; ++u)
                        seen = seen || unique[u] == e;
                    if (!seen)
                        unique[count++] = e;
                }
                // Reads the order as if j and k were already exchanged, so a rejected trial needs
                // no copy.
                auto at = [&](std::size_t q) { return q == j ? order[k] : q == k ? order[j] : order[q]; };
                double oldSum = 0, newSum = 0, newEdge[4];
                for (std::size_t u = 0; u < count; ++u) {
                    std::size_t e = unique[u];
                    newEdge[u] = p.distance(at(e), at((e + 1) % n));
                    oldSum += edges[e];
                    newSum += newEdge[u];
                    // The new edges go into the tree for a moment, because the largest gap of the
                    // trial may lie among them or anywhere else in the loop.
                    tree.set(e, newEdge[u]);
                }
                double largest = tree.largest();
                std::uint64_t start = largest > 0 ? (tree.largestEdge() + 1) % n : 0;
                if (!(largest > 0))
                    largest = 0;
                // Puts the current edges back before any decision, so that a rejected trial leaves
                // the tree as it found it.
                for (std::size_t u = 0; u < count; ++u)
                    tree.set(unique[u], edges[unique[u]]);
                // For x = 0, 2, 1, 10 the loop is 22 and the current length 12. Exchanging the
                // middle two replaces edges of 12 in all by edges of 10, the largest gap stays 10,
                // and the estimate is 22 - 12 + 10 - 10 = 10.
                double estimate = loopSum - oldSum + newSum - largest;
                // Allows for rounding in the sums, which grows with the number of terms and their
                // size. In the example above it is about 1.6e-12.
                double margin = 8.0 * static_cast<double>(n + 16) * kUnit * (loopSum + oldSum + newSum);
                if (estimate > length + margin)
                    continue;
                trial = order;
                std::swap(trial[j], trial[k]);
                double t = estimate;
                if (estimate >= length - margin) {
                    t = loopMeasure(p, trial.data(), n, start);
                    if (!(t <= length))
                        continue;
                } else {
                    // The estimate has already decided here, but the full measure is still taken
                    // so that length holds measured values and not estimates.
                    t = loopMeasure(p, trial.data(), n, start);
                }
                // An exchange of equal length is accepted but does not count as an improvement.
                // Another pass needs a strictly shorter loop, so equal exchanges cannot keep the
                // search running for ever.
                if (t < length)
                    improved = true;
                changed = true;
                length = t;
                // Rotation moves electrodes to new positions, and j and k simply carry on over the
                // rotated order.
                rotate(trial, start, scratch);
                order.swap(trial);
                rebuild();
            }
        }
    } while (changed && improved);
}

// Fails on coordinate vectors of unequal length or if the order cannot be allocated. Otherwise it
// fills in the identity order, which is already the final result for up to two electrodes.
bool prepare(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z, IndexVector &order) {
    if (x.count() != y.count() || x.count() != z.count())
        return false;
    const std::size_t n = x.count();
    if (!order.allocate(n))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::int64_t>(i);
    return true;
}

// Grows the chain, starts it after its largest gap and hands it to `improve`, which exchanges electrodes
// while the loop gets no longer; the order is written only when every step could allocate.
template <typename Improve>
bool orderChainAlongLine(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                         IndexVector &order, Improve improve) {
    const std::size_t n = x.count();
    try {
        Points p{x, y, z};
        std::vector<std::int64_t> chain, scratch;
        growChain(p, n, chain);
        std::uint64_t start = 0;
        double length = loopMeasure(p, chain.data(), n, start);
        rotate(chain, start, scratch);
        // The length measured before the rotation still applies, because rotating a loop changes
        // none of its edges.
        improve(p, chain, length, start, scratch);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = chain[i];
    } catch (const std::bad_alloc &) {
        // Running out of memory gives an empty order, so the caller cannot mistake the identity
        // order for a result.
        order.clear();
        return false;
    }
    return true;
}

} // namespace

// The return value is the loop length less the largest gap and not the gap itself. The position
// after that gap comes back through start.
double largestGapInChain(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                         const IndexVector &order, std::uint64_t &start) {
    return loopMeasure(Points{x, y, z}, order.data(), order.count(), start);
}

bool orderElectrodesAlongLine(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                              IndexVector &order) {
    if (!prepare(x, y, z, order))
        return false;
    if (x.count() <= 2)
        return true;
    // With a NaN or an infinite coordinate the sums become NaN, and the margin could no longer
    // tell which trials may be skipped.
    if (!finite(x) || !finite(y) || !finite(z))
        return lineorder_detail::orderByFullMeasure(x, y, z, order);
    return orderChainAlongLine(x, y, z, order,
                               [](const Points &p, std::vector<std::int64_t> &chain, double length,
                                  std::uint64_t &,
                                  std::vector<std::int64_t> &) { improveByExchanges(p, chain, length); });
}

bool lineorder_detail::orderByFullMeasure(const DoubleVector &x, const DoubleVector &y, const DoubleVector &z,
                                          IndexVector &order) {
    if (!prepare(x, y, z, order))
        return false;
    const std::size_t n = x.count();
    if (n <= 2)
        return true;
    return orderChainAlongLine(x, y, z, order,
                               [n](const Points &p, std::vector<std::int64_t> &chain, double length,
                                   std::uint64_t &start, std::vector<std::int64_t> &scratch) {
                                   std::vector<std::int64_t> trial;
                                   bool changed = false, improved = false;
                                   do {
                                       changed = improved = false;
                                       for (std::size_t j = 0; j + 1 < n; ++j)
                                           for (std::size_t k = j + 1; k < n; ++k) {
                                               trial = chain;
                                               std::swap(trial[j], trial[k]);
                                               // Each trial costs a walk around the whole loop, and
                                               // start then belongs to this trial, so it is used at
                                               // once or overwritten by the next.
                                               double t = loopMeasure(p, trial.data(), n, start);
                                               // False whenever a measure is NaN. Any coordinate
                                               // that is not finite makes every loop measure NaN,
                                               // so the grown chain is then kept without exchanges.
                                               if (t <= length) {
                                                   if (t < length)
                                                       improved = true;
                                                   changed = true;
                                                   length = t;
                                                   rotate(trial, start, scratch);
                                                   chain.swap(trial);
                                               }
                                           }
                                   } while (changed && improved);
                               });
}
