/*
 * Saves a mesh as version 1.0.0 or 2.0.0 text or through the viewer-file writer, and loads both
 * text versions back. saveMesh turns option words into an output kind, extracts the cells, checks
 * the content against the chosen format and then opens the file. loadMesh gives the whole text to
 * MeshTextReader, which goes through header, lattice check, allocation, node table and element
 * table in a single pass. The reader fills a separate Mesh and moves it over the caller's last, so
 * a failed load leaves the old one. Writer and reader share line positions and must change
 * together.
 */
#include "engine/mesh/commands/meshtext.h"

#include "engine/config/textsink.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "engine/config/settings.h"
#include "engine/core/files.h"
#include "engine/core/messages.h"
#include "engine/mesh/cellsplit.h"
#include "engine/mesh/commands/viewerfile.h"

namespace {

const char *const kFormatNotImplemented = "Error: File Format not implemented iet";
const char *const kBadWord = "Warning: Bad command parameter, ignored";
const char *const kNotFiniteValue = "a value that is not a finite number within the range of a double";

// ---- Writing ----

using TextSink = TextLineSink;

// The quadrupoles that can be written: the data set's count, as far as the matrix holds them.
std::size_t writableQuadrupoles(const Dataset &dataset) {
    // The callers index rows 0 to 3 for the poles A, B, M and N, so a matrix with fewer rows
    // counts as holding no quadrupoles.
    if (dataset.quadrupoles.rows() < 4)
        return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(dataset.count), dataset.quadrupoles.columns());
}

// Falls back to the base text plus the 1-based cable number when no name is stored: index 2 gives
// the base followed by 3. An index of -1, the callers' default for a missing entry, gives 0.
WString cableName(const ElectrodeSet &electrodes, std::int64_t cable) {
    if (cable >= 0 && static_cast<std::uint64_t>(cable) < electrodes.cableNames.count())
        return electrodes.cableNames[static_cast<std::size_t>(cable)];
    return WString(msg::kCableBase) + formatUnsigned(static_cast<std::uint64_t>(cable + 1));
}

// The cable and the 1-based number of one quadrupole electrode; a remote pole is "REM" 1.
void writePole(TextSink &out, const ElectrodeSet &electrodes, std::int64_t electrode) {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number.
    if (electrode < 0 || static_cast<std::uint64_t>(electrode) >= electrodes.count) {
        out.tab() << "REM";
        out.tab().unsignedNumber(1);
        return;
    }
    const auto e = static_cast<std::size_t>(electrode);
    out.tab() << cableName(electrodes, elementOr<std::int64_t>(electrodes.cableIndex, e, -1));
    // Electrode numbers are held from 0 and written from 1; a missing entry defaults to -1 and so
    // is written as 0.
    out.tab().unsignedNumber(
        static_cast<std::uint64_t>(elementOr<std::int64_t>(electrodes.electrodeNumber, e, -1) + 1));
}

// ---- Reading ----

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The result is a view into the same characters, so it lives no longer than the text behind it. A
// text of blanks becomes empty, which is why callers test empty() before front().
std::u16string_view trimmed(std::u16string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Copies a field of at most 63 8-bit characters; false for anything else.
bool narrowField(std::u16string_view field, char (&buf)[64], std::size_t &length) {
    // Refusing an empty field here lets readReal look at the first character without a further
    // test.
    if (field.empty() || field.size() >= sizeof buf)
        return false;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Checked before the cast, which could otherwise fold a wide character onto a digit:
        // 0x0130 would become 0x30, the character '0'.
        if (field[i] > 0x7F)
            return false;
        buf[i] = static_cast<char>(field[i]);
    }
    length = field.size();
    return true;
}

// Separates text that is no number from a number that cannot be used, so that the message for the
// line can say which it was.
enum class RealField { Read, NotANumber, NotFinite };

// A number that reads as an infinity or NaN, or lies beyond the range of a double, is NotFinite.
RealField readReal(std::u16string_view field, double &value) {
    char buf[64];
    std::size_t length = 0;
    if (!narrowField(field, buf, length))
        return RealField::NotANumber;
    const char *begin = buf;
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over. A lone "+"
    // leaves an empty range, which from_chars reports as invalid.
    if (*begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, buf + length, value);
    // The whole field must be consumed, so "1.5x" is no number. An out-of-range result passes this
    // test and becomes NotFinite below: "1e999" is a well-formed number that a double cannot hold.
    if (ptr != buf + length || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return RealField::NotANumber;
    return ec == std::errc() && std::isfinite(value) ? RealField::Read : RealField::NotFinite;
}

// Reads the fields as numbers; false after the fault of the first one that is not a finite number.
template <std::size_t N>
bool readReals(const std::u16string_view (&fields)[N], double (&values)[N], bool &notFinite) {
    // Cleared on each call, so a caller that reuses the flag from line to line never sees the
    // result of an earlier line.
    notFinite = false;
    for (std::size_t f = 0; f < N; ++f) {
        const RealField read = readReal(fields[f], values[f]);
        if (read != RealField::Read) {
            notFinite = read == RealField::NotFinite;
            return false;
        }
    }
    return true;
}

// Accepts plain decimal digits only: from_chars takes no sign for an unsigned type, and a value
// above the 64-bit range comes back as an error.
bool readCount(std::u16string_view field, std::uint64_t &value) {
    char buf[64];
    std::size_t length = 0;
    if (!narrowField(field, buf, length))
        return false;
    auto [ptr, ec] = std::from_chars(buf, buf + length, value);
    return ec == std::errc() && ptr == buf + length;
}

// Splits a line at tabs and blanks into exactly `count` fields.
bool splitFields(std::u16string_view line, std::u16string_view *fields, std::size_t count) {
    std::size_t found = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size())
            break;
        std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        // Tested before the store, so one field too many ends the split instead of writing past
        // the caller's array. Blanks at either end of the line produce no field.
        if (found == count)
            return false;
        fields[found++] = line.substr(start, i - start);
    }
    return found == count;
}

bool multiplyChecked(std::uint64_t a, std::uint64_t b, std::uint64_t &out) {
    // Dividing the limit avoids forming the overflowing product. With a = b = 2^32 the quotient is
    // 2^32 - 1, less than b, so the call fails; a = 0 is let through first because it cannot be a
    // divisor.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return false;
    out = a * b;
    return true;
}

// One pass over a mesh text file; the first fault is kept for the message.
class MeshTextReader {
public:
    explicit MeshTextReader(const std::u16string &text) : lines_(text) {}

    // Set by failed() with the line number in front; it stays empty when the read stops for lack
    // of memory.
    WString fault;

    // The background values that fill the model a version 1.0.0 file does not carry.
    struct Background {
        double resistivity = 100.0;
        double chargeability = 0.01; // in the unit of the data, before the IP scale
    };

    // The order is fixed by the file, as each step consumes the lines the next one starts after.
    // Every table goes into the local mesh, and the caller's mesh is touched only in accept().
    bool read(Mesh &mesh, double ipScale, const Background &background) {
        Header header;
        if (!readHeader(header) || !checkLattice(header))
            return false;
        Mesh loaded;
        if (!allocateLattice(header, loaded))
            return false;
        if (!header.version2)
            return readVersion1(loaded, mesh, header.kind, ipScale, background);
        if (!readNodes(header, loaded) || !elementTitles())
            return false;
        // Taken once the three title lines are consumed, so it is the line of cell 0; accept()
        // adds a cell index to it to name a faulty line.
        const std::size_t firstElementLine = lines_.number() + 1;
        if (!readElements(loaded, ipScale))
            return false;
        return accept(loaded, mesh, firstElementLine);
    }

    // Tells loadMesh to report a memory failure rather than an invalid file; fault has no text in
    // that case.
    bool outOfMemory = false;

private:
    // What the 28 header lines state.
    struct Header {
        // Node counts along x, y and z without the frame planes, in both versions.
        std::uint64_t axes[3] = {0, 0, 0};
        std::uint64_t nodeCount = 0, cellCount = 0;
        bool version2 = true;
        std::uint64_t kind = 1; // version 1.0.0: 1 resistivity, 2 chargeability
    };

    bool readHeader(Header &header) {
        std::u16string_view line;
        for (int number = 1; number <= 28; ++number) {
            if (!lines_.next(line)) {
                // The line that is missing is one past the last line read, so the number is set
                // here instead of being left to failed().
                lineNumber_ = lines_.number() + 1;
                return failed("the file ends inside its header");
            }
            if (!headerLine(number, trimmed(line), header))
                return false;
        }
        return true;
    }

    bool headerLine(int number, std::u16string_view text, Header &header) {
        switch (number) {
        case 1:
            return text == u"# version_info" || failed("\"# version_info\" expected");
        case 2:
            header.version2 = text == u"# 2.0.0";
            if (!header.version2 && text != u"# 1.0.0")
                return failed("only versions \"# 1.0.0\" and \"# 2.0.0\" can be loaded");
            return true;
        case 4:
            return kindLine(text, header);
        case 5:
        case 6:
        case 7:
            if (text.empty() || text.front() != u'#' ||
                !readCount(trimmed(text.substr(1)), header.axes[number - 5]))
                return failed("a node count per axis expected");
            return true;
        case 8:
            return text == u"hexa" || failed("\"hexa\" expected");
        case 12:
        case 16:
        case 20:
        case 24:
            return countLine(number, text, header);
        default:
            return commentLine(text);
        }
    }

    // Version 1.0.0 states the kind of its model; version 2.0.0 has a comment there.
    bool kindLine(std::u16string_view text, Header &header) {
        std::uint64_t &kind = header.kind;
        if (!header.version2 && (text.empty() || text.front() != u'#' ||
                                 !readCount(trimmed(text.substr(1)), kind) || (kind != 1 && kind != 2)))
            return failed("a model kind of 1 (resistivity) or 2 (chargeability) expected");
        if (header.version2 && (text.empty() || text.front() != u'#'))
            return failed("a comment line expected");
        return true;
    }

    // The counts of nodes (line 12) and of cells (line 16); lines 20 and 24 hold counts that are not kept.
    bool countLine(int number, std::u16string_view text, Header &header) {
        std::uint64_t count = 0;
        if (!readCount(text, count))
            return failed("a count expected");
        if (number == 12)
            header.nodeCount = count;
        else if (number == 16)
            header.cellCount = count;
        return true;
    }

    bool commentLine(std::u16string_view text) {
        if (text.empty() || text.front() != u'#')
            return failed("a comment line expected");
        return true;
    }

    // The node table must cover the whole lattice of the stated counts, and the cells all of it. A file
    // of version 1.0.0 lists every node position of the lattice with its frame planes, in the order of
    // the node numbers.
    bool checkLattice(const Header &header) {
        const std::uint64_t(&axes)[3] = header.axes;
        std::uint64_t lattice = 0, cells = 0, xy = 0;
        // The frame adds one plane at both ends of each axis. For stated counts 3, 3 and 2,
        // version 2.0.0 needs 3 * 3 * 2 = 18 nodes and version 1.0.0 needs 5 * 5 * 4 = 100; both
        // need 2 * 2 * 1 = 4 cells.
        const std::uint64_t frame = header.version2 ? 0 : 2;
        // The tests for at least 1 come first so that the subtractions in the cell product cannot
        // wrap below zero.
        const bool sized = axes[0] >= 1 && axes[1] >= 1 && axes[2] >= 1 &&
                           multiplyChecked(axes[0] + frame, axes[1] + frame, xy) &&
                           multiplyChecked(xy, axes[2] + frame, lattice) &&
                           multiplyChecked((axes[0] - 1) * (axes[1] - 1), axes[2] - 1, cells);
        if (!sized || header.nodeCount != lattice || header.cellCount != cells) {
            lineNumber_ = 12;
            return failed("the nodes and elements do not fill the lattice of the stated node counts");
        }
        // Each node and each cell takes one line, and 3 more are the titles over the element
        // table. Checking this before allocateLattice() means that a short file is refused before
        // its stated size is allocated, and the table loops rely on it when they ignore the result
        // of next().
        if (header.nodeCount + header.cellCount + 3 > lines_.remaining()) {
            lineNumber_ = lines_.number() + 1;
            return failed("the file ends before its tables");
        }
        return true;
    }

    bool allocateLattice(const Header &header, Mesh &loaded) {
        const std::uint64_t(&axes)[3] = header.axes;
        // Nodes get the two frame planes per axis, while cells exist just between neighbouring
        // inner nodes: 4 stated nodes on an axis give 6 node planes and 3 cells.
        if (!loaded.allocate(axes[0] + 2, axes[1] + 2, axes[2] + 2, axes[0] - 1, axes[1] - 1, axes[2] - 1)) {
            outOfMemory = true;
            return false;
        }
        // Version 2.0.0 lists no frame nodes, so their coordinates keep this zero.
        loaded.nodes.fill(0.0);
        return true;
    }

    // The node table of a version 2.0.0 file: the nodes inside the frame, each with its class (1 in the
    // foreground).
    bool readNodes(const Header &header, Mesh &loaded) {
        std::u16string_view line;
        std::u16string_view fields[4];
        bool notFinite = false;
        // Index 0 and the last index are frame planes, so the inner nodes run from 1 to the stated
        // count. The x index varies fastest, in step with the lines of the file.
        for (std::size_t k = 1; k <= header.axes[2]; ++k)
            for (std::size_t j = 1; j <= header.axes[1]; ++j)
                for (std::size_t i = 1; i <= header.axes[0]; ++i) {
                    lines_.next(line);
                    double node[4] = {0, 0, 0, 0}; // x, y, z, class
                    // The classes 1 and 2 are exact in a double, so comparing with != is sound,
                    // and "1" and "1.0" both pass. If splitFields() fails, notFinite is still
                    // false from the line before, which selects the message about the layout.
                    if (!splitFields(line, fields, 4) || !readReals(fields, node, notFinite) ||
                        (node[3] != 1.0 && node[3] != 2.0))
                        return failed(notFinite ? kNotFiniteValue
                                                : "a node line \"x y z class\" with class 1 or 2 expected");
                    const std::size_t column = loaded.nodeColumn(i, j, k);
                    for (std::size_t r = 0; r < 3; ++r)
                        loaded.nodes(r, column) = node[r];
                    loaded.nodeInForeground[column] = node[3] == 1.0 ? 1 : 0;
                }
        return true;
    }

    // The element table of a version 2.0.0 file: per cell of the lattice its resistivity and
    // chargeability.
    bool readElements(Mesh &loaded, double ipScale) {
        // Chargeability is in the data unit in the file and divided by the scale in the mesh;
        // writeMeshTextFile() multiplies it back. With a scale of 1000, a file value of 10 is held
        // as 0.01.
        const double reciprocalScale = 1.0 / ipScale;
        std::u16string_view line;
        std::u16string_view values[2];
        bool notFinite = false;
        for (std::size_t k = 0; k < loaded.cz; ++k)
            for (std::size_t j = 0; j < loaded.cy; ++j)
                for (std::size_t i = 0; i < loaded.cx; ++i) {
                    lines_.next(line);
                    double model[2] = {0, 0}; // resistivity, chargeability
                    if (!splitFields(line, values, 2) || !readReals(values, model, notFinite))
                        return failed(notFinite ? kNotFiniteValue
                                                : "an element line \"resistivity chargeability\" expected");
                    const std::size_t cell = loaded.cellColumn(i, j, k);
                    // Version 2.0.0 carries no corner numbers, so they follow from the cell's
                    // place in the lattice.
                    for (unsigned c = 0; c < 8; ++c)
                        loaded.cellCorners(c, cell) =
                            static_cast<std::int64_t>(loaded.cornerNodeColumn(i, j, k, c));
                    // The mesh holds the reciprocal of the file's resistivity: 100 becomes a
                    // conductivity of 0.01.
                    loaded.conductivity[cell] = 1.0 / model[0];
                    loaded.chargeability[cell] = model[1] * reciprocalScale;
                }
        return true;
    }

    // The tables of a version 1.0.0 file: every node position (frame planes included), then per cell its
    // eight corner numbers, which must be those of its lattice cell, and its one value. The nodes inside the
    // frame are all model nodes; the model the file does not carry takes the background.
    bool readVersion1(Mesh &loaded, Mesh &mesh, std::uint64_t kind, double ipScale,
                      const Background &background) {
        std::u16string_view line;
        std::u16string_view fields[3];
        bool notFinite = false;
        // Starts at 0 and runs to the full plane counts, unlike readNodes(), because this version
        // lists the frame nodes too.
        for (std::size_t k = 0; k < loaded.nz; ++k)
            for (std::size_t j = 0; j < loaded.ny; ++j)
                for (std::size_t i = 0; i < loaded.nx; ++i) {
                    lines_.next(line);
                    double node[3] = {0, 0, 0};
                    if (!splitFields(line, fields, 3) || !readReals(fields, node, notFinite))
                        return failed(notFinite ? kNotFiniteValue : "a node line \"x y z\" expected");
                    const std::size_t column = loaded.nodeColumn(i, j, k);
                    for (std::size_t r = 0; r < 3; ++r)
                        loaded.nodes(r, column) = node[r];
                    // Leaves out the first and last plane of each axis: with nx = 5, i is inside
                    // for 1, 2 and 3.
                    const bool inside = i >= 1 && i + 1 < loaded.nx && j >= 1 && j + 1 < loaded.ny &&
                                        k >= 1 && k + 1 < loaded.nz;
                    loaded.nodeInForeground[column] = inside ? 1 : 0;
                }
        if (!elementTitles())
            return false;
        const double reciprocalScale = 1.0 / ipScale;
        const std::size_t firstElementLine = lines_.number() + 1;
        std::u16string_view values[9];
        for (std::size_t k = 0; k < loaded.cz; ++k)
            for (std::size_t j = 0; j < loaded.cy; ++j)
                for (std::size_t i = 0; i < loaded.cx; ++i) {
                    lines_.next(line);
                    const std::size_t cell = loaded.cellColumn(i, j, k);
                    if (!splitFields(line, values, 9))
                        return failed("an element line of eight corner numbers and a value expected");
                    for (unsigned c = 0; c < 8; ++c) {
                        std::uint64_t corner = 0;
                        // The file numbers nodes from 1, so a corner in column 0 must read 1.
                        // Demanding the lattice's own number for each corner also keeps every
                        // stored index within the node table.
                        if (!readCount(values[c], corner) ||
                            corner != loaded.cornerNodeColumn(i, j, k, c) + 1)
                            return failed("the corners of this element are not those of its lattice cell");
                        loaded.cellCorners(c, cell) = static_cast<std::int64_t>(corner - 1);
                    }
                    double value[1] = {0};
                    // Wrapped in arrays of one so that readReals() can tell a non-number from a
                    // non-finite one here as well.
                    const std::u16string_view field[1] = {values[8]};
                    if (!readReals(field, value, notFinite))
                        return failed(notFinite ? kNotFiniteValue : "an element value expected");
                    // The file holds one model. Kind 1 supplies resistivity and kind 2
                    // chargeability, and the other quantity is the same background value in every
                    // cell.
                    if (kind == 1) {
                        loaded.conductivity[cell] = 1.0 / value[0];
                        loaded.chargeability[cell] = background.chargeability * reciprocalScale;
                    } else {
                        loaded.conductivity[cell] = 1.0 / background.resistivity;
                        loaded.chargeability[cell] = value[0] * reciprocalScale;
                    }
                }
        return accept(loaded, mesh, firstElementLine);
    }

    // The three comment lines over the element table.
    bool elementTitles() {
        std::u16string_view line;
        for (int title = 0; title < 3; ++title) {
            // The result of next() can be ignored because checkLattice() counted these three
            // lines.
            lines_.next(line);
            const std::u16string_view text = trimmed(line);
            if (text.empty() || text.front() != u'#')
                return failed("a comment line expected");
        }
        return true;
    }

    // The loaded mesh replaces the mesh when every cell encloses a volume.
    bool accept(Mesh &loaded, Mesh &mesh, std::size_t firstElementLine) {
        if (!loaded.setParityFlags()) {
            outOfMemory = true;
            return false;
        }
        const std::size_t flat = firstCellWithoutVolume(loaded);
        if (flat != loaded.cx * loaded.cy * loaded.cz) {
            lineNumber_ = firstElementLine + flat;
            return failed("the nodes of this element enclose no volume (a repeated node or a cell folded "
                          "inside out)");
        }
        // The one place where the caller's mesh changes, after the last check that can fail.
        mesh = std::move(loaded);
        return true;
    }

    // Always returns false, so that checks can end in "return failed(...)" or "condition ||
    // failed(...)".
    bool failed(const char *what) {
        const std::size_t at = lineNumber_ != 0 ? lineNumber_ : lines_.number();
        fault = WString("Line ") + formatUnsigned(at) + WString(": ") + WString(what);
        return false;
    }

    TextLines lines_;
    // Zero means that the fault lies on the line read last; a check that concerns another line
    // sets this before calling failed().
    std::size_t lineNumber_ = 0;
};

} // namespace

MeshAxisCounts meshAxisCounts(const Mesh &mesh, bool foregroundOnly) {
    MeshAxisCounts counts;
    // Fewer than 3 planes on an axis leave nothing between the frame planes, and the subtraction
    // of 2 below could wrap.
    if (mesh.nx < 3 || mesh.ny < 3 || mesh.nz < 3)
        return counts;
    if (!foregroundOnly) {
        counts.x = mesh.nx - 2;
        counts.y = mesh.ny - 2;
        counts.z = mesh.nz - 2;
        return counts;
    }
    const ByteVector &flags = mesh.nodeInForeground;
    for (std::size_t k = 1; k + 1 < mesh.nz; ++k) {
        std::uint64_t rows = 0;
        for (std::size_t j = 1; j + 1 < mesh.ny; ++j) {
            std::uint64_t inRow = 0;
            for (std::size_t i = 1; i + 1 < mesh.nx; ++i)
                if (elementOr<std::uint8_t>(flags, mesh.nodeColumn(i, j, k), 1) != 0)
                    ++inRow;
            // Rows may differ in length, so the longest one counts: rows of 3 and 5 foreground
            // nodes give 5.
            counts.x = std::max(counts.x, inRow);
            if (inRow != 0)
                ++rows;
        }
        counts.y = std::max(counts.y, rows);
        if (rows != 0)
            ++counts.z;
    }
    return counts;
}

// Formats the local date as year/month/day, or returns a fixed date when the local time cannot be
// determined. tm_year counts from 1900 and tm_mon from 0, hence the additions.
WString meshTextDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return WString("2001/01/01");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return WString(buf);
}

// Accepts -1 as the remote pole and otherwise demands an existing electrode: of 48 electrodes, 47
// passes and 48 does not. writePole() would write "REM" for a bad index too, so saveMesh() asks
// here before it creates the file.
bool quadrupolesNameElectrodes(const Dataset &dataset, const ElectrodeSet &electrodes) {
    const std::size_t q = writableQuadrupoles(dataset);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < q; ++c) {
            const std::int64_t e = dataset.quadrupoles(r, c);
            if (e != -1 && (e < 0 || static_cast<std::uint64_t>(e) >= electrodes.count))
                return false;
        }
    return true;
}

// Writes header, nodes, elements, electrodes and quadrupoles in that order and gives up at the
// first line that fails. MeshTextReader finds the header entries by line number, so adding or
// dropping a header line here breaks loading.
bool writeMeshTextFile(TextOutFile &file, const MeshTextContent &content, const ModelCellSelection &selection,
                       const ElectrodeSet &electrodes, const Dataset &dataset) {
    TextSink out(file);
    const std::size_t n = selection.nodeX.count();
    const std::size_t m = selection.cellNodes[0].count();
    const auto e = static_cast<std::size_t>(electrodes.count);
    const std::size_t q = writableQuadrupoles(dataset);
    const bool v2 = content.version2;
    // Version 2.0.0 writes both quantities for each cell, so the choice between them matters for
    // version 1.0.0 alone.
    const bool ip = !v2 && content.chargeability;

    auto counted = [&](const char *title, std::uint64_t count) {
        return out.line("#") && out.line(title) && out.line("#") && out.unsignedNumber(count).endLine();
    };
    if (!out.line("# version_info") || !out.line(v2 ? "# 2.0.0" : "# 1.0.0") ||
        !(out << "# " << content.date << " ").endLine() || !out.line(ip ? "# 2" : "# 1") ||
        !(out << "# ").unsignedNumber(content.axes.x).endLine() ||
        !(out << "# ").unsignedNumber(content.axes.y).endLine() ||
        !(out << "# ").unsignedNumber(content.axes.z).endLine() || !out.line("hexa") || !counted("# NN", n) ||
        !counted("# NE", m) || !counted("# NP", e) || !counted("# NQ", q) || !out.line("#") ||
        !out.line("# Nodes coordinates") || !out.line("#") ||
        !out.line("#         X          Y           Z       Flag"))
        return false;

    for (std::size_t i = 0; i < n; ++i) {
        // Version 1.0.0 lines end in a tab with no flag after it; splitFields() skips trailing
        // blanks and still finds three fields.
        out.real(selection.nodeX[i]).tab().real(elementOr(selection.nodeY, i, 0.0)).tab();
        out.real(elementOr(selection.nodeZ, i, 0.0)).tab();
        if (v2)
            out.unsignedNumber(static_cast<std::uint64_t>(elementOr<std::int64_t>(selection.nodeType, i, 0)));
        if (!out.endLine())
            return false;
    }

    if (!out.line("#") || !out.line("# Elements-resistivity") || !out.line("#"))
        return false;
    const bool hasConductivity = !selection.cellConductivity.isEmpty();
    const bool hasChargeability = !selection.cellChargeability.isEmpty();
    for (std::size_t c = 0; c < m; ++c) {
        // A missing model is written as -1. A single missing conductivity gives the same, since
        // the default of -1 is its own reciprocal.
        const double resistivity =
            hasConductivity ? 1.0 / elementOr(selection.cellConductivity, c, -1.0) : -1.0;
        const double chargeability =
            hasChargeability ? content.ipScale * elementOr(selection.cellChargeability, c, -1.0) : -1.0;
        if (v2) {
            out.real(resistivity).tab().real(chargeability);
        } else {
            // Corner indices are written from 1, as readVersion1() expects; a missing one defaults
            // to -1 and comes out as 0.
            for (const IndexVector &corner : selection.cellNodes)
                out.unsignedNumber(static_cast<std::uint64_t>(elementOr<std::int64_t>(corner, c, -1) + 1))
                    .tab();
            out.real(ip ? chargeability : resistivity);
        }
        if (!out.endLine())
            return false;
    }

    // The reader stops after the element table, so this table and the quadrupoles are not loaded
    // back.
    if (!out.line("#") || !out.line("# Electrodes coordinates") || !out.line("#") ||
        !out.line("# CABLE     #         X            Y           Z"))
        return false;
    for (std::size_t i = 0; i < e; ++i) {
        out << cableName(electrodes, elementOr<std::int64_t>(electrodes.cableIndex, i, -1));
        out.tab().unsignedNumber(
            static_cast<std::uint64_t>(elementOr<std::int64_t>(electrodes.electrodeNumber, i, -1) + 1));
        out.tab().real(elementOr(electrodes.x, i, 0.0)).tab().real(elementOr(electrodes.y, i, 0.0));
        out.tab().real(elementOr(electrodes.z, i, 0.0));
        if (!out.endLine())
            return false;
    }

    if (!out.line("#") || !out.line("# Quadrupoles") || !out.line("#") ||
        !out.line("# id   cab A       A   cab B       B   cab M       M   cab N       N"))
        return false;
    for (std::size_t c = 0; c < q; ++c) {
        out.unsignedNumber(c + 1);
        // writePole() puts a tab before each of its two columns, so no separator is needed after
        // the id.
        for (std::size_t r = 0; r < 4; ++r)
            writePole(out, electrodes, dataset.quadrupoles(r, c));
        out.tab();
        if (!out.endLine())
            return false;
    }
    // Output still held by the sink can fail as late as here, so the result of the flush decides
    // the result of the whole write.
    return out.flush();
}

// Picks the output from the option words, gathers and checks the content, then writes it. Without
// options the result is version 2.0.0 text; a format other than 0 fails the job before anything
// else is done.
bool saveMesh(JobContext &job, const FilePath &path, const Mesh &mesh, const ElectrodeSet &electrodes,
              const Dataset &dataset, bool foregroundOnly, std::int32_t format, const WStringList &options) {
    if (job.isCancelled())
        return false;
    job.setTotalSteps(0);
    if (format != 0) {
        return failJob(job, kFormatNotImplemented);
    }

    enum class Output { Binary, Text1, Text2 };
    Output output = Output::Text2;
    bool chargeability = false;
    bool bounds = false;
    // Later words override earlier ones, so "BIN" followed by "TXT" gives version 1.0.0 text. An
    // unknown word is logged and skipped without failing the job.
    for (const WString &word : options) {
        if (word == WString("BIN")) {
            output = Output::Binary;
        } else if (word == WString("TXT")) {
            output = Output::Text1;
        } else if (word == WString("TXT2")) {
            output = Output::Text2;
        } else if (word == WString("RES")) {
            chargeability = false;
        } else if (word == WString("IP")) {
            chargeability = true;
        } else if (word == WString("BOUNDS")) {
            bounds = true;
        } else {
            logMessage(kBadWord);
            logMessage(word);
        }
    }
    // Settled after the loop so that the order of the words does not matter: "IP TXT" and "TXT IP"
    // act alike. IP has an effect with TXT alone, and BOUNDS is dropped for TXT2.
    if (output != Output::Text1)
        chargeability = false;
    if (output == Output::Text2)
        bounds = false;

    ModelCellSelection selection;
    const EngineSettings &settings = engineSettings();
    if (!extractModelCells(job, mesh, foregroundOnly, output == Output::Text2,
                           bounds ? &settings.plotBounds : nullptr, output != Output::Binary, selection)) {
        return failJob(job);
    }

    const WString cannotSave = WString(msg::kCannotSave) + path.text();
    // Files that could not be read back correctly are refused before anything is created.
    if (output == Output::Binary ? !viewerFileLayout(selection, electrodes).fits
                                 : !quadrupolesNameElectrodes(dataset, electrodes))
        return failJob(job, cannotSave);

    TextOutFile file;
    if (!file.open(path))
        return failJob(job, cannotSave);
    bool written;
    if (output == Output::Binary) {
        written = writeViewerDataFile(file, selection, electrodes, settings.dataIpScale);
    } else {
        MeshTextContent content;
        content.version2 = output == Output::Text2;
        content.chargeability = chargeability;
        content.axes = meshAxisCounts(mesh, foregroundOnly);
        content.date = meshTextDate();
        content.ipScale = settings.dataIpScale;
        written = writeMeshTextFile(file, content, selection, electrodes, dataset);
    }
    // Closed in its own statement so that it also happens after a failed write; a failure to close
    // fails the job as well.
    const bool closed = file.close();
    if (!written || !closed)
        return failJob(job, cannotSave);
    return job.markComplete();
}

// Reads the whole file into memory before parsing. On any failure the given mesh keeps its
// content, because the reader replaces it as its last step.
bool loadMesh(JobContext &job, const FilePath &path, Mesh &mesh) {
    if (job.isCancelled())
        return false;
    job.setTotalSteps(0);
    WString text;
    if (!readTextFile(text, path)) {
        return failJob(job, WString(msg::kCannotLoad) + path.text());
    }
    MeshTextReader reader(text.units());
    const EngineSettings &settings = engineSettings();
    MeshTextReader::Background background;
    // The first entry of each settings list replaces the default; with empty lists a version 1.0.0
    // file is completed with 100 for resistivity or 0.01 for chargeability.
    if (!settings.backgroundRes.isEmpty())
        background.resistivity = settings.backgroundRes[0];
    if (!settings.backgroundIp.isEmpty())
        background.chargeability = settings.backgroundIp[0];
    if (!reader.read(mesh, settings.dataIpScale, background)) {
        if (reader.outOfMemory) {
            logError(msg::kMemory);
        } else {
            logError(WString(msg::kInvalidFile) + path.text());
            logError(reader.fault);
        }
        return failJob(job);
    }
    return job.markComplete();
}
