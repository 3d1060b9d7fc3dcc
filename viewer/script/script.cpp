/*
 * Runs a script against a ScriptTarget, one line at a time. executeScript checks the script, loads
 * the data file named on its first line and hands each later line to runScriptLine, which splits
 * it into words and looks the first one up in the handler table. A handler converts its words
 * through readFields and then calls the target, so a line with an unreadable field has no effect.
 * No state passes between lines except what the target keeps, which makes their order matter. The
 * remaining functions convert section modes and names and judge command lines.
 */
#include "viewer/script/script.h"

#include "viewer/scene/itemcodes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

namespace viewerscript {

namespace {

// The byte that stands for a blank inside a script name, so that the name stays one word. The cast
// gives it the type of a string element; where char is signed, comparing with plain 0xA7 would
// never match.
constexpr char kSectionSign = static_cast<char>(0xA7);

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Runs of blanks and tabs count as one separator and those at either end add no word, so a blank
// line gives an empty vector.
std::vector<std::string> words(const std::string &line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string trim(const std::string &text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    // Only the ends are cut; blanks inside stay, which keeps a file path containing them whole.
    return text.substr(b, e - b);
}

// A negative pause is no pause; a long one is the script's choice.
int clampWait(int ms) {
    return std::max(ms, 0);
}

// The fields of a keyword line read by their types: 'n' a name, 'i' an int, 'r' a real.
struct Fields {
    std::vector<std::string> names;
    std::vector<int> ints;
    std::vector<float> reals;
};

// Converts the words after the keyword, one for each letter of types. Results are grouped by type,
// so an index counts only fields of that type: with "nri" the third field is ints[0]. One
// unreadable word rejects the whole line, and words beyond the last letter are ignored.
std::optional<Fields> readFields(const std::vector<std::string> &w, const std::string &types) {
    // The extra one is the keyword in w[0]. This check also keeps w[i + 1] within the vector
    // below.
    if (w.size() < types.size() + 1)
        return std::nullopt;
    Fields f;
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::string &word = w[i + 1];
        switch (types[i]) {
        case 'n':
            f.names.push_back(word);
            break;
        case 'i': {
            const auto v = parseScriptInt(word);
            if (!v)
                return std::nullopt;
            f.ints.push_back(*v);
            break;
        }
        default: {
            const auto v = parseScriptReal(word);
            if (!v)
                return std::nullopt;
            f.reals.push_back(*v);
        }
        }
    }
    return f;
}

Vec3f vec(const std::vector<float> &r, std::size_t at) {
    // The caller must ensure that three values exist from `at` on; the type strings given to
    // readFields guarantee it.
    return {r[at], r[at + 1], r[at + 2]};
}

std::uint32_t rgb(int r, int g, int b) {
    // Red goes in the lowest byte: (255, 128, 0) gives 0x0080FF. The masks keep an out-of-range
    // part from spilling into its neighbours, so 256 becomes 0.
    return (static_cast<std::uint32_t>(r) & 0xFF) | ((static_cast<std::uint32_t>(g) & 0xFF) << 8) |
           ((static_cast<std::uint32_t>(b) & 0xFF) << 16);
}

// CONTVALUES: the fields are taken by position between single blanks.
void contourValues(const std::string &line, const std::vector<std::string> &w, ScriptTarget &target) {
    // The count must read as a whole int before anything is sent, because leadingNumber would turn
    // an unreadable one into 0.
    if (w.size() < 2 || !parseScriptInt(w[1]))
        return;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        // Every blank ends a field, so two in a row produce an empty field that later reads as 0.
        // A tab does not separate fields here, although it does in words.
        const std::size_t blank = line.find(' ', start);
        if (blank == std::string::npos) {
            fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    const int n = static_cast<int>(leadingNumber(fields.size() > 1 ? fields[1] : std::string()));
    std::vector<float> values;
    // Bounding the loop stops a huge count from building an equally huge list.
    const int count = std::clamp(n, 0, 256);
    for (int i = 0; i < count; ++i) {
        // Fields 0 and 1 are the keyword and the count, so value i is at i + 2. With "CONTVALUES 3
        // 1 2" the values are 1, 2 and 0.
        const std::size_t at = static_cast<std::size_t>(i) + 2;
        // A value missing at the line end reads 0.
        values.push_back(static_cast<float>(at < fields.size() ? leadingNumber(fields[at]) : 0.0));
    }
    if (n < 0 || n > 256)
        values.assign(static_cast<std::size_t>(n < 0 ? 0 : 257), 0.0f); // refused by the count
    target.setUserContourValues(values);
}

// ---- The keyword handlers: each reads its fields and does nothing when they do not read ----

// The words of the line, the first being the keyword; `line` as read, for the keywords that take their
// fields by position.
using KeywordHandler = void (*)(const std::string &line, const std::vector<std::string> &w,
                                ScriptTarget &target);

void runSection(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    const auto f = readFields(w, "nrrrrrriiiii");
    if (!f)
        return;
    // Only exactly 1 turns the lines on, whereas the show switches accept any non-zero number.
    const bool lines = f->ints[3] == 1;
    const SectionSpec section{decodeScriptName(f->names[0]),
                              vec(f->reals, 3),
                              vec(f->reals, 0),
                              sectionModeOf(f->ints[0], f->ints[1]),
                              f->ints[2],
                              lines,
                              lines && f->ints[4] == 1};
    // The tree gets an entry only after the target accepted the item, so a refused section leaves
    // none. The other item handlers follow the same rule.
    if (target.createSection(section) == ItemResult::Done)
        target.addTreeItem(ItemKind::Section, section.name);
}

void runIsosurface(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    const auto f = readFields(w, "nri");
    if (!f)
        return;
    const std::string name = decodeScriptName(f->names[0]);
    if (target.createIsosurface(name, f->reals[0], f->ints[0]) == ItemResult::Done)
        target.addTreeItem(ItemKind::Isosurface, name);
}

void runVolume(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    const auto f = readFields(w, "nrri");
    if (!f)
        return;
    const std::string name = decodeScriptName(f->names[0]);
    if (target.createVolume(name, f->reals[0], f->reals[1], f->ints[0]) == ItemResult::Done)
        target.addTreeItem(ItemKind::Volume, name);
}

void runLabel(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    const auto f = readFields(w, "nrrriiii");
    if (!f)
        return;
    const std::string text = decodeScriptName(f->names[0]);
    // The first three ints form the colour and the fourth is the size.
    if (target.createLabel(text, vec(f->reals, 0), rgb(f->ints[0], f->ints[1], f->ints[2]), f->ints[3]) ==
        ItemResult::Done)
        target.addTreeItem(ItemKind::Label, text);
}

void runCaptureBmp(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    const auto f = readFields(w, "n");
    if (!f)
        return;
    const std::string path = decodeScriptName(f->names[0]);
    // A failed capture is reported and the script goes on with its next line.
    if (!target.captureBmp(path))
        target.report("Can't write the picture: " + path);
}

// POV, FP and VIEWUP: three reals.
std::optional<Vec3f> readVector(const std::vector<std::string> &w) {
    const auto f = readFields(w, "rrr");
    if (!f)
        return std::nullopt;
    return vec(f->reals, 0);
}

void runPosition(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto v = readVector(w))
        target.setPosition(*v);
}

void runFocalPoint(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto v = readVector(w))
        target.setFocalPoint(*v);
}

void runViewUp(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto v = readVector(w))
        target.setViewUp(*v);
}

void runDistance(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto f = readFields(w, "r"))
        target.setParallelScale(f->reals[0]);
}

void runSleep(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto f = readFields(w, "i"))
        target.sleep(clampWait(f->ints[0]));
}

void runScalarBar(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto f = readFields(w, "i"))
        target.setShow(DisplayFlag::ScalarBar, f->ints[0] != 0);
}

void runElectrodes(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto f = readFields(w, "i"))
        target.setShow(DisplayFlag::Electrodes, f->ints[0] != 0);
}

void runAxes(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    // All twelve ints must read before the first setShow, so a bad last field cannot leave the
    // axes half changed.
    const auto f = readFields(w, "iiiiiiiiiiii");
    if (!f)
        return;
    const auto &v = f->ints;
    target.setShow(DisplayFlag::CubeAxes, v[0] != 0);
    target.setShow(DisplayFlag::AxisTicks, v[1] != 0);
    target.setShow(DisplayFlag::AxisLabels, v[2] != 0);
    target.setShow(DisplayFlag::AxisTitles, v[3] != 0);
    std::optional<int> size;
    // Sizes 1 to 5 in the script become 0 to 4 for the target, so 3 is passed as 2. Any other
    // number passes no size, while the remaining settings still apply.
    if (v[11] >= 1 && v[11] <= 5)
        size = v[11] - 1;
    target.setAxes({v[4], v[5], v[6]}, v[7], rgb(v[8], v[9], v[10]), size);
}

void runSplashScreen(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto f = readFields(w, "i"))
        target.splash(clampWait(f->ints[0]));
}

void runExit(const std::string &, const std::vector<std::string> &, ScriptTarget &target) {
    // This only notifies the target: the loop in executeScript still runs the lines that follow.
    target.exitAfterScript();
}

void runPerspective(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto f = readFields(w, "i"))
        target.setPerspective(f->ints[0] != 0);
}

void runRange(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto f = readFields(w, "rr"))
        target.setRange(f->reals[0], f->reals[1]);
}

void runFilters(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    if (const auto f = readFields(w, "irr"))
        target.placePanel(f->ints[0] != 0, f->reals[0], f->reals[1]);
}

void runView(const std::string &, const std::vector<std::string> &w, ScriptTarget &target) {
    const auto f = readFields(w, "nrrrrrrrrr");
    if (!f)
        return;
    // The nine reals are three vectors in the order position, focal point and view up, starting at
    // 0, 3 and 6.
    target.saveNamedView(decodeScriptName(f->names[0]), vec(f->reals, 0), vec(f->reals, 3), vec(f->reals, 6));
}

// The handler of each keyword, matched exactly (letter case counts); other keywords are ignored.
const std::unordered_map<std::string, KeywordHandler> &keywordHandlers() {
    // Built once, on the first call, and shared by later ones. A new keyword needs a handler with
    // the common signature and an entry here.
    static const std::unordered_map<std::string, KeywordHandler> kHandlers = {
        {"SECTION", runSection},
        {"CONTVALUES", contourValues},
        {"ISOSURFACE", runIsosurface},
        {"VOLUME", runVolume},
        {"LABEL", runLabel},
        {"CAPTUREBMP", runCaptureBmp},
        {"POV", runPosition},
        {"FP", runFocalPoint},
        {"VIEWUP", runViewUp},
        {"DISTANCE", runDistance},
        {"SLEEP", runSleep},
        {"SCALARBAR", runScalarBar},
        {"ELECTRODES", runElectrodes},
        {"AXES", runAxes},
        {"SPLASHSCREEN", runSplashScreen},
        {"EXIT", runExit},
        {"PERSPECTIVE", runPerspective},
        {"RANGE", runRange},
        {"FILTERS", runFilters},
        {"VIEW", runView},
    };
    return kHandlers;
}

} // namespace

// The inverse of sectionModeOf: passing the two codes back to it yields the same mode for each of
// the four. Only clipped contours set the clip code.
SectionCodes sectionCodes(SectionMode mode) {
    switch (mode) {
    case SectionMode::ContoursClipped:
        return {true, SectionPicture::Contours};
    case SectionMode::ContoursUnclipped:
        return {false, SectionPicture::Contours};
    case SectionMode::CellScalars:
        return {false, SectionPicture::CellValues};
    case SectionMode::NodeScalars:
        break;
    }
    return {false, SectionPicture::NodeValues};
}

SectionMode sectionModeOf(int clip, int picture) {
    switch (picture) {
    case static_cast<int>(SectionPicture::Contours):
        // Clip matters for contours alone; the other pictures ignore it, and an unknown picture
        // number falls back to node scalars.
        return clip != 0 ? SectionMode::ContoursClipped : SectionMode::ContoursUnclipped;
    case static_cast<int>(SectionPicture::CellValues):
        return SectionMode::CellScalars;
    default:
        return SectionMode::NodeScalars;
    }
}

// The length of the well-formed UTF-8 sequence of two or more bytes that starts at `at`, else 0.
std::size_t utf8SequenceAt(const std::string &text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The lead byte fixes the length. 0xC0 and 0xC1 could only start overlong forms and anything
    // above 0xF4 lies beyond Unicode, so they give 0. So do ASCII and continuation bytes,
    // including a lone 0xA7.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // A sequence cut off by the end of the text is rejected before the loop could read past it.
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = at + 1; i < at + length; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

std::string decodeScriptName(const std::string &name) {
    // A 0xA7 inside a UTF-8 letter (the second byte of "ç") is part of that letter, not a blank.
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        // Whole sequences are copied and skipped together so that their inner bytes are never
        // tested. The bytes C3 A7 stay one letter, while a 0xA7 standing alone after an ASCII
        // letter becomes a blank. The section sign written in UTF-8 as C2 A7 is a sequence too and
        // is kept.
        if (const std::size_t length = utf8SequenceAt(name, i)) {
            out.append(name, i, length);
            i += length;
        } else {
            out += name[i] == kSectionSign ? ' ' : name[i];
            ++i;
        }
    }
    return out;
}

std::string encodeScriptName(const std::string &name) {
    std::string out = name;
    for (char &c : out)
        if (isBlank(c))
            c = kSectionSign;
    return out;
}

std::optional<int> parseScriptInt(const std::string &word) {
    const char *b = word.data(), *e = word.data() + word.size();
    // std::from_chars does not accept a leading plus, so one is stepped over: "+5" reads as 5.
    if (b != e && *b == '+')
        ++b;
    int value = 0;
    const auto [p, ec] = std::from_chars(b, e, value);
    // The whole word must be used up, so "12a" is refused, and so is a number outside the range of
    // int.
    if (ec != std::errc() || p != e || b == e)
        return std::nullopt;
    return value;
}

std::optional<float> parseScriptReal(const std::string &word) {
    const char *b = word.data(), *e = word.data() + word.size();
    if (b != e && *b == '+')
        ++b;
    if (b == e || *b == '+')
        return std::nullopt;
    double value = 0;
    const auto [p, ec] = std::from_chars(b, e, value, std::chars_format::general);
    // std::from_chars also accepts words such as "inf" and "nan", which must not reach the scene
    // as coordinates or values. An exponent is allowed: "1.5e3" reads as 1500.
    if (ec != std::errc() || p != e || std::isnan(value) || std::isinf(value))
        return std::nullopt;
    return static_cast<float>(value);
}

// The lenient counterpart of parseScriptReal: blanks in front and text behind the number are
// ignored, so "12abc" gives 12. Text without a number gives 0, which looks the same as a real
// zero.
double leadingNumber(const std::string &text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const char *b = text.data() + i, *e = text.data() + text.size();
    if (b != e && *b == '+')
        ++b;
    if (b != e && *b == '+')
        return 0;
    // The longest prefix that reads as a number.
    double value = 0;
    const auto [p, ec] = std::from_chars(b, e, value, std::chars_format::general);
    if (ec != std::errc() || std::isnan(value) || std::isinf(value))
        return 0;
    (void)p;
    return value;
}

std::vector<std::string> scriptLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool hasEnd = end != std::string::npos;
        if (!hasEnd)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Files with CR LF endings keep the CR after the split at LF; left in place it would stick
        // to the last word and make its number unreadable.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The loop below adds nothing for an empty line, so it is added here and keeps its place:
        // "A\r\n\nB" gives "A", "" and "B".
        if (line.empty())
            lines.emplace_back();
        // An overlong line is cut into pieces of at most kMaxScriptLineChars, and each piece then
        // runs as a line of its own, its first word taken as a keyword.
        for (std::size_t at = 0; at < line.size(); at += kMaxScriptLineChars)
            lines.push_back(line.substr(at, kMaxScriptLineChars));
        // Stepping past the line feed means that one at the very end of the text adds no extra
        // empty line.
        start = hasEnd ? end + 1 : end;
    }
    return lines;
}

void runScriptLine(const std::string &line, ScriptTarget &target) {
    // Comments are recognised by a # in the first column. An indented one gets as far as the
    // table, where its first word matches no keyword.
    if (line.empty() || line[0] == '#')
        return;
    const std::vector<std::string> w = words(line);
    if (w.empty())
        return;
    const auto &handlers = keywordHandlers();
    if (const auto found = handlers.find(w[0]); found != handlers.end())
        found->second(line, w, target);
}

std::string commandLineFile(const std::string &commandLine) {
    // Quotes are removed only as a pair. The size test keeps a lone quote from matching as both
    // ends, which would make size() - 2 wrap around.
    if (commandLine.size() >= 2 && commandLine.front() == '"' && commandLine.back() == '"')
        return commandLine.substr(1, commandLine.size() - 2);
    return commandLine;
}

bool commandLineFileOpens(const std::string &commandLine) {
    const std::string file = commandLineFile(commandLine);
    std::error_code ec;
    // Directories are ruled out first because some platforms let a stream open one. The error code
    // overload keeps a bad path from throwing.
    if (file.empty() || std::filesystem::is_directory(file, ec))
        return false;
    return std::ifstream(file, std::ios::binary).good();
}

CommandLineUse commandLineUse(const std::string &commandLine) {
    if (commandLine.empty())
        return CommandLineUse::Nothing;
    std::string file = commandLineFile(commandLine);
    for (char &c : file)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto endsWith = [&file](const std::string &tail) {
        // The strict comparison demands something before the ending, so a bare ".vsk" is refused.
        return file.size() > tail.size() && file.compare(file.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(".vsk"))
        return CommandLineUse::RunScript;
    if (endsWith(".vwer"))
        return CommandLineUse::OpenDataFile;
    return CommandLineUse::Refuse;
}

// All checks on the target, the path and the first line come before any load, so a script failing
// them leaves the current data alone. True means that the data was loaded and the lines were run,
// not that each line had an effect.
bool executeScript(const std::string &path, bool changingData, ScriptTarget &target) {
    if (!target.ready())
        return false;
    // The length test comes first because size() - 4 would wrap around for a shorter path.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".vsk") != 0)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<std::string> lines = scriptLines(text);
    if (lines.empty())
        return false;
    const std::vector<std::string> first = words(lines[0]);
    if (first.empty() || first[0] != "FILENAME")
        return false;
    // The file is cut from the raw line after the eight letters of the keyword, not taken from the
    // words, so blanks inside it survive: "FILENAME my data.vwer" gives "my data.vwer".
    std::string dataFile = trim(lines[0].size() > 8 ? lines[0].substr(8) : std::string());
    if (changingData)
        if (const auto chosen = target.chooseDataFile())
            dataFile = *chosen;
    if (!target.loadDataFile(dataFile)) {
        const std::string reason = target.loadError();
        // The target's own reason is added on a separate line only when it has one.
        target.message("Can't find the file:\n" + dataFile + (reason.empty() ? "" : "\n" + reason));
        return false;
    }
    // The target hears of the loaded script before the remaining lines change the scene.
    target.scriptDataLoaded(path);
    for (std::size_t i = 1; i < lines.size(); ++i)
        runScriptLine(lines[i], target);
    return true;
}

} // namespace viewerscript
