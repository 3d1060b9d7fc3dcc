/*
 * Replaces the electrodes and poles of an extracted schedule from a text file, either a sequence
 * with its two tables or a conversion table keyed by stored position. Both links read the lines,
 * refuse bad ones with a log entry, and collect rows in local vectors. Those vectors are moved
 * into the schedule as the last step, after the checks, which is why a failure on the way leaves
 * it untouched. Exceptions, such as the one for an identifier too large for 32 bits, end in the
 * same fail path as an ordinary refusal.
 */
#include "mainapp/fieldimport/sequencelink.h"

#include "mainapp/fieldimport/textlines.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/parseline.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace fieldimport {

namespace {

std::string_view trimmedStart(std::string_view text) {
    const std::size_t at = text.find_first_not_of(' ');
    // Text of nothing but spaces gives an empty view, since substr would throw for npos. A leading
    // tab is not dropped.
    return at == std::string_view::npos ? std::string_view() : text.substr(at);
}

bool isHashLine(std::string_view text) {
    const std::string_view t = trimBlanks(text);
    return !t.empty() && t.front() == '#';
}

// The texts as the sequence reader takes them: the first line's first field (leading blanks dropped, up to a
// comma outside quotes, surrounding quotes removed), then the rest of that line after the comma when there
// is one, then every further line whole.
std::vector<std::string> sequenceTexts(const std::vector<std::string> &lines, std::vector<int> &lineOf) {
    std::vector<std::string> texts;
    lineOf.clear();
    if (lines.empty())
        return texts;
    const std::string_view first = trimmedStart(lines[0]);
    bool quoted = false;
    std::size_t comma = std::string_view::npos;
    // Each quote flips the state, so the comma in "Title, quoted" is passed over and the one after
    // the closing quote splits the line.
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] == '"')
            quoted = !quoted;
        else if (first[i] == ',' && !quoted) {
            comma = i;
            break;
        }
    }
    std::string field(first.substr(0, comma));
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = field.substr(1, field.size() - 2);
    texts.push_back(field);
    if (comma != std::string_view::npos)
        texts.emplace_back(first.substr(comma + 1));
    lineOf.assign(texts.size(), 1);
    texts.insert(texts.end(), lines.begin() + 1, lines.end());
    for (std::size_t i = 1; i < lines.size(); ++i)
        lineOf.push_back(static_cast<int>(i + 1));
    return texts;
}

// The first `count` tokens of a line as finite numbers, positions (from `firstPosition` on) within the
// physical bound; false, with the line refused in the log by its number, otherwise.
bool lineValues(const LineParser &parser, int count, int firstPosition, double *values, int line,
                const std::string &file, ErrorLog &log, const char *source) {
    for (int t = 1; t <= count; ++t) {
        const std::string_view token = parser.token(t);
        double &v = values[t - 1];
        const bool number = leadingFiniteNumber(token, v);
        // The bound is inclusive and applies from firstPosition on; a firstPosition greater than
        // count switches it off.
        if (number && (t < firstPosition || std::abs(v) <= 1e7))
            continue;
        log.error(source, "Line " + std::to_string(line) + " of " + file + ": field " + std::to_string(t) +
                              " (\"" + std::string(token) + "\") " +
                              (number ? "lies beyond 10000000 m" : "is not a finite number") +
                              "; the line is not read.");
        return false;
    }
    return true;
}

// The identifier in field t (from 1) of a line whose values lineValues read: its number rounded to 32 bits.
// One beyond them fails the link, naming the bound, the line, the file and the field.
std::int32_t identifierField(const LineParser &parser, const double *values, int t, int line,
                             const std::string &file) {
    // The conversion error is rethrown with the place of the field added. The links catch it and
    // fail as a whole, unlike a refusal by lineValues, which drops just the one line.
    try {
        return toInt32(values[t - 1]);
    } catch (const ConversionError &overflow) {
        throw std::runtime_error(std::string(overflow.what()) + " (" + overflow.range() + "). Line " +
                                 std::to_string(line) + " of " + file + ": field " + std::to_string(t) +
                                 " (\"" + std::string(parser.token(t)) + "\").");
    }
}

// The key of a stored position at the binary file's single precision; -0 and +0 are one key.
struct PositionKey {
    float x, y, z;
    bool operator==(const PositionKey &o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PositionHash {
    std::size_t operator()(const PositionKey &k) const {
        const std::hash<float> h;
        // Adding 0.0f turns -0 into +0 before hashing. Keys that compare equal must hash equal, or
        // the map could miss a row stored under the other zero.
        return h(k.x + 0.0f) ^ (h(k.y + 0.0f) * 31u) ^ (h(k.z + 0.0f) * 1000003u);
    }
};

} // namespace

SequenceLinkResult linkToSequence(const std::string &path, TempSchedule &schedule, ErrorLog &log) {
    auto fail = [&](const std::string &why) {
        log.error(kSequenceLinkSource, why);
        return SequenceLinkResult::Failed;
    };
    try {
        std::vector<std::string> lines;
        if (!readTextLines(path, lines))
            return fail("The sequence file " + path + " cannot be read.");
        std::vector<int> lineOf;
        const std::vector<std::string> texts = sequenceTexts(lines, lineOf);
        std::size_t at = 0;
        // Text before the first # line is skipped without a log entry.
        while (at < texts.size() && !isHashLine(texts[at]))
            ++at;
        if (at == texts.size())
            return fail("The sequence file " + path + " has no electrode table (no line beginning with #).");
        LineParser parser;
        std::vector<TempElectrode> electrodes;
        // The first ++at steps over the header; the table ends at the next # line.
        for (++at; at < texts.size() && !isHashLine(texts[at]); ++at) {
            parser.addLine(texts[at]);
            double v[4];
            // The token count is tested first, so a row with another number of fields is passed
            // over silently, while a four-field row with a bad value is logged.
            if (parser.tokenCount() == 4 &&
                lineValues(parser, 4, 2, v, lineOf[at], path, log, kSequenceLinkSource))
                electrodes.push_back({identifierField(parser, v, 1, lineOf[at], path), v[1], v[2], v[3]});
        }
        if (at == texts.size())
            return fail("The sequence file " + path +
                        " has no quadrupole table (no second line beginning with #).");
        std::vector<Poles> quadrupoles;
        // This table runs to the end of the file; a further # line does not end it.
        for (++at; at < texts.size(); ++at) {
            parser.addLine(texts[at]);
            double v[5];
            // A firstPosition of 6 lies past the five fields, so the 1e7 bound does not apply
            // here. Field 1 must be a finite number but is not stored; a quadrupole is known by
            // its place in the list.
            if (parser.tokenCount() == 5 &&
                lineValues(parser, 5, 6, v, lineOf[at], path, log, kSequenceLinkSource))
                quadrupoles.push_back({identifierField(parser, v, 2, lineOf[at], path),
                                       identifierField(parser, v, 3, lineOf[at], path),
                                       identifierField(parser, v, 4, lineOf[at], path),
                                       identifierField(parser, v, 5, lineOf[at], path)});
        }
        if (electrodes.empty())
            return fail("The sequence file " + path + " lists no electrode.");
        if (quadrupoles.empty())
            return fail("The sequence file " + path + " lists no quadrupole.");
        // The counts are compared before the identifiers are checked, so a mismatch is returned
        // without a failure entry even if the table also holds a duplicate. Extra electrodes pass;
        // the quadrupoles must match one for one because the measured values are tied to them by
        // position.
        if (electrodes.size() < schedule.electrodes.size())
            return SequenceLinkResult::FewerElectrodes;
        if (quadrupoles.size() != schedule.quadrupoles.size())
            return SequenceLinkResult::OtherQuadrupoleCount;
        // One number for two electrodes would put one of them on the other's place in the project; a pole
        // that names no electrode of the table would be taken as a remote pole later on.
        std::unordered_set<std::int32_t> ids;
        for (const TempElectrode &e : electrodes)
            if (!ids.insert(e.id).second)
                return fail("Electrode " + std::to_string(e.id) + " is listed twice in the sequence file " +
                            path + ".");
        for (std::size_t j = 0; j < quadrupoles.size(); ++j)
            for (std::int32_t p : quadrupoles[j])
                if (p != 0 && !ids.count(p))
                    return fail("Quadrupole " + std::to_string(j + 1) +
                                " of the sequence file names electrode " + std::to_string(p) +
                                ", which its electrode table does not list.");
        // Both lists go in together after the last check, so the schedule does not end up with new
        // electrodes and old poles.
        schedule.electrodes = std::move(electrodes);
        schedule.quadrupoles = std::move(quadrupoles);
        return SequenceLinkResult::Linked;
    } catch (const std::exception &e) {
        return fail(e.what());
    }
}

bool linkToConversionTable(const std::string &path, TempSchedule &schedule, ErrorLog &log,
                           quarvo::Prompt &prompt) {
    // Unlike the sequence link, this one shows the reason in a box as well as logging it; lines
    // refused by lineValues reach the log alone.
    auto fail = [&](const std::string &why) {
        prompt.message(why, std::string(kAppTitle) + " - Warning", quarvo::PromptIcon::Critical);
        log.error(kProgramErrorSource, why);
        return false;
    };
    try {
        std::vector<std::string> lines;
        if (!readTextLines(path, lines))
            return fail("The conversion file " + path + " cannot be read.");
        LineParser parser;
        std::vector<TempElectrode> rows;
        std::unordered_map<PositionKey, std::int32_t, PositionHash> firstRow; // stored position -> identifier
        for (std::size_t i = 0; i < lines.size(); ++i) {
            parser.addLine(lines[i]);
            double v[7];
            // Fields after the seventh are ignored. A first field of 0 skips the row, 0 being the
            // mark of a remote pole. A title of seven words reaches lineValues and is logged as a
            // refused line.
            if (parser.tokenCount() < 7 ||
                !lineValues(parser, 7, 2, v, static_cast<int>(i + 1), path, log, kProgramErrorSource) ||
                v[0] == 0)
                continue;
            const std::int32_t id = identifierField(parser, v, 1, static_cast<int>(i + 1), path);
            const PositionKey stored{static_cast<float>(v[1]), static_cast<float>(v[2]),
                                     static_cast<float>(v[3])};
            // try_emplace leaves an existing entry alone, so of two rows at one stored place the
            // first supplies the identifier; both still go into rows.
            firstRow.try_emplace(stored, id);
            rows.push_back({id, v[4], v[5], v[6]});
        }
        std::unordered_set<std::int32_t> ids;
        // Identifiers are checked over the whole table, including rows that no electrode will
        // match.
        for (const TempElectrode &row : rows)
            if (!ids.insert(row.id).second)
                return fail("Electrode " + std::to_string(row.id) +
                            " is listed twice in table of conversion file.");
        // Poles name electrodes by their place in the list (identifier k = place k).
        std::vector<std::int32_t> idOf(schedule.electrodes.size() + 1, 0);
        for (std::size_t k = 0; k < schedule.electrodes.size(); ++k) {
            const TempElectrode &e = schedule.electrodes[k];
            const auto found =
                firstRow.find({static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.z)});
            // The lookup key is rounded to float, so a double 0.1 would land on the row for 0.1f.
            // Comparing back in double accepts an electrode only if its coordinates are exact
            // floats, as values widened from single precision are.
            if (found == firstRow.end() || double(found->first.x) != e.x || double(found->first.y) != e.y ||
                double(found->first.z) != e.z)
                return fail("Electrode [" + numberText(e.x) + ", " + numberText(e.y) + ", " +
                            numberText(e.z) + "] is missing in table of conversion file.");
            idOf[k + 1] = found->second;
        }
        // Worked on as a copy, so a bad pole found halfway leaves the schedule's own poles as they
        // were.
        std::vector<Poles> quadrupoles = schedule.quadrupoles;
        for (Poles &q : quadrupoles)
            for (std::int32_t &p : q) {
                // idOf has one slot per electrode plus slot 0, so valid poles run from 0 to the
                // electrode count.
                if (p < 0 || static_cast<std::size_t>(p) >= idOf.size())
                    return fail("A quadrupole names electrode " + std::to_string(p) +
                                ", which the schedule does not hold.");
                // Each pole is looked up once, by its old place. With idOf {0, 12, 11}, the poles
                // {1, 0, 2, 1} become {12, 0, 11, 12}.
                if (p != 0)
                    p = idOf[static_cast<std::size_t>(p)];
            }
        // Table rows that matched no electrode are kept too, so the list may be longer than the
        // schedule's old one.
        schedule.electrodes = std::move(rows);
        schedule.quadrupoles = std::move(quadrupoles);
        return true;
    } catch (const std::exception &e) {
        return fail(e.what());
    }
}

} // namespace fieldimport
