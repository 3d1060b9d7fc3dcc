/*
 * Edits, orders and measures the quadrupoles of a model, which exist twice: as lines of
 * quadrupoleList and as parsed records in quadrupoleArray. The reciprocal and duplicate tools copy
 * the list's lines, refill the list and have the parsed table rebuilt from it. Optimizing goes the
 * other way: it builds the table, sorts the records, writes them back to the list and counts the
 * reads. The analysis works on the records alone and gives them levels and plotting positions.
 * Both forms count quadrupoles from 1, and the public functions do their work inside trapped,
 * which passes errors to the reporter.
 */
#include "sequencer/model/tools.h"

#include "sequencer/model/geometry.h"
#include "sequencer/model/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_set>

namespace quarvo::seq {

namespace {

// Takes a copy that outlives the list's contents, since refill clears the list before it appends.
// Line i of the list becomes rows[i - 1].
std::vector<QuadrupoleLine> readLines(const QuadrupoleList &list) {
    std::vector<QuadrupoleLine> rows;
    rows.reserve(static_cast<size_t>(list.quadrupoleCount()));
    for (int i = 1; i <= list.quadrupoleCount(); ++i)
        rows.push_back(list.line(i));
    return rows;
}

void refill(SequencerModel &model, const std::vector<QuadrupoleLine> &rows,
            const std::vector<char> *removed) {
    model.quadrupoleList.clear();
    // The zero line takes place 0, so that the quadrupoles after it are numbered from 1.
    appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (removed && (*removed)[i])
            continue;
        const QuadrupoleLine &q = rows[i];
        appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, q.a, q.b, q.m, q.n, q.k);
    }
}

// The comparison form: each pair in ascending order, packed for hashing.
uint64_t pack(int p1, int p2, int q1, int q2) {
    // Sorting within each pair makes AB equal to BA and MN equal to NM. Poles 2 1 3 4 and 1 2 4 3
    // both pack to 0x0001000200030004, with 16 bits for each pole.
    auto pair = [](int x, int y) {
        uint32_t lo = static_cast<uint16_t>(std::min(x, y)), hi = static_cast<uint16_t>(std::max(x, y));
        return (static_cast<uint64_t>(lo) << 16) | hi;
    };
    return (pair(p1, p2) << 32) | pair(q1, q2);
}

// Marks every row whose form (or, for reciprocals, whose swapped form) matches an earlier row's form.
void removeMatching(SequencerModel &model, bool reciprocals) {
    std::vector<QuadrupoleLine> rows = readLines(model.quadrupoleList);
    std::vector<char> removed(rows.size(), 0);
    std::unordered_set<uint64_t> seen;
    seen.reserve(rows.size() * 2);
    for (size_t j = 0; j < rows.size(); ++j) {
        const QuadrupoleLine &q = rows[j];
        // For reciprocals the row is looked up with its pairs exchanged: after 1 2 3 4, the row 3
        // 4 1 2 asks for the key of 1 2 3 4 and finds it. The value k plays no part in the
        // comparison.
        uint64_t key = reciprocals ? pack(q.m, q.n, q.a, q.b) : pack(q.a, q.b, q.m, q.n);
        if (seen.count(key))
            removed[j] = 1;
        // Stored after the lookup, or a row with the same two electrodes in both pairs would count
        // as its own reciprocal. Removed rows are stored as well, so later rows are also compared
        // with them.
        seen.insert(pack(q.a, q.b, q.m, q.n));
    }
    refill(model, rows, &removed);
}

std::string toolCommand(SequencerModel &model, Reporter &reporter, void (*tool)(SequencerModel &, Reporter &),
                        const char *countText) {
    // The parsed count decides here: with no parsed quadrupole the tool does not run and the
    // caller gets an empty text.
    if (model.quadrupoleCount == 0)
        return {};
    tool(model, reporter);
    // The tool has changed only the list, so the parsed records must be rebuilt before others use
    // them.
    buildQuadrupoleTable(model, reporter);
    // The zero line is not a quadrupole and is taken off the count.
    return countText + strForm(std::max(model.quadrupoleList.count() - 1, 0));
}

} // namespace

void addReciprocalLines(SequencerModel &model, Reporter &reporter) {
    trapped(reporter, "AggiungiReciproci", [&] {
        // Tested before anything changes, because the list is about to double.
        if (model.quadrupoleList.count() > kMaxCount / 2)
            raiseUser(CodeTooManyQuadrupoles, "Too many quadrapoles.");
        std::vector<QuadrupoleLine> rows = readLines(model.quadrupoleList);
        size_t old = rows.size();
        for (size_t i = 0; i < old; ++i) {
            // A copy, not a reference: push_back may move the storage of rows.
            const QuadrupoleLine q = rows[i];
            // The pairs change places and each is reversed, so 1 2 3 4 gives 4 3 2 1 with the same
            // k. The new rows follow after all the old ones.
            rows.push_back({q.n, q.m, q.b, q.a, q.k});
        }
        refill(model, rows, nullptr);
    });
}

void removeReciprocals(SequencerModel &model, Reporter &reporter) {
    // Of a quadrupole and its reciprocal the earlier line stays, since rows are compared only with
    // those before them.
    trapped(reporter, "RemoveReciprocals", [&] { removeMatching(model, /*reciprocals=*/true); });
}

void removeDuplicates(SequencerModel &model, Reporter &reporter) {
    trapped(reporter, "RemoveDuplicates", [&] { removeMatching(model, /*reciprocals=*/false); });
}

std::string addReciprocalsCommand(SequencerModel &model, Reporter &reporter) {
    return toolCommand(model, reporter, addReciprocalLines, "Quadrapole count: ");
}
std::string removeReciprocalsCommand(SequencerModel &model, Reporter &reporter) {
    return toolCommand(model, reporter, removeReciprocals, "Quadrupole count: ");
}
std::string removeDuplicatesCommand(SequencerModel &model, Reporter &reporter) {
    return toolCommand(model, reporter, removeDuplicates, "Quadrapole count: ");
}

namespace {

int16_t keyOf(const QuadrupoleRecord &q, int key) {
    switch (key) {
    case 1:
        return q.a;
    case 2:
        return q.b;
    case 3:
        return q.m;
    default:
        return q.n;
    }
}

// A distance in electrode numbers, not in metres: M 3 and N 7 give 4, in either order.
int receivingLength(const QuadrupoleRecord &q) {
    return std::abs(q.n - q.m);
}

// The first..last records as runs of records equal under `same`.
template <class Same, class Body>
void forRuns(std::vector<QuadrupoleRecord> &array, int first, int last, Same same, Body body) {
    int start = first;
    // Goes one step past last so that the final run is closed too; i > last is tested first, which
    // keeps that step from reading the array. The body may reorder its run, because the next
    // comparison starts at the run that follows.
    for (int i = first + 1; i <= last + 1; ++i) {
        if (i > last || !same(array[static_cast<size_t>(start)], array[static_cast<size_t>(i)])) {
            body(start, i - 1);
            start = i;
        }
    }
}

// Reorders a run into chains in which each record's M is the N of the one before, as far as such
// records exist. With M-N pairs 1-3, 2-4, 3-5, 4-6 the result is 1-3, 3-5, 2-4, 4-6. countReads
// counts such neighbours into one read.
void clusterRun(std::vector<QuadrupoleRecord> &array, int first, int last) {
    const int size = last - first + 1;
    // Unplaced records by their M, each queue in run order.
    std::map<int, std::vector<int>> byM;
    // Filled from the end, so the back of each queue is its earliest record and can be taken
    // cheaply.
    for (int i = size - 1; i >= 0; --i)
        byM[array[static_cast<size_t>(first + i)].m].push_back(i);
    std::vector<char> placed(static_cast<size_t>(size), 0);
    std::vector<QuadrupoleRecord> order;
    order.reserve(static_cast<size_t>(size));
    int firstUnplaced = 0;
    auto place = [&](int i) {
        placed[static_cast<size_t>(i)] = 1;
        auto &queue = byM[array[static_cast<size_t>(first + i)].m];
        queue.erase(std::find(queue.begin(), queue.end(), i));
        order.push_back(array[static_cast<size_t>(first + i)]);
    };
    place(0);
    while (static_cast<int>(order.size()) < size) {
        int n = order.back().n;
        auto it = byM.find(n);
        if (it != byM.end() && !it->second.empty()) {
            place(it->second.back());
            continue;
        }
        // While order is shorter than the run an unplaced record exists, so the search stays in
        // range. The index only moves forward, which keeps the whole search linear.
        while (placed[static_cast<size_t>(firstUnplaced)])
            ++firstUnplaced;
        place(firstUnplaced);
    }
    std::copy(order.begin(), order.end(), array.begin() + first);
}

} // namespace

// Sorts the records lo to hi, both included, by one pole, with a list of pending ranges in place
// of recursion. Records with equal keys do not keep their order: where they end up follows from
// the swaps, so a change to the partition can change the resulting sequence.
void quickSortSequence(std::vector<QuadrupoleRecord> &array, int key, int lo, int hi) {
    std::vector<std::pair<int, int>> pending{{lo, hi}};
    std::vector<int16_t> suffixMin;
    while (!pending.empty()) {
        auto [l, h] = pending.back();
        pending.pop_back();
        if (l >= h)
            continue;
        // While the pivot is the smallest key of the range, a partition only steps past it: take those steps
        // at once (same result, without walking the range each time).
        suffixMin.assign(static_cast<size_t>(h - l + 1), 0);
        // suffixMin holds the smallest key from each position to the end of the range. For keys 1
        // 1 2 5 3 it is 1 1 2 3 3, so l steps over the first three and 5 becomes the pivot.
        int16_t low = keyOf(array[static_cast<size_t>(h)], key);
        for (int i = h; i >= l; --i) {
            low = std::min(low, keyOf(array[static_cast<size_t>(i)], key));
            suffixMin[static_cast<size_t>(i - l)] = low;
        }
        int base = l;
        while (l < h && keyOf(array[static_cast<size_t>(l)], key) <= suffixMin[static_cast<size_t>(l - base)])
            ++l;
        if (l >= h)
            continue;
        const int16_t pivot = keyOf(array[static_cast<size_t>(l)], key);
        int i = l, j = h;
        // i stops at a key above the pivot and j at one below, and the two are exchanged until
        // they meet. Keys 4 6 2 5 3 with pivot 4 become 4 3 2 5 6, with j on the 2; the swap after
        // the loop then gives 2 3 4 5 6.
        for (;;) {
            while (keyOf(array[static_cast<size_t>(i)], key) <= pivot && i < h)
                ++i;
            while (keyOf(array[static_cast<size_t>(j)], key) >= pivot && j > l)
                --j;
            if (i < j)
                std::swap(array[static_cast<size_t>(i)], array[static_cast<size_t>(j)]);
            else
                break;
        }
        std::swap(array[static_cast<size_t>(l)], array[static_cast<size_t>(j)]);
        // The lower range is sorted first: push it last.
        pending.push_back({j + 1, h});
        pending.push_back({l, j});
    }
}

// Orders the parsed records by A, then B, then receiving length, then M, and finally chains them.
// Each pass works only inside runs that the passes before made equal, so their order matters. The
// list is not touched; fillSequenceList carries the result over.
void sortSequence(SequencerModel &model, Reporter &reporter) {
    trapped(reporter, "OrdinamentoSequenza", [&] {
        const int count = model.quadrupoleCount;
        if (count <= 0)
            return;
        auto &array = model.quadrupoleArray;
        checkIndex(count, array.size());
        quickSortSequence(array, 1, 1, count);
        forRuns(
            array, 1, count, [](const auto &x, const auto &y) { return x.a == y.a; },
            [&](int f, int l) { quickSortSequence(array, 2, f, l); });
        forRuns(
            array, 1, count, [](const auto &x, const auto &y) { return x.a == y.a && x.b == y.b; },
            [&](int f, int l) {
                // A run's last index is included, hence the + 1 for the end iterator.
                std::stable_sort(array.begin() + f, array.begin() + l + 1, [](const auto &x, const auto &y) {
                    return receivingLength(x) < receivingLength(y);
                });
            });
        forRuns(
            array, 1, count,
            [](const auto &x, const auto &y) {
                return x.a == y.a && x.b == y.b && receivingLength(x) == receivingLength(y);
            },
            [&](int f, int l) {
                // A single record is already in order.
                if (l > f) {
                    quickSortSequence(array, 3, f, l);
                    clusterRun(array, f, l);
                }
            });
    });
}

void fillSequenceList(SequencerModel &model, Reporter &reporter) {
    trapped(reporter, "RiempiListaSequenza", [&] {
        model.quadrupoleList.clear();
        appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, 0, 0, 0, 0, 0);
        checkIndex(model.quadrupoleCount, model.quadrupoleArray.size());
        for (int i = 1; i <= model.quadrupoleCount; ++i) {
            const QuadrupoleRecord &q = model.quadrupoleArray[static_cast<size_t>(i)];
            appendQuadrupoleLine(model.quadrupoleList, model.electrodeArray, q.a, q.b, q.m, q.n, q.k);
        }
        // Set last, so an error on the way skips it. It marks the records as current for the list
        // just written from them.
        model.quadrupoleArrayValid = 1;
    });
}

// Counts how many reads the records need when one read takes up to channels quadrupoles that share
// A and B and are chained from N to M. With 2 channels the pairs 1-2, 2-3, 3-4, 4-5 need two
// reads; a break in the chain starts a new one.
ReadStatistics countReads(const std::vector<QuadrupoleRecord> &array, int first, int last, int channels) {
    ReadStatistics stats;
    stats.quadrupoles = std::max(last - first + 1, 0);
    int q = first;
    while (q <= last) {
        int counter = 0;
        int end = q;
        while (end < last && array[static_cast<size_t>(end + 1)].a == array[static_cast<size_t>(q)].a &&
               array[static_cast<size_t>(end + 1)].b == array[static_cast<size_t>(q)].b)
            ++end;
        for (int i = q; i < end; ++i) {
            // A read is counted when it closes, either full or cut off by a break. The one still
            // open at the end of the A B run is added after the loop.
            if (array[static_cast<size_t>(i + 1)].m == array[static_cast<size_t>(i)].n) {
                ++counter;
                if (counter == channels) {
                    ++stats.reads;
                    counter = 0;
                }
            } else {
                ++stats.reads;
                counter = 0;
            }
        }
        ++stats.reads;
        q = end + 1;
    }
    return stats;
}

std::string sequenceStatistics(const SequencerModel &model, int first, int last, int channels,
                               Reporter &reporter) {
    std::string line;
    trapped(reporter, "Statistica", [&] {
        checkIndex(last, model.quadrupoleArray.size());
        ReadStatistics stats = countReads(model.quadrupoleArray, first, last, channels);
        // The places offered by all reads. It is zero without reads or with zero channels, and the
        // division is then refused.
        float denominator = static_cast<float>(channels) * static_cast<float>(stats.reads);
        if (denominator == 0)
            raiseRuntime(DivisionByZero);
        // Five quadrupoles in two reads of four channels fill 5 of 8 places, shown as 62.5.
        float percent = static_cast<float>(stats.quadrupoles) / denominator * 100.0f;
        line = "Quad.: " + strForm(stats.quadrupoles) + " - Reads: " + strForm(stats.reads) +
               "  Opt %: " + formatFixed(percent, 0, 1);
    });
    return line;
}

// Returns the statistics line, or an empty text when there is nothing to optimize or a step fails
// on the way.
std::string optimizeCommand(SequencerModel &model, const std::string &channelText, Reporter &reporter) {
    std::string line;
    if (model.quadrupoleCount == 0)
        return line;
    trapped(reporter, "", [&] {
        // Converted inside trapped, so a channel number beyond 16 bits is reported like other
        // errors.
        int channels = toInteger(readNumber(channelText));
        // The sort works on the parsed records, so these are first brought into line with the
        // list.
        if (!buildQuadrupoleTable(model, reporter))
            raiseUser(CodeOptimizeProblem, kProblemCreating);
        sortSequence(model, reporter);
        fillSequenceList(model, reporter);
        // A quadrupole on an electrode marked unused since it was made leaves the list; the parsed copy and
        // the statistics follow the list.
        if (model.quadrupoleList.quadrupoleCount() != model.quadrupoleCount &&
            !buildQuadrupoleTable(model, reporter))
            return;
        line = sequenceStatistics(model, 1, model.quadrupoleCount, channels, reporter);
    });
    return line;
}

void analyseQuadrupoleTable(SequencerModel &model, Reporter &reporter) {
    trapped(reporter, "AnalisiTQuadrupoli", [&] {
        const int count = model.quadrupoleCount;
        if (count < 1)
            return;
        auto &array = model.quadrupoleArray;
        const auto &e = model.electrodeArray;
        checkIndex(count, array.size());
        // An absent pole counts as lying at height 0, so it cannot make a quadrupole buried.
        auto z = [&](int p) {
            if (p <= 0)
                return 0.0f;
            checkIndex(p, e.size());
            return e[static_cast<size_t>(p)].z;
        };
        // Start again from the centroids of the electrodes, so a repeated analysis gives the same result.
        for (int i = 1; i <= count; ++i) {
            QuadrupoleRecord &q = array[static_cast<size_t>(i)];
            q.px = centroidX(e, q.a, q.b, q.m, q.n);
            q.py = centroidY(e, q.a, q.b, q.m, q.n);
            q.pz = centroidZ(e, q.a, q.b, q.m, q.n);
        }
        auto &ext = model.pseudoExtents;
        // Pairs of minimum and maximum for x, y and z. Starting from the first record rather than
        // from zeros keeps the origin out of the extents.
        ext = {array[1].px, array[1].px, array[1].py, array[1].py, array[1].pz, array[1].pz};
        auto widen = [&](float x, float y, float zz) {
            ext[0] = std::min(ext[0], x);
            ext[1] = std::max(ext[1], x);
            ext[2] = std::min(ext[2], y);
            ext[3] = std::max(ext[3], y);
            ext[4] = std::min(ext[4], zz);
            ext[5] = std::max(ext[5], zz);
        };
        // Distinct |k| values, 0.001 apart, kept sorted: a new value joins when no entry lies closer.
        std::vector<float> levels;
        auto firstClose = [&](float v) {
            // The search window is wider than the tolerance, so rounding at its edges cannot hide
            // a match; the fabs test decides. Levels must stay sorted for lower_bound to work.
            auto it = std::lower_bound(levels.begin(), levels.end(), v - 0.002f);
            for (; it != levels.end() && *it <= v + 0.002f; ++it)
                if (std::fabs(*it - v) < 0.001)
                    return static_cast<int>(it - levels.begin());
            return -1;
        };
        for (int i = 1; i <= count; ++i) {
            const QuadrupoleRecord &q = array[static_cast<size_t>(i)];
            widen(q.px, q.py, q.pz);
            float v = std::fabs(q.k);
            if (firstClose(v) < 0)
                levels.insert(std::upper_bound(levels.begin(), levels.end(), v), v);
        }
        model.levelCount = static_cast<int32_t>(levels.size());
        // There can be at most as many levels as quadrupoles. Values start at element 1 and the
        // unused rest stays 0.
        model.levelValues.assign(static_cast<size_t>(count) + 1, 0.0f);
        for (size_t i = 0; i < levels.size(); ++i)
            model.levelValues[i + 1] = levels[i];
        for (int i = 1; i <= count; ++i) {
            QuadrupoleRecord &q = array[static_cast<size_t>(i)];
            // Needs its own pass after the levels are complete, because an insertion shifts the
            // places of the larger values. Each value finds a level, since it was either inserted
            // or close to one already there.
            q.level = static_cast<int16_t>(firstClose(std::fabs(q.k)) + 1);
            bool buried = z(q.a) < 0 || z(q.b) < 0 || z(q.m) < 0 || z(q.n) < 0;
            if (!buried) {
                // Larger |k| values have higher levels and move further down. With a layoutExtent
                // of 30, level 2 of 4 lowers the point by 30 / 3 * 2 / 4 = 5.
                q.pz = static_cast<float>(q.pz - model.layoutExtent / 3 * q.level / model.levelCount);
                widen(q.px, q.py, q.pz);
            } else {
                // An absent pole is passed on as record 0.
                auto rec = [&](int p) -> const ElectrodeRecord & {
                    return p > 0 ? e[static_cast<size_t>(p)] : e[0];
                };
                setPseudoPosition(q, rec(q.a), rec(q.b), rec(q.m), rec(q.n), q.level, model.levelCount);
            }
        }
        // Done last, because widen compares uncentred positions; from here on the extents are
        // relative to the layout centre.
        for (int i = 0; i < 3; ++i) {
            ext[static_cast<size_t>(2 * i)] -= model.layoutCentre[static_cast<size_t>(i)];
            ext[static_cast<size_t>(2 * i + 1)] -= model.layoutCentre[static_cast<size_t>(i)];
        }
    });
}

} // namespace quarvo::seq
