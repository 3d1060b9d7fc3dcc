/*
 * Keeps the cable layout, the electrodes computed from it and the quadrupole list with the table
 * built from that list. Cables are added first and receive consecutive electrode numbers;
 * electrode records are then generated from the cable ends, and quadrupoles are checked against
 * those records as they enter the list. The table copies the list and adds a position for each
 * quadrupole. Cables, electrodes and quadrupoles count from 1, entry 0 of their arrays being a
 * placeholder, and pole number 0 stands for an absent pole. The centre of the layout must be
 * measured before view points are generated, as they are stored relative to it.
 */
#include "sequencer/model/model.h"

#include "sequencer/model/text.h"

#include <algorithm>
#include <cmath>

namespace quarvo::seq {

const char *QuadrupoleList::headerText() {
    return " N. \t A\t B\t M\t N\t K";
}

// The five tabs match the columns of headerText and are what findQuadrupole splits on, so a change
// of layout must be made in all three.
std::string quadrupoleLineText(long i, long a, long b, long m, long n, double k) {
    return strForm(i) + "\t" + strForm(a) + "\t" + strForm(b) + "\t" + strForm(m) + "\t" + strForm(n) + "\t" +
           formatFixed(k, 1, 1);
}

std::string QuadrupoleList::lineText(int i) const {
    if (i == 0)
        return headerText();
    const QuadrupoleLine &q = line(i);
    return quadrupoleLineText(q.number, q.a, q.b, q.m, q.n, q.k);
}

// Quadrupole lines count from 1 but are stored from 0, the header not being among them.
void QuadrupoleList::checkLine(int i) const {
    checkIndex(i - 1, lines_.size());
}

// The header goes too, so the list must be given a header again before quadrupoles are appended.
void QuadrupoleList::clear() {
    lines_.clear();
    hasHeader_ = false;
    selected = -1;
}

void QuadrupoleList::append(int16_t a, int16_t b, int16_t m, int16_t n, float k) {
    if (count() >= kMaxCount)
        raiseUser(CodeTooManyQuadrupoles, "Too many quadrapoles.");
    // The line shows K with one decimal; keep what it shows, so the parsed copy reads back the same value.
    float shown = static_cast<float>(readNumber(formatFixed(k, 1, 1)));
    lines_.push_back({a, b, m, n, shown, static_cast<int32_t>(lines_.size() + 1)});
}

// Lines behind the removed one move down one index, so an index kept across the call may then mean
// another quadrupole.
void QuadrupoleList::remove(int i) {
    checkLine(i);
    lines_.erase(lines_.begin() + (i - 1));
}

// Splits a line at its first five tabs and skips the leading number. A short line sets the poles
// whose closing tab was found and leaves the other outputs as the caller had them: with three
// tabs, a and b are set, while m, n and k keep their values.
void findQuadrupole(const std::string &line, int16_t &a, int16_t &b, int16_t &m, int16_t &n, float &k) {
    size_t tabs[5];
    size_t found = 0;
    for (size_t pos = 0; found < 5; ++found) {
        pos = line.find('\t', pos);
        if (pos == std::string::npos)
            break;
        // Stepping past the tab keeps the next search from finding the same one.
        tabs[found] = pos++;
    }
    auto field = [&](size_t from, size_t to) {
        return line.substr(tabs[from] + 1, tabs[to] - tabs[from] - 1);
    };
    if (found >= 2)
        a = toInteger(readNumber(field(0, 1)));
    if (found >= 3)
        b = toInteger(readNumber(field(1, 2)));
    if (found >= 4)
        m = toInteger(readNumber(field(2, 3)));
    if (found >= 5) {
        n = toInteger(readNumber(field(3, 4)));
        k = toSingle(readNumber(line.substr(tabs[4] + 1)));
    }
}

// Numbers continue from the previous cable: after one ending at 4, a cable of 3 electrodes gets 5
// to 7. A cable of none ends one below its first number, so the next cable starts at that same
// number. The limits are tested before anything is stored, which keeps the 16-bit numbers in range
// and leaves the model unchanged on overflow. Electrode records are not touched;
// generateElectrodes must run afterwards.
void SequencerModel::addCable(CableRecord cable) {
    if (cableCounts.cables >= kMaxCount || cable.electrodeCount < 0 ||
        totalElectrodeCount(*this) + cable.electrodeCount > kMaxCount)
        raiseRuntime(Overflow);
    const CableRecord &previous = cableTable.back();
    cable.firstElectrode = static_cast<int16_t>(previous.lastElectrode + 1);
    cable.lastElectrode = static_cast<int16_t>(cable.firstElectrode + cable.electrodeCount - 1);
    setCableSteps(cable);
    cableTable.push_back(cable);
    cableCounts.cables = static_cast<int16_t>(cableTable.size() - 1);
}

// Entry 0 is put back in both arrays because addCable reads the last cable record and real entries
// start at 1.
void SequencerModel::resetLayout() {
    cableTable.assign(1, CableRecord{});
    electrodeArray.assign(1, ElectrodeRecord{});
    cableCounts.cables = 0;
    quadrupoleCount = 0;
}

// A cable of n electrodes has n - 1 gaps: 6 electrodes from x 0 to x 10 give dx 2. Below two
// electrodes there is no gap to divide by, so the steps are 0.
void setCableSteps(CableRecord &cable) {
    if (cable.electrodeCount < 2) {
        cable.dx = cable.dy = cable.dz = 0;
        return;
    }
    float steps = static_cast<float>(cable.electrodeCount - 1);
    cable.dx = (cable.x2 - cable.x1) / steps;
    cable.dy = (cable.y2 - cable.y1) / steps;
    cable.dz = (cable.z2 - cable.z1) / steps;
}

// The sum is kept in a long and checked before it is narrowed to 16 bits.
int16_t totalElectrodeCount(const SequencerModel &model) {
    long sum = 0;
    for (int c = 1; c <= model.cableCounts.cables && c < static_cast<int>(model.cableTable.size()); ++c)
        sum += cableAt(model, c).electrodeCount;
    if (sum > kMaxCount)
        raiseRuntime(Overflow);
    return static_cast<int16_t>(sum);
}

// The records are built aside and moved into the model last, so an error on the way leaves the old
// electrodes and their count in place. Without cables nothing changes.
void generateElectrodes(SequencerModel &model, Reporter &reporter) {
    trapped(reporter, "GeneraElettrodi", [&] {
        if (model.cableCounts.cables == 0)
            return;
        int16_t total = totalElectrodeCount(model);
        std::vector<ElectrodeRecord> electrodes(static_cast<size_t>(total) + 1);
        for (int c = 1; c <= model.cableCounts.cables; ++c) {
            const CableRecord &cable = cableAt(model, c);
            for (int k = cable.firstElectrode; k <= cable.lastElectrode && cable.electrodeCount > 0; ++k) {
                checkIndex(k, electrodes.size());
                ElectrodeRecord &e = electrodes[static_cast<size_t>(k)];
                int step = k - cable.firstElectrode;
                e.number = static_cast<int16_t>(k);
                // Computing from the first end, not from the previous electrode, keeps rounding
                // errors from adding up along a long cable.
                e.x = static_cast<float>(static_cast<double>(cable.dx) * step + cable.x1);
                e.y = static_cast<float>(static_cast<double>(cable.dy) * step + cable.y1);
                e.z = static_cast<float>(static_cast<double>(cable.dz) * step + cable.z1);
                e.cable = static_cast<int16_t>(c);
                e.numberInCable = static_cast<int16_t>(step + 1);
                // appendQuadrupoleLine refuses quadrupoles whose poles are not marked as used, so
                // new electrodes start marked.
                e.used = 1;
            }
        }
        model.cableCounts.electrodes = total;
        model.electrodeArray = std::move(electrodes);
    });
}

// Stores x, y and z relative to layoutCentre, with the electrode number as the fourth value.
// measureLayoutExtents must have set the centre for the current cables.
void generateViewPoints(SequencerModel &model, Reporter &reporter) {
    trapped(reporter, "GeneraElettrodiG", [&] {
        if (model.cableCounts.cables == 0)
            return;
        model.cableCounts.electrodes = totalElectrodeCount(model);
        std::vector<std::array<float, 4>> points(static_cast<size_t>(model.cableCounts.electrodes) + 1,
                                                 std::array<float, 4>{});
        const auto &centre = model.layoutCentre;
        for (int c = 1; c <= model.cableCounts.cables; ++c) {
            const CableRecord &cable = cableAt(model, c);
            for (int j = cable.firstElectrode; j <= cable.lastElectrode && cable.electrodeCount > 0; ++j) {
                checkIndex(j, points.size());
                float x, y, z;
                // With the flag at 1 the stored electrode positions are taken; otherwise they are
                // worked out from the cable ends and steps, so points can be made before the
                // electrode records exist.
                if (model.electrodeArrayValid == 1) {
                    checkIndex(j, model.electrodeArray.size());
                    const ElectrodeRecord &e = model.electrodeArray[static_cast<size_t>(j)];
                    x = e.x, y = e.y, z = e.z;
                } else {
                    const float step = static_cast<float>(j - cable.firstElectrode);
                    x = cable.x1 + step * cable.dx, y = cable.y1 + step * cable.dy,
                    z = cable.z1 + step * cable.dz;
                }
                points[static_cast<size_t>(j)] = {x - centre[0], y - centre[1], z - centre[2],
                                                  static_cast<float>(j)};
            }
        }
        model.electrodeViewPoints = std::move(points);
    });
}

// On an empty list the call adds the header and drops the quadrupole passed, so callers make one
// extra call first. After that, quadrupoles failing the checks are skipped without an error, while
// a pole number beyond the electrode array is an indexing error.
void appendQuadrupoleLine(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes, int a, int b,
                          int m, int n, float k) {
    if (list.empty()) {
        list.addHeader();
        return;
    }
    const int poles[4] = {a, b, m, n};
    int used = 0, roll = 0;
    for (int p : poles) {
        if (p > 0) {
            checkIndex(p, electrodes.size());
            used += electrodes[static_cast<size_t>(p)].used;
            roll += electrodes[static_cast<size_t>(p)].roll;
        } else {
            // An absent pole counts towards both sums. It therefore does not block the used test,
            // and a quadrupole is refused when its present poles all have roll 1: with A absent
            // and roll 1 on the other three, the sum is 4. Four absent poles are refused the same
            // way.
            used += 1;
            roll += 1;
        }
    }
    if (used != 4 || roll >= 4)
        return;
    // A current pole may be absent but must not coincide with M or N; negative numbers fail here.
    bool aOk = a == 0 || (a > 0 && a != m && a != n);
    bool bOk = b == 0 || (b > 0 && b != m && b != n);
    if (!aOk || !bOk)
        return;
    list.append(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(m),
                static_cast<int16_t>(n), k);
}

namespace {

// Averages one coordinate over the poles present. Absent poles add nothing to the sum or the
// weight: poles 2, 0, 4, 6 at x 1, 3 and 5 give 9 / 3 = 3. With no pole present the result is 0,
// which avoids a division by zero.
template <class Coord>
float centroid(const std::vector<ElectrodeRecord> &e, int a, int b, int m, int n, Coord coord) {
    double sum = 0;
    int weight = 0;
    for (int p : {a, b, m, n}) {
        if (p > 0) {
            checkIndex(p, e.size());
            sum += coord(e[static_cast<size_t>(p)]);
            ++weight;
        }
    }
    return weight == 0 ? 0.0f : static_cast<float>(sum / weight);
}

} // namespace

float centroidX(const std::vector<ElectrodeRecord> &e, int a, int b, int m, int n) {
    return centroid(e, a, b, m, n, [](const ElectrodeRecord &r) { return r.x; });
}
float centroidY(const std::vector<ElectrodeRecord> &e, int a, int b, int m, int n) {
    return centroid(e, a, b, m, n, [](const ElectrodeRecord &r) { return r.y; });
}
float centroidZ(const std::vector<ElectrodeRecord> &e, int a, int b, int m, int n) {
    return centroid(e, a, b, m, n, [](const ElectrodeRecord &r) { return r.z; });
}

// Returns true once the whole table is in place. quadrupoleArray is replaced last and keeps its
// old content after an error, but quadrupoleCount is already changed by then, so callers must heed
// the result.
bool buildQuadrupoleTable(SequencerModel &model, Reporter &reporter) {
    bool built = false;
    trapped(reporter, "CreaTquadrupoli", [&] {
        // The header is part of count(): a list of 10 quadrupoles counts 11, and an empty list
        // gives -1, stored as 0.
        int32_t count = model.quadrupoleList.count() - 1;
        model.quadrupoleCount = std::max(count, 0);
        if (count <= 0)
            raiseUser(CodeNoQuadrupoles, "No quadrapoles have been created.");
        std::vector<QuadrupoleRecord> array(static_cast<size_t>(count) + 1);
        // Level data of an earlier table would not match the new quadrupoles, so it is reset along
        // with them.
        model.levelValues.assign(static_cast<size_t>(count) + 1, 0.0f);
        model.levelCount = 0;
        const auto &e = model.electrodeArray;
        for (int i = 1; i <= count; ++i) {
            const QuadrupoleLine &line = model.quadrupoleList.line(i);
            QuadrupoleRecord &q = array[static_cast<size_t>(i)];
            q.a = line.a;
            q.b = line.b;
            q.m = line.m;
            q.n = line.n;
            q.k = line.k;
            q.px = centroidX(e, q.a, q.b, q.m, q.n);
            q.py = centroidY(e, q.a, q.b, q.m, q.n);
            q.pz = centroidZ(e, q.a, q.b, q.m, q.n);
        }
        model.quadrupoleArray = std::move(array);
        model.quadrupoleList.selected = count;
        built = true;
    });
    return built;
}

// Places the quadrupole on the line from the centre of A and B to the centre of M and N, further
// along for higher levels. A record with number 0 is an absent pole and has no weight, so a lone
// pole is its own centre.
void setPseudoPosition(QuadrupoleRecord &q, const ElectrodeRecord &eA, const ElectrodeRecord &eB,
                       const ElectrodeRecord &eM, const ElectrodeRecord &eN, int level, int levels) {
    auto w = [](const ElectrodeRecord &r) { return r.number == 0 ? 0.0 : 1.0; };
    double wA = w(eA), wB = w(eB), wM = w(eM), wN = w(eN);
    auto mean = [](double w1, double v1, double w2, double v2, bool &ok) {
        ok = w1 + w2 > 0;
        return ok ? (w1 * v1 + w2 * v2) / (w1 + w2) : 0.0;
    };
    bool cOk, pOk;
    double c[3] = {mean(wA, eA.x, wB, eB.x, cOk), mean(wA, eA.y, wB, eB.y, cOk),
                   mean(wA, eA.z, wB, eB.z, cOk)};
    double p[3] = {mean(wM, eM.x, wN, eN.x, pOk), mean(wM, eM.y, wN, eN.y, pOk),
                   mean(wM, eM.z, wN, eN.z, pOk)};
    // Without current poles (or potential poles) the other centre stands for both.
    for (int i = 0; i < 3; ++i) {
        // The position is then that one centre, whatever the level. With no pole at all both
        // centres are 0.
        if (!cOk)
            c[i] = p[i];
        if (!pOk)
            p[i] = c[i];
    }
    // The added 1 and 2 keep levels 0 to levels strictly between the centres. With levels 3, level
    // 0 gives 0.2, level 1 gives 0.4 and level 3 gives 0.8, so centres at x 0 and 10 put level 1
    // at 4.
    double f = (level + 1.0) / (levels + 2.0);
    q.px = static_cast<float>(c[0] + (p[0] - c[0]) * f);
    q.py = static_cast<float>(c[1] + (p[1] - c[1]) * f);
    q.pz = static_cast<float>(c[2] + (p[2] - c[2]) * f);
}

// Takes the box around the cable ends, which is enough because generated electrodes lie on the
// straight line between them. Cables without electrodes are left out; if none remains, centre,
// extent and box are 0.
void measureLayoutExtents(SequencerModel &model) {
    bool any = false;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (int c = 1; c <= model.cableCounts.cables; ++c) {
        const CableRecord &cable = cableAt(model, c);
        if (cable.electrodeCount <= 0)
            continue;
        const float ends[2][3] = {{cable.x1, cable.y1, cable.z1}, {cable.x2, cable.y2, cable.z2}};
        for (const auto &end : ends) {
            for (int i = 0; i < 3; ++i) {
                // The first end seeds both limits on the three axes, since starting from 0 would
                // pull the origin into the box. The flag is therefore set after the axis loop, not
                // inside it.
                if (!any) {
                    lo[i] = hi[i] = end[i];
                } else {
                    lo[i] = std::min(lo[i], end[i]);
                    hi[i] = std::max(hi[i], end[i]);
                }
            }
            any = true;
        }
    }
    double extent = 0;
    for (int i = 0; i < 3; ++i) {
        model.layoutCentre[static_cast<size_t>(i)] = (lo[i] + hi[i]) / 2;
        extent = std::max(extent, static_cast<double>(hi[i] - lo[i]));
    }
    model.layoutExtent = extent;
    for (int i = 0; i < 3; ++i) {
        // The box holds low and high per axis as offsets from the centre, matching the view
        // points: x from 2 to 8 gives centre 5 and entries -3 and 3.
        model.extentBox[static_cast<size_t>(2 * i)] = lo[i] - model.layoutCentre[static_cast<size_t>(i)];
        model.extentBox[static_cast<size_t>(2 * i + 1)] = hi[i] - model.layoutCentre[static_cast<size_t>(i)];
    }
}

} // namespace quarvo::seq
