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
    const std::int64_t n = static_cast<std::int64_t>(values.size());
    index.resize(values.size());
    indexOld.resize(values.size());
    for (std::int64_t i = 1; i <= n; ++i)
        index[static_cast<std::size_t>(i - 1)] = static_cast<std::int32_t>(i);
    auto d = [&](std::int64_t k) -> double & { return values[static_cast<std::size_t>(k - 1)]; };
    auto x = [&](std::int64_t k) -> std::int32_t & { return index[static_cast<std::size_t>(k - 1)]; };
    if (n >= 2) {
        std::int64_t l = n / 2 + 1, r = n;
        for (;;) {
            double v;
            std::int32_t w;
            if (l > 1) {
                --l;
                v = d(l), w = x(l);
            } else {
                v = d(r), w = x(r);
                d(r) = d(1), x(r) = x(1);
                if (--r == 1) {
                    d(1) = v, x(1) = w;
                    break;
                }
            }
            std::int64_t i = l, j = 2 * l;
            while (j <= r) {
                if (j < r && d(j) < d(j + 1))
                    ++j;
                if (!(v < d(j)))
                    break;
                d(i) = d(j), x(i) = x(j);
                i = j;
                j *= 2;
            }
            d(i) = v, x(i) = w;
        }
    }
    for (std::int64_t i = 1; i <= n; ++i)
        indexOld[static_cast<std::size_t>(x(i) - 1)] = static_cast<std::int32_t>(i);
}

} // namespace conv
