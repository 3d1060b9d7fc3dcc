#include "converters/core/links.h"

#include "converters/core/bound.h"
#include "converters/core/text.h"

#include <unordered_set>
#include <vector>

namespace conv {

namespace {

std::string trimBlanks(const std::string &s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool opensTable(const std::string &line) {
    return trimBlanks(line).starts_with('#');
}

// A pole that names no electrode of the sequence's own table would reach the data file as an electrode that
// does not exist, which the engine then refuses as a whole; the line is named here instead. 0 is a remote
// pole.
StepStatus checkPolesListed(const std::string &path, const Schedule &sequence,
                            const std::vector<std::size_t> &lines, Report &report) {
    const std::unordered_set<std::int32_t> listed(sequence.number.begin(), sequence.number.end());
    for (std::size_t q = 0; q < sequence.quads.size(); ++q)
        for (std::int32_t pole : sequence.quads[q])
            if (pole != 0 && !listed.contains(pole))
                return reportFailure(report, "funLinkToSequence",
                                     StepError("Line " + std::to_string(lines[q]) + " of the sequence file " +
                                               path + " names electrode " + std::to_string(pole) +
                                               ", which its electrode table does not list."));
    return StepStatus::Done;
}

} // namespace

CoordinatesLink linkCoordinatesFile(const std::string &path, bool takeOut, std::int32_t cableOffset,
                                    Schedule &schedule, Report &report) {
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
            if (p.number() != columns || readNumber(p.text(1)) == 0.0)
                continue;
            const int first = takeOut ? 3 : 2;
            const std::int32_t fileCable = takeOut ? roundToInt32(readNumber(p.text(1))) : 1;
            const std::int32_t number = roundToInt32(readNumber(p.text(takeOut ? 2 : 1)));
            const Point xyz{readNumber(p.text(first)), readNumber(p.text(first + 1)),
                            readNumber(p.text(first + 2))};
            // Written out, a far electrode would reach the engine as a position it refuses.
            if (!withinBound(xyz))
                throw StepError("Line " + std::to_string(lineNumber) +
                                " of the coordinates file: electrode " + std::to_string(number) +
                                (takeOut ? " of cable " + std::to_string(fileCable) : std::string()) +
                                " at " + pointText(xyz) + " lies " + beyondBound());
            schedule.cable.push_back(
                roundToInt32(static_cast<double>(std::int64_t{cableOffset} + fileCable)));
            schedule.number.push_back(number);
            schedule.xyz.push_back(xyz);
        }
    } catch (const std::exception &e) {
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
        std::string line;
        std::size_t lineNumber = 0;
        auto nextLine = [&]() {
            in.nextRequired(line);
            ++lineNumber;
        };
        // The first line is looked at up to its first comma.
        nextLine();
        std::string item = line.substr(0, line.find(','));
        while (!opensTable(item)) {
            nextLine();
            item = line;
        }
        for (;;) {
            nextLine();
            if (opensTable(line))
                break;
            p.addLine(line);
            if (p.number() == 4) {
                const std::int32_t number = roundToInt32(readNumber(p.text(1)));
                const Point xyz{readNumber(p.text(2)), readNumber(p.text(3)), readNumber(p.text(4))};
                if (!withinBound(xyz))
                    throw StepError("Line " + std::to_string(lineNumber) + " of the sequence file " + path +
                                    ": electrode " + std::to_string(number) + " at " + pointText(xyz) +
                                    " lies " + beyondBound());
                out.number.push_back(number);
                out.xyz.push_back(xyz);
            }
        }
        while (in.next(line)) {
            ++lineNumber;
            p.addLine(line);
            if (p.number() == 5) {
                out.quads.push_back({roundToInt32(readNumber(p.text(2))), roundToInt32(readNumber(p.text(3))),
                                     roundToInt32(readNumber(p.text(4))),
                                     roundToInt32(readNumber(p.text(5)))});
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
    if (out.xyz.size() < schedule.xyz.size())
        return SequenceLink::FewerElectrodes;
    if (out.quads.size() != schedule.quads.size())
        return SequenceLink::OtherQuadrupoleCount;
    if (checkPolesListed(path, out, quadLines, report) != StepStatus::Done)
        return SequenceLink::Failed;
    schedule = std::move(out);
    return SequenceLink::Linked;
}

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
            std::string line;
            std::size_t lineNumber = 0;
            while (in.next(line)) {
                ++lineNumber;
                p.addLine(line);
                if (p.number() < 7 || readNumber(p.text(1)) == 0.0)
                    continue;
                Row r;
                r.id = roundToInt32(readNumber(p.text(1)));
                for (int k = 0; k < 3; ++k) {
                    r.from[k] = readNumber(p.text(2 + k));
                    r.to[k] = readNumber(p.text(5 + k));
                }
                // The new position is what the data file gets; the old one only finds an electrode of the
                // STG file, whose positions are bounded where they are read.
                if (!withinBound(r.to))
                    throw StepError("Line " + std::to_string(lineNumber) + " of the conversion file " + path +
                                    ": the new position " + pointText(r.to) + " of electrode " +
                                    std::to_string(r.id) + " lies " + beyondBound());
                rows.push_back(r);
            }
        }
        if (rows.empty())
            throw StepError("No usable row in the conversion file. A row holds 7 columns: elec_ID, X_Stg, "
                            "Y_Stg, Z_Stg, X_New, Y_New, Z_New (the electrode's new number, not 0; its "
                            "position in the STG file; its new position).");
        PointIndex index;
        index.reserve(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            index.add(rows[r].from, static_cast<std::int32_t>(r + 1));
        std::vector<std::int32_t> map(schedule.xyz.size());
        for (std::size_t j = 0; j < schedule.xyz.size(); ++j) {
            const Point &e = schedule.xyz[j];
            std::int32_t row = index.find(e);
            if (row == 0)
                throw StepError("Electrode [" + formatGeneral(e[0]) + ", " + formatGeneral(e[1]) + ", " +
                                formatGeneral(e[2]) + "] is missing in table of conversion file.");
            map[j] = rows[static_cast<std::size_t>(row - 1)].id;
        }
        for (const Row &r : rows) {
            out.number.push_back(r.id);
            out.xyz.push_back(r.to);
        }
        out.quads = schedule.quads;
        for (auto &quad : out.quads)
            for (std::int32_t &e : quad) {
                if (e == 0)
                    continue;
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
