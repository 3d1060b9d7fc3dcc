/*
 * Saves the project's mesh with one element model as text and loads such a file back. Export
 * settles the overwrite questions first, then checks the arrays against each other, and only then
 * creates the mesh file and, after it, the solver configuration. Import loads the whole file into
 * a cursor, reads the counts, tests them against the limits and the file length, fills local
 * arrays and moves these into the project at the end. Both directions rely on the same fixed
 * sequence of lines, so a change to the writer's layout needs the same change in the importer's
 * skips.
 */
#include "mainapp/mesh/meshtext.h"

#include "mainapp/mesh/axes.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/vectors.h"
#include "mainapp/project/writers.h"
#include "platform/replacequestion.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

constexpr const char *kCrLf = "\r\n";

// The value of element e that a file of this kind holds.
double modelValue(const ProjectData &p, bool ip, int e) {
    // Resistivity is the reciprocal of the stored conductivity: 0.01 is written as 100. A
    // conductivity of 0 gives infinity, which writeGlobalMesh looks for before it creates the
    // file. readElementRows does the reverse conversion.
    return ip ? p.ipScale * p.elemIp(e) : 1 / p.elemConductivity(e);
}

// Reads the mesh text file: whole lines and stream numbers.
class MeshTextCursor {
public:
    // Takes over the text and keeps one reading position for both ways of reading, so line() and
    // number() can follow each other on the same file.
    explicit MeshTextCursor(std::string text) : text_(std::move(text)) {}

    bool line(std::string &out) {
        if (pos_ >= text_.size())
            return false;
        // A last line without a line end is still returned. The carriage return is cut off, so
        // lines compare equal whether the file uses CR LF or LF.
        std::size_t end = text_.find('\n', pos_);
        const std::size_t next = end == std::string::npos ? text_.size() : end + 1;
        if (end == std::string::npos)
            end = text_.size();
        if (end > pos_ && text_[end - 1] == '\r')
            --end;
        out = text_.substr(pos_, end - pos_);
        pos_ = next;
        ++lineNumber_;
        return true;
    }
    // The skipped lines are not looked at; only their number matters.
    void skipLines(int n) {
        std::string ignored;
        for (int i = 0; i < n; ++i)
            if (!line(ignored))
                fail("the file ends early");
    }
    // The next number of the stream; its line is finished when only blanks, one comma and the line end
    // follow it.
    double number() {
        // Line ends count as blanks here, so a row's numbers may be spread over several lines;
        // each one passed is counted for the messages.
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            if (text_[pos_] == '\n')
                ++lineNumber_;
            ++pos_;
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != ',')
            ++pos_;
        // Nothing was consumed, so either the text is over or a comma stands where a number should
        // begin, as in "1,,2".
        if (start == pos_)
            fail(pos_ >= text_.size() ? "the file ends early" : "a number expected");
        double value = 0;
        const char *first = text_.data() + start, *last = text_.data() + pos_;
        // from_chars does not accept a leading plus sign, so it is stepped over first.
        if (*first == '+')
            ++first;
        // from_chars reads a point as the decimal sign whatever the locale. Comparing end with
        // last refuses "12abc", and the finite test refuses "inf" and "nan", which from_chars
        // would accept.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last || !std::isfinite(value))
            fail("\"" + text_.substr(start, pos_ - start) + "\" is not a number");
        // Kept before the line end is passed below, so that refuseNumber can still name the line
        // on which the number stands.
        numberLine_ = lineNumber_ + 1;
        // Consuming the rest of the line matters to the callers that go on with skipLines: after "
        // 125 " and its line end the next skipped line is the one below, not the empty rest of
        // this one.
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == ',')
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\r')
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\n') {
            ++pos_;
            ++lineNumber_;
        }
        return value;
    }
    // A node coordinate: a number within the physical bound.
    double coordinate() {
        const double v = number();
        if (!withinCoordinateBound(v))
            refuseNumber("the coordinate " + numberText(v) + " lies beyond +/-" + numberText(kMaxCoordinate) +
                         " m");
        return v;
    }
    std::int64_t whole(double lo, double hi, const char *what) {
        const double v = number();
        // The range is tested while the value is still a double, so the cast below cannot
        // overflow. The comparison with floor refuses 2.5.
        if (v != std::floor(v) || v < lo || v > hi)
            fail(std::string(what) + " out of range");
        return static_cast<std::int64_t>(v);
    }
    [[noreturn]] void fail(const std::string &what) const {
        throw std::runtime_error("line " + std::to_string(lineNumber_ + 1) + ": " + what);
    }
    // Refuses the number read last with the line it stands on (reading it may have passed its line end).
    [[noreturn]] void refuseNumber(const std::string &what) const {
        throw std::runtime_error("line " + std::to_string(numberLine_) + ": " + what);
    }
    std::size_t size() const { return text_.size(); }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    std::string text_;
    std::size_t pos_ = 0;
    // Counts the lines already finished, which is why fail adds 1 to name the current line.
    std::size_t lineNumber_ = 0;
    // Line of the number read last, already counted from 1.
    std::size_t numberLine_ = 0;
};

// A count read from the third character of a header line, rounded halves to even.
std::int64_t headerCount(const std::string &line) {
    // "# 41" gives 41, as the number starts after the mark and the blank. A line of two characters
    // or fewer gives 0.
    const double v = line.size() > 2 ? std::nearbyint(leadingNumber(std::string_view(line).substr(2))) : 0.0;
    // The bound keeps the cast defined. A value beyond it, or one that is not a number, becomes
    // -1, which the importer's lower limit of 2 refuses for a node count.
    return std::abs(v) < 1e15 ? static_cast<std::int64_t>(v) : -1;
}

// The whole text of a file; throws when it cannot be opened or read.
std::string wholeFile(const std::string &path) {
    // Opened at the end so that tellg gives the size. Binary mode keeps that size equal to the
    // number of characters read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw std::runtime_error("the file " + path + " cannot be opened");
    std::string text(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        throw std::runtime_error("the file " + path + " cannot be read");
    return text;
}

// The m element rows of a mesh file of n nodes: eight corner node numbers and the model value, which
// becomes a conductivity (a resistivity of 0 read as 1e-7) or, for an IP model, the IP value over the scale.
// A negative resistivity, or one whose conductivity is not finite, refuses the file with its line.
void readElementRows(MeshTextCursor &file, std::int64_t n, std::int64_t m, bool ip, double ipScale,
                     Array2<std::int32_t> &corners, Array1<double> &values) {
    for (int e = 1; e <= m; ++e) {
        // The range 1 to n makes each corner usable as an index into the node array. The eight
        // corners fill rows 0 to 7 of column e.
        for (int c = 0; c < 8; ++c)
            corners(c, e) =
                static_cast<std::int32_t>(file.whole(1, static_cast<double>(n), "a corner node number"));
        double v = file.number();
        if (ip) {
            // The scale must not be 0 here; importMesh refuses that before it calls this function.
            v /= ipScale;
        } else {
            if (v < 0)
                file.refuseNumber("the resistivity " + numberText(v) + " is negative");
            // Avoids a division by zero: the element gets a conductivity of about 1e7 instead.
            if (v == 0)
                v = 1e-7;
            if (!resistivityUsable(v))
                file.refuseNumber("the resistivity " + numberText(v) + " has no finite conductivity");
            v = 1 / v;
        }
        values(e) = v;
    }
}

} // namespace

std::int32_t nearestAxisPoint(const Array1<double> &axis, double value) {
    if (axis.ub() < 1)
        return 0;
    std::int32_t best = 1;
    double distance = std::abs(axis(1) - value);
    for (int i = 2; i <= axis.ub(); ++i) {
        const double d = std::abs(axis(i) - value);
        // The strict comparison keeps the earlier point on a tie: on an axis 0, 1, 2 the value 0.5
        // gives position 1. The scan looks at each point, so the axis need not be sorted.
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

bool writeGlobalMesh(Project &p, const std::string &path, ExportedModel model) {
    try {
        const bool ip = model == ExportedModel::IP;
        // n is the highest node number of the padded numbering, not the number of grid nodes, and
        // m comes from the conductivity array even when IP is exported.
        const int n = p.nodeFlag.ub(), m = p.elemConductivity.ub();
        if (n < 0 || m < 0)
            throw std::runtime_error("there is no mesh");
        // Because m counts conductivities, the loop below checks the resistivity model for an IP
        // export too.
        if (ip && p.elemIp.ub() < m)
            throw std::runtime_error("there is no IP model");
        // The counts, the element rows and the model values must agree, or the file contradicts itself.
        for (const bool model : ip ? std::vector<bool>{false, true} : std::vector<bool>{false})
            if (const std::string mismatch = modelMismatch(p, model); !mismatch.empty())
                throw std::runtime_error("the mesh and model do not agree: " + mismatch +
                                         "; make the mesh again before exporting it");
        if (p.meshNodes.ub2() < n)
            throw std::runtime_error("the mesh holds fewer nodes than its node flags count");
        // importMesh demands the same range from 1 to n for each corner, so a violation is caught
        // here rather than when the file is read back.
        for (int e = 1; e <= m; ++e)
            for (int c = 0; c < 8; ++c)
                if (p.meshElems(c, e) < 1 || p.meshElems(c, e) > n)
                    throw std::runtime_error("element " + std::to_string(e) +
                                             " names a node that the mesh does not have");
        // A separate pass ahead of the writing: opening the file truncates it, so a bad value has
        // to be found while an existing file is still whole.
        for (int e = 1; e <= m; ++e) {
            const double v = modelValue(p, ip, e);
            if (!std::isfinite(v))
                throw std::runtime_error(
                    ip ? "element " + std::to_string(e) + " holds an IP value that is not finite"
                       : "element " + std::to_string(e) +
                             " has a conductivity of 0: its resistivity cannot be written");
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            throw std::runtime_error("the file " + path + " cannot be created");
        std::string buffer;
        // Lines are collected and written in blocks of about 1 MiB instead of one write for each
        // line.
        buffer.reserve(1 << 20);
        auto flush = [&] {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        };
        auto lineOut = [&](const std::string &line) {
            buffer += line;
            buffer += kCrLf;
            if (buffer.size() > (1 << 20))
                flush();
        };
        const auto &headers = p.tables.meshFileHeaders;
        const int electrodes = std::max(p.electrodes.ub(), 0);
        lineOut("# version_info");
        lineOut("# 1.0.0");
        lineOut("# " + shortDate());
        // The kind that importMesh reads first: 1 is resistivity, and it takes any other number as
        // IP.
        lineOut(ip ? "# 2" : "# 1");
        lineOut("# " + std::to_string(p.meshNx));
        lineOut("# " + std::to_string(p.meshNy));
        lineOut("# " + std::to_string(p.meshNz));
        // importMesh reaches these counts by skipping fixed numbers of lines, so their order and
        // the header texts between them must stay in step with its skipLines calls.
        const std::int64_t counts[4] = {n, m, electrodes, p.nQuad};
        for (int h = 0; h < 4; ++h) {
            lineOut(headers(h));
            lineOut(" " + std::to_string(counts[h]) + " ");
        }
        lineOut(headers(4));
        // Rows are written for all n numbers, including those of the border that are no grid
        // nodes, so that a row's position is its node number.
        for (int i = 1; i <= n; ++i)
            lineOut(fixedWidthDouble(p, p.meshNodes(0, i), 12, 5) + "\t" +
                    fixedWidthDouble(p, p.meshNodes(1, i), 12, 5) + "\t" +
                    fixedWidthDouble(p, p.meshNodes(2, i), 12, 5));
        lineOut(headers(5));
        for (int e = 1; e <= m; ++e) {
            std::string line;
            for (int c = 0; c < 8; ++c)
                line += fixedWidthLong(p, p.meshElems(c, e), 1) + "\t";
            lineOut(line + fixedWidthDouble(p, modelValue(p, ip, e), 5, 5));
        }
        lineOut(headers(6));
        for (int i = 1; i <= electrodes; ++i)
            lineOut(fixedWidthLong(p, p.electrodes.cable(i), 5) + "\t" +
                    fixedWidthLong(p, p.electrodes.number(i), 5) + "\t" +
                    fixedWidthDouble(p, p.electrodes.x(i), 12, 5) + "\t" +
                    fixedWidthDouble(p, p.electrodes.y(i), 12, 5) + "\t" +
                    fixedWidthDouble(p, p.electrodes.z(i), 12, 5));
        lineOut(headers(7));
        for (int q = 1; q <= p.nQuad; ++q) {
            // Each row holds the id, followed by a cable and electrode pair for each pole from
            // kPoleA to kPoleN.
            std::string line = fixedWidthLong(p, p.quadrupoles.id(q), 5) + "\t";
            for (int pole = kPoleA; pole <= kPoleN; ++pole)
                line += fixedWidthLong(p, p.quadrupoles.cable(q, pole), 5) + "\t" +
                        fixedWidthLong(p, p.quadrupoles.electrode(q, pole), 5) + "\t";
            lineOut(line);
        }
        flush();
        // Closing comes before the test because data still held by the stream is written at that
        // moment, and a full disk may show only then.
        out.close();
        if (!out)
            throw std::runtime_error("the file " + path + " could not be written whole");
        return true;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "Output Global Mesh", failure.what());
        return false;
    }
}

std::string exportConfigPath(const std::string &meshPath) {
    std::filesystem::path path(meshPath);
    const std::string name = path.filename().string();
    // Only the name is searched, so a point in a folder name does not count. A name that merely
    // begins with its point, such as ".mesh", is treated as having no extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return meshPath + ".cnfg";
    // For "out/line.1.vwer" the name has 11 characters with its last point at 6, so 15 - 5 = 10
    // characters remain and the result is "out/line.1.cnfg".
    return meshPath.substr(0, meshPath.size() - (name.size() - dot)) + ".cnfg";
}

std::string proposedExportName(Project &p, const std::string &previousFileName) {
    const std::string stem = stripFileType(p, previousFileName);
    if (stem.empty() || stem.back() == '/')
        return stem;
    return stem + ".vwer";
}

void exportMesh(Project &p, const MeshChannel &channel, ExportedModel model, const std::string &path,
                const std::string &fileTitle, quarvo::FileDialog &record) {
    if (!p.meshPresent) {
        channel.message("No mesh or model to export!", kAppTitle, quarvo::PromptIcon::Critical);
        return;
    }
    // An empty path ends the export silently, before a question is asked or a file touched.
    if (path.empty())
        return;
    const std::string config = exportConfigPath(path);
    // The configuration takes the mesh file's name: the user named only the mesh file.
    for (const auto &[file, which] :
         {std::pair{path, quarvo::SavedFile::Named}, std::pair{config, quarvo::SavedFile::Companion}}) {
        // With an error code exists does not throw; a path that cannot be examined counts as
        // absent and brings no question. Both files pass this loop before either is written, so No
        // to the second leaves the first untouched.
        std::error_code error;
        if (std::filesystem::exists(file, error) &&
            channel.message(file + " already exists. Do you want to overwrite it?", "Save as",
                            quarvo::replaceQuestionStyle(record, file, which)) != quarvo::PromptAnswer::Yes)
            return;
    }
    const bool ip = model == ExportedModel::IP;
    if (ip && !hasIPModel(p)) {
        channel.message("No IP model to export!", kAppTitle, quarvo::PromptIcon::Critical);
        return;
    }
    record.noteFileUsed(path);
    record.noteFileUsed(config);
    // A failed writer is not reported as an export.
    if (!writeGlobalMesh(p, path, model) || saveSolverConfig(p, config) != WriteResult::Written) {
        channel.message("Error: mesh and model not exported.", kAppTitle, quarvo::PromptIcon::Critical);
        channel.write(fileTitle + " not saved\r\n");
        return;
    }
    channel.message("Mesh and model correctly exported.", kAppTitle, quarvo::PromptIcon::Information);
    channel.write("Dat and Configuration file " + fileTitle + " saved\r\n");
}

ImportMeshResult importMesh(Project &p, const std::string &path, const MeshLimits &limits) {
    // Runs before the file is opened and outside the try block, so the axes are rebuilt even when
    // the import then fails, and an exception from it goes to the caller.
    buildMeshAxes(p, limits);
    try {
        MeshTextCursor file(wholeFile(path));
        std::string line;
        // Another kind of file is answered without a log entry, which sets it apart from a damaged
        // mesh file. An empty file ends here too.
        if (!file.line(line) || line != "# version_info")
            return ImportMeshResult::NotMeshFile;
        file.skipLines(2);
        std::int64_t counts[4] = {0, 0, 0, 0}; // kind, NX, NY, NZ
        for (std::int64_t &count : counts) {
            if (!file.line(line))
                file.fail("the file ends inside its header");
            count = headerCount(line);
        }
        const bool ip = counts[0] != 1;
        const std::int64_t nx = counts[1], ny = counts[2], nz = counts[3];
        if (nx == 0 || ny == 0 || nz == 0) {
            p.logError(kErrorNumber, "Explorer - Import Mesh", "");
            return ImportMeshResult::Failed;
        }
        // Two nodes make the smallest axis with an element. The default axis limit also keeps the
        // products below within 64 bits: 200,002 cubed is about 8e15.
        if (nx < 2 || ny < 2 || nz < 2 || nx > limits.axisNodes || ny > limits.axisNodes ||
            nz > limits.axisNodes)
            throw std::runtime_error("the node counts per axis must lie from 2 to " +
                                     std::to_string(limits.axisNodes));
        file.skipLines(4);
        const double most = static_cast<double>(limits.meshNodes);
        const std::int64_t n = file.whole(0, most, "the node count");
        file.skipLines(3);
        const std::int64_t m = file.whole(0, most, "the element count");
        file.skipLines(3);
        // The electrode and quadrupole counts are read only to move past them; the import does not
        // use their values.
        file.number();
        file.skipLines(3);
        file.number();
        file.skipLines(4);

        // Every count is checked before anything is allocated or indexed.
        const std::int64_t lastGridNode = nodeNumber(nx, ny, nx, ny, nz);
        const std::int64_t elements = (nx - 1) * (ny - 1) * (nz - 1);
        if (lastGridNode > limits.meshNodes)
            throw std::runtime_error("the mesh is larger than a preview mesh can hold");
        if (n < lastGridNode)
            throw std::runtime_error("the node count " + std::to_string(n) + " is below the number " +
                                     std::to_string(lastGridNode) + " of the last grid node");
        // elementBoundaryCodes indexes up to this number. A larger m is accepted, and the surplus
        // elements keep code 0.
        if (m < elements)
            throw std::runtime_error("the element count " + std::to_string(m) + " is below the " +
                                     std::to_string(elements) + " elements of the grid");
        const auto bytes = static_cast<std::int64_t>(file.size());
        // A number takes at least one digit and a separator, so a node row of three needs 6 bytes
        // and an element row of nine needs 18. For 64 nodes and 1 element that is 402 bytes.
        // Counts that the file cannot hold are thus refused before they size the arrays.
        if (6 * n + 18 * m > bytes)
            throw std::runtime_error("the file is too short for " + std::to_string(n) + " nodes and " +
                                     std::to_string(m) + " elements");
        if (ip && p.ipScale == 0)
            throw std::runtime_error("the IP scale factor is 0: the IP values cannot be scaled");

        // From here to the end of the reading only local arrays are filled, so a bad number in the
        // last row still leaves the project's mesh as it was.
        Array1<bool> flags = gridNodeFlags(nx, ny, nz, static_cast<int>(n));
        Array1<std::int16_t> codes = elementBoundaryCodes(nx, ny, nz, static_cast<int>(m));
        // The arguments are upper bounds: 0 to 2 for x, y and z, with column 0 unused because
        // nodes count from 1.
        Array2<double> nodes(2, static_cast<int>(n));
        for (int i = 1; i <= n; ++i)
            for (int d = 0; d < 3; ++d)
                nodes(d, i) = file.coordinate();
        file.skipLines(3);
        Array2<std::int32_t> corners(7, static_cast<int>(m));
        Array1<double> values(static_cast<int>(m));
        readElementRows(file, n, m, ip, p.ipScale, corners, values);

        // The replacement starts only now, with the file's rows read and checked. Strides, flags,
        // codes, nodes and corners have to change together, as they describe the same numbering.
        setMeshStrides(p, static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny),
                       static_cast<std::int32_t>(nz));
        p.nodeFlag = std::move(flags);
        p.elemBoundary = std::move(codes);
        p.meshNodes = std::move(nodes);
        p.meshElems = std::move(corners);
        // An IP file leaves elemConductivity alone, so hasIPModel holds afterwards only if the
        // conductivities already number m. A resistivity file clears the IP model, whose values
        // belonged to the previous mesh.
        if (ip) {
            p.elemIp = std::move(values);
            p.ipModelImported = true;
        } else {
            p.elemConductivity = std::move(values);
            clearIPModel(p);
            p.resModelImported = true;
        }
        p.meshPresent = true;
        return ImportMeshResult::Imported;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "Explorer - Import Mesh", failure.what());
        return ImportMeshResult::Failed;
    }
}
