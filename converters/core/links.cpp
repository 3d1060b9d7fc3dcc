/*
 * Reads electrode positions from a second text file into a Schedule, from one of three forms: a
 * coordinates list, a sequence with its own quadrupoles, or a table from old to new positions.
 * Each reader goes line by line, counts every line so that a refusal can name it, and passes over
 * lines whose token count does not fit. Parsing errors travel as exceptions to one catch per
 * reader, which turns them into a report entry and a status. The sequence and conversion readers
 * build a local Schedule and move it into the caller's at the very end, while the coordinates
 * reader fills the caller's directly and empties it on failure.
 */
#include "converters/core/links.h"

#include "converters/core/bound.h"
#include "converters/core/text.h"

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace conv {

namespace {

// Strips blanks at both ends, but not tabs.
std::string trimBlanks(const std::string &s) {
    std::size_t a = s.find_first_not_of(' ');
    // For an empty or blank line a is npos, and substr would throw out of range.
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Blanks before the # do not matter, so "  # A B M N" opens a table as well.
bool opensTable(const std::string &line) {
    return trimBlanks(line).starts_with('#');
}

// A pole that names no electrode of the sequence's own table would reach the data file as an electrode that
// does not exist, which the engine then refuses as a whole; the line is named here instead. 0 is a remote
// pole.
StepStatus checkPolesListed(const std::string &path, const Schedule &sequence,
                            const std::vector<std::size_t> &lines, Report &report) {
    // Electrode numbers may have gaps and stand in any order, so poles are looked up in a set, not
    // compared with a count.
    const std::unordered_set<std::int32_t> listed(sequence.number.begin(), sequence.number.end());
    // lines runs parallel to sequence.quads: lines[q] is the file line that gave quadrupole q. The
    // first unlisted pole ends the check.
    for (std::size_t q = 0; q < sequence.quads.size(); ++q)
        for (std::int32_t pole : sequence.quads[q])
            if (pole != 0 && !listed.contains(pole))
                return reportFailure(report, "funLinkToSequence",
                                     StepError("Line " + std::to_string(lines[q]) + " of the sequence file " +
                                               path + " names electrode " + std::to_string(pole) +
                                               ", which its electrode table does not list."));
    return StepStatus::Done;
}

// The largest electrode or cable number that the data set holds.
constexpr std::int64_t kLargestNumber = std::numeric_limits<std::int32_t>::max();

// The fields of one line of an electrode coordinates file, each refused by the file's line when it names
// no electrode: rounded, an identifier 3.4 would quietly become electrode 3, the electrode of another line.
class CoordinatesLine {
public:
    CoordinatesLine(const ParseLine &fields, const std::string &path, std::size_t line)
        : fields_(fields), path_(path), line_(line) {}

    std::string place() const {
        return "Line " + std::to_string(line_) + " of the coordinates file " + path_ + ": ";
    }

    // A heading word such as ID reads as 0 here. A number like 1e400 makes readNumber throw, and
    // the error is replaced by one that names the line, the field and its text.
    double value(int position, const char *what) const {
        try {
            return readNumber(fields_.text(position));
        } catch (const StepError &) {
            throw refusal(position, what, "is too large a number.");
        }
    }

    // A whole number from 1 to largest; cablesBefore, when not 0, says why largest is what it is.
    std::int32_t number(int position, const char *what, std::int64_t largest,
                        std::int32_t cablesBefore = 0) const {
        const double v = value(position, what);
        // The order of the checks decides the message: 0.4 is refused as not whole, although it is
        // below 1 too.
        if (v != std::trunc(v))
            throw refusal(position, what, "is not a whole number.");
        if (v < 1.0)
            throw refusal(position, what, "is below 1: numbers start from 1.");
        if (v > static_cast<double>(largest))
            throw refusal(position, what,
                          "is larger than " + std::to_string(largest) +
                              (cablesBefore == 0 ? std::string(".")
                                                 : ", the most that the " + std::to_string(cablesBefore) +
                                                       " cables already in the data set leave."));
        // The value is whole and within range by now, so the cast is exact; converting a double
        // outside the int32 range would be undefined.
        return static_cast<std::int32_t>(v);
    }

private:
    StepError refusal(int position, const char *what, const std::string &reason) const {
        return StepError(place() + "the " + what + " " + fields_.text(position) + " " + reason);
    }

    // Both are references, so an object serves only while the ParseLine still holds the same line.
    // linkCoordinatesFile therefore builds a new one after each addLine.
    const ParseLine &fields_;
    const std::string &path_;
    std::size_t line_;
};

} // namespace

CoordinatesLink linkCoordinatesFile(const std::string &path, bool takeOut, std::int32_t cableOffset,
                                    Schedule &schedule, Report &report) {
    // Cleared first, because the loop below appends and old electrodes would otherwise mix with
    // the file's.
    schedule = Schedule{};
    try {
        LineReader in(path);
        ParseLine p;
        std::string line;
        std::size_t lineNumber = 0;
        const int columns = takeOut ? 5 : 4;
        while (in.next(line)) {
            ++lineNumber;
            p.addLine(line);
            const CoordinatesLine fields{p, path, lineNumber};
            // The count is tested first, so the first token of a line of another length is not
            // even read. An exact 0 skips the line, headings included, while 0.4 goes on to
            // number() and is refused.
            if (p.number() != columns || fields.value(1, takeOut ? "cable" : "electrode ID") == 0.0)
                continue;
            // With takeOut the cable and take-out number come first and x is token 3; otherwise x
            // follows the electrode ID as token 2.
            const int first = takeOut ? 3 : 2;
            // The limit leaves room for the offset: with cableOffset 2 a file cable may be at most
            // 2147483645, so that the sum still fits in 32 bits.
            const std::int32_t fileCable =
                takeOut ? fields.number(1, "cable", kLargestNumber - std::int64_t{cableOffset}, cableOffset)
                        : 1;
            const std::int32_t number =
                fields.number(takeOut ? 2 : 1, takeOut ? "take-out number" : "electrode ID", kLargestNumber);
            const Point xyz{fields.value(first, "coordinate"), fields.value(first + 1, "coordinate"),
                            fields.value(first + 2, "coordinate")};
            // Written out, a far electrode would reach the engine as a position it refuses.
            if (!withinBound(xyz))
                throw StepError(fields.place() + "electrode " + std::to_string(number) +
                                (takeOut ? " of cable " + std::to_string(fileCable) : std::string()) +
                                " at " + pointText(xyz) + " lies " + beyondBound());
            // Added in 64 bits and narrowed afterwards. The three lists grow together, so one
            // index means the same electrode in each.
            schedule.cable.push_back(static_cast<std::int32_t>(std::int64_t{cableOffset} + fileCable));
            schedule.number.push_back(number);
            schedule.xyz.push_back(xyz);
        }
    } catch (const std::exception &e) {
        // Electrodes read before the bad line are dropped, so the caller cannot take up half a
        // file.
        schedule = Schedule{};
        reportFailure(report, "funLinkToConversionTable", e);
        return CoordinatesLink::Failed;
    }
    return schedule.xyz.empty() ? CoordinatesLink::NoElectrode : CoordinatesLink::Linked;
}

SequenceLink linkToSequence(const std::string &path, Schedule &schedule, Report &report) {
    Schedule out;
    std::vector<std::size_t> quadLines; // the line of each quadrupole, from 1
    try {
        LineReader in(path);
        ParseLine p;
        FieldReader fields(p, "the sequence file " + path);
        std::string line;
        std::size_t lineNumber = 0;
        // For lines that must exist: running out of them ends in the catch below, so a file that
        // lacks either # line is Failed.
        auto nextLine = [&]() {
            in.nextRequired(line);
            ++lineNumber;
            fields.setLine(lineNumber);
        };
        // The first line is looked at up to its first comma.
        nextLine();
        // Without a comma, find gives npos and substr takes the whole line.
        std::string item = line.substr(0, line.find(','));
        while (!opensTable(item)) {
            nextLine();
            item = line;
        }
        for (;;) {
            nextLine();
            // This # line closes the electrode table and heads the quadrupole table at once. It is
            // used up here, so its words are not read as a quadrupole.
            if (opensTable(line))
                break;
            p.addLine(line);
            // A note such as "end of table" has another token count and is passed over.
            if (p.number() == 4) {
                const std::int32_t number = fields.int32(1);
                const Point xyz{fields.number(2), fields.number(3), fields.number(4)};
                if (!withinBound(xyz))
                    throw StepError(fields.place() + ": electrode " + std::to_string(number) + " at " +
                                    pointText(xyz) + " lies " + beyondBound());
                out.number.push_back(number);
                out.xyz.push_back(xyz);
            }
        }
        // The end of the file is the normal end of this table, hence next and not nextRequired.
        while (in.next(line)) {
            ++lineNumber;
            p.addLine(line);
            fields.setLine(lineNumber);
            // Token 1, the row's own number, is not read, as quadrupoles count by their order: "7
            // 1 4 2 3" gives {1, 4, 2, 3}.
            if (p.number() == 5) {
                out.quads.push_back({fields.int32(2), fields.int32(3), fields.int32(4), fields.int32(5)});
                quadLines.push_back(lineNumber);
            }
        }
        if (out.xyz.empty())
            throw StepError("No electrode in the sequence file.");
        if (out.quads.empty())
            throw StepError("No quadrupole in the sequence file.");
    } catch (const std::exception &e) {
        reportFailure(report, "funLinkToSequence", e);
        return SequenceLink::Failed;
    }
    // More electrodes than extracted are accepted. Both counts are compared before the poles, so a
    // file of another size gets its own status even when it also names unlisted electrodes.
    if (out.xyz.size() < schedule.xyz.size())
        return SequenceLink::FewerElectrodes;
    if (out.quads.size() != schedule.quads.size())
        return SequenceLink::OtherQuadrupoleCount;
    if (checkPolesListed(path, out, quadLines, report) != StepStatus::Done)
        return SequenceLink::Failed;
    schedule = std::move(out);
    return SequenceLink::Linked;
}

// Reads all rows, finds each extracted electrode among the old positions, then rewrites the poles
// from places in schedule.xyz, counted from 1, to the table's numbers.
StepStatus linkToConversionTable(const std::string &path, Schedule &schedule, Report &report) {
    Schedule out;
    try {
        struct Row {
            std::int32_t id;
            Point from, to;
        };
        std::vector<Row> rows;
        {
            LineReader in(path);
            ParseLine p;
            FieldReader fields(p, "the conversion file " + path);
            std::string line;
            std::size_t lineNumber = 0;
            while (in.next(line)) {
                ++lineNumber;
                p.addLine(line);
                fields.setLine(lineNumber);
                // Tokens after the seventh are ignored.
                if (p.number() < 7 || fields.number(1, "elec_ID") == 0.0)
                    continue;
                Row r;
                r.id = fields.int32(1, "elec_ID");
                for (int k = 0; k < 3; ++k) {
                    r.from[k] = fields.number(2 + k);
                    r.to[k] = fields.number(5 + k);
                }
                // The new position is what the data file gets; the old one only finds an electrode of the
                // STG file, whose positions are bounded where they are read.
                if (!withinBound(r.to))
                    throw StepError(fields.place() + ": the new position " + pointText(r.to) +
                                    " of electrode " + std::to_string(r.id) + " lies " + beyondBound());
                rows.push_back(r);
            }
        }
        if (rows.empty())
            throw StepError("No usable row in the conversion file. A row holds 7 columns: elec_ID, X_Stg, "
                            "Y_Stg, Z_Stg, X_New, Y_New, Z_New (the electrode's new number, not 0; its "
                            "position in the STG file; its new position).");
        PointIndex index;
        index.reserve(rows.size());
        // Rows are stored as r + 1 because find answers 0 for a point it does not hold. Where two
        // rows share an old position, the earlier one is found.
        for (std::size_t r = 0; r < rows.size(); ++r)
            index.add(rows[r].from, static_cast<std::int32_t>(r + 1));
        // map[j] is the table's number for the electrode at place j + 1. With electrodes at x = 20
        // and 10.5, and rows giving 12 to 20 and 11 to 10.5, map is {12, 11} and the quadrupole
        // {1, 2, 0, 1} becomes {12, 11, 0, 12}.
        std::vector<std::int32_t> map(schedule.xyz.size());
        for (std::size_t j = 0; j < schedule.xyz.size(); ++j) {
            const Point &e = schedule.xyz[j];
            std::int32_t row = index.find(e);
            if (row == 0)
                throw StepError("Electrode [" + formatGeneral(e[0]) + ", " + formatGeneral(e[1]) + ", " +
                                formatGeneral(e[2]) + "] is missing in table of conversion file.");
            map[j] = rows[static_cast<std::size_t>(row - 1)].id;
        }
        // Every usable row is kept in table order, even one that matches no extracted electrode.
        for (const Row &r : rows) {
            out.number.push_back(r.id);
            out.xyz.push_back(r.to);
        }
        // A copy is rewritten, so a bad pole found halfway leaves the caller's quadrupoles as they
        // were.
        out.quads = schedule.quads;
        for (auto &quad : out.quads)
            for (std::int32_t &e : quad) {
                // A remote pole has no entry in map and stays 0.
                if (e == 0)
                    continue;
                // Must come before the lookup, which uses e - 1 as an index into map.
                if (e < 0 || static_cast<std::size_t>(e) > map.size())
                    throw StepError("Electrode " + std::to_string(e) + " of a quadrupole is out of range.");
                e = map[static_cast<std::size_t>(e - 1)];
            }
    } catch (const std::exception &e) {
        return reportFailure(report, "funLinkToConversionTable", e);
    }
    schedule = std::move(out);
    return StepStatus::Done;
}

} // namespace conv
