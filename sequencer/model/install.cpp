/*
 * Puts a layout read from a file into the model and adds its sequence to the quadrupole list. A
 * caller checks the room with fitsTheList first, then calls installLayout, then
 * appendReadSequence, which looks its poles up in the electrodes just installed. Both installing
 * steps move tables out of the ReadLayout, so it serves one run only.
 */
#include "sequencer/model/install.h"

#include "sequencer/model/geometry.h"

namespace quarvo::seq {

bool fitsTheList(const SequencerModel &model, const ReadLayout &read, const char *source,
                 Reporter &reporter) {
    if (model.quadrupoleList.count() + static_cast<int>(read.quads.size()) - 1 <= kMaxCount)
        return true;
    reporter.show({kUserErrorBase + CodeTooManyQuadrupoles, source, "Too many quadrapoles."});
    return false;
}

void installLayout(SequencerModel &model, ReadLayout &read, Reporter &reporter) {
    model.cableTable = std::move(read.cables);
    model.cableCounts.cables = static_cast<int16_t>(model.cableTable.size() - 1);
    // Counted before the move below takes read.electrodes away; element 0 is a placeholder and not
    // counted.
    model.cableCounts.electrodes = static_cast<int16_t>(read.electrodes.size() - 1);
    model.electrodeArray = std::move(read.electrodes);
    model.electrodeArrayValid = 1;
    model.quadrupoleCount = 0;
    measureLayoutExtents(model);
    generateViewPoints(model, reporter);
}

void appendReadSequence(SequencerModel &model, ReadLayout &read, bool imageFactor, const char *readerSource,
                        const char *openSource, int32_t openCode, Reporter &reporter) {
    trapped(reporter, readerSource, [&] {
        const auto &e = model.electrodeArray;
        appendQuadrupoleLine(model.quadrupoleList, e, 0, 0, 0, 0, 0);
        for (size_t q = 1; q < read.quads.size(); ++q) {
            QuadrupoleRecord &r = read.quads[q];
            // Pole 0 passes and selects the zero record, which the factor functions treat as a
            // missing pole.
            for (int p : {r.a, r.b, r.m, r.n})
                checkIndex(p, e.size());
            const ElectrodeRecord &a = e[static_cast<size_t>(r.a)], &b = e[static_cast<size_t>(r.b)],
                                  &m = e[static_cast<size_t>(r.m)], &n = e[static_cast<size_t>(r.n)];
            r.k = imageFactor ? imageGeometricFactor(a, b, m, n) : geometricFactor(a, b, m, n);
            appendQuadrupoleLine(model.quadrupoleList, e, r.a, r.b, r.m, r.n, r.k);
        }
        // Reached only when every row passed its check; otherwise the count stays at the 0 set by
        // installLayout.
        model.quadrupoleArray = std::move(read.quads);
        model.quadrupoleCount = static_cast<int32_t>(model.quadrupoleArray.size() - 1);
        model.quadrupoleArrayValid = 1;
    });
    trapped(reporter, openSource, [&] {
        if (!buildQuadrupoleTable(model, reporter))
            raiseUser(openCode, kProblemCreating);
    });
}

} // namespace quarvo::seq
