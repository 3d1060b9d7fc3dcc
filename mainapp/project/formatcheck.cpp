/*
 * Turns the column settings in the project's grid into the electrode, data and topography records
 * and refuses a layout whose columns clash or fall outside the allowed range. Both entry functions
 * run the passes in the same order, because the data pass needs the cable switch that the
 * electrode pass reads. A Reader fetches and converts the settings, and a Claims object for each
 * record marks the columns taken. A broken rule is thrown as an exception, which the entry
 * function catches, logs and returns as Refused. The output check also drops data columns whose
 * quantity the project does not hold.
 */
#include "mainapp/project/formatcheck.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr const char *kFormatCheckSource = "funCheckFormatCfgForInput";

// Carries the text of a broken rule from a pass up to the catch in the entry function, where
// what() becomes the log description.
class CheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Records which columns of one record are taken. Each record needs its own object, since electrode
// column 3 and data column 3 belong to different lines and do not clash.
class Claims {
public:
    // `word` is "Input" or "Output", as the check's texts name it.
    Claims(int maxColumn, const char *word = "Input")
        : marks_(static_cast<std::size_t>(maxColumn) + 1, false), word_(word) {}
    // Columns outside 1..maxColumn are no column a line of the block can have.
    void claim(std::int16_t c) {
        const int maxColumn = static_cast<int>(marks_.size()) - 1;
        // The range test must come before the lookup: a negative or too large number would index
        // outside marks_. 0 is refused here as well.
        if (c < 1 || c > maxColumn)
            throw CheckFailure(std::string("Invalid ") + word_ + " column " + std::to_string(c) +
                               " (columns 1 to " + std::to_string(maxColumn) + " allowed)");
        if (marks_[c])
            throw CheckFailure(std::string("Duplicated ") + word_ + " for column " + std::to_string(c));
        marks_[c] = true;
    }
    // For optional fields. Only -1 means "no column"; 0 or -7 still goes to claim and is refused
    // as invalid.
    void claimUnlessNone(std::int16_t c) {
        if (c != -1)
            claim(c);
    }

private:
    // Indexed by the column number itself, so it has maxColumn + 1 elements and element 0 stays
    // unused.
    std::vector<bool> marks_;
    const char *word_;
};

// Reads settings by item number k from the grid's current column, which must be the value column
// before a check starts. Reading also moves the grid's current row, and pair and list replace the
// line held in the project's shared parser.
struct Reader {
    Project &p;
    std::string text(int k) {
        const int col = p.grid().col();
        // The row is looked up by the item's description, so k need not match the row's position
        // in the grid.
        const int row = findSettingRow(p, p.tables.itemDescription(k), col);
        p.grid().setRow(row);
        return p.grid().text(row, col);
    }
    // Rounds halves to the even number: "2.5" gives 2 and "3.5" gives 4.
    std::int16_t number(int k) { return toInt16(leadingNumber(text(k))); }
    void pair(int k, std::int16_t &cable, std::int16_t &elec) {
        p.sharedParser.addLine(text(k));
        p.sharedParser.setIndex(1);
        cable = toInt16(leadingNumber(p.sharedParser.view()));
        p.sharedParser.setIndex(2);
        // A text with a single token yields that token again for index 2, so "2" gives cable 2 and
        // electrode 2. That clashes unless the cable rule has cleared the cable column.
        elec = toInt16(leadingNumber(p.sharedParser.view()));
    }
    // An item without any column reads as the single element -1 (no columns), which the block readers expect.
    void list(int k, Array1<std::int16_t> &out) {
        p.sharedParser.addLine(text(k));
        const int n = p.sharedParser.tokenCount();
        if (n == 0)
            return setNoColumns(out);
        out.redim(n);
        for (int i = 1; i <= n; ++i)
            out(i) = toInt16(leadingNumber(p.sharedParser.token(i)));
    }
};

// Settles one cable column by the switch in e. At -1 the setting's cable number is discarded and
// nothing is claimed. At 1 a column is required, and -1 throws the failure text. Another value,
// such as 2, accepts both a column and -1.
void cableRule(const ElecFormat &e, std::int16_t &cable, Claims &claims, const char *failure) {
    if (e.cableSpecified == -1)
        cable = -1;
    if (cable != -1)
        claims.claim(cable);
    else if (e.cableSpecified == 1)
        throw CheckFailure(failure);
}

// The electrode pass: the cable rule, the four required columns and the two optional ones.
void electrodePass(Reader &read, ElecFormat &e, const char *word) {
    Claims claims(kMaxElecColumn, word);
    e.cableSpecified = read.number(item::kCableSpecified);
    e.cableCol = read.number(item::kElecCableCol);
    // The temporary message string lives until cableRule returns or throws, and the exception
    // keeps its own copy, so the pointer does not dangle.
    cableRule(e, e.cableCol, claims,
              (std::string("Not specified ") + word + " column for cables in Electrodes format.").c_str());
    for (auto [k, field] : {std::pair{4, &e.idCol}, {5, &e.xCol}, {6, &e.yCol}, {7, &e.zCol}}) {
        *field = read.number(k);
        // These four are required: -1 is not skipped but refused as an invalid column.
        claims.claim(*field);
    }
    for (auto [k, field] : {std::pair{8, &e.elevCol}, {9, &e.typeCol}}) {
        *field = read.number(k);
        claims.claimUnlessNone(*field);
    }
    // Computed last, after cableRule may have set the cable column to -1, so a discarded cable
    // number cannot raise the count.
    e.nCols = highestColumn(e);
}

// The identifier and the four pole pairs of the data pass.
void polePass(Reader &read, const ElecFormat &e, DataFormat &d, Claims &claims, const char *word) {
    d.idCol = read.number(item::kDataIdCol);
    claims.claimUnlessNone(d.idCol);
    struct Pole {
        int k;
        std::int16_t *cable, *elec;
        char name;
    };
    // The order A, B, M, N decides which clash is reported first. The pointers let one loop store
    // straight into the record's fields.
    for (const Pole &pole : {Pole{item::kACols, &d.aCableCol, &d.aElecCol, 'A'},
                             Pole{item::kBCols, &d.bCableCol, &d.bElecCol, 'B'},
                             Pole{item::kMCols, &d.mCableCol, &d.mElecCol, 'M'},
                             Pole{item::kNCols, &d.nCableCol, &d.nElecCol, 'N'}}) {
        read.pair(pole.k, *pole.cable, *pole.elec);
        cableRule(
            e, *pole.cable, claims,
            (std::string("Not specified ") + word + " column for " + pole.name + " cable in Data format.")
                .c_str());
        // The electrode number of a pole is required even when the lines carry no cables.
        claims.claim(*pole.elec);
    }
}

// Reads the three required topography columns. The limit is a parameter because input allows 20
// columns and output 10.
void topoPass(Reader &read, TopoFormat &t, int maxColumn, const char *word) {
    Claims claims(maxColumn, word);
    for (auto [k, field] : {std::pair{29, &t.xCol}, {30, &t.yCol}, {31, &t.zCol}}) {
        *field = read.number(k);
        claims.claim(*field);
    }
    t.nCols = highestColumn(t);
}

} // namespace

FormatCheck checkInputFormats(Project &p, ElecFormat &e, DataFormat &d, TopoFormat &t, ErrorLog *log) {
    try {
        Reader read{p};
        electrodePass(read, e, "Input");
        {
            // A fresh set of marks for the data record; all its fields, from the poles to the skip
            // column, are claimed against it.
            Claims claims(kMaxDataColumn);
            polePass(read, e, d, claims, "Input");
            d.resCol = read.number(item::kResCol);
            claims.claimUnlessNone(d.resCol);
            read.list(item::kIpCols, d.ipCols);
            // Each list element is claimed separately, so "11, 12, 11" fails at its third element.
            // The single -1 of an empty item passes.
            for (int i = 1; i <= d.ipCols.ub(); ++i)
                claims.claimUnlessNone(d.ipCols(i));
            d.stdResCol = read.number(item::kStdResCol);
            claims.claimUnlessNone(d.stdResCol);
            read.list(item::kStdIpCols, d.stdIpCols);
            for (int i = 1; i <= d.stdIpCols.ub(); ++i)
                claims.claimUnlessNone(d.stdIpCols(i));
            for (auto [k, field] : {std::pair{22, &d.calcResCol},
                                    {23, &d.calcIpCol},
                                    {24, &d.calcStdResCol},
                                    {25, &d.calcStdIpCol}}) {
                *field = read.number(k);
                claims.claimUnlessNone(*field);
            }
            // The current and skip columns are columns like the others: a line must hold them, and no other
            // field may share them.
            d.iCol = read.number(item::kICol);
            claims.claimUnlessNone(d.iCol);
            d.skipCol = read.number(item::kSkipCol);
            claims.claimUnlessNone(d.skipCol);
            // This and the scale factor are values rather than columns, so they are not claimed.
            d.appRes = read.number(item::kAppRes);
            d.ipScaleFactor = leadingNumber(read.text(item::kIpScale));
            d.nCols = highestColumn(d);
        }
        topoPass(read, t, kMaxTopoColumn, "Input");
        return FormatCheck::Valid;
    } catch (const std::exception &failure) {
        // Catching std::exception means that a standard exception thrown while reading a setting
        // also ends as a logged refusal instead of reaching the caller.
        logTo(log, kErrorNumber, kFormatCheckSource, failure.what());
        return FormatCheck::Refused;
    }
}

bool quantityHeld(const ProjectData &p, DataQuantity q) {
    switch (q) {
    case DataQuantity::VI:
    case DataQuantity::Current:
        return p.hasDataVi;
    // A skip column makes sense for measured or calculated V/I, so either is enough.
    case DataQuantity::Skip:
        return p.hasDataVi || p.hasDataCalcVi;
    case DataQuantity::IP:
        return p.hasDataIp;
    case DataQuantity::StdVI:
        return p.hasDataStdVi;
    case DataQuantity::StdIP:
        // A deviation without its IP value does not count as held.
        return p.hasDataIp && p.hasDataStdIp;
    case DataQuantity::CalcVI:
        return p.hasDataCalcVi;
    case DataQuantity::CalcIP:
        return p.hasDataCalcIp;
    case DataQuantity::CalcStdVI:
        return p.hasDataCalcStdVi;
    case DataQuantity::CalcStdIP:
        return p.hasDataCalcStdIp;
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return false;
}

// Differs from the input check in its limits, in logging through the project and in dropping
// unheld data columns. A warning does not stop the check, so the result can be Valid with several
// warnings logged.
FormatCheck checkOutputFormats(Project &p, ElecFormat &e, DataFormat &d, TopoFormat &t) {
    constexpr const char *kSource = "funCheckFormatCfgForOutput";
    try {
        p.grid().setCol(1); // the value column, whatever cell the user left current
        Reader read{p};
        electrodePass(read, e, "Output");
        {
            Claims claims(kMaxOutputDataColumn, "Output");
            polePass(read, e, d, claims, "Output");
            // A column is written only when the project holds its quantity; otherwise it is dropped with a
            // warning. The writer uses the same rule, so no kept column is ever written empty.
            auto keep = [&](std::int16_t &column, bool held, const char *tail) {
                if (column == -1)
                    return;
                if (held) {
                    claims.claim(column);
                    return;
                }
                // The text must be built before the column is overwritten. A dropped column is
                // never claimed, so its number stays free for a later field and is not
                // range-checked.
                p.logError(kWarningNumber, kSource, "Data Output column " + std::to_string(column) + tail);
                column = -1;
            };
            const char *noIP = " not saved. No IP field data found.";
            d.resCol = read.number(item::kResCol);
            keep(d.resCol, quantityHeld(p, DataQuantity::VI),
                 " not saved. No V/I (or App.Res) field data found.");
            d.iCol = read.number(item::kICol);
            keep(d.iCol, quantityHeld(p, DataQuantity::Current), " not saved. No I field data found.");
            d.skipCol = read.number(item::kSkipCol);
            keep(d.skipCol, quantityHeld(p, DataQuantity::Skip), " not saved. No data found.");
            read.list(item::kIpCols, d.ipCols);
            // Dropped elements become -1 in place and the list keeps its length: "11, 12" without
            // IP data gives two warnings and the elements -1, -1.
            for (int i = 1; i <= d.ipCols.ub(); ++i)
                keep(d.ipCols(i), quantityHeld(p, DataQuantity::IP), noIP);
            d.stdResCol = read.number(item::kStdResCol);
            keep(d.stdResCol, quantityHeld(p, DataQuantity::StdVI),
                 " not saved. No V/I standard deviation for field data found.");
            read.list(item::kStdIpCols, d.stdIpCols);
            // When IP itself is missing, the warning names that cause instead of the missing
            // deviation.
            for (int i = 1; i <= d.stdIpCols.ub(); ++i)
                keep(d.stdIpCols(i), quantityHeld(p, DataQuantity::StdIP),
                     p.hasDataIp ? " not saved. No IP standard deviation for field data found." : noIP);
            d.calcResCol = read.number(item::kCalcResCol);
            keep(d.calcResCol, quantityHeld(p, DataQuantity::CalcVI),
                 " not saved. No calculated V/I data found.");
            d.calcIpCol = read.number(23);
            keep(d.calcIpCol, quantityHeld(p, DataQuantity::CalcIP),
                 " not saved. No calculatd IP data found.");
            d.calcStdResCol = read.number(24);
            keep(d.calcStdResCol, quantityHeld(p, DataQuantity::CalcStdVI),
                 " not saved. No calculated V/I standard deviation found.");
            d.calcStdIpCol = read.number(item::kCalcStdIpCol);
            keep(d.calcStdIpCol, quantityHeld(p, DataQuantity::CalcStdIP),
                 " not saved. No calculated IP standard deviation found.");
            d.appRes = read.number(item::kAppRes);
            d.ipScaleFactor = leadingNumber(read.text(item::kIpScale));
            // Taken after the drops: with poles in columns 1 to 9, V/I in 10 and a dropped column
            // 12, the result is 10.
            d.nCols = highestColumn(d);
        }
        topoPass(read, t, kMaxOutputTopoColumn, "Output");
        return FormatCheck::Valid;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, kSource, failure.what());
        return FormatCheck::Refused;
    }
}
