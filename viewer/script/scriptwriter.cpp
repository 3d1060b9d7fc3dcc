/*
 * Builds the text of viewer scripts and saves it to a file. Numbers are first turned into words
 * that do not depend on the locale, then joined into keyword lines whose field order must match
 * what the interpreter reads. One writer makes a short script with three sections through a point,
 * the other stores a whole scene; both share the same section line. Building the text and writing
 * it to disk are separate steps, so a caller has to pass the result on to the save function.
 */
#include "viewer/script/scriptwriter.h"

#include <charconv>
#include <cstdio>
#include <fstream>

namespace viewerscript {

namespace {

// Fixed English names keep the header the same whatever the locale.
const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::array<std::string, 3> fixedWords(const Vec3f &v) {
    return {fixed6(v[0]), fixed6(v[1]), fixed6(v[2])};
}

// Takes one 8-bit part out of a packed colour, lowest byte first as the reader packs it: 0x2C80FF
// gives 255, 128 and 44 for shifts 0, 8 and 16.
int byteOf(std::uint32_t colour, int shift) {
    return static_cast<int>((colour >> shift) & 0xFF);
}

} // namespace

// std::to_chars writes '.' in any locale, which the script reader needs. Six decimals are kept, so
// 2.5 becomes "2.500000" and anything nearer to zero than half a millionth loses its digits.
std::string fixed6(float value) {
    char buffer[400];
    const auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                       std::chars_format::fixed, 6);
    if (ec != std::errc())
        return "0.000000";
    // to_chars adds no terminating zero, so the end pointer sets the length.
    return std::string(buffer, p);
}

// The blank goes in front, which also separates the first word from the keyword. A name must be
// encoded by the caller, since a blank inside it would read as two fields.
ScriptLine &ScriptLine::word(const std::string &w) {
    text_ += ' ';
    text_ += w;
    return *this;
}

// The vectors come as text so that a caller can have its own spelling of the numbers written
// unchanged.
std::string sectionLine(const std::string &name, const std::array<std::string, 3> &normal,
                        const std::array<std::string, 3> &origin, const SectionDisplay &display) {
    ScriptLine line("SECTION");
    line.word(encodeScriptName(name));
    for (const auto *words : {&normal, &origin})
        for (const std::string &w : *words)
            line.word(w);
    return line.integer(display.clipped ? 1 : 0)
        .integer(static_cast<int>(display.picture))
        .integer(display.opacity)
        .integer(display.lines ? 1 : 0)
        .integer(display.values ? 1 : 0)
        .end();
}

// FILENAME has to come first or the script is refused. The closing "#EXIT" is a comment to the
// interpreter; without the '#' it would make the viewer exit after the script.
std::string writeSectionsScript(const std::string &dataFile, const std::array<std::string, 3> &centre,
                                const SectionDisplay &display) {
    return ScriptLine("FILENAME").word(dataFile).end() + ScriptLine("SPLASHSCREEN").integer(10).end() +
           ScriptLine("ELECTRODES").integer(1).end() + sectionLine("xy", {"0", "0", "1"}, centre, display) +
           sectionLine("yz", {"1", "0", "0"}, centre, display) +
           sectionLine("xz", {"0", "1", "0"}, centre, display) + "#EXIT\r\n";
}

std::string writeViewerScript(const ScriptScene &s, const std::tm &when) {
    // The path is not encoded, because the reader takes the rest of the line and keeps inner
    // blanks. The header comment has to follow this line, since a script that begins with a
    // comment is refused.
    std::string out = ScriptLine("FILENAME").word(s.dataFile).end() + "\r\n";
    char header[160];
    // A month outside 0 to 11 becomes January, which keeps the index inside kMonths.
    const int month = when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0;
    std::snprintf(header, sizeof header,
                  "# Quarvo Viewer script file - Generated on %d %s %d at %02d:%02d:%02d", when.tm_mday,
                  kMonths[month], when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
    out += header;
    out += "\r\n\r\n";
    for (const auto &x : s.sections) {
        const SectionCodes codes = sectionCodes(x.mode);
        out += sectionLine(x.name, fixedWords(x.normal), fixedWords(x.origin),
                           {codes.clipped, codes.picture, x.opacity, x.showLines, x.showValues});
    }
    // Reading a CONTVALUES line switches user-defined values on, so it is written only when they
    // are in use. The count comes first because the reader relies on it.
    if (s.userContourValues) {
        out += "CONTVALUES " + std::to_string(s.contourValues.size()) + " ";
        for (float v : s.contourValues)
            out += fixed6(v) + " ";
        out += "\r\n";
    }
    for (const auto &x : s.isosurfaces)
        out += ScriptLine("ISOSURFACE").word(encodeScriptName(x.name)).real(x.value).integer(x.opacity).end();
    for (const auto &x : s.volumes)
        out += ScriptLine("VOLUME")
                   .word(encodeScriptName(x.name))
                   .real(x.minimum)
                   .real(x.maximum)
                   .integer(x.opacity)
                   .end();
    for (const auto &x : s.labels)
        out += ScriptLine("LABEL")
                   .word(encodeScriptName(x.text))
                   .vec(x.position)
                   .integer(byteOf(x.colour, 0))
                   .integer(byteOf(x.colour, 8))
                   .integer(byteOf(x.colour, 16))
                   .integer(x.size)
                   .end();
    out += ScriptLine("RANGE").real(s.rangeMin).real(s.rangeMax).end();
    // The reader skips an AXES line with a number missing, so the twelve must stay complete and in
    // this order. The size is written one higher, 0 to 4 becoming 1 to 5.
    out += ScriptLine("AXES")
               .integer(s.axesShown)
               .integer(s.axisTicks)
               .integer(s.axisLabels)
               .integer(s.axisTitles)
               .integer(s.axisLabelCounts[0])
               .integer(s.axisLabelCounts[1])
               .integer(s.axisLabelCounts[2])
               .integer(s.axisDecimals)
               .integer(byteOf(s.axisColour, 0))
               .integer(byteOf(s.axisColour, 8))
               .integer(byteOf(s.axisColour, 16))
               .integer(s.axisFontSize + 1)
               .end();
    for (const auto &v : s.views)
        out += ScriptLine("VIEW")
                   .word(encodeScriptName(v.name))
                   .vec(v.position)
                   .vec(v.focalPoint)
                   .vec(v.viewUp)
                   .end();
    out += ScriptLine("POV").vec(s.position).end();
    out += ScriptLine("FP").vec(s.focalPoint).end();
    out += ScriptLine("VIEWUP").vec(s.viewUp).end();
    out += ScriptLine("DISTANCE").real(s.parallelScale).end();
    out += ScriptLine("SCALARBAR").integer(s.scalarBar).end();
    out += ScriptLine("ELECTRODES").integer(s.electrodes).end();
    // The scene stores parallel projection, the script its opposite.
    out += ScriptLine("PERSPECTIVE").integer(s.parallelProjection ? 0 : 1).end();
    return out;
}

bool saveViewerScript(const std::string &path, const std::string &text) {
    // Binary mode keeps the CR LF ends as they are; text mode on Windows would add a second CR.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, is still
    // seen by the check below.
    out.close();
    return !out.fail();
}

// The comparison is case-sensitive like the one made when a script is run, so "a.VSK" becomes
// "a.VSK.vsk". The length test keeps size() - 4 from wrapping round on short paths.
std::string withScriptExtension(const std::string &path) {
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".vsk") == 0)
        return path;
    return path + ".vsk";
}

} // namespace viewerscript
