/*
 * Writes the cleaned survey to a schedule file and, separately, a text list of current electrodes.
 * saveCleanedData sets the electrode column layout, checks the output formats, writes the solver
 * configuration first if asked, and then the schedule. When duplicates were removed, their means
 * replace the measured values for the duration of the schedule write, and a guard puts the
 * measured values back. Failures come back as a result value, and exceptions are caught in both
 * public functions.
 */
#include "mainapp/qc/savedata.h"

#include "mainapp/project/formatcheck.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"
#include "mainapp/project/writers.h"

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace qc {

namespace {

// The measured values of the project, put back when the save ends, whatever way it ends.
class MeasuredValuesGuard {
public:
    // Copies V/I and IP on construction, so it must be created before averageDuplicates changes
    // them.
    explicit MeasuredValuesGuard(Project &project)
        : project_(project), vi_(project.dataVi), ip_(project.dataIp) {}
    ~MeasuredValuesGuard() {
        project_.dataVi = std::move(vi_);
        project_.dataIp = std::move(ip_);
    }
    // A copied guard would write the values back a second time, hence no copying.
    MeasuredValuesGuard(const MeasuredValuesGuard &) = delete;
    MeasuredValuesGuard &operator=(const MeasuredValuesGuard &) = delete;

private:
    Project &project_;
    Array1<double> vi_;
    Array2<double> ip_;
};

// Each run of repeated quadrupoles (linked by duplicateOf to the copy before) gives its first copy the mean
// of all copies. V/I is taken in the first copy's electrode order: a copy measured with A and B (or M and N)
// exchanged counts with its sign turned.
void averageDuplicates(Project &p) {
    const int n = p.nQuad;
    // The sign is +1 when both pairs stand in ascending electrode row order or both are exchanged,
    // and -1 when one of them is exchanged.
    auto orientation = [&](int q) {
        int sign = 1;
        const std::int32_t a =
            p.electrodeRow(p.quadrupoles.cable(q, kPoleA), p.quadrupoles.electrode(q, kPoleA));
        const std::int32_t b =
            p.electrodeRow(p.quadrupoles.cable(q, kPoleB), p.quadrupoles.electrode(q, kPoleB));
        const std::int32_t m =
            p.electrodeRow(p.quadrupoles.cable(q, kPoleM), p.quadrupoles.electrode(q, kPoleM));
        const std::int32_t nn =
            p.electrodeRow(p.quadrupoles.cable(q, kPoleN), p.quadrupoles.electrode(q, kPoleN));
        if (a > b)
            sign = -sign;
        if (m > nn)
            sign = -sign;
        return sign;
    };
    // The first copy of every quadrupole's run.
    std::vector<std::int32_t> root(static_cast<std::size_t>(n) + 1, 0);
    // Follows the links to a quadrupole without a valid one: with 7 linked to 4 and 4 to 2, the
    // root of 7 is 2. The step limit n ends the walk even if the links form a circle.
    auto rootOf = [&](std::int32_t q) {
        std::int32_t r = q;
        int guard = 0;
        while (r <= p.duplicateOf.ub() && p.duplicateOf(r) > 0 && p.duplicateOf(r) <= n && guard++ < n)
            r = p.duplicateOf(r);
        return r;
    };
    const int windows = p.hasDataIp ? p.ipWindows() : 0;
    std::vector<double> sumVI(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<int> count(static_cast<std::size_t>(n) + 1, 0);
    // One flat block of windows + 1 values per quadrupole; both indices count from 1, so place 0
    // stays unused. With 3 windows, window 1 of quadrupole 2 lies at 2 * 4 + 1 = 9.
    std::vector<double> sumIP(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(windows + 1), 0.0);
    bool any = false;
    for (int q = 1; q <= n; ++q) {
        root[static_cast<std::size_t>(q)] = rootOf(q);
        if (root[static_cast<std::size_t>(q)] != q)
            any = true;
    }
    // Without a linked copy there is nothing to average, and the values stay untouched.
    if (!any)
        return;
    for (int q = 1; q <= n; ++q) {
        const std::int32_t r = root[static_cast<std::size_t>(q)];
        // The product is -1 when copy and root differ in orientation: a root of 10 and an
        // exchanged copy of -12 add up to 22, mean 11. The root itself counts with +1. Skip flags
        // are not read here, so skipped copies enter the mean too. The sign applies to V/I, not to
        // IP.
        const int sign = orientation(q) * orientation(r);
        sumVI[static_cast<std::size_t>(r)] += sign * p.dataVi(q);
        ++count[static_cast<std::size_t>(r)];
        for (int w = 1; w <= windows; ++w)
            sumIP[static_cast<std::size_t>(r) * (windows + 1) + w] += p.dataIp(w, q);
    }
    for (int r = 1; r <= n; ++r) {
        const int c = count[static_cast<std::size_t>(r)];
        // Sums are gathered at the root, so later copies have count 0 and keep their own values,
        // and a quadrupole without copies has count 1.
        if (c < 2)
            continue;
        p.dataVi(r) = sumVI[static_cast<std::size_t>(r)] / c;
        for (int w = 1; w <= windows; ++w)
            p.dataIp(w, r) = sumIP[static_cast<std::size_t>(r) * (windows + 1) + w] / c;
    }
}

} // namespace

SaveResult saveCleanedData(QcForm &form, const std::string &path, const SaveOptions &options,
                           const std::function<void(const std::string &)> &progress) {
    Project &p = form.project();
    try {
        static const std::pair<const char *, const char *> kLayout[] = {
            {"Cable specified (Used: 1; Not used: -1)", "1"},
            {"Cable column", "1"},
            {"ID electrode column", "2"},
            {"X column", "3"},
            {"Y column", "4"},
            {"Z column", "5"},
            {"Z terrain elevation column", "6"},
            {"Type of electrode column", "7"},
        };
        auto &grid = p.grid();
        // A setting that is not found is passed over. The values written here stay in the project
        // grid after the save; the guard below covers V/I and IP alone.
        for (const auto &[description, value] : kLayout) {
            const int row = findSettingRow(p, description, 1);
            if (row > 0)
                grid.setText(row, 1, value);
        }
        ElecFormat elec;
        DataFormat data;
        TopoFormat topo;
        if (checkOutputFormats(p, elec, data, topo) != FormatCheck::Valid) {
            p.logError(kErrorNumber, "cmd_Save_click", "Error: invalid output format");
            return SaveResult::Failed;
        }
        // Skipped quadrupoles that stay in the file need the skip column, or a reload could not
        // tell them from those in use.
        if (!options.removeSkipped)
            keepSkipColumn(p, data);
        bool append = false;
        if (options.includeConfig) {
            if (saveSolverConfig(p, path) != WriteResult::Written) {
                p.logError(kErrorNumber, "cmd_Save_click", "Error: the configuration could not be written");
                return SaveResult::Failed;
            }
            // The configuration now stands at the start of the same file, so the schedule must be
            // added after it instead of replacing it.
            append = true;
        }
        WriteResult result = WriteResult::Written;
        {
            // The inner block ends the guard right after the write, so the measured values are
            // back before any result is returned or progress reported. If the write throws, they
            // are restored before the catch below runs.
            MeasuredValuesGuard guard(p);
            if (form.duplicatesRemoved)
                averageDuplicates(p);
            result = saveSchedule(p, path, append, elec, data, topo, options.removeSkipped);
        }
        if (result != WriteResult::Written)
            return SaveResult::Failed;
        // An empty std::function throws when called, so a caller may pass none.
        if (progress) {
            if (form.duplicatesRemoved)
                progress("Duplicates averaged." + p.tables.crLf);
            // Keeps what follows the last "/": "out/cleaned.data" is reported as "cleaned.data",
            // and a path without "/" in full.
            const auto slash = path.find_last_of('/');
            progress("Schedule file " + (slash == std::string::npos ? path : path.substr(slash + 1)) +
                     " saved." + p.tables.crLf);
        }
        return SaveResult::Saved;
    } catch (const std::exception &e) {
        p.logError(kRuntimeErrorNumber, "cmd_Save_click", e.what());
        return SaveResult::Failed;
    }
}

// Writes one line per quadrupole in use, with the position of its B electrode and the size of the
// current. An electrode shared by several quadrupoles appears once for each of them.
bool writeCurrentElectrodes(Project &p, const std::string &path) {
    try {
        std::string text = "X(m)\tY(m)\tI(mA)\r\n";
        for (int i = 1; i <= p.nQuad; ++i) {
            // A quadrupole beyond the end of the flag array counts as in use.
            if (i <= p.skipFlag.ub() && p.skipFlag(i) != 0)
                continue;
            const std::int32_t row =
                p.electrodeRow(p.quadrupoles.cable(i, kPoleB), p.quadrupoles.electrode(i, kPoleB));
            // The sign of the current is dropped, and a quadrupole without a stored current gets
            // 0.
            const double current = i <= p.dataI.ub() ? std::fabs(p.dataI(i)) : 0.0;
            text += fixedWidthDouble(p, p.electrodes.x(row), 10, 3) + "\t" +
                    fixedWidthDouble(p, p.electrodes.y(row), 10, 3) + "\t" +
                    fixedWidthDouble(p, current, 10, 6) + "\r\n";
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // If the file could not be opened, the write does nothing and the stream stays in its
        // failed state, which gives false here.
        return static_cast<bool>(file);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace qc
