/*
 * Keeps the points in one array arranged as a k-d tree without links: the middle item of a range
 * is its node and the two halves are its subtrees. Points are added first, then built, then
 * searched; adding more calls for another build.
 */
#include "mainapp/mesh/nearest.h"

#include <algorithm>
#include <limits>

template <int D> void NearestPoints<D>::build() {
    build(0, items_.size(), 0);
}

template <int D> void NearestPoints<D>::build(std::size_t lo, std::size_t hi, int depth) {
    if (hi - lo <= 1)
        return;
    // The search computes the same middle; the two must stay alike. Range 0 to 5 gives node 2 and
    // halves [0, 2) and [3, 5).
    const std::size_t mid = lo + (hi - lo) / 2;
    const int axis = depth % D;
    std::nth_element(items_.begin() + static_cast<std::ptrdiff_t>(lo),
                     items_.begin() + static_cast<std::ptrdiff_t>(mid),
                     items_.begin() + static_cast<std::ptrdiff_t>(hi),
                     [axis](const Item &a, const Item &b) { return a.p[axis] < b.p[axis]; });
    build(lo, mid, depth + 1);
    build(mid + 1, hi, depth + 1);
}

template <int D>
void NearestPoints<D>::search(std::size_t lo, std::size_t hi, int depth, const Point &q, double &best,
                              std::int64_t &id) const {
    if (lo >= hi)
        return;
    const std::size_t mid = lo + (hi - lo) / 2;
    const Item &item = items_[mid];
    double d2 = 0;
    for (int a = 0; a < D; ++a)
        d2 += (item.p[a] - q[a]) * (item.p[a] - q[a]);
    if (d2 < best || (d2 == best && item.id < id)) {
        best = d2;
        id = item.id;
    }
    const int axis = depth % D;
    // Its square is the least squared distance possible across the split: with a difference of 3
    // and a best of 4, the far side is left out.
    const double diff = q[axis] - item.p[axis];
    const bool lowFirst = diff <= 0;
    if (lowFirst)
        search(lo, mid, depth + 1, q, best, id);
    else
        search(mid + 1, hi, depth + 1, q, best, id);
    // The other side may hold an equally near point with a smaller identifier: visit it on ties too.
    if (diff * diff <= best) {
        if (lowFirst)
            search(mid + 1, hi, depth + 1, q, best, id);
        else
            search(lo, mid, depth + 1, q, best, id);
    }
}

template <int D> std::int64_t NearestPoints<D>::nearest(const Point &q, double *distance2) const {
    // With no points this infinity is also the distance reported.
    double best = std::numeric_limits<double>::infinity();
    std::int64_t id = -1;
    search(0, items_.size(), 0, q, best, id);
    if (distance2)
        *distance2 = best;
    return id;
}

template class NearestPoints<2>;
template class NearestPoints<3>;
