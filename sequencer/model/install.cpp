#include "sequencer/model/install.h"

#include "sequencer/model/geometry.h"

namespace quarvo::seq {

bool fitsTheList(const SequencerModel &model, const ReadLayout &read, const char *source,
                 Reporter &reporter) {
    if (model.List1.count() + static_cast<int>(read.quads.size()) - 1 <= MaxCount)
        return true;
    reporter.show({UserErrorBase + CodeTooManyQuadrupoles, source, "Too many quadrapoles."});
    return false;
}

void installLayout(SequencerModel &model, ReadLayout &read, Reporter &reporter) {
    model.CableTable = std::move(read.cables);
    model.CableCounts.cables = static_cast<int16_t>(model.CableTable.size() - 1);
    model.CableCounts.electrodes = static_cast<int16_t>(read.electrodes.size() - 1);
    model.ElectrodeArray = std::move(read.electrodes);
    model.ElectrodeArrayValid = 1;
    model.QuadrupoleCount = 0;
    AnalisiEstremiElettrodi(model);
    GeneraElettrodiG(model, reporter);
}

void appendReadSequence(SequencerModel &model, ReadLayout &read, bool imageFactor, const char *readerSource,
                        const char *openSource, int32_t openCode, Reporter &reporter) {
    trapped(reporter, readerSource, [&] {
        const auto &e = model.ElectrodeArray;
        AggiornaListaQuadrupoli(model.List1, e, 0, 0, 0, 0, 0);
        for (size_t q = 1; q < read.quads.size(); ++q) {
            QuadrupoleRecord &r = read.quads[q];
            for (int p : {r.a, r.b, r.m, r.n})
                checkIndex(p, e.size());
            const ElectrodeRecord &a = e[static_cast<size_t>(r.a)], &b = e[static_cast<size_t>(r.b)],
                                  &m = e[static_cast<size_t>(r.m)], &n = e[static_cast<size_t>(r.n)];
            r.k = imageFactor ? KgeomImmagine(a, b, m, n) : Kgeom(a, b, m, n);
            AggiornaListaQuadrupoli(model.List1, e, r.a, r.b, r.m, r.n, r.k);
        }
        model.QuadrupoleArray = std::move(read.quads);
        model.QuadrupoleCount = static_cast<int32_t>(model.QuadrupoleArray.size() - 1);
        model.QuadrupoleArrayValid = 1;
    });
    trapped(reporter, openSource, [&] {
        if (!CreaTQuadrupoli(model, reporter))
            raiseUser(openCode, ProblemCreating);
    });
}

} // namespace quarvo::seq
