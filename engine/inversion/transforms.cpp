/*
 * Each map clamps an entry and then converts it, with mapEntries doing the sizing, the failure
 * report and the loop.
 */
#include "engine/inversion/transforms.h"

#include <cmath>

#include "engine/core/messages.h"

namespace {

// Sizes output to the input's length and sets output[i] = map(i).
template <class Map> bool mapEntries(std::size_t n, DoubleVector &output, Map &&map) {
    // Sizing comes before the first map call, so when it fails expModelTransform has not yet
    // clamped its input.
    if (!output.allocate(n)) {
        output.clear();
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        output[i] = map(i);
    return true;
}

} // namespace

bool logModelTransform(const DoubleVector &input, DoubleVector &output) {
    return mapEntries(input.count(), output, [&](std::size_t i) {
        double v = input[i];
        // Clamping first keeps zero and negative values out of the logarithm: -5 becomes
        // ln(1e-10), about -23.03. NaN fails both comparisons and passes through.
        if (v > 1e10)
            v = 1e10;
        else if (v < 1e-10)
            v = 1e-10;
        return std::log(v);
    });
}

bool expModelTransform(DoubleVector &input, DoubleVector &output) {
    return mapEntries(input.count(), output, [&](std::size_t i) {
        // A reference, so the clamp is written back to the caller's vector.
        double &v = input[i];
        if (v > 30)
            v = 30;
        else if (v < -30)
            v = -30;
        return std::exp(v);
    });
}

bool ipModelTransform(const DoubleVector &input, DoubleVector &output) {
    return mapEntries(input.count(), output, [&](std::size_t i) {
        double v = input[i];
        if (v > 1e10)
            v = 1e10;
        else if (v < -1e8)
            v = -1e8;
        return v;
    });
}
