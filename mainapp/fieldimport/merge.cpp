/*
 * Adds a temporary schedule of imported electrodes, quadrupoles and readings to a project, as a
 * new cable, appended to an existing cable, or on a cable's existing electrodes. ScheduleMerge
 * checks the input, decides cable, row and numbering, and builds the electrode table in a project
 * of its own and the quadrupole and data columns in members. Only commit moves these into the real
 * project and the caller's arrays, so a merge that stops earlier leaves their tables as they were,
 * apart from lines added to the log. Remote poles get a cable of their own.
 */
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
    // All three stay 0 for a cable without rows.
    int count = 0, last = 0;
    std::int32_t highest = 0;
};
// Scans the whole table, so the rows need not be adjacent. The last row and the highest number are
// tracked apart, since the last row need not carry the highest number.
CableRows cableRows(const ProjectData &p, std::int32_t cable) {
    CableRows r;
    for (int i = 1; i <= p.nElec; ++i)
        if (p.electrodes.cable(i) == cable) {
            ++r.count;
            r.last = i;
            r.highest = std::max(r.highest, p.electrodes.number(i));
        }
    return r;
}

} // namespace

std::string storedCableName(const std::string &typed) {
    std::string name(trimBlanks(typed));
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// Reads hasDataIp, so commit must set that flag before calling this. Without a settings grid there
// is nothing to write.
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
    // Columns 1 to 10 are fixed above. With IP data the rest are IP 11, current 12, skip 13;
    // without it current moves up to 11 and skip to 12.
    int next = 11;
    if (p.hasDataIp)
        setSettingValue(p, item::kIpCols, std::to_string(next++));
    setSettingValue(p, item::kICol, std::to_string(next++));
    setSettingValue(p, item::kSkipCol, std::to_string(next));
}

namespace {

// One merge of a temporary schedule into a project. Everything is built aside first, in a project of its own
// whose readers' lines are held back in a log of their own, and the project takes it only when every step has
// passed; a step that stops the merge has told the user why and filled the result.
class ScheduleMerge {
public:
    ScheduleMerge(Project &p, const TempSchedule &s, const ImportingOptions &o, DatumArrays &arrays,
                  quarvo::Prompt &prompt)
        : p_(p), s_(s), o_(o), arrays_(arrays), prompt_(prompt), electrodesBefore_(p.nElec),
          quadrupolesBefore_(p.nQuad), k_(static_cast<int>(s.electrodes.size())),
          nq_(static_cast<int>(s.quadrupoles.size())) {}
    ScheduleMerge(const ScheduleMerge &) = delete;
    ScheduleMerge &operator=(const ScheduleMerge &) = delete;

    // To be called once per object, since commit moves the built tables away.
    MergeResult run() {
        // The order matters, as each step uses what earlier ones set: scheduleHeld sets first_,
        // readRemotePlaces derives newCable_ from it, placeElectrodes then fixes cable, row and
        // shift, and the quadrupoles are checked against the finished electrode table. The first
        // step that returns false ends the chain with its result already filled.
        if (!scheduleHeld() || !readRemotePlaces() || !placeElectrodes() || !buildElectrodesAside() ||
            !buildQuadrupolesAside())
            return result_;
        buildDataAside();
        commit();
        result_.status = MergeStatus::Merged;
        return result_;
    }

private:
    // For input the user can correct: shown but not logged. Returns false so that a step can end
    // with "return refuse(...)".
    bool refuse(const std::string &text) {
        prompt_.message(text, warningTitle(), quarvo::PromptIcon::Exclamation);
        result_.status = MergeStatus::Refused;
        result_.message = text;
        return false;
    }
    // For a schedule or table that cannot be used: logged in the project's own log as well as
    // shown, and returns false like refuse.
    bool fail(const std::string &text) {
        p_.logError(kErrorNumber, kMergeSource, text);
        prompt_.message(text, warningTitle(), quarvo::PromptIcon::Critical);
        result_.status = MergeStatus::Failed;
        result_.message = text;
        return false;
    }
    // The lines logged by the project built aside go to the project's own log.
    void forwardLog() {
        for (const auto &entry : asideLog_.entries())
            p_.logError(entry.number, entry.source, entry.description);
        // Emptied so that another call would not log the same lines twice.
        asideLog_.clear();
    }

    bool scheduleHeld() {
        // Readings belong to quadrupoles by position, so both lists must have the same length.
        if (nq_ == 0 || s_.data.size() != s_.quadrupoles.size())
            return fail("No temporary schedule to import.");
        // A project without electrodes takes the import as its first cable, whatever the options
        // say about cables.
        first_ = electrodesBefore_ == 0;
        return true;
    }

    // A remote pole's place as typed: a finite number within the physical bound in each box.
    bool readRemotePlaces() {
        // Index 0 is the current box and 1 the second one; placeRemotePoles uses the same indexes.
        // The text of a hidden box is not checked.
        const RemoteBox *boxes[] = {&o_.current, &o_.second};
        for (int b = 0; b < 2; ++b)
            for (int col = 0; col < 3 && boxes[b]->visible; ++col) {
                const std::string &text = boxes[b]->xyz[static_cast<std::size_t>(col)];
                double &v = remotePlace_[static_cast<std::size_t>(b)][static_cast<std::size_t>(col)];
                // The number is written to v before the bound is tested; exactly 1e7 in either
                // direction still passes.
                if (!leadingFiniteNumber(text, v) || std::abs(v) > 1e7)
                    return refuse(boxes[b]->caption + ": " + "xyz"[col] + " = \"" + text +
                                  "\" is no number within 10000000 m.");
            }
        newCable_ = first_ || o_.newCable;
        return true;
    }

    // Where the imported electrodes go: cable c, after row `after`, numbered by identifier + shift.
    bool placeElectrodes() {
        if (newCable_) {
            name_ = storedCableName(o_.cableName);
            if (name_.empty())
                return refuse(kEmptyCableNameText);
            if (!first_)
                for (int i = 1; i <= p_.cableNames.ub(); ++i)
                    if (lowerText(storedCableName(p_.cableNames(i))) == lowerText(name_))
                        return refuse(kExistingCableText);
            if (!first_) {
                // Takes the larger of the last row's cable number and the number of names, so
                // neither is reused: last row on cable 3 with two names gives 4. In a first import
                // c_ stays 1 and after_ stays 0.
                c_ = std::max(p_.electrodes.cable(electrodesBefore_),
                              static_cast<std::int32_t>(p_.cableNames.ub())) +
                     1;
                after_ = electrodesBefore_;
            }
        } else {
            // The index counts from 0, cables from 1. An index of -1 gives cable 0, which gets
            // empty rows and is refused by the next check.
            c_ = o_.cableIndex + 1;
            const CableRows rows = c_ >= 1 ? cableRows(p_, c_) : CableRows{};
            // A remote cable made by this merge has at most two electrodes, so fewer than three
            // rows marks a cable that cannot take the schedule.
            if (rows.count < 3)
                return refuse(kRemoteCableText);
            if (!o_.append) {
                // Without appending, the schedule uses the cable's present electrodes, so there
                // must be at least as many as it brings. Whether the numbers match is checked
                // later, pole by pole.
                if (rows.count < k_)
                    return refuse(kCantUseCableText);
                addElectrodes_ = false;
            } else {
                // New rows go right behind the cable's last row, and identifiers continue its
                // numbering: with highest number 48, identifier 1 becomes 49.
                after_ = rows.last;
                shift_ = rows.highest;
            }
        }
        result_.cable = c_;
        return true;
    }

    // The electrodes, built aside.
    bool buildElectrodesAside() {
        t_.tables.crLf = p_.tables.crLf;
        // When existing electrodes are reused nothing is added, and the loops over added_ do
        // nothing.
        added_ = addElectrodes_ ? k_ : 0;
        remotes_ = int(o_.current.visible) + int(o_.second.visible);
        t_.nElec = electrodesBefore_ + added_ + remotes_;
        t_.electrodes.redim(t_.nElec);
        for (int i = 1; i <= electrodesBefore_; ++i) {
            // Opens a gap for the new rows: with after_ = 20 and 10 added, row 20 stays, row 21
            // moves to 31, and rows 21 to 30 are free.
            const int to = i <= after_ ? i : i + added_;
            t_.electrodes.copyRow(p_.electrodes, i, to);
        }
        if (!addImportedElectrodes())
            return false;
        // Names come before remote poles, because the remote cable's number is taken from the size
        // of the name list. Both must be done before the table is built.
        nameCables();
        placeRemotePoles();
        if (buildElectrodeTable(t_, &asideLog_) != BlockResult::Done) {
            forwardLog();
            return fail(kElectrodesNotLoadedText);
        }
        ElecFormat derived;
        derived.elevCol = -1;
        derived.typeCol = -1;
        if (deriveElevationsAndArrangement(t_, derived, &asideLog_) != BlockResult::Done) {
            forwardLog();
            return fail(kElectrodesNotLoadedText);
        }
        return true;
    }

    bool addImportedElectrodes() {
        for (int i = 1; i <= added_; ++i) {
            const TempElectrode &e = s_.electrodes[static_cast<std::size_t>(i - 1)];
            // The sum is made in 64 bits because shift_ is, so it cannot overflow before the range
            // check: 2147483647 + 1 is refused, not wrapped to a negative number.
            const std::int64_t number = e.id + shift_;
            if (number < 0 || number > std::numeric_limits<std::int32_t>::max())
                return fail("The electrode identifier " + std::to_string(e.id) +
                            " gives no valid electrode number.");
            t_.electrodes.cable(after_ + i) = c_;
            t_.electrodes.number(after_ + i) = static_cast<std::int32_t>(number);
            t_.electrodes.x(after_ + i) = e.x;
            t_.electrodes.y(after_ + i) = e.y;
            t_.electrodes.z(after_ + i) = e.z;
        }
        return true;
    }

    void nameCables() {
        t_.cableNames = p_.cableNames;
        // In a first import the names copied above are dropped and the new cable's name is the
        // only one.
        if (first_) {
            t_.cableNames.redim(1);
            t_.cableNames(1) = name_;
        } else if (newCable_) {
            // c_ can be more than one past the end when electrodes use cables without a name, so
            // the list may grow by several places.
            grow(t_.cableNames, c_);
            t_.cableNames(c_) = name_;
        }
    }

    // Remote poles form a cable of their own after the last one.
    void placeRemotePoles() {
        if (remotes_ == 0)
            return;
        const int lastRow = electrodesBefore_ + added_;
        // The last row here may be an imported one, so its cable is read from the table being
        // built. If the highest cable is 2, the remote cable is 3 and is named "Rem_2".
        r_ = std::max(lastRow > 0 ? t_.electrodes.cable(lastRow) : 0,
                      static_cast<std::int32_t>(t_.cableNames.ub())) +
             1;
        grow(t_.cableNames, r_);
        t_.cableNames(r_) = "Rem_" + std::to_string(r_ - 1);
        int row = lastRow;
        auto place = [&](int box, std::int32_t number) {
            ++row;
            t_.electrodes.cable(row) = r_;
            t_.electrodes.number(row) = number;
            // The axis also indexes the three typed coordinates, so kX to kZ must run from 0 to 2.
            for (int axis = ElectrodeTable::kX; axis <= ElectrodeTable::kZ; ++axis)
                t_.electrodes.coordinate(row, axis) =
                    remotePlace_[static_cast<std::size_t>(box)][static_cast<std::size_t>(axis)];
        };
        // Numbers follow what is visible: both boxes give 1 and 2, the second box alone gives p2_
        // = 0 + 1 = 1. A hidden box leaves its number at 0.
        if (o_.current.visible)
            place(0, p1_ = 1);
        if (o_.second.visible)
            place(1, p2_ = p1_ + 1);
    }

    // The quadrupoles, built aside; every pole must name an electrode before anything is kept.
    bool buildQuadrupolesAside() {
        n_ = quadrupolesBefore_ + nq_;
        // The old table is kept only if it reaches the last present quadrupole; otherwise a fresh
        // one of the final size is used.
        if (p_.quadrupoles.allocated() && p_.quadrupoles.ub() >= quadrupolesBefore_) {
            quads_ = p_.quadrupoles;
            quads_.redimPreserve(n_);
        } else {
            quads_.redim(n_);
        }
        for (int i = 1; i <= nq_; ++i) {
            const int q = quadrupolesBefore_ + i;
            std::int32_t cable[kPoleCount], number[kPoleCount];
            poleElectrodes(s_.quadrupoles[static_cast<std::size_t>(i - 1)], cable, number);
            // Identifiers are running numbers: after 100 present quadrupoles the first imported
            // one is 101.
            quads_.id(q) = q;
            for (int pole = kPoleA; pole <= kPoleN; ++pole) {
                quads_.cable(q, pole) = cable[pole];
                quads_.electrode(q, pole) = number[pole];
                // Looks in the table built aside, which holds old, new and remote electrodes. A
                // remote pole with no visible box asks for cable 0, electrode 0. The first pole
                // not found ends the merge.
                if (t_.electrodeRow(cable[pole], number[pole]) == 0) {
                    forwardLog();
                    return fail(std::string("Invalid ") + kPoleLetters[pole] +
                                " cable/electrode number detected for quadrupole " + std::to_string(q) + "." +
                                p_.tables.crLf + "Cable: " + std::to_string(cable[pole]) +
                                ", Electrode: " + std::to_string(number[pole]));
                }
            }
        }
        return true;
    }

    // The cable and electrode number of each pole of a quadrupole; a pole without identifier is a remote one.
    void poleElectrodes(const Poles &v, std::int32_t (&cable)[kPoleCount],
                        std::int32_t (&number)[kPoleCount]) const {
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            const std::int32_t id = v[static_cast<std::size_t>(pole)];
            if (id != 0) {
                cable[pole] = c_;
                // The same shift as for the electrodes, so a pole still points to its own
                // electrode after appending.
                number[pole] = static_cast<std::int32_t>(id + shift_);
            } else if (pole == kPoleA) {
                cable[pole] = r_, number[pole] = p1_;
            } else if (pole == kPoleB) {
                cable[pole] = r_;
                // B takes the second remote place if A is remote too. Otherwise it prefers the
                // current box and falls back to the second one when that box is hidden.
                number[pole] = v[kPoleA] == 0 ? p2_ : (p1_ != 0 ? p1_ : p2_);
            } else {
                cable[pole] = r_, number[pole] = p2_;
            }
        }
    }

    // The data columns, grown aside by the imported quadrupoles, and their factors and resistivities.
    void buildDataAside() {
        // Copies, not moves: the project and the caller's arrays must stay whole until commit.
        vi_ = p_.dataVi, current_ = p_.dataI, v_ = arrays_.quadPotentials, quality_ = arrays_.quadQualities;
        skip_ = p_.skipFlag;
        ids_ = arrays_.quadIds;
        for (auto *a : {&vi_, &current_, &v_, &quality_})
            grow(*a, n_);
        grow(skip_, n_);
        grow(ids_, n_);
        // Present IP values are kept only if the array covers the quadrupoles already there.
        if (p_.dataIp.allocated() && p_.dataIp.ub1() >= 1 && p_.dataIp.ub2() >= quadrupolesBefore_) {
            ip_ = p_.dataIp;
            ip_.redimPreserve(n_);
        } else {
            ip_.redim(1, n_);
        }
        for (int i = 1; i <= nq_; ++i) {
            const int q = quadrupolesBefore_ + i;
            const TempDatum &d = s_.data[static_cast<std::size_t>(i - 1)];
            ids_(q) = q;
            v_(q) = d.potential;
            current_(q) = d.current;
            vi_(q) = resistance(d);
            quality_(q) = d.q;
            ip_(1, q) = d.m;
            skip_(q) = 0;
        }
        // Looks at old and imported quadrupoles alike and stops at the first value that is not 0.
        // If there is none, the column is emptied and the project is marked as having no IP data.
        for (int q = 1; q <= n_ && !hasIP_; ++q)
            hasIP_ = ip_(1, q) != 0;
        if (!hasIP_)
            ip_.redim(1, 0);
        // Recomputed for the old quadrupoles too, and before commit, which moves the electrode
        // table out of t_.
        factors_ = computeGeometricFactors(t_, n_, quads_, 0);
        rho_.redim(n_);
        for (int q = 1; q <= n_; ++q)
            rho_(q) = factors_(q) * vi_(q);
    }

    // Everything is in place: the project takes it at once.
    void commit() {
        // No step from here on can refuse the merge, so the tables can be moved instead of copied.
        forwardLog();
        p_.nElec = t_.nElec;
        p_.electrodes = std::move(t_.electrodes);
        p_.elecType = std::move(t_.elecType);
        p_.cableNames = std::move(t_.cableNames);
        p_.cableIndex = std::move(t_.cableIndex);
        p_.elecNumberIndex = std::move(t_.elecNumberIndex);
        p_.elecLookup = std::move(t_.elecLookup);
        p_.nQuad = n_;
        p_.quadrupoles = std::move(quads_);
        p_.dataVi = std::move(vi_);
        p_.dataI = std::move(current_);
        p_.skipFlag = std::move(skip_);
        p_.dataIp = std::move(ip_);
        growMissingColumns();
        p_.hasDataVi = true;
        // Set before writeColumnFormats, which numbers the columns by this flag.
        p_.hasDataIp = hasIP_;
        p_.ipScale = 1000;
        arrays_.quadFactors = std::move(factors_);
        arrays_.quadResistivities = std::move(rho_);
        arrays_.quadPotentials = std::move(v_);
        arrays_.quadQualities = std::move(quality_);
        arrays_.quadIds = std::move(ids_);

        writeColumnFormats(p_);
        if (p_.meshDefaults)
            p_.meshDefaults->setDefaultMeshSettings();
    }

    // Columns the import does not bring grow with zeros, so that nothing reads past their end.
    void growMissingColumns() {
        // Columns that hold nothing are left empty, not created. The three loops differ only in
        // the array type they handle.
        for (auto *a : {&p_.dataStdVi, &p_.dataCalcVi, &p_.dataCalcStdVi, &p_.dataCalcStdIp})
            if (a->allocated() && a->ub() >= 1)
                a->redimPreserve(n_);
        for (auto *a : {&p_.dataStdIp, &p_.dataCalcIp})
            if (a->allocated() && a->ub2() >= 1)
                a->redimPreserve(n_);
        for (auto *a : {&p_.reciprocalId, &p_.duplicateOf})
            if (a->allocated() && a->ub() >= 1)
                a->redimPreserve(n_);
    }

    Project &p_;
    const TempSchedule &s_;
    const ImportingOptions &o_;
    DatumArrays &arrays_;
    quarvo::Prompt &prompt_;
    MergeResult result_;
    // Taken at construction, since commit overwrites the project's counts while these are still
    // the base for row numbers.
    const int electrodesBefore_, quadrupolesBefore_;
    const int k_, nq_; // imported electrodes and quadrupoles
    bool first_ = false, newCable_ = false;
    std::array<std::array<double, 3>, 2> remotePlace_{};

    // Where the electrodes go.
    std::string name_;
    std::int32_t c_ = 1;
    // 0 puts the imported rows at the start of the table, as in a first import.
    int after_ = 0;
    std::int64_t shift_ = 0;
    bool addElectrodes_ = true;

    // Built aside.
    MemoryErrorLog asideLog_;
    Project t_;
    int added_ = 0, remotes_ = 0;
    // Zeros mean that no remote pole was placed.
    std::int32_t r_ = 0, p1_ = 0, p2_ = 0; // the remote cable and its poles
    int n_ = 0;                            // quadrupoles after the merge
    QuadrupoleTable quads_;
    Array1<double> vi_, current_, v_, quality_;
    Array1<std::int16_t> skip_;
    Array1<std::int32_t> ids_;
    Array2<double> ip_;
    bool hasIP_ = false;
    Array1<double> factors_, rho_;
};

} // namespace

// Unless the status is Merged, p and arrays keep their tables; p's log may still have gained
// lines.
MergeResult mergeTempSchedule(Project &p, const TempSchedule &s, const ImportingOptions &o,
                              DatumArrays &arrays, quarvo::Prompt &prompt) {
    ScheduleMerge merge(p, s, o, arrays, prompt);
    return merge.run();
}

} // namespace fieldimport
