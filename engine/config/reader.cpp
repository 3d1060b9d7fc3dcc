/*
 * Walks the lines of a configuration file once, storing key values in the settings as it meets
 * them and gathering block rows in tables. Lines starting with '#' go to the key and tag handling,
 * other lines that are neither blank nor comments go to the table of the open block, so what a row
 * means depends on the tags before it. Rows stay plain words or numbers until
 * applyConfigurationBlocks runs after the last line. A refused line stops the walk and fails the
 * job, and cancellation is checked before each line and between the stages.
 */
#include "engine/config/reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine/config/checks.h"
#include "engine/config/keys.h"
#include "engine/core/messages.h"
#include "engine/core/numeric.h"

namespace {

// One tag and its effect on the open block. Only topo_start sets `topography`; apart from that
// flag it opens the same kind of block as layer_start.
struct TagRule {
    const char *tag;
    bool opens;
    ConfigBlock block;
    bool topography = false; // opens the ground surface
};

// The block tags: a start tag opens its block from no block, an end tag closes its own block.
// topo_end and layer_end both close a surface block of either kind.
const TagRule kTagRules[] = {
    {"elec_start", true, ConfigBlock::Elec},          {"elec_end", false, ConfigBlock::Elec},
    {"data_start", true, ConfigBlock::Data},          {"data_end", false, ConfigBlock::Data},
    {"topo_start", true, ConfigBlock::Surface, true}, {"topo_end", false, ConfigBlock::Surface},
    {"layer_start", true, ConfigBlock::Surface},      {"layer_end", false, ConfigBlock::Surface},
    {"mesh_node_start", true, ConfigBlock::MeshNode}, {"mesh_node_end", false, ConfigBlock::MeshNode},
    {"model_start", true, ConfigBlock::Model},        {"model_end", false, ConfigBlock::Model},
};

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Splits a trimmed line that starts with '#' into its key (blanks dropped, lower case) and its
// value (after the first '=', cut before the first '!', which sets `commented`).
void splitKeyLine(const WString &line, WString &key, WString &value, bool &hasEquals, bool &commented) {
    const std::u16string &units = line.units();
    // The search starts behind the '#', and only the first '=' splits: "#a= b=c" has the key "a"
    // and the value " b=c".
    std::size_t equals = units.find(u'=', 1);
    hasEquals = equals != std::u16string::npos;
    std::size_t keyEnd = hasEquals ? equals : units.size();
    std::u16string keyUnits;
    // Blanks inside the key go too, so "#elec _Y_col" gives "elec_y_col".
    for (std::size_t i = 1; i < keyEnd; ++i) {
        char16_t c = units[i];
        if (isBlank(c))
            continue;
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
        keyUnits.push_back(c);
    }
    key = WString(std::move(keyUnits));
    commented = false;
    if (!hasEquals) {
        value = WString();
        return;
    }
    // Blanks in the value are kept: "= 4 ! x" leaves " 4 ". For "=!4" the value is empty with
    // `commented` set, which tells it from a value that was left empty.
    std::u16string valueUnits = units.substr(equals + 1);
    std::size_t comment = valueUnits.find(u'!');
    if (comment != std::u16string::npos) {
        valueUnits.resize(comment);
        commented = true;
    }
    value = WString(std::move(valueUnits));
}

// Keys whose check reads a blank value as an empty list: written "#key= !2 4", the values stand behind the
// comment and the list would be emptied without a word (a scalar so written is refused by its check).
bool hidesListBehindComment(const WString &key, const WString &value, bool commented) {
    // all_of is true for an empty range, so "=!2 4", which leaves no character at all, counts as
    // blank just as "= !2 4" does.
    if (!commented || !std::all_of(value.units().begin(), value.units().end(), isBlank))
        return false;
    for (const ConfigKey &entry : configKeys()) {
        if (key != WString(entry.key))
            continue;
        // A rule that refuses the empty list gives false here, and the line goes on to
        // storeKeyLine for its usual check. The entity and layer_ref kinds are refused without
        // asking a rule.
        switch (entry.kind) {
        case KeyKind::ByRule:
            // A list rule that takes an empty list.
            return keyrules::isListRule(*entry.rule) &&
                   !keyrules::listRefusal(*entry.rule, std::span<const double>());
        case KeyKind::EntityColumns:
        case KeyKind::EntityNames:
        case KeyKind::LayerRef:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Expects the lower-case key made by splitKeyLine, as the prefix is compared exactly. The prefix
// has six letters: "quarvo" alone is a header tag, "quarv" is not.
bool isHeaderTag(const WString &key) {
    static const std::u16string kPrefix = u"quarvo";
    return key.length() > 5 && key.units().compare(0, kPrefix.size(), kPrefix) == 0;
}

// The state of one walk. The job and the blocks are held by reference and must outlive the object,
// and one object serves one run, since nothing resets the open block or the surface index.
class LinePass {
public:
    LinePass(JobContext &job, ConfigBlocks &blocks, const WString &file)
        : job_(job), blocks_(blocks), file_(file) {}

    // Reaching the last line with a block still open is no error, so a file may end without its
    // end tag.
    bool run(const WStringList &lines) {
        blocks_.lineCount = lines.count();
        for (std::size_t i = 0; i < lines.count(); ++i) {
            if (job_.isCancelled())
                return false;
            job_.setCurrentStep(i);
            WString line = lines[i];
            // Trimming comes first so that an indented '#' or '!' is still recognised; errors
            // therefore quote a row without its outer blanks.
            line.trim(blankSet());
            if (line.isEmpty() || line.startsWith(u'!'))
                continue;
            bool ok = line.startsWith(u'#') ? keyLine(line) : row(line, i + 1);
            if (!ok) {
                if (!file_.isEmpty())
                    logError(placeOfLine(i + 1, file_));
                return failJob(job_);
            }
        }
        return true;
    }

private:
    // The open block is not looked at for plain keys, so they may stand between its rows. Headers
    // and tags are matched before the value matters, so a tag followed by "=" still acts as a tag.
    bool keyLine(const WString &line) {
        WString key, value;
        bool hasEquals = false, commented = false;
        splitKeyLine(line, key, value, hasEquals, commented);
        if (key.isEmpty() && !hasEquals)
            return true; // a lone '#'
        if (isHeaderTag(key) || key == WString("version_number") || key == WString("date"))
            return true;
        for (const TagRule &rule : kTagRules)
            if (key == WString(rule.tag))
                return tag(rule);
        if (hidesListBehindComment(key, value, commented)) {
            logRefusal(keyrules::Refusal::NoNumericValue, key);
            return false;
        }
        switch (storeKeyLine(key, value, &reading_)) {
        case KeyLineResult::Stored:
            return true;
        case KeyLineResult::Refused:
            return false;
        case KeyLineResult::Unknown:
            logMessage(WString("Warning: Skipped Unknown Tag ") + key);
            return true;
        }
        return true;
    }

    // Blocks do not nest: a start tag needs the None state, so "#elec_start" inside a data block
    // is refused and the data block must be closed first.
    bool tag(const TagRule &rule) {
        if (rule.opens ? state_ != ConfigBlock::None : state_ != rule.block) {
            logError(WString("Error: Unexpected tag ") + WString(rule.tag));
            return false;
        }
        if (!rule.opens) {
            state_ = ConfigBlock::None;
            return true;
        }
        state_ = rule.block;
        if (rule.block == ConfigBlock::Surface) {
            // Surfaces count from 0 in the order of their start tags, both kinds together. With a
            // layer block first and a topo block second, firstTopographySurface becomes 1 and
            // later topo blocks leave it there.
            ++surface_;
            if (rule.topography && blocks_.firstTopographySurface == -1)
                blocks_.firstTopographySurface = surface_;
        }
        return true;
    }

    bool row(const WString &line, std::size_t lineNumber) {
        switch (state_) {
        case ConfigBlock::None:
            logError("Error: Expected a tag");
            return false;
        case ConfigBlock::Elec:
            return textRow(line, blocks_.electrodeTable) && noteLine(blocks_.electrodeRowLines, lineNumber);
        case ConfigBlock::Data:
            return dataRow(line, lineNumber);
        case ConfigBlock::Surface:
            // Tables are made when a row arrives, not at the start tag. If surface 0 had no rows
            // and surface 1 gets its first, two tables are appended, so the index still matches
            // the order of the tags.
            while (static_cast<std::int64_t>(blocks_.surfaces.count()) <= surface_)
                if (!blocks_.surfaces.append(NumberTable())) {
                    logError(msg::kMemory);
                    return false;
                }
            return numberRow(line, blocks_.surfaces[static_cast<std::size_t>(surface_)], lineNumber);
        case ConfigBlock::MeshNode:
            return numberRow(line, blocks_.meshNodeTable, lineNumber);
        case ConfigBlock::Model:
            return numberRow(line, blocks_.modelTable, lineNumber);
        }
        return false;
    }

    // The file line of a stored row, for the errors found once every line has been read.
    static bool noteLine(IndexVector &lines, std::size_t lineNumber) {
        if (!lines.append(static_cast<std::int64_t>(lineNumber))) {
            logError(msg::kMemory);
            return false;
        }
        return true;
    }

    static bool wrongLength(const WString &line) {
        logError("Error: Wrong line length");
        logError(line);
        return false;
    }

    // Each file row becomes a column, so rows() is the number of words per file row. The first row
    // fixes it, also for later electrode blocks.
    static bool textRow(const WString &line, StringTable &table) {
        WStringList words;
        line.splitWords(words);
        if (table.hasData() && words.count() != table.rows())
            return wrongLength(line);
        if (!table.appendColumn(words)) {
            logError(msg::kMemory);
            return false;
        }
        return true;
    }

    // The data table grows by one column per data row (amortised: no room is taken for lines that
    // are not data rows).
    bool dataRow(const WString &line, std::size_t lineNumber) {
        StringTable &table = blocks_.dataTable;
        WStringList words;
        line.splitWords(words);
        if (blocks_.dataRows != 0 && words.count() != table.rows())
            return wrongLength(line);
        if (!table.appendColumn(words) ||
            !blocks_.dataRowLines.append(static_cast<std::int64_t>(lineNumber))) {
            logError(msg::kMemory);
            return false;
        }
        ++blocks_.dataRows;
        return true;
    }

    // The first row of a table fixes the count of numbers for the rest. Each surface block has its
    // own table and so its own count, while all model blocks share one.
    static bool numberRow(const WString &line, NumberTable &table, std::size_t lineNumber) {
        DoubleVector numbers;
        const NumberListRead read = readNumberText(line, numbers);
        if (read == NumberListRead::OutOfMemory) {
            logError(msg::kMemory);
            return false;
        }
        if (read != NumberListRead::Read ||
            !std::all_of(numbers.begin(), numbers.end(), [](double x) { return std::isfinite(x); })) {
            logError("Error: No valid value specified");
            logError(line);
            return false;
        }
        if (table.hasRows() && numbers.count() != table.fieldCount)
            return wrongLength(line);
        if (!table.appendRow(numbers)) {
            logError(msg::kMemory);
            return false;
        }
        return noteLine(table.rowLines, lineNumber);
    }

    JobContext &job_;
    ConfigBlocks &blocks_;
    WString file_;
    ConfigBlock state_ = ConfigBlock::None;
    std::int64_t surface_ = -1;
    KeyReading reading_;
};

} // namespace

bool readConfigurationLines(JobContext &job, const WStringList &lines, ConfigBlocks &blocks,
                            const WString &file) {
    return LinePass(job, blocks, file).run(lines);
}

bool readConfiguration(JobContext &job, const FilePath &path, const SurveyProblem &survey) {
    if (job.isCancelled())
        return false;
    job.setTotalSteps(0);
    WStringList lines;
    if (!readTextLines(lines, path)) {
        return failJob(job, WString(msg::kCannotLoad) + path.text());
    }
    if (job.isCancelled())
        return false;
    // One step more than there are lines, for applying the blocks: 10 lines take steps 0 to 9 and
    // the blocks step 10.
    job.setTotalSteps(lines.count() + 1);

    ConfigBlocks blocks;
    if (!readConfigurationLines(job, lines, blocks, path.text()))
        return false;
    lines.clear();
    if (job.isCancelled())
        return false;
    job.setCurrentStep(blocks.lineCount);
    if (!applyConfigurationBlocks(job, path, blocks, survey))
        return false;
    return job.markComplete();
}

bool readConfiguration(JobContext &job, const FilePath &path) {
    return readConfiguration(job, path, globalSurveyProblem());
}
