#include "mainapp/qc/sorting.h"

namespace qc {

void QuadElectrodeRows::copyQuadrupole(const ProjectData &project, int q, int row) {
    id(row) = project.quadrupoles.id(q);
    for (int pole = kPoleA; pole <= kPoleN; ++pole)
        electrodeRow(row, pole) =
            project.electrodeRow(project.quadrupoles.cable(q, pole), project.quadrupoles.electrode(q, pole));
}

void QuadElectrodeRows::copyRow(const QuadElectrodeRows &source, int from, int to) {
    for (int c = 0; c < kColumns; ++c)
        table_(c, to) = source.table_(c, from);
}

namespace {

// A row's entries from the identifier on (the identifier, then one electrode row per pole), as the sort
// moves them.
using MovedRow = std::array<std::int32_t, 1 + kPoleCount>;

// The heap sort of k rows stored `stride` entries apart from `first`, by the entry Key of the moved row.
// With the key a constant of each instance the sort reads only the key of a row it merely compares, and the
// sorts of a million rows (the reciprocal check, the electrode columns) keep the speed they had.
template <std::size_t Key> void sortRowsBy(std::int32_t *first, std::size_t stride, std::int64_t k) {
    auto at = [&](std::int64_t p) { return first + static_cast<std::size_t>(p - 1) * stride; };
    auto get = [&](std::int64_t p) {
        const std::int32_t *row = at(p);
        return MovedRow{row[0], row[1], row[2], row[3], row[4]};
    };
    auto set = [&](std::int64_t p, const MovedRow &row) {
        std::int32_t *target = at(p);
        for (std::size_t c = 0; c < row.size(); ++c)
            target[c] = row[c];
    };
    auto less = [](const MovedRow &a, const MovedRow &b) { return a[Key] < b[Key]; };
    heapSort(k, get, set, less);
}

} // namespace

void QuadElectrodeRows::sortByPole(int pole, std::int32_t first, std::int32_t last) {
    const std::int64_t k = static_cast<std::int64_t>(last) - first + 1;
    if (k < 2)
        return;
    static_assert(std::tuple_size_v<MovedRow> == kColumns - kIdColumn, "the entries from the identifier on");
    // Rows are stored one after the other; checking both ends of the range once makes the walk safe.
    (void)table_(kColumns - 1, last);
    const std::size_t stride = static_cast<std::size_t>(kColumns);
    std::int32_t *rows = &table_(kIdColumn, first);
    switch (poleColumn(pole) - kIdColumn) {
    case 1:
        return sortRowsBy<1>(rows, stride, k);
    case 2:
        return sortRowsBy<2>(rows, stride, k);
    case 3:
        return sortRowsBy<3>(rows, stride, k);
    default:
        return sortRowsBy<4>(rows, stride, k);
    }
}

void QuadElectrodeRows::sortByPoles(std::int32_t n, const PoleOrder &order) {
    std::array<int, kPoleCount> columns{};
    for (std::size_t c = 0; c < order.size(); ++c)
        columns[c] = poleColumn(order[c]);
    sortByPole(order[0], 1, n);
    for (std::size_t pass = 1; pass < order.size(); ++pass) {
        std::int32_t s = 1;
        std::int32_t j = 1;
        do {
            j = s;
            while (j <= n) {
                bool same = true;
                for (std::size_t c = 0; c < pass && same; ++c)
                    same = table_(columns[c], j) == table_(columns[c], s);
                if (!same)
                    break;
                ++j;
            }
            sortByPole(order[pass], s, j - 1);
            s = j;
        } while (j < n);
    }
}

namespace {
template <class T> Array1<std::int32_t> sortWithIndex(Array1<T> &values) {
    const int n = values.ub();
    Array1<std::int32_t> index(n < 0 ? 0 : n);
    for (int i = 1; i <= n; ++i)
        index(i) = i;
    using Item = std::pair<T, std::int32_t>;
    auto get = [&](std::int64_t p) { return Item{values(static_cast<int>(p)), index(static_cast<int>(p))}; };
    auto set = [&](std::int64_t p, const Item &item) {
        values(static_cast<int>(p)) = item.first;
        index(static_cast<int>(p)) = item.second;
    };
    auto less = [](const Item &a, const Item &b) { return a.first < b.first; };
    heapSort(n, get, set, less);
    return index;
}
} // namespace

Array1<std::int32_t> sortDoubleWithIndex(Array1<double> &values) {
    return sortWithIndex(values);
}
Array1<std::int32_t> sortIntWithIndex(Array1<std::int32_t> &values) {
    return sortWithIndex(values);
}

} // namespace qc
