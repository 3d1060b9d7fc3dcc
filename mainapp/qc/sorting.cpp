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

void QuadElectrodeRows::sortByPole(int pole, std::int32_t first, std::int32_t last) {
    const std::int64_t k = static_cast<std::int64_t>(last) - first + 1;
    if (k < 2)
        return;
    // A row's entries from the identifier on, as the sort moves them.
    using Row = std::array<std::int32_t, kColumns - kIdColumn>;
    static_assert(std::tuple_size_v<Row> == 1 + kPoleCount, "an identifier and one entry per pole");
    // Rows are stored one after the other; checking both ends of the range once makes the walk safe.
    (void)table_(kColumns - 1, last);
    const std::size_t stride = static_cast<std::size_t>(kColumns);
    std::int32_t *base = &table_(0, first);
    const auto keyAt = static_cast<std::size_t>(poleColumn(pole) - kIdColumn);
    auto at = [&](std::int64_t p) { return base + static_cast<std::size_t>(p - 1) * stride + kIdColumn; };
    auto get = [&](std::int64_t p) {
        const std::int32_t *row = at(p);
        return Row{row[0], row[1], row[2], row[3], row[4]};
    };
    auto set = [&](std::int64_t p, const Row &row) {
        std::int32_t *target = at(p);
        for (std::size_t c = 0; c < row.size(); ++c)
            target[c] = row[c];
    };
    auto less = [keyAt](const Row &a, const Row &b) { return a[keyAt] < b[keyAt]; };
    heapSort(k, get, set, less);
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
