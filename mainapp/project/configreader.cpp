/*
 * Scans a text for tag lines and sorts each one into the project's settings or the caller's
 * records. A line is split from its '#' on by the project's shared parser, and the lower-cased tag
 * is offered in turn to the instrument header, the block markers, the column formats, the settings
 * and the accepted tags, until one takes it. Doubtful lines become warnings and the scan goes on,
 * while an exception ends it as Failed. The parser's index and the grid's column are shared state,
 * set for each tag before its handlers run. Lists are prepared before the scan, formats reconciled
 * after it.
 */
#include "mainapp/project/configreader.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/tagline.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace {

// Entries are lower case because the tag is lower-cased before the lookup. A tag listed here
// without a branch in instrumentTag is still taken, so it does not end up as unrecognized.
const std::unordered_set<std::string> &instrumentTags() {
    static const std::unordered_set<std::string> kTags = {
        "#iversion",  "#idate",  "#ss",     "#st",     "#sf",      "#sj",     "#sp",      "#ititle",
        "#iinfo",     "#sname",  "#sgdflt", "#sr50hz", "#shinse",  "#saprs",  "#smuxn",   "#scltsp",
        "#hmxvlt",    "#xcurmx", "#xpowmx", "#xvtrgt", "#xitrgt",  "#xbtvmn", "#xtmpmx",  "#xlrres",
        "#xupres",    "#dfrequ", "#dlenwn", "#dwavwn", "#dnbwvs",  "#dkptrg", "#tfrequ",  "#tstcks",
        "#trdely",    "#tlngtr", "#tipdly", "#tchrg",  "#tw",      "#ffrequ", "#fstcks",  "#fnmsqr",
        "#frms",      "#fanphs", "#chighf", "#clowf",  "#pperiod", "#sxcale", "#soffset", "#xmxvlt",
        "#tnresonly", "#sbtwnrd"};
    return kTags;
}

// Tags that stand alone on their line without drawing the no-value warning.
const std::unordered_set<std::string> &tagsWithoutValue() {
    // The block markers have to be listed: the check for a missing value in readTagLine comes
    // before readBlockMarker, and would otherwise drop "#elec_start" with a warning.
    static const std::unordered_set<std::string> kTags = {
        "#quarvo+_solver",  "#quarvo_solver", "#elec_start",    "#elec_end",        "#data_start",
        "#data_end",        "#topo_start",    "#topo_end",      "#quad_conv_start", "#quad_conv_end",
        "#mesh_node_start", "#quarvo+",       "#mesh_node_end", "#model_start",     "#model_end",
        "#quarvo_vrk",      "#quarvo_2_vrk"};
    return kTags;
}

// Header and foreign tags: accepted, nothing changes.
const std::unordered_set<std::string> &acceptedTags() {
    // Consulted last, after the format and setting handlers. Being listed here does not excuse a
    // missing value: "#date" alone on its line still draws the no-value warning, since
    // tagsWithoutValue lacks it.
    static const std::unordered_set<std::string> kTags = {"#quarvo+_solver",
                                                          "#version_number",
                                                          "#date",
                                                          "#quarvo+_2_vrk",
                                                          "#quarvo_2_vrk",
                                                          "#quarvo_vrk",
                                                          "#quad_conv_start",
                                                          "#quad_conv_end",
                                                          "#layer_x_col",
                                                          "#layer_y_col",
                                                          "#layer_z_col",
                                                          "#layer_ref",
                                                          "#mesh_node_x_size",
                                                          "#mesh_node_y_size",
                                                          "#mesh_node_z_size",
                                                          "#mesh_node_x_col",
                                                          "#mesh_node_y_col",
                                                          "#mesh_node_z_col",
                                                          "#mesh_node_type_col",
                                                          "#model_res_col",
                                                          "#model_ip_col",
                                                          "#model_sensitivity_col",
                                                          "#pads_z_max",
                                                          "#mesh_node_start",
                                                          "#mesh_node_end",
                                                          "#model_start",
                                                          "#model_end",
                                                          "#quarvo+",
                                                          "#quarvo_solver"};
    return kTags;
}

// Window tags are counted, one per line, whatever their number or value. A type tag works by its
// presence, and a later one replaces an earlier one. The remaining tags take the second token as a
// number.
void instrumentTag(const TagLine &line, InstrumentInfo &info) {
    const std::string &tag = line.tag;
    if (tag.compare(0, 3, "#tw") == 0) {
        ++info.windowCount;
        return;
    }
    static const std::unordered_map<std::string, const char *> kTypes = {{"#ss", "Stream Data"},
                                                                         {"#st", "Time Domain Data"},
                                                                         {"#sf", "Frequency Domain Data"},
                                                                         {"#sj", "Self Potential Data"},
                                                                         {"#sp", "Spectral IP Data"}};
    if (const auto type = kTypes.find(tag); type != kTypes.end()) {
        info.measurementType = type->second;
        return;
    }
    // With only the tag on the line, the clamped index reads the tag itself, whose value is 0.
    line.tokens().setIndex(2);
    // Text without a number, as in "#ititle test", reads as 0 and passes. A value outside the
    // finite range, such as 1e400 or nan, gives no result, so the tag is refused and the field
    // keeps what it held.
    const std::optional<double> finite = finiteLeadingNumber(line.tokens().view());
    if (!finite)
        return line.refuse("No numeric value specified for ");
    // Only the stack count is narrowed to 16 bits: 2.5 is stored as 2, while 40000 throws the
    // ConversionError that readTagLine turns into the end of the reading. For #tchrg the number is
    // ignored, so "#tchrg 0" sets the flag too.
    const double v = *finite;
    if (tag == "#tfrequ" || tag == "#ffrequ")
        info.frequency = v;
    else if (tag == "#tstcks" || tag == "#fstcks")
        info.stacks = toInt16(v);
    else if (tag == "#trdely")
        info.rDelay = v;
    else if (tag == "#tlngtr")
        info.trLength = v;
    else if (tag == "#tipdly")
        info.ipDelay = v;
    else if (tag == "#tchrg")
        info.chargeabilityFlag = -1;
}

bool tagIsOneOf(const std::string &tag, std::initializer_list<const char *> tags) {
    return std::any_of(tags.begin(), tags.end(), [&](const char *t) { return tag == t; });
}

} // namespace

// The prefix test admits window tags with any ending, such as #tw1 or #tw20, which the table could
// not list one by one.
bool isInstrumentTag(const std::string &tag) {
    return tag.compare(0, 3, "#tw") == 0 || instrumentTags().count(tag) != 0;
}

namespace {

// The records a configuration text fills: the block positions, the column formats and the instrument header.
struct ConfigRecords {
    // These are references, so each line writes straight into the caller's objects. When a later
    // line fails, what earlier lines stored stays there.
    BlockPos &elecBlockPos, &dataBlockPos, &topoBlockPos;
    ElecFormat &elecFormat;
    DataFormat &dataFormat;
    TopoFormat &topoFormat;
    InstrumentInfo &info;
};

// A tag line: its '#', its end (line end excluded) and where the scan goes on.
struct TagSpan {
    // Offsets are 0-based here; the block positions made from them are 1-based.
    std::size_t hash, lineEnd, next;
};

// A line ends at LF, with or without CR before it.
TagSpan tagSpan(const std::string &text, std::size_t hash) {
    const auto lf = text.find('\n', hash);
    // On a last line without LF, the next line is placed as if CR LF followed. That lies past the
    // text, which ends the scan and keeps a start marker there from pointing at a character.
    if (lf == std::string::npos)
        return {hash, text.size(), text.size() + 2};
    return {hash, (lf > hash && text[lf - 1] == '\r') ? lf - 1 : lf, lf + 1};
}

// Block markers: a start is the first character after the marker line, an end the LF that ends the line
// before the marker line (1-based positions). True when the tag marked a block.
bool readBlockMarker(const std::string &text, const TagSpan &span, const std::string &tag, ConfigRecords &r) {
    // The prefix picks the block, and the suffix together with the length makes the match exact.
    // "#elec_x_col" shares the prefix but fails both tests, so it goes on to the format handler.
    BlockPos *block = tag.compare(0, 6, "#elec_") == 0   ? &r.elecBlockPos
                      : tag.compare(0, 6, "#data_") == 0 ? &r.dataBlockPos
                      : tag.compare(0, 6, "#topo_") == 0 ? &r.topoBlockPos
                                                         : nullptr;
    // With "#elec_start\n1 2\n#elec_end" the next line begins at offset 12, so the start is 13.
    // The LF before the end marker is at offset 15, so the end is 16, and 16 - 13 + 1 gives the 4
    // characters of the row with its LF.
    if (block && (tag.ends_with("_start") && tag.size() == 11)) {
        (*block)[0] = static_cast<std::int32_t>(span.next + 1);
        return true;
    }
    if (block && (tag.ends_with("_end") && tag.size() == 9)) {
        // At offset 0 the subtraction would wrap round and rfind would search the whole text, so
        // that case is answered first. A marker elsewhere on the first line finds no LF either,
        // and both end the reading.
        const auto before = span.hash == 0 ? std::string::npos : text.rfind('\n', span.hash - 1);
        if (before == std::string::npos)
            throw ReadFailure("No line before the block marker " + tag + ".");
        (*block)[1] = static_cast<std::int32_t>(before + 1);
        return true;
    }
    return false;
}

// Where a tag's value is read from: the tag's own token, the table's first column, or the token after it.
void pointAtValue(Project &project, const std::string &tag) {
    // Must run before the format and setting handlers, which find the parser index and the grid
    // column as they are left here.
    if (tagIsOneOf(tag, {"#mesh_type", "#resistivity_model_type", "#ip_model_type"}))
        project.sharedParser.setIndex(1);
    else if (tagIsOneOf(tag, {"#pads_x_min", "#pads_x_max", "#pads_y_min", "#pads_y_max", "#pads_z_min",
                              "#boundary_conds", "#plot_bounds"}))
        project.grid().setCol(1);
    else
        project.sharedParser.setIndex(2);
}

// A failure whose lines are logged already; it ends the reading.
struct LoggedFailure {};

// A value that does not fit its whole-number field ends the reading, by the setting, the field's bound and
// the line.
[[noreturn]] void endAtLine(const TagLine &line, const ConversionError &overflow) {
    // For "#tstcks= 40000" this gives "Overflow: the value does not fit a 16-bit number for
    // #tstcks setting (-32768 to 32767)."; the bound is left out when the exception carries none.
    std::string text = std::string(overflow.what()) + " for " + line.tag + " setting";
    if (!overflow.range().empty())
        text += " (" + overflow.range() + ")";
    logTo(line.log, kErrorNumber, kReaderSource, text + ".");
    logTo(line.log, kErrorNumber, kReaderSource, line.lineName());
    // LoggedFailure is not a std::exception, so the general handler in readProjectConfiguration
    // cannot catch it and log the failure a second time.
    throw LoggedFailure{};
}

void readTagLine(Project &project, ErrorLog *log, const std::string &text, const TagSpan &span,
                 ConfigRecords &r) {
    LineParser &parser = project.sharedParser;
    // The view starts at the '#', so text before it on the line is dropped. It points into the
    // text, which must stay unchanged while the line is handled.
    const std::string_view lineText = std::string_view(text).substr(span.hash, span.lineEnd - span.hash);
    parser.addLine(lineText);
    parser.setIndex(1);
    TagLine line{project, log, lineText, lowerText(parser.view()), text};
    const std::string &tag = line.tag;

    // Instrument tags go first, ahead of the check for a missing value, because "#st" or "#tipdly"
    // may stand alone without a warning.
    if (isInstrumentTag(tag)) {
        try {
            instrumentTag(line, r.info);
        } catch (const ConversionError &overflow) {
            endAtLine(line, overflow);
        }
        return;
    }
    if (parser.tokenCount() == 0)
        return;
    if (parser.tokenCount() < 2 && !tagsWithoutValue().count(tag)) {
        line.warn("No numeric value specified for TAG: " + tag);
        line.warn(line.lineName());
        return;
    }
    if (readBlockMarker(text, span, tag, r))
        return;
    pointAtValue(project, tag);
    try {
        // The order matters through short-circuiting: a later handler sees the tag only when the
        // earlier ones did not take it. A column tag refused for its value counts as taken, so it
        // draws no second warning as unrecognized.
        if (handleFormatTag(line, r.elecFormat, r.dataFormat, r.topoFormat) || handleSettingTag(line) ||
            acceptedTags().count(tag))
            return;
    } catch (const ConversionError &overflow) {
        endAtLine(line, overflow);
    }
    line.warn("Warning: unrecognized configuration tag: " + std::string(lineText));
}

// Every line that holds a '#', from that '#' on.
void readTagLines(Project &project, ErrorLog *log, const std::string &text, ConfigRecords &records) {
    const auto length = static_cast<std::int64_t>(text.size());
    std::int64_t p = 0; // 0-based position of the scan
    // The scan needs at least two characters from its position on, so a text that is just "#" is
    // read without looking at a tag.
    while (p + 1 < length) {
        const auto hash = text.find('#', static_cast<std::size_t>(p));
        if (hash == std::string::npos)
            break;
        const TagSpan span = tagSpan(text, hash);
        // Going straight to the next line means that a second '#' on a line is never a tag of its
        // own.
        p = static_cast<std::int64_t>(span.next);
        readTagLine(project, log, text, span, records);
    }
}

} // namespace

ConfigReadResult readProjectConfiguration(Project &project, const std::string &text, BlockPos &elecBlockPos,
                                          BlockPos &dataBlockPos, BlockPos &topoBlockPos,
                                          ElecFormat &elecFormat, DataFormat &dataFormat,
                                          TopoFormat &topoFormat, InstrumentInfo &info, ErrorLog *log) {
    LineParser &parser = project.sharedParser;
    // "=" joins the separators once and stays there; adding it on every load would fill the list.
    if (parser.separators().find('=') == std::string::npos)
        parser.addParseChar('=');
    // Leaves before anything is prepared, so the IP lists stay unallocated. The separator above
    // has been added even so.
    if (text.find('#') == std::string::npos)
        return ConfigReadResult::NoTags;
    try {
        clearStatedAnomalies(project, text);
        setNoColumns(dataFormat.ipCols);
        setNoColumns(dataFormat.stdIpCols);
        ConfigRecords records{elecBlockPos, dataBlockPos, topoBlockPos, elecFormat,
                              dataFormat,   topoFormat,   info};
        // The pad texts must be taken before the scan, because tag lines can overwrite them and
        // refuseFarPads needs the earlier state afterwards.
        const PadTexts padsBefore = padTexts(project);
        readTagLines(project, log, text, records);
        refuseFarPads(project, padsBefore, text, log);
        reconcileFormats(project, elecFormat, dataFormat, topoFormat, log);
        return ConfigReadResult::Read;
    } catch (const LoggedFailure &) {
        // Nothing is rolled back on failure: the settings and records filled so far remain, and
        // the pad check and the reconciliation may not have run.
        return ConfigReadResult::Failed;
    } catch (const std::exception &failure) {
        logTo(log, kErrorNumber, kReaderSource, failure.what());
        return ConfigReadResult::Failed;
    }
}
