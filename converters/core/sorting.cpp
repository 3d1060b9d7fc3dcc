/*
 * Removes duplicates through a set of values already seen, and wraps heapSort so that a sort also
 * returns its permutation and the inverse of it, both 1-based.
 */
#include "converters/core/sorting.h"

#include <unordered_set>

namespace conv {

std::vector<std::int32_t> uniqueValues(const std::vector<std::int32_t> &values) {
    std::vector<std::int32_t> result;
    std::unordered_set<std::int32_t> seen;
    seen.reserve(values.size());
    for (std::int32_t v : values)
        if (seen.insert(v).second)
            result.push_back(v);
    return result;
}

void sortDoubleWithIndex(std::vector<double> &values, std::vector<std::int32_t> &index,
                         std::vector<std::int32_t> &indexOld) {
    index.resize(values.size());
    indexOld.resize(values.size());
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i] = static_cast<std::int32_t>(i + 1);
    heapSort(values, &index);
    // Inverts the permutation: values 3, 1, 2 give index 2, 3, 1 and indexOld 3, 1, 2.
    for (std::size_t i = 0; i < index.size(); ++i)
        indexOld[static_cast<std::size_t>(index[i] - 1)] = static_cast<std::int32_t>(i + 1);
}

} // namespace conv
