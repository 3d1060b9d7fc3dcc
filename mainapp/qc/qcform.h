// The quality-control side of the import form: the per-datum arrays of the quadrupole table, its page of at
// most 100 rows with the scroll map, the skip toggle, the column sorts and header menu, the removal panel
// (criteria, undo, reset) with its counters, the background resistivity and the gathering of a column for
// its histogram. Plain C++: the window shows quadGrid and elecGrid and calls these operations.
#pragma once

#include "mainapp/project/project.h"
#include "mainapp/qc/reciprocals.h"
#include "platform/grid.h"
#include "platform/prompt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qc {

// The columns of the quadrupole table (quadGrid), left to right: the identifier, the cable and the electrode
// of each pole in pole order, the values, the skip flag.
inline constexpr int kQuadColumns = 18;
inline constexpr int kQuadIdColumn = 0;
constexpr int cableColumn(int pole) {
    return 1 + 2 * pole;
}
constexpr int electrodeColumn(int pole) {
    return 2 + 2 * pole;
}
constexpr bool isCableColumn(int column) {
    return column >= cableColumn(kPoleA) && column <= cableColumn(kPoleN) && column % 2 == 1;
}
inline constexpr int kViColumn = 9, kReciprocalViColumn = 10, kPotentialColumn = 11, kCurrentColumn = 12,
                     kFactorColumn = 13, kResistivityColumn = 14, kQualityColumn = 15, kIpColumn = 16,
                     kSkipColumn = 17;
inline constexpr int kPageRows = 100;
inline constexpr int kScrollPositions = 32000;

// The background of a table cell.
enum class Shade : std::uint8_t { Default, White, ButtonFace, TitleText };

// The long tables' scroll map: positions 1..max and the first place of the page at a position.
struct ScrollMap {
    std::int32_t count = 0;
    int max() const { return count <= kScrollPositions ? count : kScrollPositions; }
    // The first place shown at position p (clamped to 1..max).
    std::int32_t firstPlace(int p) const;
};

// The header menu as a click on a column leaves it.
// Whether the negative values were turned positive.
enum class SignChangeResult { Done, Failed };

struct HeaderMenu {
    bool opens = false;
    bool plainSorts = true, absoluteSorts = false, statistics = false, setPositive = false;
};

// A column's values for the histogram: the data in use, with the quantity's name.
struct ColumnValues {
    std::vector<double> values;
    std::string quantity; // "V/I", "V", "I", "K", "Rho", "q", "IP"
    int column = 0;
};

// What the quadrupole table can be sorted by: the identifier, the electrode rows led by one pole (the others
// follow in the order of its dipole, then the other dipole), a value, the skip flag; Unsorted keeps the
// order.
enum class SortKey {
    Unsorted,
    Id,
    ElectrodesByA,
    ElectrodesByB,
    ElectrodesByM,
    ElectrodesByN,
    Vi,
    Potential,
    Current,
    Factor,
    Resistivity,
    Quality,
    Ip,
    Skip
};
// The key of a column of the quadrupole table: the identifier's, a pole's for its cable and electrode
// columns, a value's, the skip flag's; Unsorted for the reciprocal V/I and any column the table lacks.
SortKey sortKeyOfColumn(int column);

// What a sort of the quadrupole table did.
struct SortResult {
    bool shown = false; // the page was built again in the new order; false after a failure
};

// The options of the removal panel.
enum class RemovalMode { Electrode = 0, Measurement = 1, Duplicates = 2, NoReciprocal = 3 };

struct RemovalPanel {
    RemovalMode mode = RemovalMode::Electrode;
    std::string cable = "cable";
    std::string electrode = "electrode";
    std::vector<std::string> electrodeList{"electrode"};
    std::string measurement = "V";
    std::string op = ">";
    std::string value;
    void reset() {
        cable = "cable";
        electrode = "electrode";
        measurement = "V";
        op = ">";
        value.clear();
    }
};

inline const std::vector<std::string> &measurementItems() {
    static const std::vector<std::string> kItems{
        "V",   "abs(V)",   "I",  "abs(I)",  "V/I", "abs(V/I)",     "K",         "abs(K)",
        "Rho", "abs(Rho)", "IP", "abs(IP)", "q",   "abs Rec Diff", "% Rec Diff"};
    return kItems;
}

class QcForm {
public:
    QcForm(Project &project, quarvo::Prompt *prompt = nullptr);

    Project &project() { return project_; }

    // Per-datum arrays (positions 1..nQuad).
    Array1<std::int32_t> quadIds;
    Array1<double> quadFactors, quadResistivities, quadPotentials, quadQualities;
    bool reciprocalsCalculated = false;
    bool duplicatesRemoved = false;
    const ReciprocalResults *reciprocals = nullptr; // handed over by the reciprocal form

    quarvo::Grid quadGrid;
    quarvo::Grid elecGrid;
    std::vector<Shade> quadShades; // per cell of quadGrid, row-major
    std::vector<Shade> elecShades;
    Shade quadShade(int row, int col) const;
    Shade electrodeShade(int row, int col) const;

    int scrollPos = 1;
    int scrollMax = 1;

    std::vector<std::string> cableList;
    std::vector<std::string> ipList;
    std::string ipText = "IP1";
    std::string totRemText = "Tot. removed: 0";
    std::string percRemText = "% removed:";
    RemovalPanel panel;

    // Arrays, electrode table, page, counters and lists from the project data.
    void loadExternalSchedule();
    // The electrode table from the project's electrodes.
    void fillElectrodeGrid();
    // Builds the page at the scroll position (moved into 1..max first). Returns false after
    // a failure (logged under "vScrQuad_Change").
    bool buildPage();
    void setScrollPosition(int p);
    // Shows the reciprocal check's results: the page is built again with them.
    void loadReciprocals(const ReciprocalResults &results);
    // The counters with the percentage in its shortest form.
    void updateRemoved();
    // The double-click on a page row's skip cell (kSkipColumn).
    void toggleRow(int row);
    // Turns every negative apparent resistivity (with its V and V/I) positive and builds the page again;
    // Failed when the turning stopped.
    SignChangeResult setToPositive();
    // The header click at the grid's current column and selection.
    HeaderMenu headerMenu() const;
    // Orders the table by the key (by absolute values when asked, decreasing when not increasing) and builds
    // the page again. Fails without sorting when the IP window's text is no number.
    SortResult sortMeasurements(SortKey key, bool increase, bool absolute);

    // The IP window named by the list's text (its third character on); nullopt when the text does not read
    // as a whole number there.
    std::optional<int> ipWindow() const;
    // Whether the window lies within the loaded IP windows.
    bool ipWindowLoaded(int window) const;

    // Removal panel.
    void chooseCable(const std::string &cableText);
    // Click of "Remove data": one removal step by the chosen criterion; false when the panel stopped without
    // a step (reset, message).
    bool removeByCriteria();
    void undo();
    void reset();

    // The median apparent resistivity of the data in use into the settings grid.
    void computeBackground();

    // plotStatistics' gathering of a column's data in use; nullopt for a column without histogram.
    std::optional<ColumnValues> columnValues(int column) const;
    // One removal step by a histogram range; the column of the quantity, none for an unknown quantity (or
    // an IP window not loaded), which changes nothing.
    std::optional<int> removeFromHistogram(const std::string &unitCaption, double minFilter, double maxFilter,
                                           bool outside);

    bool surveyDisplay() const;

private:
    std::optional<std::vector<double>> removalValues(const std::string &item);
    void writeHeaders();
    void writeRemovedCounters(bool shortest);
    void setShade(int row, int col, Shade shade);
    void writeRow(int gridRow, std::int32_t d, int ipWindow, bool ipShown);
    void message(const std::string &text);
    double measured(const Array1<double> &a, int i) const;

    Project &project_;
    quarvo::Prompt *prompt_;
};

} // namespace qc
