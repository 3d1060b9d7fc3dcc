#include "mainapp/fieldimport/merge.h"

#include "mainapp/fieldimport/textlines.h"
#include "mainapp/project/blockreaders.h"
#include "mainapp/project/geomfactor.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace fieldimport {

namespace {

std::string warningTitle() {
    return std::string(kAppTitle) + " - Warning";
}

// An array grown to (0..n), keeping what it held; a fresh one when it held nothing.
template <class T> void grow(Array1<T> &a, int n) {
    if (a.allocated())
        a.redimPreserve(n);
    else
        a.redim(n);
}

// The rows of a cable in the electrode table: how many, the last one and the highest electrode number.
struct CableRows {
    int count = 0, last = 0;
    std::int32_t highest = 0;
};
CableRows cableRows(const ProjectData &p, std::int32_t cable) {
    CableRows r;
    for (int i = 1; i <= p.nElec; ++i)
        if (p.elecTable(1, i) == cable) {
            ++r.count;
            r.last = i;
            r.highest = std::max(r.highest, p.elecTable(2, i));
        }
    return r;
}

} // namespace

std::string storedCableName(const std::string &typed) {
    std::string name(trimBlanks(typed));
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

void writeColumnFormats(Project &p) {
    if (!p.settingsGrid)
        return;
    const std::pair<int, const char *> rows[] = {{item::kCableSpecified, "1"},
                                                 {item::kElecCableCol, "1"},
                                                 {4, "2"},
                                                 {5, "3"},
                                                 {6, "4"},
                                                 {7, "5"},
                                                 {8, "6"},
                                                 {item::kElecTypeCol, "7"},
                                                 {item::kDataIdCol, "1"},
                                                 {item::kACols, "2, 3"},
                                                 {item::kBCols, "4, 5"},
                                                 {item::kMCols, "6, 7"},
                                                 {item::kNCols, "8, 9"},
                                                 {item::kResCol, "10"}};
    for (const auto &[k, text] : rows)
        setSettingValue(p, k, text);
    int next = 11;
    if (p.hasDataIp)
        setSettingValue(p, item::kIpCols, std::to_string(next++));
    setSettingValue(p, item::kICol, std::to_string(next++));
    setSettingValue(p, item::kSkipCol, std::to_string(next));
}

MergeResult mergeTempSchedule(Project &p, const TempSchedule &s, const ImportingOptions &o,
                              DatumArrays &arrays, quarvo::Prompt &prompt) {
    MergeResult result;
    auto refuse = [&](const std::string &text) {
        prompt.message(text, warningTitle(), 48);
        result.status = MergeStatus::Refused;
        result.message = text;
        return result;
    };
    auto fail = [&](const std::string &text) {
        p.logError(kErrorNumber, kMergeSource, text);
        prompt.message(text, warningTitle(), 16);
        result.status = MergeStatus::Failed;
        result.message = text;
        return result;
    };
    const int electrodesBefore = p.nElec, quadrupolesBefore = p.nQuad;
    const int k = static_cast<int>(s.electrodes.size()), nq = static_cast<int>(s.quadrupoles.size());
    if (nq == 0 || s.data.size() != s.quadrupoles.size())
        return fail("No temporary schedule to import.");
    const bool first = electrodesBefore == 0;
    // A remote pole's place as typed: a finite number within the physical bound in each box.
    std::array<std::array<double, 3>, 2> remotePlace{};
    {
        const RemoteBox *boxes[] = {&o.current, &o.second};
        for (int b = 0; b < 2; ++b)
            for (int col = 0; col < 3 && boxes[b]->visible; ++col) {
                const std::string &text = boxes[b]->xyz[static_cast<std::size_t>(col)];
                double &v = remotePlace[static_cast<std::size_t>(b)][static_cast<std::size_t>(col)];
                if (!leadingFiniteNumber(text, v) || std::abs(v) > 1e7)
                    return refuse(boxes[b]->caption + ": " + "xyz"[col] + " = \"" + text +
                                  "\" is no number within 10000000 m.");
            }
    }
    const bool newCable = first || o.newCable;

    // Where the imported electrodes go: cable c, after row `after`, numbered by identifier + shift.
    std::string name;
    std::int32_t c = 1;
    int after = 0;
    std::int64_t shift = 0;
    bool addElectrodes = true;
    if (newCable) {
        name = storedCableName(o.cableName);
        if (name.empty())
            return refuse(kEmptyCableNameText);
        if (!first)
            for (int i = 1; i <= p.cableNames.ub(); ++i)
                if (lowerText(storedCableName(p.cableNames(i))) == lowerText(name))
                    return refuse(kExistingCableText);
        if (!first) {
            c = std::max(p.elecTable(1, electrodesBefore), static_cast<std::int32_t>(p.cableNames.ub())) + 1;
            after = electrodesBefore;
        }
    } else {
        c = o.cableIndex + 1;
        const CableRows rows = c >= 1 ? cableRows(p, c) : CableRows{};
        if (rows.count < 3)
            return refuse(kRemoteCableText);
        if (!o.append) {
            if (rows.count < k)
                return refuse(kCantUseCableText);
            addElectrodes = false;
        } else {
            after = rows.last;
            shift = rows.highest;
        }
    }
    result.cable = c;

    // The electrodes, built aside.
    MemoryErrorLog asideLog;
    Project t;
    t.tables.crLf = p.tables.crLf;
    t.logBox = &asideLog;
    auto forwardLog = [&] {
        for (const auto &entry : asideLog.entries())
            p.logError(entry.number, entry.source, entry.description);
        asideLog.clear();
    };
    const int added = addElectrodes ? k : 0;
    const int remotes = int(o.current.visible) + int(o.second.visible);
    t.nElec = electrodesBefore + added + remotes;
    t.elecTable.redim(2, t.nElec);
    t.elecXyz.redim(4, t.nElec);
    for (int i = 1; i <= electrodesBefore; ++i) {
        const int to = i <= after ? i : i + added;
        for (int col = 1; col <= 2; ++col)
            t.elecTable(col, to) = p.elecTable(col, i);
        for (int col = 1; col <= 4; ++col)
            t.elecXyz(col, to) = p.elecXyz(col, i);
    }
    for (int i = 1; i <= added; ++i) {
        const TempElectrode &e = s.electrodes[static_cast<std::size_t>(i - 1)];
        const std::int64_t number = e.id + shift;
        if (number < 0 || number > std::numeric_limits<std::int32_t>::max())
            return fail("The electrode identifier " + std::to_string(e.id) +
                        " gives no valid electrode number.");
        t.elecTable(1, after + i) = c;
        t.elecTable(2, after + i) = static_cast<std::int32_t>(number);
        t.elecXyz(1, after + i) = e.x;
        t.elecXyz(2, after + i) = e.y;
        t.elecXyz(3, after + i) = e.z;
    }
    t.cableNames = p.cableNames;
    if (first) {
        t.cableNames.redim(1);
        t.cableNames(1) = name;
    } else if (newCable) {
        grow(t.cableNames, c);
        t.cableNames(c) = name;
    }
    // Remote poles form a cable of their own after the last one.
    std::int32_t r = 0, p1 = 0, p2 = 0;
    if (remotes > 0) {
        const int lastRow = electrodesBefore + added;
        r = std::max(lastRow > 0 ? t.elecTable(1, lastRow) : 0,
                     static_cast<std::int32_t>(t.cableNames.ub())) +
            1;
        grow(t.cableNames, r);
        t.cableNames(r) = "Rem_" + std::to_string(r - 1);
        int row = lastRow;
        auto place = [&](int box, std::int32_t number) {
            ++row;
            t.elecTable(1, row) = r;
            t.elecTable(2, row) = number;
            for (int col = 0; col < 3; ++col)
                t.elecXyz(col + 1, row) = remotePlace[static_cast<std::size_t>(box)][static_cast<std::size_t>(col)];
        };
        if (o.current.visible)
            place(0, p1 = 1);
        if (o.second.visible)
            place(1, p2 = p1 + 1);
    }
    if (buildElectrodeTable(t) != 0) {
        forwardLog();
        return fail(kElectrodesNotLoadedText);
    }
    ElecFormat derived;
    derived.elevCol = -1;
    derived.typeCol = -1;
    if (deriveElevationsAndArrangement(t, derived) != 0) {
        forwardLog();
        return fail(kElectrodesNotLoadedText);
    }

    // The quadrupoles, built aside; every pole must name an electrode before anything is kept.
    const int n = quadrupolesBefore + nq;
    Array2<std::int32_t> quads;
    if (p.quadTable.allocated() && p.quadTable.ub1() == 9 && p.quadTable.ub2() >= quadrupolesBefore) {
        quads = p.quadTable;
        quads.redimPreserve(n);
    } else {
        quads.redim(9, n);
    }
    auto electrode = [&](std::int32_t id) { return static_cast<std::int32_t>(id + shift); };
    static const char *const kPoleNames = "ABMN";
    for (int i = 1; i <= nq; ++i) {
        const int q = quadrupolesBefore + i;
        const Poles &v = s.quadrupoles[static_cast<std::size_t>(i - 1)];
        std::int32_t cable[4], number[4];
        for (int pole = 0; pole < 4; ++pole) {
            const std::int32_t id = v[static_cast<std::size_t>(pole)];
            if (id != 0) {
                cable[pole] = c;
                number[pole] = electrode(id);
            } else if (pole == PoleA) {
                cable[pole] = r, number[pole] = p1;
            } else if (pole == PoleB) {
                cable[pole] = r;
                number[pole] = v[PoleA] == 0 ? p2 : (p1 != 0 ? p1 : p2);
            } else {
                cable[pole] = r, number[pole] = p2;
            }
        }
        quads(1, q) = q;
        for (int pole = 0; pole < 4; ++pole) {
            quads(2 + 2 * pole, q) = cable[pole];
            quads(3 + 2 * pole, q) = number[pole];
            if (t.electrodeRow(cable[pole], number[pole]) == 0) {
                forwardLog();
                return fail(std::string("Invalid ") + kPoleNames[pole] +
                            " cable/electrode number detected for quadrupole " + std::to_string(q) + "." +
                            p.tables.crLf + "Cable: " + std::to_string(cable[pole]) +
                            ", Electrode: " + std::to_string(number[pole]));
            }
        }
    }

    Array1<double> vi = p.dataVi, current = p.dataI, v = arrays.quadPotentials, quality = arrays.quadQualities;
    Array1<std::int16_t> skip = p.skipFlag;
    Array1<std::int32_t> ids = arrays.quadIds;
    for (auto *a : {&vi, &current, &v, &quality})
        grow(*a, n);
    grow(skip, n);
    grow(ids, n);
    Array2<double> ip;
    if (p.dataIp.allocated() && p.dataIp.ub1() >= 1 && p.dataIp.ub2() >= quadrupolesBefore) {
        ip = p.dataIp;
        ip.redimPreserve(n);
    } else {
        ip.redim(1, n);
    }
    for (int i = 1; i <= nq; ++i) {
        const int q = quadrupolesBefore + i;
        const TempDatum &d = s.data[static_cast<std::size_t>(i - 1)];
        ids(q) = q;
        v(q) = d.potential;
        current(q) = d.current;
        vi(q) = resistance(d);
        quality(q) = d.q;
        ip(1, q) = d.m;
        skip(q) = 0;
    }
    bool hasIP = false;
    for (int q = 1; q <= n && !hasIP; ++q)
        hasIP = ip(1, q) != 0;
    if (!hasIP)
        ip.redim(1, 0);
    Array1<double> factors = computeGeometricFactors(t, n, quads, 0);
    Array1<double> rho(n);
    for (int q = 1; q <= n; ++q)
        rho(q) = factors(q) * vi(q);

    // Everything is in place: the project takes it at once.
    forwardLog();
    p.nElec = t.nElec;
    p.elecTable = std::move(t.elecTable);
    p.elecXyz = std::move(t.elecXyz);
    p.elecType = std::move(t.elecType);
    p.cableNames = std::move(t.cableNames);
    p.cableIndex = std::move(t.cableIndex);
    p.elecNumberIndex = std::move(t.elecNumberIndex);
    p.elecLookup = std::move(t.elecLookup);
    p.nQuad = n;
    p.quadTable = std::move(quads);
    p.dataVi = std::move(vi);
    p.dataI = std::move(current);
    p.skipFlag = std::move(skip);
    p.dataIp = std::move(ip);
    // Columns the import does not bring grow with zeros, so that nothing reads past their end.
    for (auto *a : {&p.dataStdVi, &p.dataCalcVi, &p.dataCalcStdVi, &p.dataCalcStdIp})
        if (a->allocated() && a->ub() >= 1)
            a->redimPreserve(n);
    for (auto *a : {&p.dataStdIp, &p.dataCalcIp})
        if (a->allocated() && a->ub2() >= 1)
            a->redimPreserve(n);
    for (auto *a : {&p.reciprocalId, &p.duplicateOf})
        if (a->allocated() && a->ub() >= 1)
            a->redimPreserve(n);
    p.hasDataVi = true;
    p.hasDataIp = hasIP;
    p.ipScale = 1000;
    arrays.quadFactors = std::move(factors);
    arrays.quadResistivities = std::move(rho);
    arrays.quadPotentials = std::move(v);
    arrays.quadQualities = std::move(quality);
    arrays.quadIds = std::move(ids);

    writeColumnFormats(p);
    if (p.meshDefaults)
        p.meshDefaults->setDefaultMeshSettings();
    result.status = MergeStatus::Merged;
    return result;
}

} // namespace fieldimport
