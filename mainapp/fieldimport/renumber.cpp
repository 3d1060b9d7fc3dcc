/*
 * Numbers the electrodes of a schedule in the order of their positions, either along one line or
 * row by row over a grid, and rewrites the quadrupoles to match. The new numbers are worked out in
 * separate vectors from sorted coordinates, and the schedule is changed only after its poles have
 * passed the range check. The vectors used for sorting count from 1 and leave element 0 unused,
 * while the schedule's own lists count from 0.
 */
#include "mainapp/fieldimport/renumber.h"

#include "mainapp/project/heapsort.h"

#include <algorithm>
#include <string>
#include <utility>

namespace fieldimport {

// Sorts d ascending; index gives the starting position of the value now at a place, and inverse
// the place reached from a starting position. Values 30, 10, 20 give index 2, 3, 1 and inverse 3,
// 1, 2.
void sortDoubleWithIndex(std::vector<double> &d, std::vector<std::int32_t> &index,
                         std::vector<std::int32_t> &inverse) {
    const int n = static_cast<int>(d.size()) - 1;
    index.assign(static_cast<std::size_t>(std::max(n, 0) + 1), 0);
    inverse.assign(index.size(), 0);
    if (n < 1)
        return;
    for (int k = 1; k <= n; ++k)
        index[static_cast<std::size_t>(k)] = k;
    // Each value carries its starting position through the sort.
    using Item = std::pair<double, std::int32_t>;
    heapSort(
        n,
        [&](std::int64_t p) {
            return Item{d[static_cast<std::size_t>(p)], index[static_cast<std::size_t>(p)]};
        },
        [&](std::int64_t p, const Item &item) {
            d[static_cast<std::size_t>(p)] = item.first;
            index[static_cast<std::size_t>(p)] = item.second;
        },
        [](const Item &a, const Item &b) { return a.first < b.first; });
    for (int j = 1; j <= n; ++j)
        inverse[static_cast<std::size_t>(index[static_cast<std::size_t>(j)])] = j;
}

// Poles are read as places in the electrode list, not matched against the electrodes' id fields,
// so the two must agree on entry.
bool renumberSchedule(TempSchedule &s, ElectrodeLayout layout, StartCorner start, bool snake, ErrorLog &log) {
    const int n = static_cast<int>(s.electrodes.size());
    if (n == 0) {
        log.error("funRenumberElecAndQuad", "The schedule holds no electrode to renumber.");
        return false;
    }
    // The whole schedule is checked before any change, so a false return leaves it untouched. Pole
    // 0 passes.
    for (std::size_t j = 0; j < s.quadrupoles.size(); ++j)
        for (std::int32_t p : s.quadrupoles[j])
            if (p < 0 || p > n) {
                log.error("funRenumberElecAndQuad", "Quadrupole " + std::to_string(j + 1) +
                                                        " names electrode " + std::to_string(p) +
                                                        ", which the schedule does not hold.");
                return false;
            }
    const bool alongX = start == StartCorner::Xmin || start == StartCorner::Xmax;
    const bool increasing = start == StartCorner::Xmin || start == StartCorner::Ymin;
    auto mainOf = [&](int k) {
        return alongX ? s.electrodes[std::size_t(k - 1)].x : s.electrodes[std::size_t(k - 1)].y;
    };
    auto rowOf = [&](int k) {
        return alongX ? s.electrodes[std::size_t(k - 1)].y : s.electrodes[std::size_t(k - 1)].x;
    };

    // newNumber[old position] and the new list.
    std::vector<std::int32_t> newNumber(static_cast<std::size_t>(n + 1), 0);
    std::vector<double> keys(static_cast<std::size_t>(n + 1), 0);
    std::vector<std::int32_t> index, inverse;
    if (layout == ElectrodeLayout::Profile2D) {
        // Negating the coordinate makes an ascending sort number from the far end: x of 0, 2, 4
        // from Xmax gives numbers 3, 2, 1.
        for (int k = 1; k <= n; ++k)
            keys[std::size_t(k)] = increasing ? mainOf(k) : -mainOf(k);
        sortDoubleWithIndex(keys, index, inverse);
        newNumber = inverse;
    } else {
        for (int k = 1; k <= n; ++k)
            keys[std::size_t(k)] = rowOf(k);
        sortDoubleWithIndex(keys, index, inverse); // keys now in row order; index: place -> old position
        double direction = increasing ? 1 : -1;
        int next = 0;
        for (int first = 1; first <= n;) {
            int last = first;
            // A row is a run of exactly equal coordinates; the slightest difference starts a new
            // one.
            while (last < n && keys[std::size_t(last + 1)] - keys[std::size_t(first)] == 0)
                ++last;
            std::vector<double> rowKeys(1, 0.0);
            for (int place = first; place <= last; ++place)
                rowKeys.push_back(direction * mainOf(index[std::size_t(place)]));
            std::vector<std::int32_t> rowIndex, rowInverse;
            sortDoubleWithIndex(rowKeys, rowIndex, rowInverse);
            // Goes from rank in the row to place in row order to old position. With first = 4 and
            // rowIndex 3, the place is 6. The counter runs on across rows, so each number from 1
            // to n is given once.
            for (int t = 1; t <= last - first + 1; ++t)
                newNumber[std::size_t(index[std::size_t(first + rowIndex[std::size_t(t)] - 1)])] = ++next;
            // The next row is then numbered in the opposite direction.
            if (snake)
                direction = -direction;
            first = last + 1;
        }
    }
    std::vector<TempElectrode> electrodes(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        TempElectrode e = s.electrodes[std::size_t(k - 1)];
        e.id = newNumber[std::size_t(k)];
        // Each slot is filled once because the new numbers are a permutation of 1 to n.
        electrodes[std::size_t(e.id - 1)] = e;
    }
    s.electrodes = std::move(electrodes);
    // Pole 0 names no list entry and stays 0.
    for (Poles &q : s.quadrupoles)
        for (std::int32_t &p : q)
            if (p != 0)
                p = newNumber[std::size_t(p)];
    return true;
}

} // namespace fieldimport
