// The table of reciprocals: runs the check, keeps its results, orders them four ways, fills the page of at
// most 100 rows, writes the statistics summary and saves the table as a tab-separated text file.
#pragma once

#include "mainapp/qc/qcform.h"
#include "mainapp/qc/reciprocals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qc {

inline const std::vector<std::string> &reciprocalOrderings() {
    static const std::vector<std::string> kItems{"original ID", "TX-RX", "% Rec Diff", "Abs Rec Diff"};
    return kItems;
}

class ReciprocalTable {
public:
    explicit ReciprocalTable(Project &project);

    ReciprocalResults results;
    bool reciprocalsChecked = false;
    bool ipSelected = false; // the option "IP"; "Rho" otherwise
    std::string ordering = "original ID";
    Array1<std::int32_t> diffOrder;
    quarvo::Grid grid;
    std::vector<Shade> shades; // per cell, row-major, 16 columns
    std::string statistics = "Statistics:\r\n";
    int scrollPos = 1;
    int scrollMax = 1;

    // The Click of "Reciprocal check": the check, the ordering, the statistics, and the import form told.
    void runCheck(QcForm *importForm);
    // The Click of an option: "IP" stays only when the project holds IP data.
    void chooseQuantity(bool ip);
    // The Click of the ordering list.
    void chooseOrdering(const std::string &text);
    // The page at the scroll position.
    void fillPage();
    void setScrollPosition(int p);
    // The quadrupole of rank k (1..n) in the current ordering; 0 for a text that is none of the four.
    std::int32_t quadAtRank(std::int32_t k) const;
    // Writes the statistics text (reciprocal share, mean and median of %rec. diff, duplicates); a failure is
    // logged.
    void writeStatistics();
    // The text of the saved table; the file writer writes it as it stands.
    std::string tableText() const;
    // Writes the table; false after a failure (logged under "cmdSave").
    bool save(const std::string &path);

private:
    void writeHeaders();
    Project &project_;
};

} // namespace qc
