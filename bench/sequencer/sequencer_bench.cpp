// Generation of large sequences and the list tools on the full list: time, list size and peak memory, with a
// reference measured in the same run (a sort of as many records) and the ratio of a full to a half list,
// which stays near 2 for work that grows linearly (or as n log n).
#include "bench/benchclock.h"
#include "sequencer/model/generators.h"
#include "sequencer/model/tools.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

using namespace quarvo::seq;

namespace {

using bench::peakKiB;

double seconds(const std::function<void()> &work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

CableRecord cable(int electrodes, float x1, float y1, float z1, float x2, float y2, float z2) {
    CableRecord c;
    c.electrodeCount = static_cast<int16_t>(electrodes);
    c.x1 = x1, c.y1 = y1, c.z1 = z1, c.x2 = x2, c.y2 = y2, c.z2 = z2;
    return c;
}

// A sort of as many records as the list holds: the yardstick of this machine.
double reference(int count) {
    std::mt19937 random(3);
    std::vector<QuadrupoleRecord> v(static_cast<size_t>(count));
    for (auto &q : v)
        q.a = static_cast<int16_t>(random() % 400), q.m = static_cast<int16_t>(random() % 400);
    return seconds([&] {
        std::stable_sort(v.begin(), v.end(),
                         [](const auto &x, const auto &y) { return x.a != y.a ? x.a < y.a : x.m < y.m; });
    });
}

struct ToolTimes {
    double duplicates = 0, reciprocals = 0, optimize = 0;
    int before = 0, after = 0;
};

// The three tools on a copy of the model whose list is cut to `lines` quadrupoles.
ToolTimes tools(const SequencerModel &full, int lines) {
    SequencerModel model = full;
    RecordingReporter reporter;
    model.quadrupoleList.clear();
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 0, 0, 0, 0, 0);
    for (int i = 1; i <= lines; ++i) {
        const QuadrupoleLine &q = full.quadrupoleList.line(i);
        appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, q.a, q.b, q.m, q.n, q.k);
    }
    buildQuadrupoleTable(model, reporter);
    ToolTimes t;
    t.before = model.quadrupoleList.quadrupoleCount();
    // Reciprocals first on a doubled list, so the removal has work to do.
    addReciprocalsCommand(model, reporter);
    t.duplicates = seconds([&] { removeDuplicatesCommand(model, reporter); });
    t.reciprocals = seconds([&] { removeReciprocalsCommand(model, reporter); });
    t.optimize = seconds([&] { optimizeCommand(model, "10", reporter); });
    t.after = model.quadrupoleList.quadrupoleCount();
    return t;
}

void report(const char *name, const SequencerModel &model, double generation) {
    const int lines = model.quadrupoleList.quadrupoleCount();
    const double ref = reference(lines);
    std::printf("%s: %d quadrupoles generated in %.3f s (%.1f x the reference sort)\n", name, lines,
                generation, generation / ref);
    const int half = std::min(lines, 16383) / 2;
    ToolTimes small = tools(model, half), big = tools(model, 2 * half);
    std::printf(
        "  tools on %d (+%d reciprocals) lines: Del Duplicates %.4f s, Del Reciprocals %.4f s, Optimize "
        "%.4f s -> %d lines\n",
        big.before, big.before, big.duplicates, big.reciprocals, big.optimize, big.after);
    std::printf(
        "  full/half list ratios (2 = linear): Del Duplicates %.2f, Del Reciprocals %.2f, Optimize %.2f\n",
        big.duplicates / small.duplicates, big.reciprocals / small.reciprocals,
        big.optimize / small.optimize);
    std::printf("  against the reference sort: Del Duplicates %.1f, Del Reciprocals %.1f, Optimize %.1f\n",
                big.duplicates / ref, big.reciprocals / ref, big.optimize / ref);
}

} // namespace

int main() {
    RecordingReporter reporter;

    // Eight boreholes of 48 electrodes, every block of every array type; the list stops at its limit.
    SequencerModel boreholes;
    for (int b = 0; b < 8; ++b)
        boreholes.addCable(cable(48, static_cast<float>(5 * (b % 4)), static_cast<float>(5 * (b / 4)), 0,
                                 static_cast<float>(5 * (b % 4)), static_cast<float>(5 * (b / 4)), -47));
    BoreholeLists lists;
    double generation = seconds([&] {
        for (const char *cableFlags : {"11", "00"}) {
            BoreholeRequest r;
            r.polePole = r.poleDipole = r.dipoleDipole = true;
            r.txMode = r.rxMode = "11";
            r.cableFlags = cableFlags;
            r.aText = "1 2 3";
            generateMbsSequence(boreholes, r, lists, reporter);
        }
    });
    report("8 boreholes x 48, all blocks and all pairs", boreholes, generation);

    // Four surface cables of 48, every array type, a and n 1:10 in every direction.
    SequencerModel surface;
    for (int c = 0; c < 4; ++c)
        surface.addCable(cable(48, 0, static_cast<float>(5 * c), 0, 47, static_cast<float>(5 * c), 0));
    generateElectrodes(surface, reporter);
    surface.electrodeArrayValid = 1;
    generation = seconds([&] {
        ElectrodeMatrix em = createElectrodeMatrix(surface, MatrixCables, {0}, true);
        GenerationParameters p;
        stringToIntArray("1:10", p.txA);
        stringToFloatArray("1:10", p.nL);
        p.txFlags = "1111";
        appendQuadrupoleLine(surface.quadrupoleList, surface.electrodeArray, 0, 0, 0, 0, 0);
        polePoleSequence(surface.quadrupoleList, surface.electrodeArray, em, p, reporter);
        poleDipoleSequence(surface.quadrupoleList, surface.electrodeArray, em, p, reporter);
        dipoleDipoleSequence(surface.quadrupoleList, surface.electrodeArray, em, p, reporter);
        wennerSequence(surface.quadrupoleList, surface.electrodeArray, em, p, reporter);
        wennerSchlumbergerSequence(surface.quadrupoleList, surface.electrodeArray, em, p, reporter);
        buildQuadrupoleTable(surface, reporter);
    });
    report("4 surface cables x 48, every array type, a and n 1:10, every direction", surface, generation);

    std::printf("peak memory: %ld KiB\n", peakKiB());
    return 0;
}
