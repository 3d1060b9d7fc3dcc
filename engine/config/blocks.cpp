/*
 * Turns the blocks read from a configuration file into the survey's electrodes, quadrupoles,
 * topography, mesh and calculated values, with the engine settings telling which column holds
 * what. applyConfigurationBlocks runs applySteps, which checks the column settings, empties the
 * objects that the file replaces and then builds them. The order matters: quadrupoles look up
 * their electrodes in the new set, and geometric factors are computed last from both. An error is
 * logged where it is found and travels up as false; nothing here brings back an object that was
 * emptied before the failure.
 */
#include "engine/config/blocks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/config/checks.h"
#include "engine/config/confignumber.h"
#include "engine/config/settings.h"
#include "engine/core/messages.h"
#include "engine/mesh/cellsplit.h"
#include "engine/sequence/geometry.h"

namespace {

const char *const kNoValidValue = "Error: No valid value specified";
const char *const kOnlyPositiveIds = "Error: Only positive ids are valid for electrodes";
const char *const kInvalidCableName = "Error: Invalid Cable Name";

// The text with A to Z turned into a to z: the key under which names are compared.
std::u16string foldCase(const WString &text) {
    std::u16string units = text.units();
    for (char16_t &u : units)
        if (u >= u'A' && u <= u'Z')
            u = static_cast<char16_t>(u + (u'a' - u'A'));
    // Letters outside A to Z keep their case, so two names that differ only in the case of an
    // accented letter remain two names.
    return units;
}

// First position of every distinct name, compared without regard to letter case.
using NameIndex = std::unordered_map<std::u16string, std::int64_t>;

// Hashes a (cable, electrode number) pair. The two halves are mixed in different ways, so that
// swapped pairs such as (1, 2) and (2, 1) do not fall together as they would under a plain xor.
struct PairHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t> &p) const {
        std::uint64_t h = static_cast<std::uint64_t>(p.first) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(p.second) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};

// A column setting under the name that an error message gives it. The column counts fields from 0,
// and -1 means that the file has no such column.
struct ColumnSetting {
    const char *key;
    std::int64_t column;
};

// Stops at the first bad setting, so a call logs at most one error. Only -1 passes as absent:
// another negative value, such as -2, becomes a huge number in the cast and fails the bound.
bool checkColumns(std::initializer_list<ColumnSetting> settings, std::size_t fieldCount) {
    for (const ColumnSetting &setting : settings)
        if (setting.column != -1 &&
            !checkColumnIndex(static_cast<std::uint64_t>(setting.column), WString(setting.key), fieldCount))
            return false;
    return true;
}

// An integer cell (an electrode number, a flag, a type) is a whole number in whole: 2.5 names no electrode
// and is refused rather than cut to 2 (a second electrode 2), as is 3abc.
bool wholeCell(const WString &cell, std::int64_t &value) {
    return wholeNumberOfWord(cell.units(), value);
}

// Tests for -1 alone. Other negative values must have been refused by checkColumns before a
// builder runs, because field() casts whatever it is given.
bool hasColumn(std::int64_t column) {
    return column != -1;
}
std::size_t field(std::int64_t column) {
    return static_cast<std::size_t>(column);
}

// Returns false in every case, so that a caller can log and leave with one return statement.
bool blockMemoryError() {
    logError(msg::kMemory);
    return false;
}

// A number of an electrode or data row that is not finite (one too large for a double reads as an
// infinity), or a position beyond the bound, is no valid value; the row follows, its words one tab apart.
bool invalidRowError(const StringTable &table, std::size_t row) {
    WString text;
    // A StringTable lies on its side compared with the file: table.rows() counts the fields of a
    // line and table.columns() counts the lines. The loop therefore walks across one line of the
    // file.
    for (std::size_t f = 0; f < table.rows(); ++f) {
        if (f != 0)
            text.appendChar(u'\t');
        text += table.cell(f, row);
    }
    logError(kNoValidValue);
    logError(text);
    return false;
}

// The place of a refused row after its error, when the row's line is known (kNoRow has none); false for the
// caller to pass on.
bool rowPlace(const FilePath &path, const IndexVector &lines, std::size_t row) {
    // kNoRow is the largest size there is, so this one comparison turns away both kNoRow and a row
    // whose line was not recorded.
    if (row < lines.count())
        logError(placeOfLine(static_cast<std::uint64_t>(lines[row]), path.text()));
    return false;
}

// No row failed.
constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// Product of the sizes, false when it does not fit.
bool product(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t &out) {
    // The division asks whether a * b would wrap before it is computed. With a and b both 2^32,
    // the maximum divided by a is 2^32 - 1, b is larger, and the product is refused. A zero factor
    // skips the division and gives 0.
    if ((a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a))
        return false;
    std::uint64_t ab = a * b;
    if (ab != 0 && c > std::numeric_limits<std::uint64_t>::max() / ab)
        return false;
    out = ab * c;
    return true;
}

// ---- Electrodes ----

class ElectrodeColumns {
public:
    // Each reader below takes one column of the file into a vector, stops at the first refused
    // cell and remembers its row. The row count is table.columns(), as the table holds one file
    // row per column. The table is kept by reference and must outlive this object.
    explicit ElectrodeColumns(const StringTable &table) : table_(table), rows_(table.columns()) {}

    // A coordinate or elevation column: finite values within the position bound, a row beyond it being
    // refused as a row that is not finite.
    bool positions(std::int64_t column, DoubleVector &out) const {
        if (!out.allocate(rows_))
            return blockMemoryError();
        for (std::size_t r = 0; r < rows_; ++r) {
            // Text that is no number logs the error alone; a number beyond the bound logs the
            // whole row as well.
            if (!cell(column, r).toDouble(out[r])) {
                logError(kNoValidValue);
                return failAt(r);
            }
            if (!withinPositionBound(out[r])) {
                invalidRowError(table_, r);
                return failAt(r);
            }
        }
        return true;
    }

    // 1 yes, 2 no.
    bool flags(std::int64_t column, ByteVector &out) const {
        if (!out.allocate(rows_))
            return blockMemoryError();
        for (std::size_t r = 0; r < rows_; ++r) {
            std::int64_t value = 0;
            // A 0 is refused here, unlike in the skip column of the data rows, where 0 means no.
            if (!wholeCell(cell(column, r), value) || (value != 1 && value != 2)) {
                logError(kNoValidValue);
                return failAt(r);
            }
            out[r] = value == 1 ? 1 : 0;
        }
        return true;
    }

    // The file counts electrodes from 1 and the set from 0, so number 1 is stored as 0. rowNumbers
    // makes the same shift for data rows; the two must stay alike or ElectrodeLookup finds the
    // wrong electrode.
    bool numbersOnCable(std::int64_t column, IndexVector &out) const {
        if (!out.allocate(rows_))
            return blockMemoryError();
        for (std::size_t r = 0; r < rows_; ++r) {
            std::int64_t value = 0;
            if (!wholeCell(cell(column, r), value)) {
                logError(kNoValidValue);
                return failAt(r);
            }
            if (value <= 0) {
                logError(kOnlyPositiveIds);
                return failAt(r);
            }
            out[r] = value - 1;
        }
        return true;
    }

    // The sign and the size of the type are read separately: a negative value marks a remote
    // electrode, and 1 or -1 marks a borehole electrode. So 0 is neither, 1 is borehole, -1 is
    // both and -2 is remote only.
    bool types(std::int64_t column, ByteVector &remote, ByteVector &borehole) const {
        if (!remote.allocate(rows_) || !borehole.allocate(rows_))
            return blockMemoryError();
        for (std::size_t r = 0; r < rows_; ++r) {
            std::int64_t value = 0;
            if (!wholeCell(cell(column, r), value)) {
                logError(kNoValidValue);
                return failAt(r);
            }
            remote[r] = value < 0 ? 1 : 0;
            borehole[r] = value == 1 || value == -1 ? 1 : 0;
        }
        return true;
    }

    // Cable names in order of first appearance, compared without regard to letter case.
    bool cables(std::int64_t column, IndexVector &indices, WStringList &names) const {
        if (!indices.allocate(rows_))
            return blockMemoryError();
        // The map reports lack of memory by an exception, while the vectors and lists report it by
        // their return value; both end in the same error.
        try {
            NameIndex known;
            for (std::size_t r = 0; r < rows_; ++r) {
                const WString &name = cell(column, r);
                // names.count() is taken before the name is appended, so it is the place the new
                // name will get. The cells "A", "b", "a" give the indices 0, 1, 0 and the names
                // "A" and "b": the first spelling is the one kept.
                auto [it, added] =
                    known.try_emplace(foldCase(name), static_cast<std::int64_t>(names.count()));
                if (added && !names.append(name))
                    return blockMemoryError();
                indices[r] = it->second;
            }
        } catch (const std::bad_alloc &) {
            return blockMemoryError();
        }
        return true;
    }

    // The row of the last refusal; kNoRow when none was refused or memory ran out.
    std::size_t failedRow() const { return failedRow_; }

private:
    const WString &cell(std::int64_t column, std::size_t row) const {
        return table_.cell(field(column), row);
    }

    // Records the row for failedRow() and returns false for the reader to pass on. It logs
    // nothing, so the error must have been logged before.
    bool failAt(std::size_t row) const {
        failedRow_ = row;
        return false;
    }

    const StringTable &table_;
    std::size_t rows_;
    // Mutable because the const readers set it. Running out of memory leaves it alone, and since
    // buildElectrodes stops at the first failure it is then still kNoRow.
    mutable std::size_t failedRow_ = kNoRow;
};

// A vector that already has n entries was read from its column and stays as it is; one whose
// column is absent is still empty and gets the default. For n = 0 both cases look the same and
// nothing needs filling.
template <class T> bool fillDefault(Vector<T> &v, std::size_t n, T value) {
    if (v.count() == n)
        return true;
    if (!v.allocate(n))
        return blockMemoryError();
    v.fill(value);
    return true;
}

// Reads the columns into local vectors and moves them into the set only when all have passed, so a
// refused cell never leaves a set with some columns new and others missing. Every vector ends up
// with n entries, one for each electrode row.
bool buildElectrodes(const ConfigBlocks &blocks, const FilePath &path, const EngineSettings &s,
                     ElectrodeSet &set) {
    const StringTable &table = blocks.electrodeTable;
    const std::size_t n = table.columns();
    ElectrodeColumns columns(table);
    DoubleVector x, y, z, terrain;
    ByteVector transmit, receive, remote, borehole, skip, roll;
    IndexVector cable, number;
    WStringList names;
    // A refused cell's row is named by its line; memory running out names none.
    auto refused = [&] { return rowPlace(path, blocks.electrodeRowLines, columns.failedRow()); };

    if (hasColumn(s.elecXCol) && !columns.positions(s.elecXCol, x))
        return refused();
    if (hasColumn(s.elecYCol) && !columns.positions(s.elecYCol, y))
        return refused();
    if (hasColumn(s.elecZCol) && !columns.positions(s.elecZCol, z))
        return refused();
    if (hasColumn(s.elecElevCol) && !columns.positions(s.elecElevCol, terrain))
        return refused();
    if (hasColumn(s.elecCableCol) && !columns.cables(s.elecCableCol, cable, names))
        return refused();
    if (hasColumn(s.elecTxCol) && !columns.flags(s.elecTxCol, transmit))
        return refused();
    if (hasColumn(s.elecRxCol) && !columns.flags(s.elecRxCol, receive))
        return refused();
    if (hasColumn(s.elecIdCol) && !columns.numbersOnCable(s.elecIdCol, number))
        return refused();
    if (hasColumn(s.elecTypeCol) && !columns.types(s.elecTypeCol, remote, borehole))
        return refused();
    if (hasColumn(s.elecSkipCol) && !columns.flags(s.elecSkipCol, skip))
        return refused();

    // Without a cable column all electrodes lie on a single cable named "1": its index 0 is what
    // the default fill below gives each electrode. A list that does not hold exactly one name
    // means that memory ran out.
    if (!hasColumn(s.elecCableCol)) {
        names = WStringList::single(WString("1"));
        if (names.count() != 1)
            return blockMemoryError();
    }
    // This must follow the readers, because fillDefault tells an absent column by its empty
    // vector. By default an electrode lies at 0, may both transmit and receive, and is neither
    // remote, in a borehole nor skipped.
    bool ok = fillDefault(x, n, 0.0) && fillDefault(y, n, 0.0) && fillDefault(z, n, 0.0) &&
              fillDefault(terrain, n, 0.0) && fillDefault<std::int64_t>(cable, n, 0) &&
              fillDefault<std::uint8_t>(transmit, n, 1) && fillDefault<std::uint8_t>(receive, n, 1) &&
              fillDefault<std::int64_t>(number, n, 0) && fillDefault<std::uint8_t>(remote, n, 0) &&
              fillDefault<std::uint8_t>(borehole, n, 0) && fillDefault<std::uint8_t>(skip, n, 0) &&
              fillDefault<std::uint8_t>(roll, n, 0);
    if (!ok)
        return false;
    // Repeats are looked for only when the file numbers its electrodes. Without that column every
    // number is 0, and each electrode after the first of a cable would be reported. Repeats only
    // warn; false means that memory ran out. No held set is passed, since the file's electrodes
    // replace the loaded ones.
    if (hasColumn(s.elecIdCol) &&
        !warnRepeatedElectrodes(cable, number, names, blocks.electrodeRowLines, nullptr))
        return false;

    // Nothing from here on can refuse the file, so the set receives all its columns together.
    set.x = std::move(x);
    set.y = std::move(y);
    set.z = std::move(z);
    set.terrainElevation = std::move(terrain);
    set.canTransmit = std::move(transmit);
    set.canReceive = std::move(receive);
    set.isRemote = std::move(remote);
    set.isBorehole = std::move(borehole);
    set.cableIndex = std::move(cable);
    set.electrodeNumber = std::move(number);
    set.cableNames = std::move(names);
    set.skip = std::move(skip);
    set.roll = std::move(roll);
    set.count = n;
    return true;
}

// ---- Quadrupoles ----

// Finds electrodes by number, or by cable and number: the first electrode of the set that fits.
class ElectrodeLookup {
public:
    // Must be called once before any lookup. It returns false only when memory runs out and leaves
    // the logging to the caller.
    bool build(const ElectrodeSet &set) {
        try {
            std::size_t n = std::min(set.electrodeNumber.count(), set.cableIndex.count());
            byNumber_.reserve(n);
            byCableAndNumber_.reserve(n);
            for (std::size_t e = 0; e < n; ++e) {
                auto position = static_cast<std::int64_t>(e);
                // try_emplace keeps an entry that is already there, so of several electrodes with
                // the same key the earliest wins. That is the choice warnRepeatedElectrodes
                // announces to the user.
                byNumber_.try_emplace(set.electrodeNumber[e], position);
                byCableAndNumber_.try_emplace({set.cableIndex[e], set.electrodeNumber[e]}, position);
            }
            for (std::size_t c = 0; c < set.cableNames.count(); ++c)
                cables_.try_emplace(foldCase(set.cableNames[c]), static_cast<std::int64_t>(c));
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    // Position of the cable name in the cable list; -1 when there is none.
    std::int64_t cable(const WString &name) const {
        auto it = cables_.find(foldCase(name));
        return it == cables_.end() ? -1 : it->second;
    }

    // cable -1: any cable. -1 when no electrode fits.
    std::int64_t electrode(std::int64_t cable, std::int64_t number) const {
        // If number 4 sits at position 4 on cable 0 and at position 12 on cable 1, then cable -1
        // gives 4, the earlier one, and cable 1 gives 12.
        if (cable == -1) {
            auto it = byNumber_.find(number);
            return it == byNumber_.end() ? -1 : it->second;
        }
        auto it = byCableAndNumber_.find({cable, number});
        return it == byCableAndNumber_.end() ? -1 : it->second;
    }

private:
    std::unordered_map<std::int64_t, std::int64_t> byNumber_;
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::int64_t, PairHash> byCableAndNumber_;
    NameIndex cables_;
};

// What buildQuadrupoles hands back to applySteps. The factors are held apart from the dataset's
// own, because recomputeGeometricFactors overwrites those from the electrode positions, while the
// apparent values must be divided by the factor that belongs to the file.
struct DataBuild {
    bool built = false;     // quadrupoles were made from the file's rows
    DoubleVector rowFactor; // K of each kept quadrupole as the file or the electrodes give it
};

class DataRows {
public:
    // Keeps a reference only, so the table must outlive this object.
    explicit DataRows(const StringTable &table) : table_(table) {}

    const WString &cell(std::int64_t column, std::size_t row) const {
        return table_.cell(field(column), row);
    }

    // The cell as a number; absentValue when the column is absent.
    bool number(std::int64_t column, std::size_t row, double absentValue, double &out) const {
        if (!hasColumn(column)) {
            out = absentValue;
            return true;
        }
        if (!cell(column, row).toDouble(out)) {
            logError(kNoValidValue);
            return false;
        }
        if (!std::isfinite(out))
            return invalidRowError(table_, row);
        return true;
    }

private:
    const StringTable &table_;
};

// The calculated columns of the kept quadrupoles, built aside until every row has been read.
struct CalculatedColumns {
    // Indexed by kept quadrupole, not by row of the file; the two drift apart as soon as a
    // degenerate row is left out.
    DoubleVector res, ip, resInvStd, ipInvStd;
};

// One data row as the file gives it.
struct DataRowValues {
    std::int64_t electrode[4] = {-1, -1, -1, -1}; // A, B, M and N
    double factor = 0;
    // rowSkip leaves this alone when there is no skip column, so the 0 here is what an unmarked
    // row gets.
    std::uint8_t skip = 0;
    double current = 0, resistance = 0, chargeability = 0, resStd = 0, ipStd = 0;
    // Calculated values still as the file writes them. In spite of their names, resInvStd and
    // ipInvStd hold plain standard deviations here; keepDataRow inverts them.
    double res = 0, ip = 0, resInvStd = 0, ipInvStd = 0;
};

// Room is made for every row of the file, as the number of degenerate rows is not known yet.
// commitQuadrupoles cuts the vectors afterwards.
bool allocateCalculatedColumns(std::size_t rows, CalculatedColumns &calc, DataBuild &result) {
    if (!calc.res.allocate(rows) || !calc.ip.allocate(rows) || !calc.resInvStd.allocate(rows) ||
        !calc.ipInvStd.allocate(rows) || !result.rowFactor.allocate(rows))
        return blockMemoryError();
    return true;
}

// The cable of each role; -1 where the file has no cable column for it.
bool rowCables(const DataRows &cells, std::size_t row, const EngineSettings &s, const ElectrodeLookup &lookup,
               std::int64_t (&cable)[4]) {
    // A role without a cable column keeps the -1 that the caller put in, which
    // ElectrodeLookup::electrode takes as any cable.
    const std::int64_t cableColumns[4] = {s.dataACableCol, s.dataBCableCol, s.dataMCableCol, s.dataNCableCol};
    for (int role = 0; role < 4; ++role) {
        if (!hasColumn(cableColumns[role]))
            continue;
        cable[role] = lookup.cable(cells.cell(cableColumns[role], row));
        // An unknown name must be refused here. Passed on, its -1 would mean any cable, and the
        // row would quietly take an electrode of the same number from another cable.
        if (cable[role] == -1) {
            logError(kInvalidCableName);
            return false;
        }
    }
    return true;
}

// The electrode number of each role, counted from 0.
bool rowNumbers(const DataRows &cells, std::size_t row, const EngineSettings &s, std::int64_t (&number)[4]) {
    // The columns are read without asking whether they exist: applySteps calls buildQuadrupoles
    // only when all four of them are set.
    const std::int64_t numberColumns[4] = {s.dataAElecCol, s.dataBElecCol, s.dataMElecCol, s.dataNElecCol};
    for (int role = 0; role < 4; ++role) {
        std::int64_t value = 0;
        if (!wholeCell(cells.cell(numberColumns[role], row), value)) {
            logError(kNoValidValue);
            return false;
        }
        if (value <= 0) {
            logError(kOnlyPositiveIds);
            return false;
        }
        number[role] = value - 1;
    }
    return true;
}

// Turns each cable and number into a position in the electrode set. A number that no electrode
// carries makes the file invalid; the message names the file, and buildQuadrupoles adds the place
// of the row.
bool rowElectrodes(const ElectrodeLookup &lookup, const std::int64_t (&cable)[4],
                   const std::int64_t (&number)[4], const FilePath &path, std::int64_t (&electrode)[4]) {
    for (int role = 0; role < 4; ++role) {
        electrode[role] = lookup.electrode(cable[role], number[role]);
        if (electrode[role] == -1) {
            logError(WString(msg::kInvalidFile) + path.text());
            return false;
        }
    }
    return true;
}

// The file's geometric factor, or the electrodes' own when the file has none.
bool rowFactor(const DataRows &cells, std::size_t row, const EngineSettings &s, const SurveyProblem &survey,
               DataRowValues &values) {
    if (hasColumn(s.dataGeomFactCol))
        return cells.number(s.dataGeomFactCol, row, 0.0, values.factor);
    // The electrodes must have been found already. Degenerate rows are dropped only after the
    // whole row has been read, so geometricFactor is also called for rows with two roles on one
    // electrode.
    const std::int64_t(&electrode)[4] = values.electrode;
    values.factor =
        geometricFactor(survey.electrodes, electrode[0], electrode[1], electrode[2], electrode[3]);
    return true;
}

// Any whole number other than 0 marks the row as skipped, so 1, 2 and -1 all give 1. An absent
// column leaves skip as the caller set it.
bool rowSkip(const DataRows &cells, std::size_t row, const EngineSettings &s, std::uint8_t &skip) {
    if (!hasColumn(s.dataSkipCol))
        return true;
    std::int64_t value = 0;
    if (!wholeCell(cells.cell(s.dataSkipCol, row), value)) {
        logError(kNoValidValue);
        return false;
    }
    skip = value != 0 ? 1 : 0;
    return true;
}

// The measured and calculated values; -1 for an absent column.
bool rowValues(const DataRows &cells, std::size_t row, const EngineSettings &s, DataRowValues &v) {
    // The chain ends at the first refused cell, so a bad row logs one error even when several of
    // its cells are wrong. A -1 written in the file cannot be told from an absent column
    // afterwards.
    return cells.number(s.dataICurrCol, row, -1.0, v.current) &&
           cells.number(s.dataResCol, row, -1.0, v.resistance) &&
           cells.number(s.dataIpWindCol, row, -1.0, v.chargeability) &&
           cells.number(s.dataStdResCol, row, -1.0, v.resStd) &&
           cells.number(s.dataStdIpCol, row, -1.0, v.ipStd) &&
           cells.number(s.dataCalcResCol, row, -1.0, v.res) &&
           cells.number(s.dataCalcIpCol, row, -1.0, v.ip) &&
           cells.number(s.dataCalcStdResCol, row, -1.0, v.resInvStd) &&
           cells.number(s.dataCalcStdIpCol, row, -1.0, v.ipInvStd);
}

// The steps build on one another: cables and numbers give the electrodes, and these give the
// factor when the file has none. The first step that fails has logged its error and ends the row.
bool readDataRow(const DataRows &cells, std::size_t row, const EngineSettings &s, const SurveyProblem &survey,
                 const ElectrodeLookup &lookup, const FilePath &path, DataRowValues &values) {
    std::int64_t cable[4] = {-1, -1, -1, -1};
    std::int64_t number[4] = {0, 0, 0, 0};
    return rowCables(cells, row, s, lookup, cable) && rowNumbers(cells, row, s, number) &&
           rowElectrodes(lookup, cable, number, path, values.electrode) &&
           rowFactor(cells, row, s, survey, values) && rowSkip(cells, row, s, values.skip) &&
           rowValues(cells, row, s, values);
}

void warnDegenerateRow(const ConfigBlocks &blocks, std::size_t row) {
    std::int64_t line = row < blocks.dataRowLines.count() ? blocks.dataRowLines[row] : 0;
    logMessage(WString("Warning: Skipped data row ") + formatUnsigned(row + 1) + WString(" (line ") +
               formatUnsigned(static_cast<std::uint64_t>(line)) +
               WString("): its electrodes A, B, M and N are not all different"));
}

// The row becomes quadrupole `kept`, its calculated values and factor go aside at the same place.
bool keepDataRow(Dataset &data, std::size_t kept, const DataRowValues &values, const EngineSettings &s,
                 CalculatedColumns &calc, DataBuild &result) {
    const std::int64_t(&electrode)[4] = values.electrode;
    const double factor = values.factor;
    if (!data.setQuadrupole(kept, electrode[0], electrode[1], electrode[2], electrode[3], factor, values.skip,
                            values.current, values.resistance, values.chargeability, values.resStd,
                            values.ipStd))
        return false;
    // The result is 1 / standard deviation, with -1 for an absent or non-positive one. When
    // dataAppres is false the file's values are apparent, and the resistance is the value divided
    // by the factor. With factor 20 and deviation 4, the deviation of the resistance is 4 / 20 =
    // 0.2 and its inverse is 5, which is factor / v.
    auto inverseStd = [&](double v) { return v <= 0 ? -1.0 : (s.dataAppres ? 1.0 / v : factor / v); };
    const double res = values.res;
    // With an IP scale of 1000, a file value of 50 and a calculated resistance of 2, the response
    // is -(50 / 1000) * 2 = -0.1. A value of 0 or -1 is stored as it stands, and where the
    // resistance is 0 or -1 there is nothing to multiply by, so the response becomes -1, absent.
    const double ip = values.ip;
    calc.res[kept] = res;
    // The file holds the calculated chargeability that the writer makes of the response
    // (minus response / resistance times the IP scale); turn it back, so that a saved file loads
    // and saves again unchanged.
    if (ip == -1 || ip == 0)
        calc.ip[kept] = ip;
    else if (res == -1 || res == 0)
        calc.ip[kept] = -1;
    else
        calc.ip[kept] = -(ip / s.dataIpScale) * res;
    calc.resInvStd[kept] = inverseStd(values.resInvStd);
    calc.ipInvStd[kept] = inverseStd(values.ipInvStd);
    // Needed by resistancesFromApparentValues, which runs after all rows have been read.
    result.rowFactor[kept] = factor;
    return true;
}

// The data set and the columns built aside are cut to the kept quadrupoles; the columns go to the workspace.
bool commitQuadrupoles(std::size_t kept, Dataset &data, CalculatedColumns &calc, DataBuild &result,
                       SolverWorkspace &work) {
    if (!data.truncate(kept))
        return blockMemoryError();
    // head takes the last index to keep, not a count: for 3 kept quadrupoles head(2) gives entries
    // 0 to 2. With none kept, kept - 1 would wrap to the largest size, hence the separate branch.
    // A count other than kept afterwards means that memory ran out.
    auto cut = [kept](DoubleVector &v) {
        if (kept == 0)
            v.clear();
        else
            v = v.head(kept - 1);
        return v.count() == kept;
    };
    if (!cut(calc.res) || !cut(calc.ip) || !cut(calc.resInvStd) || !cut(calc.ipInvStd) ||
        !cut(result.rowFactor))
        return blockMemoryError();
    // The workspace is written only after every cut has succeeded, so its four columns always have
    // the same length here, one entry for each quadrupole of the dataset.
    work.calcResistance = std::move(calc.res);
    work.calcIpResponse = std::move(calc.ip);
    work.calcResistanceInvStd = std::move(calc.resInvStd);
    work.calcIpInvStd = std::move(calc.ipInvStd);
    // Set even when every row was degenerate and no quadrupole was kept.
    result.built = true;
    return true;
}

// Reads the data rows one by one into the dataset, looking electrodes up in survey.electrodes,
// which must hold the set that belongs to this file. A refused row ends the load, while a
// degenerate row is only left out and the following rows close the gap: if row 2 of rows 0 to 4 is
// degenerate, row 3 becomes quadrupole 2 and four are kept.
bool buildQuadrupoles(const ConfigBlocks &blocks, const FilePath &path, const EngineSettings &s,
                      const SurveyProblem &survey, DataBuild &result) {
    const std::size_t rows = blocks.dataRows;
    Dataset &data = survey.dataset;
    ElectrodeLookup lookup;
    if (!lookup.build(survey.electrodes))
        return blockMemoryError();
    if (!data.resize(rows))
        return false;
    CalculatedColumns calc;
    if (!allocateCalculatedColumns(rows, calc, result))
        return false;

    DataRows cells(blocks.dataTable);
    std::size_t kept = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        // Made anew for each row, so every row starts from the defaults and nothing of the row
        // before it can remain.
        DataRowValues values;
        if (!readDataRow(cells, row, s, survey, lookup, path, values))
            return rowPlace(path, blocks.dataRowLines, row);
        // Two roles on one electrode make no quadrupole: the row is left out rather than kept as
        // a placeholder with made-up values.
        if (Dataset::isDegenerate(values.electrode[0], values.electrode[1], values.electrode[2],
                                  values.electrode[3])) {
            warnDegenerateRow(blocks, row);
            continue;
        }
        if (!keepDataRow(data, kept, values, s, calc, result))
            return false;
        ++kept;
    }
    return commitQuadrupoles(kept, data, calc, result, survey.workspace);
}

// ---- Surfaces ----

bool isTopographySurface(const ConfigBlocks &blocks, std::size_t surface) {
    // A negative index means that no surface was marked as topography, and the first one then
    // takes that part. At most one surface is the topography; the others are layers, read with the
    // layer column settings.
    std::int64_t topography = blocks.firstTopographySurface >= 0 ? blocks.firstTopographySurface : 0;
    return static_cast<std::int64_t>(surface) == topography;
}

// A surface row whose coordinate lies beyond the position bound is no valid value: its numbers follow as
// the reader took them, one tab apart. Columns that are not coordinates may hold any number.
bool surfacePositionsBounded(const NumberTable &surface, bool ground, const EngineSettings &s,
                             const FilePath &path) {
    // Which three settings apply depends on whether the surface is the ground, so `ground` must
    // come from isTopographySurface for this same surface. Absent columns are passed over below.
    const std::int64_t columns[3] = {ground ? s.topoXCol : s.layerXCol, ground ? s.topoYCol : s.layerYCol,
                                     ground ? s.topoZCol : s.layerZCol};
    for (std::size_t r = 0; r < surface.rowCount; ++r) {
        bool bounded = true;
        for (std::int64_t column : columns)
            bounded = bounded && (!hasColumn(column) || withinPositionBound(surface.value(field(column), r)));
        if (bounded)
            continue;
        std::u16string row;
        for (std::size_t f = 0; f < surface.fieldCount; ++f) {
            if (f != 0)
                row.push_back(u'\t');
            appendConfigNumber(row, surface.value(f, r));
        }
        logError(kNoValidValue);
        logError(WString(std::move(row)));
        return rowPlace(path, surface.rowLines, r);
    }
    return true;
}

// Validates each surface that holds rows; the topography is emptied once the first has passed.
bool checkSurfaceColumns(const ConfigBlocks &blocks, const EngineSettings &s, const FilePath &path,
                         Topography &topography) {
    for (std::size_t i = 0; i < blocks.surfaces.count(); ++i) {
        const NumberTable &surface = blocks.surfaces[i];
        // The column settings of an empty surface are not checked, as no value will be read
        // through them.
        if (!surface.hasRows())
            continue;
        bool ok =
            isTopographySurface(blocks, i)
                ? checkColumns(
                      {{"topo_x_col", s.topoXCol}, {"topo_y_col", s.topoYCol}, {"topo_z_col", s.topoZCol}},
                      surface.fieldCount)
                : checkColumns({{"layer_x_col", s.layerXCol},
                                {"layer_y_col", s.layerYCol},
                                {"layer_z_col", s.layerZCol}},
                               surface.fieldCount);
        if (!ok || !surfacePositionsBounded(surface, isTopographySurface(blocks, i), s, path))
            return false;
        // Stands after the checks, so a refusal in the first surface with rows leaves the loaded
        // topography as it was, while one in a later surface finds it already emptied.
        topography.clear();
    }
    return true;
}

// An absent column or a surface without rows leaves the vector empty and still counts as success,
// so a reader of the topography must not assume that X, Y and Z have the same length.
bool surfaceColumn(const NumberTable &surface, std::int64_t column, DoubleVector &out) {
    out.clear();
    if (!hasColumn(column) || !surface.hasRows())
        return true;
    if (!out.allocate(surface.rowCount))
        return blockMemoryError();
    for (std::size_t r = 0; r < surface.rowCount; ++r)
        out[r] = surface.value(field(column), r);
    return true;
}

// Every surface keeps its place, also one without rows, so that index i means the same surface in
// blocks.surfaces and in all four lists of the topography.
bool buildTopography(const ConfigBlocks &blocks, const EngineSettings &s, Topography &topo) {
    const std::size_t n = blocks.surfaces.count();
    if (!topo.surfaceX.allocate(n) || !topo.surfaceY.allocate(n) || !topo.surfaceZ.allocate(n) ||
        !topo.isTopography.allocate(n)) {
        topo.clear();
        return blockMemoryError();
    }
    for (std::size_t i = 0; i < n; ++i) {
        bool ground = isTopographySurface(blocks, i);
        const NumberTable &surface = blocks.surfaces[i];
        if (!surfaceColumn(surface, ground ? s.topoXCol : s.layerXCol, topo.surfaceX[i]) ||
            !surfaceColumn(surface, ground ? s.topoYCol : s.layerYCol, topo.surfaceY[i]) ||
            !surfaceColumn(surface, ground ? s.topoZCol : s.layerZCol, topo.surfaceZ[i]))
            return false;
        topo.isTopography[i] = ground ? 1 : 0;
    }
    return true;
}

// ---- Mesh ----

bool buildMesh(const ConfigBlocks &blocks, const EngineSettings &s, Mesh &mesh) {
    // checkMeshSize must have passed and both blocks must have rows. Each size is then at least 2,
    // so nx - 1 cannot wrap, and the loops below read exactly the rows that the tables hold.
    const auto nx = static_cast<std::uint64_t>(s.meshNodeXSize);
    const auto ny = static_cast<std::uint64_t>(s.meshNodeYSize);
    const auto nz = static_cast<std::uint64_t>(s.meshNodeZSize);
    // The node grid is two places longer along each axis than the file's, whose nodes go to places
    // 1 to nx. With nx = 5 there are 7 node places and 4 cells along x. The outer places keep the
    // 0.0 filled in below.
    if (!mesh.allocate(nx + 2, ny + 2, nz + 2, nx - 1, ny - 1, nz - 1))
        return blockMemoryError();
    mesh.nodes.fill(0.0);

    const NumberTable &nodes = blocks.meshNodeTable;
    // Runs through the node rows in the order the file must have: x fastest, then y, then z. With
    // 3 nodes along x, the node i = 1, j = 2, k = 1 is read from row 3. Swapping the loops would
    // scramble the mesh without any error.
    std::size_t row = 0;
    for (std::size_t k = 1; k <= nz; ++k)
        for (std::size_t j = 1; j <= ny; ++j)
            for (std::size_t i = 1; i <= nx; ++i, ++row) {
                std::size_t column = mesh.nodeColumn(i, j, k);
                mesh.nodes(0, column) = nodes.value(field(s.meshNodeXCol), row);
                mesh.nodes(1, column) = nodes.value(field(s.meshNodeYCol), row);
                mesh.nodes(2, column) = nodes.value(field(s.meshNodeZCol), row);
                if (hasColumn(s.meshNodeTypeCol))
                    mesh.nodeInForeground[column] = nodes.value(field(s.meshNodeTypeCol), row) == 1.0 ? 1 : 0;
            }

    // Each cell records the node columns of its eight corners. These are columns of the enlarged
    // node grid, not row numbers of the file.
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                std::size_t cell = mesh.cellColumn(i, j, k);
                for (unsigned c = 0; c < 8; ++c)
                    mesh.cellCorners(c, cell) = static_cast<std::int64_t>(mesh.cornerNodeColumn(i, j, k, c));
            }

    const NumberTable &model = blocks.modelTable;
    const std::size_t cells = model.rowCount;
    // Fields are the rows of the value matrix, so one row of it is one model column over all
    // cells. A result that is not as long as the number of cells is taken as lack of memory.
    auto modelColumn = [&](std::int64_t column) { return model.values.row(field(column)); };
    if (hasColumn(s.modelResCol)) {
        DoubleVector values = modelColumn(s.modelResCol);
        if (values.count() != cells)
            return blockMemoryError();
        // The file gives resistivity and the mesh holds conductivity, so 50 becomes 1 / 50 = 0.02.
        mesh.conductivity = DoubleVector::scalarOver(1.0, std::move(values));
    }
    if (hasColumn(s.modelIpCol)) {
        DoubleVector values = modelColumn(s.modelIpCol);
        if (values.count() != cells)
            return blockMemoryError();
        mesh.chargeability = values.dividedByIpScale(s.dataIpScale);
    }
    if (hasColumn(s.modelSensitivityCol)) {
        mesh.sensitivity = modelColumn(s.modelSensitivityCol);
        if (mesh.sensitivity.count() != cells)
            return blockMemoryError();
    }
    // Values and name are appended together, so that an entity has the same index in both lists of
    // the mesh. An entity without a column is passed over in both, so its successors get a lower
    // index in the mesh than in the settings.
    for (std::size_t e = 0; e < s.modelEntityCol.count(); ++e) {
        if (!hasColumn(s.modelEntityCol[e]))
            continue;
        DoubleVector values = modelColumn(s.modelEntityCol[e]);
        if (values.count() != cells || !mesh.entityValues.appendRow(std::move(values)) ||
            !mesh.entityNames.append(s.modelEntityName[e]))
            return blockMemoryError();
    }
    if (!mesh.setParityFlags())
        return blockMemoryError();
    return true;
}

// The loaded quadrupoles stay when the file has no data rows; they must still name electrodes of
// the set that replaces the loaded one.
bool keptQuadrupolesFit(const Dataset &data, std::size_t electrodeCount) {
    const IndexMatrix &q = data.quadrupoles;
    std::size_t n = std::min<std::size_t>(data.count, q.columns());
    for (std::size_t r = 0; r < q.rows(); ++r)
        for (std::size_t c = 0; c < n; ++c) {
            // -1 stands for no electrode and always fits. Otherwise the position must lie below
            // the new count: with 48 electrodes in the file, 47 is the highest that passes.
            std::int64_t e = q(r, c);
            if (e != -1 && (e < 0 || static_cast<std::uint64_t>(e) >= electrodeCount))
                return false;
        }
    return true;
}

// Runs at the end of every successful load, also when only the electrodes were replaced and the
// quadrupoles stayed, since their factors depend on the positions. It overwrites a factor that
// came from the file. No path returns false.
bool recomputeGeometricFactors(const ElectrodeSet &electrodes, Dataset &data) {
    const IndexMatrix &q = data.quadrupoles;
    std::size_t n = static_cast<std::size_t>(data.count);
    if (n == 0)
        return true;
    if (q.rows() < 4 || q.columns() < n || data.geometricFactors.count() < n)
        return true; // nothing consistent to compute on
    for (std::size_t c = 0; c < n; ++c)
        data.geometricFactors[c] = geometricFactor(electrodes, q(0, c), q(1, c), q(2, c), q(3, c));
    return true;
}

// The electrode columns name fields of the #elec rows.
bool checkElectrodeColumns(const ConfigBlocks &blocks, const EngineSettings &s) {
    // The bound is the number of fields in an electrode row, which the table holds as rows().
    return checkColumns({{"elec_cable_col", s.elecCableCol},
                         {"elec_id_col", s.elecIdCol},
                         {"elec_x_col", s.elecXCol},
                         {"elec_y_col", s.elecYCol},
                         {"elec_z_col", s.elecZCol},
                         {"elec_elev_col", s.elecElevCol},
                         {"elec_type_col", s.elecTypeCol},
                         {"elec_tx_col", s.elecTxCol},
                         {"elec_rx_col", s.elecRxCol},
                         {"elec_skip_col", s.elecSkipCol},
                         {"elec_roll_col", s.elecRollCol}},
                        blocks.electrodeTable.rows());
}

// The data columns name fields of the #data rows.
bool checkDataColumns(const ConfigBlocks &blocks, const EngineSettings &s) {
    return checkColumns({{"data_id_col", s.dataIdCol},
                         {"data_a_cable_col", s.dataACableCol},
                         {"data_a_elec_col", s.dataAElecCol},
                         {"data_b_cable_col", s.dataBCableCol},
                         {"data_b_elec_col", s.dataBElecCol},
                         {"data_m_cable_col", s.dataMCableCol},
                         {"data_m_elec_col", s.dataMElecCol},
                         {"data_n_cable_col", s.dataNCableCol},
                         {"data_n_elec_col", s.dataNElecCol},
                         {"data_quad_x_col", s.dataQuadXCol},
                         {"data_quad_y_col", s.dataQuadYCol},
                         {"data_quad_z_col", s.dataQuadZCol},
                         {"data_geom_fact_col", s.dataGeomFactCol},
                         {"data_res_col", s.dataResCol},
                         {"data_ip_wind_col", s.dataIpWindCol},
                         {"data_std_res_col", s.dataStdResCol},
                         {"data_std_ip_col", s.dataStdIpCol},
                         {"data_calc_res_col", s.dataCalcResCol},
                         {"data_calc_ip_col", s.dataCalcIpCol},
                         {"data_calc_std_res_col", s.dataCalcStdResCol},
                         {"data_calc_std_ip_col", s.dataCalcStdIpCol},
                         {"data_i_curr_col", s.dataICurrCol},
                         {"data_skip_col", s.dataSkipCol}},
                        blocks.dataTable.rows());
}

// The node and model columns name fields of their rows, and the entity lists match; a block with
// rows empties the mesh it replaces.
bool checkMeshBlockColumns(const ConfigBlocks &blocks, const EngineSettings &s, Mesh &mesh) {
    const NumberTable &nodes = blocks.meshNodeTable;
    const NumberTable &model = blocks.modelTable;
    if (nodes.hasRows()) {
        if (!checkColumns({{"mesh_node_x_col", s.meshNodeXCol},
                           {"mesh_node_y_col", s.meshNodeYCol},
                           {"mesh_node_z_col", s.meshNodeZCol},
                           {"mesh_node_type_col", s.meshNodeTypeCol}},
                          nodes.fieldCount))
            return false;
        // Comes after the node columns have passed, so a bad setting there does not cost the
        // loaded mesh. A failure in a later check does find it emptied.
        mesh.clear();
    }
    if (model.hasRows()) {
        if (!checkColumns({{"model_res_col", s.modelResCol},
                           {"model_ip_col", s.modelIpCol},
                           {"model_sensitivity_col", s.modelSensitivityCol}},
                          model.fieldCount))
            return false;
        for (std::int64_t column : s.modelEntityCol)
            if (hasColumn(column) && !checkColumnIndex(static_cast<std::uint64_t>(column),
                                                       WString("model_entity_col"), model.fieldCount))
                return false;
        // buildMesh takes the name at the same index as the column, so the two lists must be
        // equally long even where some columns are absent.
        if (s.modelEntityCol.count() != s.modelEntityName.count()) {
            logError("Error: Wrong entity size");
            return false;
        }
        mesh.clear();
    }

    return true;
}

// The node rows number x size times y size times z size and the model rows one fewer along each
// axis.
bool checkMeshSize(const ConfigBlocks &blocks, const EngineSettings &s) {
    const NumberTable &nodes = blocks.meshNodeTable;
    const NumberTable &model = blocks.modelTable;
    // The size settings matter only with mesh rows; a file without them loads whatever the sizes
    // are.
    if (!nodes.hasRows() && !model.hasRows())
        return true;
    const auto nx = static_cast<std::uint64_t>(s.meshNodeXSize);
    const auto ny = static_cast<std::uint64_t>(s.meshNodeYSize);
    const auto nz = static_cast<std::uint64_t>(s.meshNodeZSize);
    std::uint64_t expected = 0;
    // Sizes 3, 3 and 2 ask for 18 node rows and 2 * 2 * 1 = 4 model rows. A product that does not
    // fit in 64 bits is refused just like a wrong count.
    if (!product(nx, ny, nz, expected) || expected != nodes.rowCount) {
        logError("Error: Wrong mesh size");
        return false;
    }
    // A size of 0 leaves no cell (and, from the check above, no node row).
    std::uint64_t cells = 0;
    // The sizes are tested first because 0 - 1 would wrap. A product that does not fit is set to
    // the largest number, which no row count reaches, so the comparison below refuses it.
    if (nx != 0 && ny != 0 && nz != 0 && !product(nx - 1, ny - 1, nz - 1, cells))
        cells = std::numeric_limits<std::uint64_t>::max();
    if (cells != model.rowCount) {
        logError("Error: Wrong model size");
        return false;
    }
    return true;
}

// Apparent resistivities become resistances; an absent value (-1) stays absent.
void resistancesFromApparentValues(const DataBuild &data, Dataset &d) {
    // Index q counts kept quadrupoles, in the dataset and in rowFactor alike. With a factor of 20,
    // an apparent value of 100 becomes a resistance of 5 and its deviation of 4 becomes 0.2. A
    // negative deviation means absent and is not divided.
    for (std::size_t q = 0; q < d.count; ++q) {
        double k = data.rowFactor[q];
        if (d.resistance[q] != -1.0)
            d.resistance[q] /= k;
        if (q < d.resistanceStd.count() && d.resistanceStd[q] >= 0)
            d.resistanceStd[q] /= k;
    }
}

// Checks and clears block by block, then builds. Each clearing follows the column check of its own
// block, so an object survives a wrong setting for itself but not always one found later. The
// settings are the engine's shared ones and must already hold what this file sets.
bool applySteps(const FilePath &path, const ConfigBlocks &blocks, const SurveyProblem &survey) {
    const EngineSettings &s = engineSettings();
    const bool hasElectrodes = blocks.electrodeTable.columns() != 0;
    const bool hasData = blocks.dataRows != 0;

    // Stands before anything is cleared, so this refusal leaves the loaded survey as it was.
    if (hasElectrodes && !hasData && survey.dataset.count != 0 &&
        !keptQuadrupolesFit(survey.dataset, blocks.electrodeTable.columns())) {
        logError("Error: The loaded quadrupoles name electrodes that the file does not hold");
        return false;
    }

    // Electrode columns.
    if (hasElectrodes) {
        if (!checkElectrodeColumns(blocks, s))
            return false;
        // Repeated electrode rows are compared only among themselves from here on, as nothing of
        // the loaded set remains.
        survey.electrodes.clear();
    }

    // Data columns.
    if (hasData) {
        if (!checkDataColumns(blocks, s))
            return false;
        survey.dataset.clear();
    }

    // Surfaces.
    if (!blocks.surfaces.isEmpty()) {
        if (!checkSurfaceColumns(blocks, s, path, survey.topography))
            return false;
    }

    // Mesh axes, on every read.
    if (!checkMeshAxisSettings(s.dimGridX, s.foregroundXMax, WString("x")) ||
        !checkMeshAxisSettings(s.dimGridY, s.foregroundYMax, WString("y")) ||
        !checkMeshAxisSettings(s.dimGridZ, s.foregroundZMax, WString("z")))
        return false;

    if (!checkMeshBlockColumns(blocks, s, survey.mesh))
        return false;
    const NumberTable &nodes = blocks.meshNodeTable;
    const NumberTable &model = blocks.modelTable;

    if (!checkMeshSize(blocks, s))
        return false;

    // The mesh is built, and its cells checked, before the other objects are rebuilt from the file.
    Mesh mesh;
    // A mesh needs both blocks. A file with only one of them gets past checkMeshSize only if some
    // size is 1, which leaves no cells; no mesh is built then, and the loaded one has already been
    // cleared.
    const bool meshRows = nodes.hasRows() && model.hasRows();
    if (meshRows) {
        if (!buildMesh(blocks, s, mesh))
            return false;
        const std::size_t flat = firstCellWithoutVolume(mesh);
        // firstCellWithoutVolume returns the number of cells when every cell has a volume. Any
        // other result is the index of the bad cell, which is also its model row, reported counted
        // from 1.
        if (flat != mesh.cellCorners.columns()) {
            logError(WString(msg::kInvalidFile) + path.text());
            logError(WString("Model row ") + formatUnsigned(flat + 1) +
                     WString(": the nodes of this cell enclose no volume (a repeated node or a cell folded "
                             "inside out)"));
            return rowPlace(path, model.rowLines, flat);
        }
    }

    // Has to come before the quadrupoles, which look their electrodes up in this set and may
    // compute their factor from its positions.
    if (hasElectrodes && !buildElectrodes(blocks, path, s, survey.electrodes))
        return false;

    DataBuild data;
    // A data row makes a quadrupole only if all four electrode columns are set; with one of them
    // missing the rows are not read at all.
    const bool quadrupoleColumns = hasColumn(s.dataAElecCol) && hasColumn(s.dataBElecCol) &&
                                   hasColumn(s.dataMElecCol) && hasColumn(s.dataNElecCol);
    if (hasData) {
        if (quadrupoleColumns) {
            if (!buildQuadrupoles(blocks, path, s, survey, data))
                return false;
        } else {
            // The loaded quadrupoles are gone; so are their calculated values.
            survey.workspace.calcResistance.clear();
            survey.workspace.calcIpResponse.clear();
            survey.workspace.calcResistanceInvStd.clear();
            survey.workspace.calcIpInvStd.clear();
        }
    }

    if (!blocks.surfaces.isEmpty() && !buildTopography(blocks, s, survey.topography))
        return false;

    // Moved in only after the electrodes, data and surfaces have been built. Without mesh rows in
    // the file the loaded mesh stays.
    if (meshRows)
        survey.mesh = std::move(mesh);

    // Only quadrupoles just read from the file are converted. Those that stayed loaded already
    // hold resistances, and dividing them again would spoil them.
    if (data.built && !s.dataAppres)
        resistancesFromApparentValues(data, survey.dataset);

    // Last, because it needs the final electrodes and the final quadrupoles.
    return recomputeGeometricFactors(survey.electrodes, survey.dataset);
}

} // namespace

// The first row sets the number of fields. Each row of the file becomes a column of the matrix, as
// in the string tables, and a row that cannot be appended is not counted.
bool NumberTable::appendRow(const DoubleVector &numbers) {
    if (rowCount == 0)
        fieldCount = numbers.count();
    if (fieldCount != 0 && !values.appendColumn(numbers))
        return false;
    // Counted apart from the matrix, because rows without any field add nothing to it and could
    // not be counted there.
    ++rowCount;
    return true;
}

bool warnRepeatedElectrodes(const IndexVector &cableIndex, const IndexVector &electrodeNumber,
                            const WStringList &cableNames, const IndexVector &lines,
                            const ElectrodeSet *held) {
    constexpr std::int64_t kHeld = -1; // the first one was loaded before
    try {
        std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::int64_t, PairHash> firstLine;
        if (held) {
            const std::size_t n = std::min({static_cast<std::size_t>(held->count), held->cableIndex.count(),
                                            held->electrodeNumber.count()});
            for (std::size_t e = 0; e < n; ++e)
                firstLine.try_emplace({held->cableIndex[e], held->electrodeNumber[e]}, kHeld);
        }
        // A row needs a cable, a number and a known line to be compared, so the shortest of the
        // three lists sets the end.
        const std::size_t rows = std::min({cableIndex.count(), electrodeNumber.count(), lines.count()});
        for (std::size_t r = 0; r < rows; ++r) {
            auto [first, added] = firstLine.try_emplace({cableIndex[r], electrodeNumber[r]}, lines[r]);
            if (added)
                continue;
            // A cable index outside the list of names gives an empty name in the warning instead
            // of reading past the list.
            const std::int64_t c = cableIndex[r];
            const WString cable = c >= 0 && static_cast<std::uint64_t>(c) < cableNames.count()
                                      ? cableNames[static_cast<std::size_t>(c)]
                                      : WString();
            const bool before = first->second == kHeld;
            // For a held electrode this text is made from -1 and has no meaning; the message uses
            // it only when `before` is false.
            const WString firstPlace =
                WString("line ") + formatUnsigned(static_cast<std::uint64_t>(first->second));
            logMessage(WString("Warning: Duplicated electrode at line ") +
                       formatUnsigned(static_cast<std::uint64_t>(lines[r])) + WString(": cable ") + cable +
                       WString(", electrode ") +
                       formatUnsigned(static_cast<std::uint64_t>(electrodeNumber[r]) + 1) +
                       (before ? WString(" is already loaded") : WString(" is also at ") + firstPlace) +
                       WString("; both are kept, and data rows that name it use the one ") +
                       (before ? WString("loaded before") : WString("at ") + firstPlace));
        }
    } catch (const std::bad_alloc &) {
        return blockMemoryError();
    }
    return true;
}

bool equalsIgnoreCase(WString a, WString b) {
    // Folding never changes the length, so names of different length are told apart without being
    // folded.
    return a.length() == b.length() && foldCase(a) == foldCase(b);
}

// The index arrives unsigned, so a negative setting has become a very large number and fails the
// same comparison as one past the last field. The last field of 5 has index 4.
bool checkColumnIndex(std::uint64_t index, const WString &key, std::uint64_t fieldCount) {
    if (index < fieldCount)
        return true;
    logError(WString("Error: Bad column index for ") + key);
    return false;
}

bool checkMeshAxisSettings(const DoubleVector &gridSizes, const DoubleVector &foregroundMax,
                           const WString &axis) {
    auto risesStrictly = [](const DoubleVector &v) {
        if (v.isEmpty())
            return false;
        // NaN is looked for separately because a list with one entry has nothing to be compared
        // with and would otherwise pass.
        for (double value : v)
            if (std::isnan(value))
                return false;
        // Equal neighbours are refused as well: 5, 10, 20 passes and 5, 10, 10 does not.
        for (std::size_t i = 1; i < v.count(); ++i)
            if (!(v[i] > v[i - 1]))
                return false;
        return true;
    };
    // The grid sizes only have to be present; the two other lists must also rise. The depths are
    // shared by all three axes, so when they are wrong the error names x, the axis that applySteps
    // checks first.
    if (!gridSizes.isEmpty() && risesStrictly(foregroundMax) &&
        risesStrictly(engineSettings().depthOfInvestigation))
        return true;
    logError(WString("Error: Bad mesh setting for axe ") + axis);
    return false;
}

bool applyConfigurationBlocks(JobContext &job, const FilePath &path, const ConfigBlocks &blocks,
                              const SurveyProblem &survey) {
    if (applySteps(path, blocks, survey))
        return true;
    // The reason has been logged by the step that failed; here the failure is only passed to the
    // job.
    return failJob(job);
}
