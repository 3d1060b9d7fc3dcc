/*
 * Checks which quadrupoles have a reciprocal measurement, then shows, summarises and saves the
 * outcome. runCheck stores the results and passes them to chooseOrdering, which prepares a sort
 * index where one is needed and calls fillPage; writeStatistics follows. quadAtRank turns a rank
 * into a quadrupole for both the grid page and the saved text, so the two share one order.
 * Quadrupoles and ranks count from 1, and 0 stands for none. Until a check has run, chooseOrdering
 * falls back to the identifier order and fillPage leaves the grid alone.
 */
#include "mainapp/qc/reciprocaltable.h"

#include "mainapp/qc/numbertext.h"
#include "mainapp/qc/sorting.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace qc {

namespace {
constexpr int kRecColumns = 16;
constexpr const char *kHeads[kRecColumns] = {"",
                                             " c A ",
                                             " A ",
                                             " c B ",
                                             " B ",
                                             " c M ",
                                             " M ",
                                             " c N ",
                                             " N ",
                                             " ID ",
                                             " ID Rec ",
                                             " V/I (Ohm)",
                                             " V/I Rec. (Ohm)",
                                             " % Diff.",
                                             " Abs Diff. ",
                                             " Duplic. of "};
// The columns: the rank, each pole's cable and electrode (A, B, M, N), then the quadrupole's id and values.
constexpr int kRankColumn = 0, kFirstPoleColumn = 1, kIdColumn = 9, kPartnerIdColumn = 10, kValueColumn = 11,
              kPartnerValueColumn = 12, kPercentDiffColumn = 13, kAbsDiffColumn = 14, kDuplicateColumn = 15;
// The two difference columns have width 0, yet fillPage still writes their texts.
constexpr int kWidths[kRecColumns] = {700, 600, 700,  600,  700,  600, 700, 600,
                                      700, 700, 1000, 1500, 1800, 0,   0,   1300};

// An index outside the array gives 0, so an array shorter than the quadrupole list reads as "no
// partner", "no duplicate" or "no quadrupole" instead of being read past its end.
std::int32_t at(const Array1<std::int32_t> &a, int i) {
    return i >= 0 && i <= a.ub() ? a(i) : 0;
}
} // namespace

// The table keeps a reference to the project, which must outlive it.
ReciprocalTable::ReciprocalTable(Project &project) : project_(project) {
    writeHeaders();
}

void ReciprocalTable::writeHeaders() {
    grid.resize(2, kRecColumns);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    for (int c = 0; c < kRecColumns; ++c) {
        grid.setText(0, c, kHeads[c]);
        grid.setColWidth(c, kWidths[c]);
    }
    shades.assign(2 * kRecColumns, Shade::Default);
}

// Changes the flag and two headings but not the stored results: the values follow at the next
// runCheck, which hands the flag to doReciprocalCheck.
void ReciprocalTable::chooseQuantity(bool ip) {
    ipSelected = ip && project_.hasDataIp;
    grid.setText(0, kValueColumn, ipSelected ? " IP " : " V/I (Ohm)");
    grid.setText(0, kPartnerValueColumn, ipSelected ? " IP Rec. " : " V/I Rec. (Ohm)");
}

void ReciprocalTable::runCheck(QcForm *importForm) {
    results = doReciprocalCheck(project_, ipSelected);
    // Set before chooseOrdering, which would otherwise put the ordering back to "original ID" and
    // return without filling the page.
    reciprocalsChecked = true;
    // Choosing the current ordering again rebuilds diffOrder for the new results; an index left
    // from an earlier check would pair ranks with the wrong quadrupoles.
    chooseOrdering(ordering);
    writeStatistics();
    if (importForm)
        importForm->loadReciprocals(results);
}

void ReciprocalTable::chooseOrdering(const std::string &text) {
    try {
        if (!reciprocalsChecked) {
            ordering = "original ID";
            return;
        }
        ordering = text;
        if (text == "% Rec Diff" || text == "Abs Rec Diff") {
            // The sort reorders the array it is given, while the results must stay indexed by
            // quadrupole, so it works on a copy.
            Array1<double> copy = text == "% Rec Diff" ? results.percRecDiff : results.absRecDiff;
            diffOrder = sortDoubleWithIndex(copy);
        }
        fillPage();
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "cmbTable", e.what());
    }
}

std::int32_t ReciprocalTable::quadAtRank(std::int32_t k) const {
    const std::int32_t n = results.n;
    if (k < 1 || k > n)
        return 0;
    if (ordering == "original ID")
        return k;
    if (ordering == "TX-RX")
        return at(results.txRxOrder, k);
    // The sort index is read from its end, so the last sorted place gets rank 1: with n = 5, rank
    // 2 reads place 4.
    if (ordering == "% Rec Diff" || ordering == "Abs Rec Diff")
        return at(diffOrder, n - k + 1);
    // A text typed into the list that names no ordering shows the identifier order.
    return k;
}

// Stores the position as given; fillPage brings it into range once there are results.
void ReciprocalTable::setScrollPosition(int p) {
    scrollPos = p;
    fillPage();
}

void ReciprocalTable::fillPage() {
    try {
        const std::int32_t n = results.n;
        if (!reciprocalsChecked || n == 0)
            return;
        ScrollMap map{n};
        scrollMax = map.max();
        // A new check may hold fewer quadrupoles than the last one, which can leave the old
        // position past the end. std::clamp needs scrollMax to be at least 1.
        scrollPos = std::clamp(scrollPos, 1, scrollMax);
        const std::int32_t f = map.firstPlace(scrollPos);
        const std::int32_t r = n - f;
        // Row 0 holds the headings, hence the extra row. On a short last page with n = 250 and f =
        // 201, r is 49 and the grid gets 51 rows: the headings and ranks 201 to 250.
        const int rows = r >= kPageRows ? kPageRows + 1 : r + 2;
        grid.setRows(rows);
        // Rebuilt with the new row count, so that a cell stays at row * 16 + column and no shade
        // of the previous page remains.
        shades.assign(static_cast<std::size_t>(rows) * kRecColumns, Shade::Default);
        const auto &quads = project_.quadrupoles;
        auto cableName = [&](int cable) {
            return cable >= 0 && cable <= project_.cableNames.ub() ? project_.cableNames(cable)
                                                                   : std::string();
        };
        for (int i = 1; i < rows; ++i) {
            const std::int32_t k = f + i - 1;
            const std::int32_t t = quadAtRank(k);
            grid.setText(i, kRankColumn, intText(k));
            for (int e = 0; e < 4; ++e) {
                const int cableColumn = kFirstPoleColumn + 2 * e;
                grid.setText(i, cableColumn, cableName(quads.cable(t, e)));
                grid.setText(i, cableColumn + 1, intText(quads.electrode(t, e)));
                shades[static_cast<std::size_t>(i) * kRecColumns + cableColumn] = Shade::ButtonFace;
            }
            grid.setText(i, kIdColumn, intText(quads.id(t)));
            const std::int32_t partner = at(project_.reciprocalId, t);
            grid.setText(i, kPartnerIdColumn, partner != 0 ? intText(partner) : "No Rec.");
            grid.setText(i, kValueColumn, fixedText(measuredValue(results, t), 6));
            grid.setText(i, kPartnerValueColumn,
                         partner != 0 ? fixedText(partnerValueInOrderOf(results, t, partner), 6) : " - ");
            grid.setText(i, kPercentDiffColumn, partner != 0 ? fixedText(results.percRecDiff(t), 1) : " - ");
            grid.setText(i, kAbsDiffColumn, partner != 0 ? fixedText(results.absRecDiff(t), 6) : " - ");
            const std::int32_t dup = at(project_.duplicateOf, t);
            grid.setText(i, kDuplicateColumn, dup != 0 ? intText(dup) : " - ");
        }
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "Reciprocals Scroll 1", e.what());
    }
}

void ReciprocalTable::writeStatistics() {
    try {
        const std::int32_t c = results.nRecPairs;
        const std::int32_t n = results.n;
        // Floating-point division by zero raises no exception in C++, so this throw is what gets
        // the case logged and keeps the previous statistics text.
        if (n == 0)
            throw std::runtime_error("Division by zero");
        // Counts the later copies: the first quadrupole of a run has no duplicateOf link and is
        // left out.
        std::int32_t d = 0;
        for (int i = 1; i <= n; ++i)
            if (at(project_.duplicateOf, i) > 0)
                ++d;
        Array1<double> sorted = results.percRecDiff;
        const Array1<std::int32_t> order = sortDoubleWithIndex(sorted);
        std::string text = "Statistics:\r\n";
        text += fixedText(2.0 * c / n * 100, 1) + "% of reciprocals\r\n";
        text += intText(2LL * c) + " of " + intText(n) + "\r\n\r\n";
        if (c > 0) {
            std::vector<double> s;
            // Walks the sorted values from the end and stops at the first quadrupole without a
            // partner, so s holds the differences met before it, in reverse sort order.
            for (int k = n; k >= 1; --k) {
                const std::int32_t q = order(k);
                if (at(project_.reciprocalId, q) == 0)
                    break;
                s.push_back(sorted(k));
            }
            double sum = 0;
            for (double v : s)
                sum += v;
            const std::size_t count = s.size();
            double median = 0;
            // An even count takes one of the two middle values, not their mean: 4 values give
            // s[1], 5 values give s[2].
            if (count > 0)
                median = count % 2 == 0 ? s[count / 2 - 1] : s[(count + 1) / 2 - 1];
            // Both quadrupoles of a pair carry a difference, so c pairs divide the sum by 2c.
            text += "Average of %rec. diff: " + fixedText(sum / (2.0 * c), 1) + "%\r\n";
            text += "Median Value of %rec. diff: " + fixedText(median, 1) + "%\r\n\r\n";
        }
        text += "Total duplicates: " + intText(d);
        statistics = text;
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "cmdStatistics", e.what());
    }
}

std::string ReciprocalTable::tableText() const {
    static const char *heads[kRecColumns] = {
        "! Nr. ", " cA ", " A ",      " cB ",  " B ",       " cM ",    " M",        " cN ",
        " N ",    " ID ", " ID_Rec ", " V/I ", " V/I_Rec ", " %Diff ", " ABSDiff ", " Duplic_of "};
    std::string out;
    for (int c = 0; c < kRecColumns; ++c) {
        if (c)
            out += '\t';
        out += heads[c];
    }
    out += "\r\n";
    const auto &quads = project_.quadrupoles;
    auto cableName = [&](int cable) {
        return cable >= 0 && cable <= project_.cableNames.ub() ? project_.cableNames(cable) : std::string();
    };
    // Goes through all ranks in the current ordering, whatever page the grid shows.
    for (std::int32_t k = 1; k <= results.n; ++k) {
        const std::int32_t t = quadAtRank(k);
        const std::int32_t partner = at(project_.reciprocalId, t);
        out += intText(k);
        for (int e = 0; e < 4; ++e)
            out += '\t' + cableName(quads.cable(t, e)) + '\t' + intText(quads.electrode(t, e));
        out += '\t' + intText(quads.id(t)) + '\t' + intText(partner);
        out += '\t' + fixedText(measuredValue(results, t), 6);
        // A missing partner is written as the number 0 here, where the grid shows a dash, so the
        // column stays numeric.
        out += '\t' + fixedText(partner != 0 ? partnerValueInOrderOf(results, t, partner) : 0.0, 6);
        out += '\t' + fixedText(results.percRecDiff(t), 1);
        out += '\t' + fixedText(results.absRecDiff(t), 6);
        out += '\t' + intText(at(project_.duplicateOf, t)) + "\r\n";
    }
    return out;
}

bool ReciprocalTable::save(const std::string &path) {
    try {
        // The text is complete before the file is opened, since opening truncates: an exception
        // while building it leaves an existing file as it was.
        const std::string text = tableText();
        // Binary mode keeps the "\r\n" line ends as they are; text mode on Windows would add a
        // second "\r".
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            throw std::runtime_error("Path not found: " + path);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffered text, so a write error may first show here; the stream is
        // tested afterwards for that reason.
        file.close();
        if (!file)
            throw std::runtime_error("Could not write " + path);
        return true;
    } catch (const std::exception &e) {
        project_.logError(kRuntimeErrorNumber, "cmdSave", e.what());
        return false;
    }
}

} // namespace qc
