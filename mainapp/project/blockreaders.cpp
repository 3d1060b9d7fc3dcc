/*
 * Turns marked blocks of a project text into the tables of Project: electrodes, measured and
 * calculated quadrupole values, and topography. A block is cut into lines, a LineReader splits
 * each line through the project's shared parser and judges its fields, and accepted lines fill
 * rows from 1 upwards in arrays sized for the whole block and trimmed at the end. A bad line is
 * either dropped with a warning or ends the reading; guardedRead turns that end into a log entry
 * and a Failed result, and what was already written to the project stays. The electrode block
 * comes first, since it fills the cable names that the data block looks up. The electrode table is
 * then built from its rows, and the elevations and types are derived from that table.
 */
#include "mainapp/project/blockreaders.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/vectors.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// An error of the reader's own, with its text.
class BlockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest electrode table (compact cables x compact electrode numbers) that is built.
constexpr std::int64_t kMaxLookupCells = 100'000'000;

// The lines of a block: the characters from position 0 to position 1 (1-based), split at every LF (a CR
// before it is dropped); characters after the last line end belong to no line.
std::vector<std::string_view> cutBlock(const std::string &text, const BlockPos &pos) {
    // The views point into text, so text must stay alive and unchanged for as long as the lines
    // are used.
    std::vector<std::string_view> lines;
    // A start one past the last character passes this test; the block is then empty and ends at
    // the check for complete lines below.
    if (pos[0] < 1 || static_cast<std::size_t>(pos[0]) > text.size() + 1)
        throw BlockError("The block starts outside the text.");
    const std::size_t start = static_cast<std::size_t>(pos[0]) - 1;
    // Taking at least pos[0] - 1 keeps end from falling below start, so the unsigned difference
    // below cannot wrap. An end beyond the text is cut to its size.
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max(pos[1], pos[0] - 1)));
    const std::string_view block = std::string_view(text).substr(start, end - start);
    std::size_t s = 0;
    for (std::size_t lf = block.find('\n'); lf != std::string_view::npos; lf = block.find('\n', s)) {
        std::string_view line = block.substr(s, lf - s);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Empty lines are kept too, so that an index into the result plus 1 is the row offset
        // shown in messages. For "a", CR, LF, "b" with positions 1 to 4 the result is just "a": no
        // LF follows "b".
        lines.push_back(line);
        s = lf + 1;
    }
    if (lines.empty())
        throw BlockError("The block holds no complete line.");
    return lines;
}

// The number of the text's line (from 1) that holds the character at a 1-based position.
int lineNumberAt(const std::string &text, std::int32_t position) {
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max(position, 1) - 1));
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n')) +
           1;
}

// The ending shared by messages about a row. Here k counts the lines of the block from 1; it is
// not a line number of the whole text.
std::string rowTail(const Project &p, const char *marker, int k, std::string_view line) {
    return p.tables.crLf + "Approximate offset from " + marker + ": " + std::to_string(k) + " rows." +
           p.tables.crLf + "String found: " + std::string(line);
}

// A line the reader leaves out; its warning has been logged.
struct RefusedLine {};

// Tokenises the lines of one block and judges their length and number fields.
class LineReader {
public:
    // nCols is the least number of tokens a line must have; source, format and marker only serve
    // the messages. The project is held by reference and must outlive the reader.
    LineReader(Project &p, ErrorLog *log, const char *source, const char *format, const char *marker,
               int nCols)
        : p_(p), log_(log), source_(source), format_(format), marker_(marker), nCols_(nCols) {}

    // True when line k is accepted; a line without tokens is passed over silently, a short one with a
    // warning (the 21st ends the reading).
    bool accept(std::string_view line, int k) {
        line_ = line;
        k_ = k;
        // The tokens live in the project's shared parser, so text() and the number methods speak
        // of the line last given to accept. Nothing else may feed the parser while a line is being
        // read.
        p_.sharedParser.addLine(line);
        const int n = p_.sharedParser.tokenCount();
        if (n == 0)
            return false;
        // Tokens beyond the format's columns are no error; they are simply not read.
        if (n >= nCols_)
            return true;
        // The count belongs to this reader, so short lines add up over the whole block even when
        // good lines lie between them, and the next block starts again at zero.
        if (++shortLines_ > kMaxShortLineWarnings)
            throw BlockError(std::string("Number of columns is less then ") + format_ +
                             "-format definition.");
        warn(std::string("Number of columns is less then ") + format_ + "-format definition (" +
             std::to_string(nCols_) + " cols)." + rowTail(p_, marker_, k, line));
        return false;
    }
    // Optional columns are marked -1 in the formats, and the callers test for that before they ask
    // for a token.
    std::string_view text(int column) const { return p_.sharedParser.token(column); }
    // The number of a column; a value beyond the double range, "inf" or "nan" refuses the line.
    double number(int column) const {
        const std::optional<double> value = finiteLeadingNumber(text(column));
        if (!value)
            refuse("Invalid number in column " + std::to_string(column) + ": not a finite value.");
        return *value;
    }
    // A coordinate or elevation: a number within the physical bound, or the line is refused.
    double coordinate(int column) const {
        // number() has already refused infinities and nan, so the bound is only tested on finite
        // values.
        const double value = number(column);
        if (!withinCoordinateBound(value))
            refuse("Invalid coordinate in column " + std::to_string(column) + ": beyond +/-" +
                   numberText(kMaxCoordinate) + " m.");
        return value;
    }
    // A whole-number field: its number rounded, ending the reading when it does not fit the field's type.
    std::int32_t whole(int column) const { return fitted(column, toInt32); }
    std::int16_t shortWhole(int column) const { return fitted(column, toInt16); }
    void warn(const std::string &description) const { logTo(log_, kWarningNumber, source_, description); }
    // Warns that the current line is skipped, and why, and leaves it out.
    [[noreturn]] void refuse(const std::string &why) const {
        warn(why + " The line is skipped." + tail());
        // RefusedLine does not derive from std::exception, so guardedRead would not catch it.
        // Every loop that reads fields must catch it itself and go on with the next line.
        throw RefusedLine{};
    }
    // The row tail of a message about the current line.
    std::string tail() const { return rowTail(p_, marker_, k_, line_); }

private:
    template <class Int> Int fitted(int column, Int (*convert)(double)) const {
        // Read outside the try block: a value that is not finite refuses just this line, while a
        // finite one too large for the integer type ends the whole block through the BlockError
        // below.
        const double value = number(column);
        try {
            return convert(value);
        } catch (const ConversionError &overflow) {
            throw BlockError(std::string(overflow.what()) + " in column " + std::to_string(column) + " (" +
                             overflow.range() + ")." + tail());
        }
    }

    Project &p_;
    ErrorLog *log_;
    // Bare pointers that are not copied; the callers pass string literals and constants.
    const char *source_, *format_, *marker_;
    int nCols_;
    int shortLines_ = 0;
    std::string_view line_;
    int k_ = 0;
};

// Runs a reader's body and maps its outcome to a BlockResult. Any std::exception ends here,
// including an index error from the arrays or a failed allocation, and is logged with its text.
// Nothing is rolled back, so after Failed the project may hold arrays sized for the whole block
// and only partly filled.
template <class Body> BlockResult guardedRead(ErrorLog *log, const char *source, Body body) {
    try {
        body();
        return BlockResult::Done;
    } catch (const std::exception &failure) {
        logTo(log, kErrorNumber, source, failure.what());
        return BlockResult::Failed;
    }
}

// The source names under which the log shows the entries, one for each public function below.
constexpr const char *kElecSource = "funLoadElectrodes";
constexpr const char *kTableSource = "funCreateElecTable";
constexpr const char *kArrangementSource = "funElecElevationAndArrangement";
constexpr const char *kDataSource = "funLoadData";
constexpr const char *kScheduleCheckSource = "funCheckSchedData";
constexpr const char *kTopoSource = "funLoadTopography";

// Cable names in order of first appearance, with a hash for the lookups.
class CableList {
public:
    // Writes straight into the given array, so the project's names grow while the block is read.
    explicit CableList(Array1<std::string> &names) : names_(names) {}
    // Called for the first row of a block, not before it: when no line is accepted, the names of
    // an earlier load stay as they were.
    void restart(const std::string &name) {
        names_.redim(1);
        names_(1) = name;
        numbers_.clear();
        numbers_[name] = 1;
    }
    // Known names return their number and new ones are appended: "A", "B", "A" give 1, 2, 1.
    // restart must have run first, because on an unallocated array ub() is -1 and the new name
    // would get number 0.
    std::int32_t numberOf(const std::string &name) {
        if (const auto found = numbers_.find(name); found != numbers_.end())
            return found->second;
        const int n = names_.ub() + 1;
        names_.redimPreserve(n);
        names_(n) = name;
        numbers_[name] = n;
        return n;
    }

private:
    Array1<std::string> &names_;
    std::unordered_map<std::string, std::int32_t> numbers_;
};

// The position (1-based) of the first equal name, 0 when none.
class CableLookup {
public:
    explicit CableLookup(const Array1<std::string> &names) {
        // Running downwards lets the lowest position win when a name occurs twice, since it is
        // written last: "L1", "L2", "L1" maps "L1" to 1. An unallocated array leaves the map
        // empty, and every lookup then gives 0.
        for (int i = names.ub(); i >= 1; --i)
            numbers_[names(i)] = i;
    }
    std::int32_t operator()(std::string_view name) const {
        const auto found = numbers_.find(std::string(name));
        return found == numbers_.end() ? 0 : found->second;
    }

private:
    std::unordered_map<std::string, std::int32_t> numbers_;
};

std::int32_t roundHalfEven(double v) {
    // nearbyint follows the current rounding mode; in the default mode halves go to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// Fills elecLookup from the retained rows and counts the electrodes of each cable in column 0.
void fillLookup(ProjectData &p) {
    // Needs both indexes built from the rows now held, and no cable/electrode pair held twice,
    // since a later row would overwrite an earlier one.
    const std::int32_t nc = p.cableIndex.count(), ne = p.elecNumberIndex.count();
    p.elecLookup.redim(nc, ne);
    for (int i = 1; i <= p.nElec; ++i)
        p.elecLookup(p.cableIndex(p.electrodes.cable(i)), p.elecNumberIndex(p.electrodes.number(i))) = i;
    for (int c = 1; c <= nc; ++c) {
        std::int32_t n = 0;
        // Starts at 1 because column 0 receives the count itself; cells without an electrode are 0
        // and add nothing.
        for (int e = 1; e <= ne; ++e)
            n += p.elecLookup(c, e) != 0;
        p.elecLookup(c, 0) = n;
    }
}

// Maps each number in use to 1..count in ascending order.
void buildIndex(NumberIndex &index, std::vector<std::int32_t> numbers) {
    // Works on its own copy, so the caller's order does not matter. The numbers 5, 2, 5, 9 become
    // 2 to 1, 5 to 2 and 9 to 3.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    index.clear();
    std::int32_t compact = 0;
    for (std::int32_t n : numbers)
        index.set(n, ++compact);
}

// The typical spacing of a cable: the sorted spacings 1..n-1 taken at position n / 2 (halves to even).
double typicalSpacing(std::vector<double> spacings) {
    std::sort(spacings.begin(), spacings.end());
    // n is the number of electrodes, one more than the spacings. At least one spacing is required:
    // with none, the clamp range 1..0 would be invalid and there would be no element to return.
    const int n = static_cast<int>(spacings.size()) + 1;
    // Spacings 1, 2, 2, 10 give n = 5, and 2.5 rounds to position 2, so the result is 2 and the
    // wide gap has no effect. With two spacings n is 3, 1.5 rounds to 2, and the larger one is
    // taken.
    const int at = std::clamp(roundHalfEven(n / 2.0), 1, n - 1);
    return spacings[static_cast<std::size_t>(at - 1)];
}

} // namespace

// Reads the electrode rows and numbers the cables by first appearance. After Done, nElec is the
// number of kept rows and places, when given, holds one entry for each of them in row order. A
// block without any usable row still ends as Done, with nElec 0.
BlockResult loadElectrodeBlock(Project &p, const std::string &text, const BlockPos &pos, const ElecFormat &f,
                               ErrorLog *log, ElectrodePlaces *places) {
    if (places)
        places->clear();
    return guardedRead(log, kElecSource, [&] {
        const auto lines = cutBlock(text, pos);
        const int firstLine = lineNumberAt(text, pos[0]);
        const int electrodeCount = static_cast<int>(lines.size());
        // Sized for every line of the block, blank and bad ones included, as the number of kept
        // rows is only known at the end.
        p.nElec = electrodeCount;
        p.electrodes.redim(electrodeCount);
        // Without a type column elecType is left alone here; deriveElevationsAndArrangement sizes
        // and fills it.
        if (f.typeCol != -1)
            p.elecType.redim(electrodeCount);
        LineReader reader(p, log, kElecSource, "electrodes", "#elec_start", f.nCols);
        CableList cables(p.cableNames);
        int n = 0;
        // k runs over the lines of the block and n over the rows kept, so n never exceeds k and
        // the arrays cannot overrun.
        for (int k = 1; k <= electrodeCount; ++k) {
            if (!reader.accept(lines[static_cast<std::size_t>(k - 1)], k))
                continue;
            // The number fields are read before the cable name is taken, so that a refused line adds no
            // cable.
            std::int32_t id = 0;
            double x = 0, y = 0, z = 0, elevation = 0;
            std::int16_t type = 0;
            try {
                id = reader.whole(f.idCol);
                x = reader.coordinate(f.xCol);
                y = reader.coordinate(f.yCol);
                z = reader.coordinate(f.zCol);
                if (f.elevCol != -1)
                    elevation = reader.coordinate(f.elevCol);
                if (f.typeCol != -1)
                    type = reader.shortWhole(f.typeCol);
            } catch (const RefusedLine &) {
                continue;
            }
            // The row is taken before its last checks. A wrong type flag gives it back below, and
            // the next accepted line overwrites all of its fields.
            ++n;
            std::int32_t cable = 1;
            // Without cable names in the block all electrodes belong to one cable, named "1".
            if (f.cableSpecified == -1) {
                if (n == 1)
                    cables.restart("1");
            } else {
                const std::string name(reader.text(f.cableCol));
                // The first row starts a new list, where its cable gets number 1, the value cable
                // already has. If that row is then dropped for its type, n is 1 again on the next
                // row and the list starts over.
                if (n == 1)
                    cables.restart(name);
                else
                    cable = cables.numberOf(name);
            }
            p.electrodes.cable(n) = cable;
            p.electrodes.number(n) = id;
            p.electrodes.x(n) = x;
            p.electrodes.y(n) = y;
            p.electrodes.z(n) = z;
            if (f.elevCol != -1)
                p.electrodes.elevation(n) = elevation;
            if (f.typeCol != -1)
                p.elecType(n) = type;
            // Electrode number 0 ends the whole reading instead of dropping the line, as a
            // quadrupole uses 0 for a missing pole. Negative numbers pass here and are stopped by
            // buildElectrodeTable.
            if (cable == 0 || p.electrodes.number(n) == 0)
                throw BlockError("Invalid cable/electrode number detected." + reader.tail());
            // The sign and size of the flag have the meaning given in
            // deriveElevationsAndArrangement: negative for remote cables, 2 where elevation and z
            // agree, 1 where they differ.
            if (f.typeCol != -1 && type != -2 && type != -1 && type != 1 && type != 2) {
                reader.warn("Invalid flag for type of electrode detected: only -/+1 and -/+2 allowed." +
                            reader.tail());
                --n;
                continue;
            }
            if (places)
                places->push_back({firstLine + k - 1, std::string(lines[static_cast<std::size_t>(k - 1)])});
        }
        p.nElec = n;
        p.electrodes.redimPreserve(n);
        if (f.typeCol != -1)
            p.elecType.redimPreserve(n);
    });
}

namespace {

// The line of an electrode row as the duplicates' warning names it, or nothing when its place is not known.
std::string placeText(const Project &p, const ElectrodePlaces *places, int row) {
    // Rows count from 1 and the entries of places from 0.
    if (!places || row < 1 || static_cast<std::size_t>(row) > places->size())
        return {};
    const RowPlace &place = (*places)[static_cast<std::size_t>(row - 1)];
    return "Line " + std::to_string(place.line) + ": " + place.text + p.tables.crLf;
}

} // namespace

// Indexes the electrodes by cable and number and removes repeated pairs, keeping the first. It
// changes nElec and the row numbers when it drops rows, so row numbers noted earlier no longer
// hold, and the places passed in no longer match for a second call.
BlockResult buildElectrodeTable(Project &p, ErrorLog *log, const ElectrodePlaces *places) {
    if (places && places->size() != static_cast<std::size_t>(std::max(p.nElec, 0)))
        places = nullptr; // not the rows held: no line can be named

    return guardedRead(log, kTableSource, [&] {
        p.cableIndex.clear();
        p.elecNumberIndex.clear();
        // Emptied before the checks, so that a failure below leaves an empty table and not one
        // that refers to older rows.
        p.elecLookup.redim(0, 0);
        std::vector<std::int32_t> cableNumbers, elecNumbers;
        cableNumbers.reserve(static_cast<std::size_t>(p.nElec));
        elecNumbers.reserve(static_cast<std::size_t>(p.nElec));
        for (int i = 1; i <= p.nElec; ++i) {
            const std::int32_t c = p.electrodes.cable(i), e = p.electrodes.number(i);
            if (c < 0 || e < 0)
                throw BlockError("Invalid cable/electrode number: cable " + std::to_string(c) +
                                 ", electrode " + std::to_string(e) + " (numbers start at 1).");
            cableNumbers.push_back(c);
            elecNumbers.push_back(e);
        }
        // Compact numbers keep the table small when the numbering has gaps: electrodes 1, 2 and
        // 100000 take three columns, not 100000.
        buildIndex(p.cableIndex, std::move(cableNumbers));
        buildIndex(p.elecNumberIndex, std::move(elecNumbers));
        // Held in 64 bits so that the product below cannot overflow; the + 1 in each factor is for
        // slot 0.
        const std::int64_t nc = p.cableIndex.count(), ne = p.elecNumberIndex.count();
        if ((nc + 1) * (ne + 1) > kMaxLookupCells)
            throw BlockError("Too many cables (" + std::to_string(nc) + ") and electrode numbers (" +
                             std::to_string(ne) + ") for the electrode table.");
        p.elecLookup.redim(static_cast<int>(nc), static_cast<int>(ne));
        std::vector<int> retained;
        retained.reserve(static_cast<std::size_t>(p.nElec));
        std::string duplicates;
        for (int i = 1; i <= p.nElec; ++i) {
            const std::int32_t c = p.electrodes.cable(i), e = p.electrodes.number(i);
            // A cell of 0 is free, which works because rows start at 1. The reference lets the
            // first row with this pair claim the cell.
            std::int32_t &cell = p.elecLookup(p.cableIndex(c), p.elecNumberIndex(e));
            if (cell == 0) {
                cell = i;
                retained.push_back(i);
            } else {
                // The cell still holds the row kept, so the message can name both text lines, the
                // kept one first.
                duplicates += "Cable " + std::to_string(c) + ", " + "Electrode " + std::to_string(e) +
                              p.tables.crLf + placeText(p, places, cell) + placeText(p, places, i);
            }
        }
        if (static_cast<int>(retained.size()) < p.nElec) {
            const int n = static_cast<int>(retained.size());
            // The types are moved along only when they belong to these rows. An array of another
            // size is left over and is not touched.
            const bool types = p.elecType.allocated() && p.elecType.ub() == p.nElec;
            for (int j = 1; j <= n; ++j) {
                const int i = retained[static_cast<std::size_t>(j - 1)];
                // Rows are closed up in place. The retained rows ascend, so i is never below j and
                // no row is overwritten before it has been copied: with 1, 3, 4 retained, row 3
                // moves to 2 and then row 4 to 3.
                p.electrodes.copyRow(p.electrodes, i, j);
                if (types)
                    p.elecType(j) = p.elecType(i);
            }
            p.nElec = n;
            p.electrodes.redimPreserve(n);
            if (types)
                p.elecType.redimPreserve(n);
        }
        // Closing up changed the row numbers, so the cells filled above are out of date. This
        // writes them again and adds the electrode counts in column 0, which are needed even
        // without duplicates.
        fillLookup(p);
        if (!duplicates.empty())
            logTo(log, kWarningNumber, kTableSource,
                  "Duplicated electrodes detected." + p.tables.crLf + duplicates +
                      "Only the first occurence will be considered.");
    });
}

// Fills what the electrode block did not give: elevations when there is no elevation column, types
// when there is no type column. It walks elecLookup, so buildElectrodeTable must have succeeded on
// the same rows.
BlockResult deriveElevationsAndArrangement(Project &p, const ElecFormat &f, ErrorLog *log) {
    return guardedRead(log, kArrangementSource, [&] {
        const int nc = p.elecLookup.ub1(), ne = p.elecLookup.ub2();
        std::vector<int> rows;
        if (f.elevCol == -1) {
            for (int c = 1; c <= nc; ++c) {
                rows.clear();
                // Collects the rows by ascending electrode number, so the neighbours compared
                // below are neighbours on the cable whatever their order in the text.
                for (int e = 1; e <= ne; ++e)
                    if (p.elecLookup(c, e) != 0)
                        rows.push_back(p.elecLookup(c, e));
                bool borehole = false;
                double top = 0;
                // A cable with one electrode has no spacing to judge; it keeps borehole false and
                // its elevation becomes its own z.
                if (rows.size() >= 2) {
                    std::vector<double> horizontal, vertical;
                    top = p.electrodes.z(rows[0]);
                    for (std::size_t j = 1; j < rows.size(); ++j) {
                        const int a = rows[j - 1], b = rows[j];
                        top = std::max(top, p.electrodes.z(b));
                        const double dx = p.electrodes.x(b) - p.electrodes.x(a);
                        const double dy = p.electrodes.y(b) - p.electrodes.y(a);
                        horizontal.push_back(std::sqrt(dx * dx + dy * dy));
                        vertical.push_back(std::abs(p.electrodes.z(b) - p.electrodes.z(a)));
                    }
                    // A cable counts as a borehole when its typical vertical step is at least its
                    // typical horizontal one. Electrodes at z 0, -5, -10 below one point give 5
                    // against 0, so all three get elevation 0, the highest z. On other cables each
                    // electrode takes its own z.
                    borehole = typicalSpacing(vertical) >= typicalSpacing(horizontal);
                }
                for (int row : rows)
                    p.electrodes.elevation(row) = borehole ? top : p.electrodes.z(row);
            }
        }
        if (f.typeCol == -1) {
            p.elecType.redim(p.nElec);
            for (int c = 1; c <= nc; ++c) {
                // Column 0 holds the number of electrodes on the cable; a cable with one or two is
                // taken as remote.
                const bool remote = p.elecLookup(c, 0) < 3;
                for (int e = 1; e <= ne; ++e) {
                    const int row = p.elecLookup(c, e);
                    if (row == 0)
                        continue;
                    // Must run after the elevations are set. The exact comparison holds for
                    // surface electrodes because their elevation was copied from z. In the
                    // borehole example above the top electrode gets 2 and the lower two get 1; a
                    // surface cable of two electrodes gets -2 for both.
                    const std::int16_t type = p.electrodes.elevation(row) == p.electrodes.z(row) ? 2 : 1;
                    p.elecType(row) = remote ? static_cast<std::int16_t>(-type) : type;
                }
            }
        }
    });
}

namespace {

constexpr const char *kNeedViText = "V/I or App. Res. data-set needed to perform a Data Inversion Session.";

// The measured columns of a data block, sized for every line of the block; an inversion without V/I ends
// here.
void sizeDataColumns(Project &p, const DataFormat &f, int quadCount, bool inversion) {
    p.nQuad = quadCount;
    p.quadrupoles.redim(quadCount);
    // A calculated V/I column is enough to get past this check; whether it may really serve as
    // data is settled in sizeCalculatedColumns.
    if (inversion && f.resCol == -1 && f.calcResCol == -1)
        throw BlockError(kNeedViText);
    p.dataVi.redim(quadCount);
    p.hasDataVi = true;
    // Slot 1 of the column list must exist even when the block has no IP, and then holds -1. IP
    // arrays are indexed (window, quadrupole); the bounds (1, 0) mean that no quadrupole has a
    // value.
    if (f.ipCols(1) == -1 && f.calcIpCol == -1 && inversion) {
        p.dataIp.redim(1, 0);
    } else if (f.ipCols(1) != -1) {
        p.dataIp.redim(f.ipCols.ub(), quadCount);
        p.hasDataIp = true;
    } else {
        // No measured IP in this block: no windows are left over from an earlier load.
        p.dataIp.redim(1, 0);
    }
    p.dataI.redim(quadCount);
    p.skipFlag.redim(quadCount);
    // The optional columns are sized to quadCount only when the format has them, and
    // trimDataColumns later recognises them by that size.
    if (f.stdResCol != -1) {
        p.dataStdVi.redim(quadCount);
        p.hasDataStdVi = true;
    }
    if (f.stdIpCols(1) != -1) {
        p.dataStdIp.redim(f.stdIpCols.ub(), quadCount);
        p.hasDataStdIp = true;
    }
    if (f.calcStdResCol != -1) {
        p.dataCalcStdVi.redim(quadCount);
        p.hasDataCalcStdVi = true;
    }
    if (f.calcStdIpCol != -1) {
        p.dataCalcStdIp.redim(quadCount);
        p.hasDataCalcStdIp = true;
    }
}

// Which calculated columns an inversion takes as its data, as the user answers.
struct SyntheticData {
    // When set, the calculated value is also stored as the measured one, and the measured column
    // of the text is not read.
    bool vi = false, ip = false;
};

// The calculated columns of a data block, sized; in an inversion the user says whether they are inverted.
SyntheticData sizeCalculatedColumns(Project &p, const DataFormat &f, int quadCount, bool inversion,
                                    quarvo::Prompt &prompt) {
    const quarvo::PromptStyle question{quarvo::PromptButtons::YesNo, quarvo::PromptIcon::Exclamation};
    SyntheticData synthetic;
    if (f.calcResCol != -1) {
        // The question is asked only in an inversion, as the first operand stops the test
        // otherwise.
        if (inversion &&
            prompt.message("Calculated V/I or App. Res. detected. Do you want to invert the synthetic "
                           "data-set?",
                           "Save as", question) == quarvo::PromptAnswer::Yes) {
            p.dataVi.redim(quadCount);
            // With a "no" the reading goes on if the block also has measured V/I, and the
            // calculated values are kept beside them. Without a measured column nothing is left to
            // invert, and the reading ends.
            synthetic.vi = true;
        } else if (inversion && f.resCol == -1) {
            p.dataCalcVi.redim(quadCount);
            p.hasDataCalcVi = true;
            throw BlockError(kNeedViText);
        }
        p.dataCalcVi.redim(quadCount);
        p.hasDataCalcVi = true;
    }
    if (f.calcIpCol != -1) {
        // As many windows as there are IP columns, at least one. Only window 1 receives the
        // calculated value; the others stay 0.
        const int windows = std::max(f.ipCols.ub(), 1);
        if (inversion &&
            prompt.message("Calculated IP detected. Do you want to invert the synthetic data-set?", "Save as",
                           question) == quarvo::PromptAnswer::Yes) {
            p.dataIp.redim(windows, quadCount);
            p.ipScale = f.ipScaleFactor;
            synthetic.ip = true;
        }
        p.dataCalcIp.redim(windows, quadCount);
        p.hasDataCalcIp = true;
    }
    return synthetic;
}

// Reads the accepted lines of a data block into quadrupole rows.
class QuadrupoleReader {
public:
    // Keeps references to the format and the instrument information, so both must outlive it. The
    // cable lookup is a copy of the names as they are now. The remote cable number is one past the
    // last known cable, so no named cable can share it.
    QuadrupoleReader(Project &p, ErrorLog *log, const DataFormat &f, const InstrumentInfo &info,
                     SyntheticData synthetic)
        : p_(p), f_(f), info_(info), synthetic_(synthetic),
          reader_(p, log, kDataSource, "data", "#data_start", f.nCols), cableNumber_(p.cableNames),
          remoteCable_(std::max(p.cableNames.ub(), 0) + 1) {}

    // True when line k is a quadrupole line (see LineReader::accept).
    bool accept(std::string_view line, int k) { return reader_.accept(line, k); }

    // Reads accepted line q; false when the line is dropped with its warning. Throws RefusedLine.
    bool read(int q) {
        // All number fields are read before checkPoles, so a line with an unreadable number is
        // dropped before a missing pole on it could end the whole block.
        readPoles(q);
        readValues(q);
        const bool keep = readSkipFlag(q);
        readDeviations(q);
        // Also runs for a line with a negative skip flag: a missing pole there can still end the
        // reading. Such a line skips only the test for coincident poles, as it is dropped anyway.
        checkPoles(q);
        if (keep)
            skipCoincidentPoles(q);
        return keep;
    }

private:
    void readPoles(int q) {
        const std::int16_t cableCols[4] = {f_.aCableCol, f_.bCableCol, f_.mCableCol, f_.nCableCol};
        const std::int16_t elecCols[4] = {f_.aElecCol, f_.bElecCol, f_.mElecCol, f_.nElecCol};
        // The id is the row number, so it has no gaps when lines are dropped.
        p_.quadrupoles.id(q) = q;
        for (int pole = 0; pole < 4; ++pole) {
            // An unknown cable name gives 0, which checkPoles then judges; a format without a
            // cable column means cable 1.
            p_.quadrupoles.cable(q, pole) =
                cableCols[pole] == -1 ? 1 : cableNumber_(reader_.text(cableCols[pole]));
            p_.quadrupoles.electrode(q, pole) = reader_.whole(elecCols[pole]);
        }
    }

    // V/I, IP and current, measured or calculated.
    void readValues(int q) {
        if (f_.resCol != -1 && !synthetic_.vi)
            p_.dataVi(q) = reader_.number(f_.resCol);
        if (f_.calcResCol != -1) {
            // Stored in every case, so the calculated values stay available even when they also
            // serve as the data.
            p_.dataCalcVi(q) = reader_.number(f_.calcResCol);
            if (synthetic_.vi)
                p_.dataVi(q) = p_.dataCalcVi(q);
        }
        if (f_.ipCols(1) != -1 && !synthetic_.ip)
            for (int w = 1; w <= f_.ipCols.ub(); ++w)
                p_.dataIp(w, q) = reader_.number(f_.ipCols(w));
        if (f_.calcIpCol != -1) {
            p_.dataCalcIp(1, q) = reader_.number(f_.calcIpCol);
            if (synthetic_.ip)
                p_.dataIp(1, q) = p_.dataCalcIp(1, q);
        }
        p_.dataI(q) = f_.iCol != -1 ? reader_.number(f_.iCol) : 1000;
    }

    // False when the skip flag is negative: the line is dropped with its warning.
    bool readSkipFlag(int q) {
        if (f_.skipCol == -1) {
            p_.skipFlag(q) = 0;
            return true;
        }
        p_.skipFlag(q) = reader_.shortWhole(f_.skipCol);
        // The value is already in row q, but read() returns false and the next accepted line
        // overwrites it.
        if (p_.skipFlag(q) < 0) {
            reader_.warn("Invalid Skip flag detected." + reader_.tail());
            return false;
        }
        return true;
    }

    void readDeviations(int q) {
        if (f_.stdResCol != -1)
            p_.dataStdVi(q) = reader_.number(f_.stdResCol);
        if (f_.stdIpCols(1) != -1)
            for (int w = 1; w <= f_.stdIpCols.ub(); ++w)
                p_.dataStdIp(w, q) = reader_.number(f_.stdIpCols(w));
        if (f_.calcStdResCol != -1)
            p_.dataCalcStdVi(q) = reader_.number(f_.calcStdResCol);
        if (f_.calcStdIpCol != -1)
            p_.dataCalcStdIp(q) = reader_.number(f_.calcStdIpCol);
    }

    // Without a measurement type every pole needs a cable and an electrode; with one, a missing pole is
    // remote.
    void checkPoles(int q) {
        if (info_.measurementType.empty()) {
            // One incomplete quadrupole ends the whole block, unlike a bad number, which costs
            // only its own line.
            for (int pole = kPoleA; pole <= kPoleN; ++pole)
                if (p_.quadrupoles.cable(q, pole) == 0 || p_.quadrupoles.electrode(q, pole) == 0)
                    throw BlockError("Invalid cable/electrode number detected for quadrupole." +
                                     reader_.tail());
            return;
        }
        for (int pole = 0; pole < 4; ++pole) {
            std::int32_t &cable = p_.quadrupoles.cable(q, pole), &elec = p_.quadrupoles.electrode(q, pole);
            // Poles run A, B, M, N. A and B count as missing only when cable and electrode are
            // both 0, while for M and N one of them is enough. An A pole with cable 0 and
            // electrode 5 is therefore left as it is.
            const bool missing = pole < 2 ? (cable == 0 && elec == 0) : (cable == 0 || elec == 0);
            if (missing) {
                cable = remoteCable_;
                // Each missing pole gets its own electrode number on the remote cable, so two
                // missing poles do not look coincident below. With three cables, a missing B
                // becomes cable 4, electrode 2 and a missing N cable 4, electrode 4.
                elec = pole + 1;
            }
        }
    }

    // Two poles on one electrode give no measurement the engine can model (it leaves such a row out): the
    // quadrupole is kept with its values, marked skipped, and its line named in a warning.
    void skipCoincidentPoles(int q) {
        const QuadrupoleTable &quad = p_.quadrupoles;
        bool coincident = false;
        // Compares each of the six pairs of poles once.
        for (int i = 1; i < 4; ++i)
            for (int j = 0; j < i; ++j)
                coincident = coincident || (quad.cable(q, i) == quad.cable(q, j) &&
                                            quad.electrode(q, i) == quad.electrode(q, j));
        if (!coincident)
            return;
        // A flag already set by the text is kept; only 0 is changed to 1.
        if (p_.skipFlag(q) == 0)
            p_.skipFlag(q) = 1;
        reader_.warn(
            "Invalid quadrupole: its electrodes A, B, M and N are not all different. The quadrupole is "
            "skipped." +
            reader_.tail());
    }

    Project &p_;
    const DataFormat &f_;
    const InstrumentInfo &info_;
    const SyntheticData synthetic_;
    LineReader reader_;
    const CableLookup cableNumber_;
    const std::int32_t remoteCable_;
};

// The columns sized for every line of the block keep the q quadrupoles read.
void trimDataColumns(Project &p, int quadCount, int q) {
    p.nQuad = q;
    p.quadrupoles.redimPreserve(q);
    // Only arrays with the size of this block are cut. With 10 lines and 8 quadrupoles, a dataVi
    // of bound 10 shrinks to 8, while an unallocated array, with bound -1, is passed over.
    for (Array1<double> *values :
         {&p.dataVi, &p.dataI, &p.dataStdVi, &p.dataCalcVi, &p.dataCalcStdVi, &p.dataCalcStdIp})
        if (values->ub() == quadCount)
            values->redimPreserve(q);
    p.skipFlag.redimPreserve(q);
    // The quadrupole is the last dimension, the only one redimPreserve can change without moving
    // values. An IP array with bounds (1, 0) does not match, as a block has at least one line.
    for (Array2<double> *values : {&p.dataIp, &p.dataStdIp, &p.dataCalcIp})
        if (values->allocated() && values->ub2() == quadCount)
            values->redimPreserve(q);
}

void readDataBlock(Project &p, const std::string &text, const BlockPos &pos, const DataFormat &f,
                   const InstrumentInfo &info, quarvo::Prompt &prompt, ErrorLog *log) {
    const auto lines = cutBlock(text, pos);
    const int quadCount = static_cast<int>(lines.size());
    const bool inversion = p.isDataInversion();
    sizeDataColumns(p, f, quadCount, inversion);
    // The user is asked here, before the first line is read. The measured columns must be sized
    // already, since a "yes" sizes dataVi or dataIp anew for the calculated values.
    QuadrupoleReader reader(p, log, f, info, sizeCalculatedColumns(p, f, quadCount, inversion, prompt));
    int q = 0;
    for (int k = 1; k <= quadCount; ++k) {
        if (!reader.accept(lines[static_cast<std::size_t>(k - 1)], k))
            continue;
        ++q;
        try {
            if (!reader.read(q))
                --q;
        } catch (const RefusedLine &) {
            --q; // the next accepted line takes its place
        }
    }
    trimDataColumns(p, quadCount, q);
}

} // namespace

// Needs the cable names of the electrode block, since the poles are looked up by name. After Done,
// nQuad is the number of rows kept, including those marked as skipped.
BlockResult loadDataBlock(Project &p, const std::string &text, const BlockPos &pos, const DataFormat &f,
                          const InstrumentInfo &info, quarvo::Prompt &prompt, ErrorLog *log) {
    return guardedRead(log, kDataSource, [&] { readDataBlock(p, text, pos, f, info, prompt, log); });
}

// Checks that every pole of every quadrupole names an electrode in the project. It stops at the
// first one that does not, so the log shows one pole at a time; without quadrupoles the result is
// Done.
BlockResult checkScheduleData(Project &p, ErrorLog *log) {
    return guardedRead(log, kScheduleCheckSource, [&] {
        for (int q = 1; q <= p.nQuad; ++q)
            for (int pole = kPoleA; pole <= kPoleN; ++pole) {
                const std::int32_t c = p.quadrupoles.cable(q, pole), e = p.quadrupoles.electrode(q, pole);
                if (p.electrodeRow(c, e) == 0)
                    throw BlockError(std::string("Invalid ") + kPoleLetters[pole] +
                                     " cable/electrode number detected for quadrupole " + std::to_string(q) +
                                     "." + p.tables.crLf + "Cable: " + std::to_string(c) +
                                     ", Electrode: " + std::to_string(e));
            }
    });
}

// Reads the topography points in the same way as the electrodes: sized for all lines, filled from
// row 1, trimmed at the end. A block without usable points ends as Done with nTopo 0.
BlockResult loadTopographyBlock(Project &p, const std::string &text, const BlockPos &pos, const TopoFormat &f,
                                ErrorLog *log) {
    return guardedRead(log, kTopoSource, [&] {
        const auto lines = cutBlock(text, pos);
        const int topoCount = static_cast<int>(lines.size());
        p.nTopo = topoCount;
        p.topoX.redim(topoCount);
        p.topoY.redim(topoCount);
        p.topoZ.redim(topoCount);
        LineReader reader(p, log, kTopoSource, "topography", "#topo_start", f.nCols);
        int n = 0;
        for (int k = 1; k <= topoCount; ++k) {
            if (!reader.accept(lines[static_cast<std::size_t>(k - 1)], k))
                continue;
            try {
                // All three coordinates are read before n advances, so a refused line leaves no
                // half-filled point and no row has to be given back.
                const double x = reader.coordinate(f.xCol), y = reader.coordinate(f.yCol),
                             z = reader.coordinate(f.zCol);
                ++n;
                p.topoX(n) = x;
                p.topoY(n) = y;
                p.topoZ(n) = z;
            } catch (const RefusedLine &) {
            }
        }
        p.nTopo = n;
        p.topoX.redimPreserve(n);
        p.topoY.redimPreserve(n);
        p.topoZ.redimPreserve(n);
    });
}
