/*
 * Owns the one shared settings object and works out roughness trial counts from whichever settings
 * the caller passes.
 */
#include "engine/config/settings.h"

EngineSettings &engineSettings() {
    static EngineSettings settings;
    return settings;
}

std::int64_t roughnessTrials(const EngineSettings &settings, std::size_t iteration) {
    const IndexVector &trials = settings.roughTrialsIter;
    // With {4, 1}, iteration 5 is clamped to index 1 and gives 1; the emptiness test keeps count()
    // - 1 from wrapping.
    if (!trials.isEmpty())
        return trials[iteration < trials.count() ? iteration : trials.count() - 1];
    if (!settings.simpleInversionGiven)
        return 1;
    if (settings.simpleInversion)
        return iteration == 0 ? 4 : 1;
    return 4;
}
