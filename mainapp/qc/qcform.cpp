/*
 * Derives resistivity, potential and quality for each quadrupole of the project, shows them page
 * by page in a grid, and lets the user sort, flag and remove data. loadExternalSchedule has to run
 * first: it sizes the derived arrays and quadIds, the display order. Sorting rewrites quadIds, and
 * buildPage turns the scroll position into a place in that order and writes the rows from there.
 * Removals collect a selection, hand it to removalStep and redraw. Removed data stay in the grid,
 * shaded by their skip flag, and are left out of the background median and the column values.
 */
#include "mainapp/qc/qcform.h"

#include "mainapp/project/geomfactor.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"
#include "mainapp/qc/numbertext.h"
#include "mainapp/qc/skipflags.h"
#include "mainapp/qc/sorting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace qc {

// Turns a scroll position into the place, from 1, of the first quadrupole on the page. Small
// surveys map one to one; larger ones spread the positions evenly, so that the first gives place 1
// and position kScrollPositions gives place count.
std::int32_t ScrollMap::firstPlace(int p) const {
    // Returns before std::clamp, whose upper bound must not fall below the lower one. Place 0
    // stands for no quadrupole, as places count from 1.
    if (count <= 0)
        return 0;
    p = std::clamp(p, 1, max());
    if (count <= kScrollPositions)
        return p;
    const double step = static_cast<double>(count - 1) / (kScrollPositions - 1);
    // With a step of 2.5, position 3 gives 2 * 2.5 + 1 = 6. Position 2 gives 3.5, which becomes 4,
    // since nearbyint rounds halves to even in the default rounding mode.
    return static_cast<std::int32_t>(std::nearbyint((p - 1) * step + 1));
}

namespace {
// Widths in twips. The cable-name columns are wide enough for a name of a few letters in the fonts of today's
// desktops.
struct ColumnHead {
    const char *title;
    int width;
    SortKey key;
};
// Indexed by column number, so the order must agree with the column constants used in writeRow.
// The cable and the number column of a pole share one key. Columns of width 0 are filled all the
// same: toggleRow reads the identifier from the first of them.
constexpr ColumnHead kQuadHeads[kQuadColumns] = {{" ID ", 0, SortKey::Id},
                                                 {" c A ", 600, SortKey::ElectrodesByA},
                                                 {" A ", 700, SortKey::ElectrodesByA},
                                                 {" c B ", 600, SortKey::ElectrodesByB},
                                                 {" B ", 700, SortKey::ElectrodesByB},
                                                 {" c M ", 600, SortKey::ElectrodesByM},
                                                 {" M ", 700, SortKey::ElectrodesByM},
                                                 {" c N ", 600, SortKey::ElectrodesByN},
                                                 {" N ", 700, SortKey::ElectrodesByN},
                                                 {" V/I (Ohm)", 1500, SortKey::Vi},
                                                 {" V/I Rec.(Ohm)", 1500, SortKey::Unsorted},
                                                 {" V (mV)", 0, SortKey::Potential},
                                                 {" I (mA)", 0, SortKey::Current},
                                                 {" K ", 0, SortKey::Factor},
                                                 {" Rho ", 0, SortKey::Resistivity},
                                                 {" q ", 700, SortKey::Quality},
                                                 {" IP ", 1200, SortKey::Ip},
                                                 {" Skip ", 700, SortKey::Skip}};
// The electrode table: its row, then the electrode's cable, number, place, type and remote note.
constexpr int kElecColumns = 9;
constexpr int kElecRowColumn = 0, kElecCableColumn = 1, kElecNumberColumn = 2, kElecXColumn = 3,
              kElecYColumn = 4, kElecZColumn = 5, kElecElevationColumn = 6, kElecTypeColumn = 7,
              kElecRemoteColumn = 8;
// The order must follow the column constants above, which fillElectrodeGrid uses to place its
// texts.
constexpr const char *kElecHeads[kElecColumns] = {"",       " Cable ",        " ID ",   " x(m) ",  " y(m) ",
                                                  " z(m) ", " z terrain(m) ", " Type ", " Remote "};
// An index beyond the array reads as 0. For the removals this means a datum without an entry is no
// duplicate and has no reciprocal.
std::int32_t idAt(const Array1<std::int32_t> &a, int i) {
    return i >= 0 && i <= a.ub() ? a(i) : 0;
}
} // namespace

// The reciprocal column and any column number outside the table both give Unsorted, so callers
// need no range check of their own.
SortKey sortKeyOfColumn(int column) {
    return column >= 0 && column < kQuadColumns ? kQuadHeads[column].key : SortKey::Unsorted;
}

// The prompt is kept as a plain pointer and may be null; a given one must outlive the form. Both
// grids get their headings here, before any data are loaded.
QcForm::QcForm(Project &project, quarvo::Prompt *prompt) : project_(project), prompt_(prompt) {
    writeHeaders();
}

void QcForm::writeHeaders() {
    // One heading row and one blank row, the shape the grid keeps until a page with data is built.
    quadGrid.resize(2, kQuadColumns);
    quadGrid.setFixedRows(1);
    quadGrid.setFixedCols(0);
    for (int c = 0; c < kQuadColumns; ++c) {
        quadGrid.setText(0, c, kQuadHeads[c].title);
        quadGrid.setColWidth(c, kQuadHeads[c].width);
    }
    // Shades lie in one flat vector, row by row, and must be resized together with the grid.
    quadShades.assign(static_cast<std::size_t>(2 * kQuadColumns), Shade::Default);
    elecGrid.resize(2, kElecColumns);
    elecGrid.setFixedRows(1);
    elecGrid.setFixedCols(1);
    for (int c = 0; c < kElecColumns; ++c)
        elecGrid.setText(0, c, kElecHeads[c]);
    for (int c = kElecElevationColumn; c <= kElecRemoteColumn; ++c)
        elecGrid.setColWidth(c, 1200);
    elecShades.assign(static_cast<std::size_t>(2 * kElecColumns), Shade::Default);
}

// A row past the page gives the default shade. The column must lie below kQuadColumns, because a
// larger one would land in the next row of the flat vector.
Shade QcForm::quadShade(int row, int col) const {
    const auto at = static_cast<std::size_t>(row) * kQuadColumns + static_cast<std::size_t>(col);
    return at < quadShades.size() ? quadShades[at] : Shade::Default;
}

Shade QcForm::electrodeShade(int row, int col) const {
    const auto at = static_cast<std::size_t>(row) * kElecColumns + static_cast<std::size_t>(col);
    return at < elecShades.size() ? elecShades[at] : Shade::Default;
}

// Writes outside the vector are dropped silently, so the vector has to be sized before rows are
// shaded.
void QcForm::setShade(int row, int col, Shade shade) {
    const auto at = static_cast<std::size_t>(row) * kQuadColumns + static_cast<std::size_t>(col);
    if (at < quadShades.size())
        quadShades[at] = shade;
}

// Decides whether the modelled V/I takes the place of the measured one. Both the project kind and
// the presence of modelled data count, so a survey design without a forward run still shows the
// measured array.
bool QcForm::surveyDisplay() const {
    return project_.explorerCaption == kSurveyDesignProject && project_.hasDataCalcVi;
}

// Reads 0 for an index outside the array, so data that were not loaded, or are shorter than nQuad,
// show as zeros instead of failing.
double QcForm::measured(const Array1<double> &a, int i) const {
    return i >= 0 && i <= a.ub() ? a(i) : 0.0;
}

// Reads the window number behind the first two characters, which are not checked themselves:
// "IP12" gives 12. Text that is too short, blank or not all digits gives nullopt. The number may
// still lie outside the loaded windows; ipWindowLoaded tests that.
std::optional<int> QcForm::ipWindow() const {
    if (ipText.size() < 3)
        return std::nullopt;
    std::string_view rest = trimBlanks(std::string_view(ipText).substr(2));
    if (rest.empty())
        return std::nullopt;
    int value = 0;
    for (char c : rest) {
        // The limit is tested before the next digit is added, so the value stays below about a
        // million and cannot overflow an int.
        if (c < '0' || c > '9' || value > 100000)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Must hold before dataIp is read with this window. Windows count from 1, so "IP0" parses but is
// refused here.
bool QcForm::ipWindowLoaded(int window) const {
    return project_.hasDataIp && window >= 1 && window <= project_.ipWindows();
}

// Without a prompt the text is dropped and the caller goes on as if it had been shown.
void QcForm::message(const std::string &text) {
    if (prompt_)
        prompt_->message(text, kAppTitle,
                         quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Information});
}

// Rebuilds everything the form derives from the project and puts the display back in data order.
// An exception is logged and not passed on, and the steps after the failing one are then left
// undone.
void QcForm::loadExternalSchedule() {
    try {
        Project &p = project_;
        const int n = p.nQuad;
        quadResistivities.redim(n);
        quadPotentials.redim(n);
        quadQualities.redim(n);
        quadIds.redim(n);
        // Comes before the loop, which multiplies by these factors.
        quadFactors = computeGeometricFactors(p, n, p.quadrupoles, 0);
        const bool survey = surveyDisplay();
        for (int k = 1; k <= n; ++k) {
            const double v = survey ? measured(p.dataCalcVi, k) : measured(p.dataVi, k);
            // With K = 20 and V/I = 0.5 Ohm the resistivity is 10 Ohm m. At 100 mA the potential
            // on the next line is 0.5 * 100 = 50 mV.
            quadResistivities(k) = quadFactors(k) * v;
            quadPotentials(k) = v * measured(p.dataI, k);
            // The page, the toggle and the sorts use these identifiers as indices into the project
            // arrays, so they have to be the positions 1..nQuad.
            quadIds(k) = p.quadrupoles.id(k);
            quadQualities(k) = p.hasDataStdVi ? measured(p.dataStdVi, k) : 0.0;
        }
        // Gives each quadrupole a flag to index while keeping the flags already loaded.
        if (p.skipFlag.ub() < n)
            p.skipFlag.redimPreserve(n);

        fillElectrodeGrid();

        buildPage();
        writeRemovedCounters(/*shortest=*/false);

        if (p.nElec != 0) {
            // Entry 0 is the placeholder, so the position of a name in the list equals its cable
            // number. chooseCable and removeByCriteria rely on this.
            cableList.assign(1, "cable");
            for (int i = 1; i <= p.cableNames.ub(); ++i)
                cableList.push_back(p.cableNames(i));
            panel.cable = "cable";
        }
        if (p.hasDataIp) {
            ipList.clear();
            for (int i = 1; i <= p.ipWindows(); ++i)
                ipList.push_back("IP" + intText(i));
            ipText = "IP1";
        }
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "LoadExternalSchedule", e.what());
    }
}

// Fills one row per electrode below the heading. The shades are reset to the new row count first,
// because the loop writes them by index without a bounds check.
void QcForm::fillElectrodeGrid() {
    const Project &p = project_;
    elecGrid.setRows(p.nElec + 1);
    elecShades.assign(static_cast<std::size_t>(p.nElec + 1) * kElecColumns, Shade::Default);
    for (int e = 1; e <= p.nElec; ++e) {
        const int cable = p.electrodes.cable(e);
        const std::size_t rowStart = static_cast<std::size_t>(e) * kElecColumns;
        elecGrid.setText(e, kElecRowColumn, intText(e));
        // A cable number without a name leaves the cell blank.
        elecGrid.setText(e, kElecCableColumn,
                         cable >= 0 && cable <= p.cableNames.ub() ? p.cableNames(cable) : "");
        elecShades[rowStart + kElecCableColumn] = Shade::ButtonFace;
        elecGrid.setText(e, kElecNumberColumn, intText(p.electrodes.number(e)));
        elecGrid.setText(e, kElecXColumn, fixedText(p.electrodes.x(e), 3));
        elecGrid.setText(e, kElecYColumn, fixedText(p.electrodes.y(e), 3));
        elecGrid.setText(e, kElecZColumn, fixedText(p.electrodes.z(e), 3));
        elecGrid.setText(e, kElecElevationColumn, fixedText(p.electrodes.elevation(e), 3));
        // Electrodes without a stored type count as type 2, shown as Surface.
        const int type = p.elecType.ub() >= e ? p.elecType(e) : 2;
        // The sign is dropped for this text, so -1 still reads Borehole. Whether the electrode is
        // remote is decided on its own from the signed type.
        elecGrid.setText(e, kElecTypeColumn, std::abs(type) == 1 ? "Borehole" : "Surface");
        const bool remote = isRemoteElectrodeType(static_cast<std::int16_t>(type));
        elecGrid.setText(e, kElecRemoteColumn, remote ? "Remote" : "");
        elecShades[rowStart + kElecRemoteColumn] = remote ? Shade::ButtonFace : Shade::Default;
    }
}

// The percentage refers to all quadrupoles, so 3 removed out of 8 give 37.5, and an empty project
// gives 0 instead of a division by zero. The argument chooses between roundedText and fixedText
// for the percentage.
void QcForm::writeRemovedCounters(bool shortest) {
    const std::int32_t n = removedCount(project_);
    totRemText = "Total removed: " + intText(n);
    const double percent = project_.nQuad > 0 ? static_cast<double>(n) / project_.nQuad * 100 : 0.0;
    percRemText = "% removed: " + (shortest ? roundedText(percent, 1) : fixedText(percent, 1));
}

// Errors are swallowed here so that undo still goes on to redraw its page.
void QcForm::updateRemoved() {
    try {
        writeRemovedCounters(/*shortest=*/true);
    } catch (const std::exception &) {
    }
}

// Takes any number: buildPage clamps it to the valid range. With no quadrupoles it is stored as
// given and clamped when a later page is built.
void QcForm::setScrollPosition(int p) {
    scrollPos = p;
    buildPage();
}

// Writes grid row r from datum d, two numbers that differ once the page is scrolled or sorted.
// Window w is read only when ipShown is true, so the caller must have checked it with
// ipWindowLoaded.
void QcForm::writeRow(int r, std::int32_t d, int w, bool ipShown) {
    const Project &p = project_;
    auto cableName = [&](int pole) {
        const int cable = p.quadrupoles.cable(d, pole);
        return cable >= 0 && cable <= p.cableNames.ub() ? p.cableNames(cable) : std::string();
    };
    const bool survey = surveyDisplay();
    quadGrid.setText(r, kQuadIdColumn, intText(p.quadrupoles.id(d)));
    for (int pole = kPoleA; pole <= kPoleN; ++pole) {
        quadGrid.setText(r, cableColumn(pole), cableName(pole));
        quadGrid.setText(r, electrodeColumn(pole), intText(p.quadrupoles.electrode(d, pole)));
    }
    quadGrid.setText(r, kViColumn, fixedText(survey ? measured(p.dataCalcVi, d) : measured(p.dataVi, d), 6));
    std::string rec;
    // Blank until reciprocals have been calculated. After that the cell shows the V/I of the
    // partner datum, from the same modelled or measured array as the V/I column, or a note when
    // the partner index is 0.
    if (reciprocalsCalculated) {
        const std::int32_t partner = d <= p.reciprocalId.ub() ? p.reciprocalId(d) : 0;
        if (partner != 0)
            rec = fixedText(survey ? measured(p.dataCalcVi, partner) : measured(p.dataVi, partner), 6);
        else
            rec = "No Rec.";
    }
    quadGrid.setText(r, kReciprocalViColumn, rec);
    quadGrid.setText(r, kPotentialColumn, fixedText(quadPotentials(d), 2));
    quadGrid.setText(r, kCurrentColumn, fixedText(measured(p.dataI, d), 1));
    quadGrid.setText(r, kFactorColumn, fixedText(quadFactors(d), 1));
    quadGrid.setText(r, kResistivityColumn, fixedText(quadResistivities(d), 1));
    // Loaded deviations get 8 decimals; the zeros stored in their absence get 2.
    quadGrid.setText(r, kQualityColumn, fixedText(quadQualities(d), p.hasDataStdVi ? 8 : 2));
    std::string ip;
    // For a survey design with modelled IP the window chosen in the form plays no part. The cell
    // stays blank if the modelled array does not reach this datum.
    if (project_.explorerCaption == kSurveyDesignProject && p.hasDataCalcIp) {
        // The modelled chargeability as the forward run's output file holds it.
        if (p.dataCalcIp.allocated() && p.dataCalcIp.ub1() >= 1 && p.dataCalcIp.ub2() >= d)
            ip = fixedText(p.dataCalcIp(1, d), 6);
    } else if (ipShown) {
        ip = fixedText(p.dataIp(w, d), 6);
    }
    quadGrid.setText(r, kIpColumn, ip);
    const std::int16_t flag = d <= p.skipFlag.ub() ? p.skipFlag(d) : 0;
    quadGrid.setText(r, kSkipColumn, intText(flag));
    for (int c = 0; c < kQuadColumns; ++c) {
        // A flag of 1 or more shades the whole row. Otherwise just the identifier and the cable
        // names keep the button colour.
        const bool face = c == kQuadIdColumn || isCableColumn(c) || flag >= 1;
        setShade(r, c, face ? Shade::ButtonFace : Shade::White);
    }
}

// Redraws the page at the current scroll position. False means that the page could not be built
// and the reason was logged; a project without quadrupoles counts as success and leaves the grid
// as it was.
bool QcForm::buildPage() {
    try {
        const int n = project_.nQuad;
        if (n == 0)
            return true;
        ScrollMap map{n};
        scrollMax = map.max();
        // The stored position may come from a larger survey or from an unchecked caller.
        scrollPos = std::clamp(scrollPos, 1, scrollMax);
        const auto window = ipWindow();
        // Caught below, so unreadable IP text ends in the log and a false result, even when no IP
        // data are loaded.
        if (!window)
            throw std::runtime_error("Type mismatch");
        const bool ipShown = ipWindowLoaded(*window);
        // Keeps the row but moves the current cell to the identifier column. A toggle after a
        // redraw therefore needs the Skip column to be chosen again.
        quadGrid.setCurrent(quadGrid.row(), kQuadIdColumn);
        const std::int32_t c = map.firstPlace(scrollPos);
        // The last page may be short. With pages of 20 rows, n = 100 and c = 95, the difference 5
        // is not above 19, so last is 100 and rows is 100 - 95 + 2 = 7: six data and the heading.
        const std::int32_t last = n - c > kPageRows - 1 ? c + kPageRows - 1 : n;
        const int rows = last - c + 2;
        quadGrid.setRows(rows);
        // Has to come before writeRow, because setShade ignores cells beyond the vector.
        quadShades.assign(static_cast<std::size_t>(rows) * kQuadColumns, Shade::Default);
        // Grid row 1 shows place c, so row i shows place c + i - 1 of the display order.
        for (int i = 1; i < rows; ++i)
            writeRow(i, quadIds(c + i - 1), *window, ipShown);
        return true;
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "vScrQuad_Change", e.what());
        return false;
    }
}

// Only the address is kept, so the results must stay alive while the form can remove by reciprocal
// difference. The flag is set before the redraw because writeRow tests it.
void QcForm::loadReciprocals(const ReciprocalResults &results) {
    reciprocals = &results;
    reciprocalsCalculated = true;
    buildPage();
}

// Flips the skip flag of one shown row, and only while the Skip column is current. The row is
// updated in place; a full redraw would move the current cell away from that column.
void QcForm::toggleRow(int row) {
    try {
        if (quadGrid.col() != kSkipColumn || project_.nQuad == 0 || row < 1 || row >= quadGrid.rows())
            return;
        // The identifier comes from the cell and not from the row number, so the right datum is
        // hit on a sorted or scrolled page.
        const std::int32_t id = static_cast<std::int32_t>(leadingNumber(quadGrid.text(row, kQuadIdColumn)));
        if (id < 1 || id > project_.nQuad)
            return;
        // Any flag other than 0 counts as removed, so a flag of 2 goes back to 0 in one toggle.
        const bool removed = leadingNumber(quadGrid.text(row, kSkipColumn)) != 0;
        if (project_.skipFlag.ub() < project_.nQuad)
            project_.skipFlag.redimPreserve(project_.nQuad);
        project_.skipFlag(id) = removed ? 0 : 1;
        quadGrid.setText(row, kSkipColumn, removed ? "0" : "1");
        // Starts after the identifier column, whose shade is the same for kept and removed rows.
        for (int c = kQuadIdColumn + 1; c < kQuadColumns; ++c) {
            const bool nameCol = isCableColumn(c);
            if (removed)
                setShade(row, c, nameCol ? Shade::ButtonFace : Shade::TitleText);
            else
                setShade(row, c, Shade::ButtonFace);
        }
        writeRemovedCounters(/*shortest=*/false);
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "flxgrdQuad_dblclick", e.what());
    }
}

// Makes negative resistivities positive by turning the sign of the potential and the measured V/I,
// while the factor stays. The product still holds: K = -10 and V/I = 2 give -20, and afterwards
// -10 * -2 gives 20.
SignChangeResult QcForm::setToPositive() {
    try {
        for (int k = 1; k <= project_.nQuad; ++k) {
            if (quadResistivities(k) < 0) {
                quadResistivities(k) = -quadResistivities(k);
                quadPotentials(k) = -quadPotentials(k);
                // The measured array may be shorter than nQuad; a datum beyond it has no V/I to
                // turn.
                if (k <= project_.dataVi.ub())
                    project_.dataVi(k) = -project_.dataVi(k);
            }
        }
        buildPage();
        return SignChangeResult::Done;
    } catch (const std::exception &) {
        return SignChangeResult::Failed;
    }
}

// Works out which entries the menu on a column heading offers. A returned menu that was left at
// its defaults means that none opens.
HeaderMenu QcForm::headerMenu() const {
    HeaderMenu menu;
    if (project_.nQuad == 0)
        return menu;
    const auto &sel = quadGrid.selection();
    // Opens only when the selection reaches below the current row, as it does when a whole column
    // is selected.
    if (sel.row2 <= quadGrid.row())
        return menu;
    const int col = quadGrid.col();
    // This column has no sort key, so there is nothing to offer.
    if (col == kReciprocalViColumn)
        return menu;
    menu.opens = true;
    // Identifiers, cables, electrodes and skip flags get plain sorts only; magnitudes and
    // statistics are for the measured and derived values.
    const bool valueColumn = !(col == kSkipColumn || col < kViColumn);
    menu.absoluteSorts = valueColumn;
    menu.statistics = valueColumn;
    menu.setPositive = col == kResistivityColumn;
    return menu;
}

namespace {
// The pole orders of the electrode sorts: the leading pole, the other pole of its dipole, then the other
// dipole.
PoleOrder electrodeOrderLedBy(int pole) {
    switch (pole) {
    case kPoleA:
        return {kPoleA, kPoleB, kPoleM, kPoleN};
    case kPoleB:
        return {kPoleB, kPoleA, kPoleM, kPoleN};
    case kPoleM:
        return {kPoleM, kPoleN, kPoleA, kPoleB};
    default:
        return {kPoleN, kPoleM, kPoleA, kPoleB};
    }
}
} // namespace

// Replaces the display order. Keys are gathered in data order each time, so a sort does not build
// on the one before. The result reports shown only if the page was redrawn as well.
SortResult QcForm::sortMeasurements(SortKey key, bool increase, bool absolute) {
    try {
        Project &p = project_;
        const auto window = ipWindow();
        // Tested for every key, because buildPage would fail on unreadable IP text after the order
        // had already changed.
        if (!window)
            return {};
        const int n = p.nQuad;
        // Sorts a key per datum and takes the resulting indices as the new order. Values 5, -7, 2
        // give the order 2, 3, 1; by magnitude they give 3, 1, 2.
        auto doubleKey = [&](auto value) {
            Array1<double> keys(n);
            for (int k = 1; k <= n; ++k)
                keys(k) = absolute ? std::fabs(value(k)) : value(k);
            quadIds = sortDoubleWithIndex(keys);
        };
        // Identifiers and flags are sorted as they are; the absolute option has no effect on them.
        auto integerKey = [&](auto value) {
            Array1<std::int32_t> keys(n);
            for (int k = 1; k <= n; ++k)
                keys(k) = value(k);
            quadIds = sortIntWithIndex(keys);
        };
        // The rows are copied first, so sorting by poles leaves the project's own quadrupoles
        // untouched. Only the identifiers are read back.
        auto electrodes = [&](int leadingPole) {
            QuadElectrodeRows rows(n);
            for (int k = 1; k <= n; ++k)
                rows.copyQuadrupole(p, k, k);
            rows.sortByPoles(n, electrodeOrderLedBy(leadingPole));
            for (int k = 1; k <= n; ++k)
                quadIds(k) = rows.id(k);
        };
        switch (key) {
        case SortKey::Unsorted:
            break;
        case SortKey::Id:
            integerKey([&](int k) { return p.quadrupoles.id(k); });
            break;
        case SortKey::Skip:
            integerKey([&](int k) { return p.skipFlag(k); });
            break;
        case SortKey::ElectrodesByA:
            electrodes(kPoleA);
            break;
        case SortKey::ElectrodesByB:
            electrodes(kPoleB);
            break;
        case SortKey::ElectrodesByM:
            electrodes(kPoleM);
            break;
        case SortKey::ElectrodesByN:
            electrodes(kPoleN);
            break;
        case SortKey::Vi:
            doubleKey([&](int k) { return measured(p.dataVi, k); });
            break;
        case SortKey::Potential:
            doubleKey([&](int k) { return quadPotentials(k); });
            break;
        case SortKey::Current:
            doubleKey([&](int k) { return measured(p.dataI, k); });
            break;
        case SortKey::Factor:
            doubleKey([&](int k) { return quadFactors(k); });
            break;
        case SortKey::Resistivity:
            doubleKey([&](int k) { return quadResistivities(k); });
            break;
        case SortKey::Quality:
            doubleKey([&](int k) { return quadQualities(k); });
            break;
        case SortKey::Ip:
            // A window outside the loaded ones has no values to order by: the order stays.
            if (ipWindowLoaded(*window))
                doubleKey([&](int k) { return p.dataIp(*window, k); });
            break;
        }
        // The sorts run upwards, so a decreasing order is the same list reversed, ties included.
        // Element 0 is left out because places start at 1.
        if (!increase)
            std::reverse(quadIds.raw().begin() + 1, quadIds.raw().end());
        if (!buildPage())
            return {};
        return {/*shown=*/true};
    } catch (const std::exception &) {
        return {};
    }
}

// Fills the electrode list for a chosen cable and sets the panel to removal by electrode. The
// placeholder "cable" leaves only the electrode placeholder, which removeByCriteria refuses.
void QcForm::chooseCable(const std::string &cableText) {
    panel.cable = cableText;
    panel.electrodeList.assign(1, "electrode");
    if (cableText != "cable") {
        const auto found = std::find(cableList.begin(), cableList.end(), cableText);
        // The list position is the cable number. A name not in the list gives -1 instead of a
        // valid cable.
        const int position = found == cableList.end() ? -1 : static_cast<int>(found - cableList.begin());
        for (int e = 1; e <= project_.nElec; ++e)
            if (project_.electrodes.cable(e) == position)
                panel.electrodeList.push_back(intText(project_.electrodes.number(e)));
        panel.electrodeList.push_back("all");
    }
    panel.electrode = "electrode";
    panel.mode = RemovalMode::Electrode;
}

// The values the removal by a measurement compares, per datum (1..nQuad); nullopt when the measurement
// cannot be compared (the panel reset, or the user told why).
std::optional<std::vector<double>> QcForm::removalValues(const std::string &item) {
    Project &p = project_;
    const int n = p.nQuad;
    // One element more than the data, so that x can be indexed from 1 like the project arrays.
    std::vector<double> x(static_cast<std::size_t>(n) + 1, 0.0);
    auto fill = [&](auto value) {
        for (int i = 1; i <= n; ++i)
            x[static_cast<std::size_t>(i)] = value(i);
    };
    const bool survey = p.explorerCaption == kSurveyDesignProject;
    // Both spellings return signed values; removeByCriteria takes the magnitude for the "abs("
    // ones.
    if (item == "V" || item == "abs(V)")
        fill([&](int i) { return quadPotentials(i); });
    else if (item == "I" || item == "abs(I)")
        fill([&](int i) { return measured(p.dataI, i); });
    else if (item == "V/I" || item == "abs(V/I)")
        fill([&](int i) {
            return survey && p.hasDataCalcVi ? measured(p.dataCalcVi, i) : measured(p.dataVi, i);
        });
    else if (item == "K" || item == "abs(K)")
        fill([&](int i) { return quadFactors(i); });
    else if (item == "Rho" || item == "abs(Rho)")
        fill([&](int i) { return quadResistivities(i); });
    else if (item == "IP" || item == "abs(IP)") {
        if (survey && p.hasDataCalcIp) {
            fill([&](int i) {
                return p.dataCalcIp.allocated() && p.dataCalcIp.ub1() >= 1 && p.dataCalcIp.ub2() >= i
                           ? p.dataCalcIp(1, i)
                           : 0.0;
            });
        } else {
            const auto window = ipWindow();
            // No IP data, or a window typed outside the loaded ones: nothing to compare.
            if (!p.hasDataIp || !window || !ipWindowLoaded(*window)) {
                // No message is shown in this case; the cleared panel is the only sign that
                // nothing was removed.
                panel.reset();
                return std::nullopt;
            }
            fill([&](int i) { return p.dataIp(*window, i); });
        }
    } else if (item == "q")
        fill([&](int i) { return quadQualities(i); });
    else if (item == "abs Rec Diff" || item == "% Rec Diff") {
        // The flag says that reciprocals are known, but the differences themselves live in the
        // results object, so both are needed.
        if (!reciprocalsCalculated || !reciprocals) {
            message("Reciprocals calculation needed.");
            return std::nullopt;
        }
        const Array1<double> &diff =
            item == "abs Rec Diff" ? reciprocals->absRecDiff : reciprocals->percRecDiff;
        fill([&](int i) { return measured(diff, i); });
    }
    return x;
}

// Marks data by the panel's current mode and removes them in one step. The early returns come
// before removalStep, so a refused request leaves the skip flags as they were. A true result means
// the step ran, even if nothing matched.
bool QcForm::removeByCriteria() {
    try {
        Project &p = project_;
        const int n = p.nQuad;
        std::vector<char> selected(static_cast<std::size_t>(n) + 1, 0);
        auto select = [&](int i) { selected[static_cast<std::size_t>(i)] = 1; };
        switch (panel.mode) {
        case RemovalMode::Electrode: {
            const auto found = std::find(cableList.begin(), cableList.end(), panel.cable);
            const int cable = found == cableList.end() ? -1 : static_cast<int>(found - cableList.begin());
            // Position 0 is the placeholder, so neither a cable nor an electrode has really been
            // chosen.
            if (panel.electrode == "electrode" || cable == 0) {
                panel.reset();
                return false;
            }
            // 0 stands for all electrodes of the cable.
            int electrode = 0;
            if (panel.electrode != "all") {
                const double number = leadingNumber(panel.electrode);
                // The limit lies below the largest int, so the conversion cannot overflow. Larger
                // numbers become -1, and 12.6 picks electrode 13.
                electrode = std::fabs(number) < 2e9 ? static_cast<int>(std::nearbyint(number)) : -1;
            }
            // One matching pole out of four is enough. Marking a datum twice does no harm, as the
            // mark is simply set to 1.
            for (int i = 1; i <= n; ++i)
                for (int e = 0; e < 4; ++e)
                    if (p.quadrupoles.cable(i, e) == cable &&
                        (electrode == 0 || p.quadrupoles.electrode(i, e) == electrode))
                        select(i);
            break;
        }
        case RemovalMode::Measurement: {
            if (panel.value.empty()) {
                panel.reset();
                return false;
            }
            const double t = leadingNumber(panel.value);
            const std::string &item = panel.measurement;
            const auto values = removalValues(item);
            if (!values)
                return false;
            const std::vector<double> &x = *values;
            // The bracket matters: "abs Rec Diff" does not start with "abs(", so its values are
            // compared as stored.
            const bool absolute = item.rfind("abs(", 0) == 0;
            for (int i = 1; i <= n; ++i) {
                const double v =
                    absolute ? std::fabs(x[static_cast<std::size_t>(i)]) : x[static_cast<std::size_t>(i)];
                // The comparisons are strict, so a value equal to the threshold survives both ">"
                // and "<". "=" asks for exact equality of doubles, which calculated values such as
                // Rho seldom meet.
                if ((panel.op == ">" && v > t) || (panel.op == "<" && v < t) || (panel.op == "=" && v == t))
                    select(i);
            }
            break;
        }
        case RemovalMode::Duplicates:
            if (!reciprocalsCalculated) {
                message("Reciprocals calculation needed.");
                return false;
            }
            // Only data whose entry names another datum are marked; those with 0 are kept.
            for (int i = 1; i <= n; ++i)
                if (idAt(p.duplicateOf, i) > 0)
                    select(i);
            duplicatesRemoved = true;
            break;
        case RemovalMode::NoReciprocal:
            if (!reciprocalsCalculated) {
                message("Reciprocals calculation needed.");
                return false;
            }
            // A datum beyond the end of the array is marked too, since idAt reads it as 0.
            for (int i = 1; i <= n; ++i)
                if (idAt(p.reciprocalId, i) == 0)
                    select(i);
            break;
        }
        removalStep(p, selected);
        buildPage();
        writeRemovedCounters(/*shortest=*/false);
        return true;
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "cmdProcess_click", e.what());
        return false;
    }
}

// Takes back a removal through undoRemoval, then brings counters and page in line with the flags.
// The display order is not changed.
void QcForm::undo() {
    if (project_.nQuad <= 0)
        return;
    try {
        undoRemoval(project_);
        updateRemoved();
        buildPage();
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "cmdUndo_click", e.what());
    }
}

// Clears the removals, the panel and the duplicates mark, but keeps the sort order. The counters
// are written as fixed texts and not counted again.
void QcForm::reset() {
    if (project_.nQuad <= 0)
        return;
    try {
        resetRemoval(project_);
        buildPage();
        panel.reset();
        totRemText = "Total removed: 0";
        percRemText = "% removed: 0";
        duplicatesRemoved = false;
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "cmdReset_click", e.what());
    }
}

// Writes the median resistivity of the kept data into the settings grid as the background value.
// Failures are logged, and a setting that is not found leaves the cell unwritten.
void QcForm::computeBackground() {
    try {
        // An array with upper bound 0 still has element 0, so the first value pushed lands at
        // index 1, as the median formula expects.
        Array1<double> values(0);
        auto &raw = values.raw();
        // A datum without a flag counts as kept.
        for (int k = 1; k <= project_.nQuad; ++k)
            if (project_.skipFlag.ub() < k || project_.skipFlag(k) == 0)
                raw.push_back(quadResistivities(k));
        sortAscending(project_, values);
        const int n = values.ub();
        // An even count takes the lower of the two middle values, not their mean: 10, 20, 30, 40
        // give values(2) = 20. Five values give values(3).
        const double median = n == 0 ? 0.0 : n % 2 == 1 ? values((n + 1) / 2) : values(n / 2);
        // A background of 0 would make the starting model unusable: the floor applies to the written value.
        double background = roundHalfEven(std::fabs(median), 1);
        // A median of 0.04 rounds to 0 at one decimal and so ends up as 1.
        if (background == 0)
            background = 1;
        auto &grid = project_.grid();
        grid.setCol(1);
        const int row = findSettingRow(project_, project_.tables.itemDescription(56), 1);
        // Row 0 means not found. The throw stops the write and ends in the log below.
        if (row == 0)
            throw std::runtime_error("Background Resistivity (ohm m) is not in the settings grid");
        grid.setCurrent(row, 1);
        grid.setText(row, 1, numberText(background));
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "ComputeBackground", e.what());
    }
}

// Collects the values of a column for the kept data, with the name of the quantity. A column
// without a quantity gives nullopt, while an IP window that is not loaded gives an empty list.
std::optional<ColumnValues> QcForm::columnValues(int column) const {
    const Project &p = project_;
    const auto window = ipWindow();
    // There is no try block here, so unlike in buildPage this exception reaches the caller.
    if (!window)
        throw std::runtime_error("Type mismatch");
    ColumnValues out;
    out.column = column;
    std::function<double(int)> value;
    switch (column) {
    case kViColumn:
        out.quantity = "V/I";
        value = [&](int k) { return measured(p.dataVi, k); };
        break;
    case kPotentialColumn:
        out.quantity = "V";
        value = [&](int k) { return quadPotentials(k); };
        break;
    case kCurrentColumn:
        out.quantity = "I";
        value = [&](int k) { return measured(p.dataI, k); };
        break;
    case kFactorColumn:
        out.quantity = "K";
        value = [&](int k) { return quadFactors(k); };
        break;
    case kResistivityColumn:
        out.quantity = "Rho";
        value = [&](int k) { return quadResistivities(k); };
        break;
    case kQualityColumn:
        out.quantity = "q";
        value = [&](int k) { return quadQualities(k); };
        break;
    case kIpColumn:
        out.quantity = "IP";
        if (!ipWindowLoaded(*window))
            return out; // a window outside the loaded ones selects nothing
        value = [&, w = *window](int k) { return p.dataIp(w, k); };
        break;
    default:
        return std::nullopt;
    }
    // The same test as in computeBackground, so both work on the same set of data.
    for (int k = 1; k <= p.nQuad; ++k)
        if (p.skipFlag.ub() < k || p.skipFlag(k) == 0)
            out.values.push_back(value(k));
    return out;
}

// Removes data by the limits chosen in a histogram and returns the column concerned. The unit
// texts are longer than the quantity names of columnValues and have to match exactly; an unknown
// one, or an IP window that is not loaded, gives nullopt and changes nothing.
std::optional<int> QcForm::removeFromHistogram(const std::string &unit, double minFilter, double maxFilter,
                                               bool outside) {
    Project &p = project_;
    const auto window = ipWindow();
    std::function<double(int)> value;
    int column = 0;
    if (unit == "V/I (Ohm)") {
        column = kViColumn;
        value = [&](int i) { return measured(p.dataVi, i); };
    } else if (unit == "V (mV)") {
        column = kPotentialColumn;
        value = [&](int i) { return quadPotentials(i); };
    } else if (unit == "I (mA)") {
        column = kCurrentColumn;
        value = [&](int i) { return measured(p.dataI, i); };
    } else if (unit == "K") {
        column = kFactorColumn;
        value = [&](int i) { return quadFactors(i); };
    } else if (unit == "Rho (Ohm m)") {
        column = kResistivityColumn;
        value = [&](int i) { return quadResistivities(i); };
    } else if (unit == "q") {
        column = kQualityColumn;
        value = [&](int i) { return quadQualities(i); };
    } else if (unit == "IP") {
        if (!window || !ipWindowLoaded(*window))
            return std::nullopt;
        column = kIpColumn;
        value = [&, w = *window](int i) { return p.dataIp(w, i); };
    } else {
        return std::nullopt;
    }
    std::vector<char> selected(static_cast<std::size_t>(p.nQuad) + 1, 0);
    for (int i = 1; i <= p.nQuad; ++i) {
        const double v = value(i);
        // Both tests are strict, so a value on a limit is kept either way. With limits 10 and 20,
        // outside removes 9 and 21, inside removes 15, and 10 and 20 stay. A NaN fails each
        // comparison and is not marked.
        selected[static_cast<std::size_t>(i)] =
            outside ? (v < minFilter || v > maxFilter) : (minFilter < v && v < maxFilter);
    }
    removalStep(p, selected);
    // Comes after the step because the page and the counters both read the changed flags.
    buildPage();
    writeRemovedCounters(/*shortest=*/false);
    return column;
}

} // namespace qc
