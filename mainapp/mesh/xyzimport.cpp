/*
 * Turns a text table of points into the element arrays of the project. importXyzModel runs the
 * steps in order: ask for the cell size, build a mesh if there is none, read the lines, ask for
 * the columns, parse the points and fill the elements. Answers that cannot be used end in a
 * message to the user, while exceptions from the helpers end in the log. The model arrays are
 * replaced only after the whole file has been parsed and each element computed, but a mesh built
 * on the way stays even when a later step fails.
 */
#include "mainapp/mesh/xyzimport.h"

#include "mainapp/mesh/adapt.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/parseline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace {

// Empty lines are kept, because readXYZPoints derives the line numbers of its messages from the
// index: "a\r\n\r\nb" gives "a", "" and "b". One '\r' before the break is dropped, a last line
// without a break still counts, and a break at the very end adds no further line.
std::vector<std::string> crlfLines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// The lenient counterpart of fieldNumber, for what the user types: it reports no error, so callers
// must check the range themselves. Columns below 1 read the first token.
double tokenNumber(LineParser &parser, int column) {
    parser.setIndex(column < 1 ? 1 : column);
    return leadingNumber(parser.text());
}

// A number field of the file's line `lineNumber`: a finite number, or the import is refused with the line.
double fieldNumber(LineParser &parser, int column, std::size_t lineNumber) {
    parser.setIndex(column < 1 ? 1 : column);
    const std::optional<double> value = finiteLeadingNumber(parser.text());
    if (!value)
        throw std::runtime_error("line " + std::to_string(lineNumber) + ": \"" + parser.text() +
                                 "\" is not a finite number");
    return *value;
}

// The finite check runs first, so "1e400" is reported as not finite and 1E+308 as beyond the
// bound.
double fieldCoordinate(LineParser &parser, int column, std::size_t lineNumber) {
    const double value = fieldNumber(parser, column, lineNumber);
    if (!withinCoordinateBound(value))
        throw std::runtime_error("line " + std::to_string(lineNumber) + ": the coordinate " +
                                 numberText(value) + " lies beyond +/-" + numberText(kMaxCoordinate) + " m");
    return value;
}

// Floor, not a plain cast, keeps the cells on both sides of 0 apart: with size 1, -0.5 goes to
// cell -1 and 0.5 to cell 0. The limit is applied before the cast because converting a double
// outside the integer's range is undefined, and it leaves room for the -1 and +1 steps of the
// neighbour search. The size must not be 0.
std::int64_t cellIndex(double v, double size) {
    const double c = std::floor(v / size);
    constexpr double kLimit = 1e15;
    return static_cast<std::int64_t>(std::max(-kLimit, std::min(kLimit, c)));
}

// The key of the point lookup. The map needs the equality to tell apart cells that share a hash.
struct CellKey {
    std::int64_t i, j, k;
    bool operator==(const CellKey &o) const { return i == o.i && j == o.j && k == o.k; }
};
// A collision costs time but not correctness, since the map still compares the keys. The three
// different factors keep cells such as (1, 0, 0) and (0, 1, 0) apart.
struct CellHash {
    std::size_t operator()(const CellKey &c) const {
        // Unsigned products wrap by definition, whatever the cell indices.
        const auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
        return std::hash<std::uint64_t>()(u(c.i) * 73856093u ^ u(c.j) * 19349663u ^ u(c.k) * 83492791u);
    }
};

void logXYZ(Project &p, const std::string &description) {
    p.logError(kErrorNumber, "Explorer - Load XYZ", description);
}

} // namespace

std::vector<XYZPoint> readXYZPoints(const std::vector<std::string> &lines,
                                    const std::array<int, 5> &columns) {
    std::vector<XYZPoint> points;
    LineParser parser;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        parser.addLine(lines[i]);
        // Lines are skipped, not removed, so i + 1 stays the line number in the file.
        if (parser.tokenCount() < 4)
            continue;
        const std::size_t lineNumber = i + 1;
        XYZPoint point;
        // The resistivity is read before the other fields because 0 drops the line: its
        // coordinates and IP are then not checked at all. A heading such as "x y z rho ip" leaves
        // the same way, as its resistivity text reads as 0.
        point.resistivity = fieldNumber(parser, columns[3], lineNumber);
        if (point.resistivity == 0)
            continue;
        // A tiny value is finite but its reciprocal is not: 1 / 1e-320 overflows to infinity.
        if (!resistivityUsable(point.resistivity))
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": the resistivity " +
                                     numberText(point.resistivity) + " has no finite conductivity");
        point.x = fieldCoordinate(parser, columns[0], lineNumber);
        point.y = fieldCoordinate(parser, columns[1], lineNumber);
        point.z = fieldCoordinate(parser, columns[2], lineNumber);
        // Without an IP column the point keeps its IP of 0, which fillFromPoints does not use when
        // withIP is false.
        if (columns[4] >= 1)
            point.ip = fieldNumber(parser, columns[4], lineNumber);
        points.push_back(point);
    }
    return points;
}

// The points must have usable resistivities, as readXYZPoints ensures, because their reciprocals
// are taken here unchecked. The checks and the computation come first and work on local arrays, so
// an exception leaves the project's model as it was.
void fillFromPoints(Project &p, const std::vector<XYZPoint> &points, const std::array<double, 3> &cell,
                    double background, double backgroundIP, double ipScale, bool withIP) {
    if (background == 0)
        throw std::runtime_error("the background resistivity is 0: its conductivity cannot be formed");
    if (!resistivityUsable(background))
        throw std::runtime_error("the background resistivity " + numberText(background) +
                                 " has no finite conductivity");
    if (!std::isfinite(backgroundIP) || !std::isfinite(ipScale))
        throw std::runtime_error("the background IP and the IP scale factor must be finite numbers");
    if (withIP && ipScale == 0)
        throw std::runtime_error("the IP scale factor is 0: IP values cannot be scaled");
    // The mesh counts are nodes, and there is one element fewer than nodes in each direction: 3 x
    // 3 x 3 nodes hold 8 elements. The 64-bit type keeps the products from being formed in int.
    const std::int64_t nx = p.meshNx, ny = p.meshNy, nz = p.meshNz;
    const std::int64_t m = (nx - 1) * (ny - 1) * (nz - 1);
    if (nx < 2 || ny < 2 || nz < 2)
        throw std::runtime_error("the mesh has no elements");
    Array1<double> conductivity(static_cast<int>(m)), ip;
    if (withIP)
        ip.redim(static_cast<int>(m));

    const double dx = cell[0], dy = cell[1], dz = cell[2];
    // This also keeps cellIndex from dividing by 0.
    const bool cellsHaveRoom = dx > 0 && dy > 0 && dz > 0; // otherwise no centre lies strictly inside
    // Each cell lists the indices of its points in the file, so most elements are compared with
    // few points.
    std::unordered_map<CellKey, std::vector<std::int32_t>, CellHash> byCell;
    if (cellsHaveRoom)
        for (std::size_t i = 0; i < points.size(); ++i)
            byCell[{cellIndex(points[i].x, dx), cellIndex(points[i].y, dy), cellIndex(points[i].z, dz)}]
                .push_back(static_cast<std::int32_t>(i));

    for (std::int64_t c = 1; c <= nz - 1; ++c)
        for (std::int64_t b = 1; b <= ny - 1; ++b)
            for (std::int64_t a = 1; a <= nx - 1; ++a) {
                // Element numbers start at 1. With strides 1, 2 and 4 for 2 x 2 x 2 elements, a =
                // b = c = 2 gives 1 + 1 + 2 + 4 = 8.
                const auto e = static_cast<int>(1 + (a - 1) * p.meshStrides[stride::kElemX] +
                                                (b - 1) * p.meshStrides[stride::kElemY] +
                                                (c - 1) * p.meshStrides[stride::kElemZ]);
                // The background goes in first and stands unless a point is found below.
                conductivity(e) = 1 / background;
                if (withIP)
                    ip(e) = backgroundIP / ipScale;
                if (!cellsHaveRoom)
                    continue;
                const std::array<double, 3> centre = elementCentre(p, e);
                std::int32_t last = -1; // the last point in file order whose cell holds the centre
                const CellKey home{cellIndex(centre[0], dx), cellIndex(centre[1], dy),
                                   cellIndex(centre[2], dz)};
                // A matching point lies less than half a cell from the centre, so its index
                // differs by at most 1 in each direction and 27 cells are enough. With size 1, a
                // centre at 0.1 is in cell 0, yet the point at -0.3 in cell -1 holds it.
                for (std::int64_t di = -1; di <= 1; ++di)
                    for (std::int64_t dj = -1; dj <= 1; ++dj)
                        for (std::int64_t dk = -1; dk <= 1; ++dk) {
                            const auto found = byCell.find({home.i + di, home.j + dj, home.k + dk});
                            if (found == byCell.end())
                                continue;
                            for (std::int32_t k : found->second) {
                                const XYZPoint &q = points[static_cast<std::size_t>(k)];
                                // The cells are visited in spatial order, not file order, so k >
                                // last is what makes the latest point win. The comparisons are
                                // strict: with dx = 2 a point at 0.5 ends at 1.5 and does not hold
                                // a centre at 1.5.
                                if (k > last && q.x - dx / 2 < centre[0] && centre[0] < q.x + dx / 2 &&
                                    q.y - dy / 2 < centre[1] && centre[1] < q.y + dy / 2 &&
                                    q.z - dz / 2 < centre[2] && centre[2] < q.z + dz / 2)
                                    last = k;
                            }
                        }
                if (last >= 0) {
                    const XYZPoint &q = points[static_cast<std::size_t>(last)];
                    conductivity(e) = 1 / q.resistivity;
                    if (withIP)
                        ip(e) = q.ip / ipScale;
                }
            }
    // From here on the project changes. Both arrays are complete, and moving them avoids a copy.
    p.elemConductivity = std::move(conductivity);
    if (withIP)
        p.elemIp = std::move(ip);
    else
        clearIPModel(p);
    p.resModelImported = true;
    if (withIP)
        p.ipModelImported = true;
}

namespace {

// Builds the mesh the XYZ model fills when the project has none, and fills it with the background and
// anomalies; false after a failure, which is logged.
bool buildMeshForXyzModel(Project &p, const MeshChannel &channel) {
    // The mesh is built flat: the topography (and electrodes added to it) would not shape it, so the
    // project's topography is left as it is.
    if (buildMeshAxes(p) != AxesResult::Built) {
        logXYZ(p, "Error: invalid mesh");
        return false;
    }
    // Both settings are read before the nodes are built, so text such as "yes" stops the import
    // while the project still counts as having no mesh. The exception is logged by importXyzModel.
    double update = 0, adapt = 0;
    if (!itemWholeNumber(p, meshitem::kUpdateZSurface, update) ||
        !itemWholeNumber(p, meshitem::kAdaptGrid, adapt))
        throw std::runtime_error("Type mismatch: items 50 and 53 must each hold a number");
    // Must come before buildNodeMesh for the mesh to come out flat.
    p.useTopography = false;
    if (buildNodeMesh(p) != NodeMeshResult::Built)
        return false; // logged under "Node Mesh"
    // The electrodes get their new elevations before the mesh is adapted to them below. The
    // callback is optional.
    if (update == 1) {
        updateElectrodeElevations(p);
        if (channel.electrodesMoved)
            channel.electrodesMoved();
    }
    if (adapt == 1) {
        std::string warning;
        // Electrodes left over are no failure: the warning is written and the import goes on.
        if (adaptMeshToElectrodes(p, warning) == AdaptResult::SomeLeft)
            channel.write(warning + "\r\n");
    }
    channel.write("Mesh Generated\r\n");
    // Set before the file is read, so the mesh remains usable with its background when the import
    // fails later.
    p.meshPresent = true;
    fillResistivityAndIpBlocks(p);
    return true;
}

// Asks which columns of the file (its third line tells how many it has) hold X, Y, Z, the resistivity and
// the IP (0 when none); nothing when the answer or the file's columns cannot be used, which is shown.
std::optional<std::array<int, 5>> askXyzColumns(quarvo::Prompt &prompt, LineParser &parser,
                                                const std::vector<std::string> &lines) {
    // The caller must have checked that there are at least three lines. The parser is reused for
    // the answer further down, so the column count is kept in n.
    parser.addLine(lines[2]);
    const int n = parser.tokenCount();
    if (n < 4) {
        prompt.message("Invalid number of columns (" + std::to_string(n) + ")", kAppTitle,
                       quarvo::PromptIcon::Information);
        return std::nullopt;
    }
    const std::string answer =
        n == 4
            ? prompt.inputText(std::to_string(n) + " columns detected.\r\nPlease specify columns for X, Y, Z "
                                                   "and RESISTIVITY values.",
                               "Import XYZ-RHO file", " 1 2 3 4 ")
            : prompt.inputText(std::to_string(n) +
                                   " columns detected.\r\nPlease specify columns for X, Y, Z, "
                                   "RESISTIVITY and IP (optional) values.",
                               "Import XYZ-RHO/IP file", " 1 2 3 4 5");
    parser.addLine(answer);
    const int k = parser.tokenCount();
    if (k < 4) {
        prompt.message("Invalid number of columns (" + std::to_string(k) + ")", kAppTitle,
                       quarvo::PromptIcon::Information);
        return std::nullopt;
    }
    // Starts as zeros, so the fifth entry stays 0, meaning no IP, unless it is set below.
    std::array<int, 5> columns{};
    for (int c = 0; c < 4; ++c)
        columns[static_cast<std::size_t>(c)] = toInt16(tokenNumber(parser, c + 1));
    // A fifth number counts only if the file has more than four columns and exactly five were
    // answered. For a four-column file the answer "1 2 3 4 5" is therefore accepted and its 5
    // ignored.
    if (n > 4 && k == 5)
        columns[4] = toInt16(tokenNumber(parser, 5));
    for (int c : columns)
        if (c > n) {
            prompt.message("Invalid column number (Max column number is " + std::to_string(n) + ")",
                           kAppTitle, quarvo::PromptIcon::Information);
            return std::nullopt;
        }
    return columns;
}

} // namespace

void importXyzModel(Project &p, const MeshChannel &channel, const std::string &path,
                    const std::string &fileTitle) {
    if (path.empty())
        return;
    // This overload reports through the error code instead of throwing, which matters because the
    // try block has not begun yet.
    std::error_code missing;
    if (!std::filesystem::is_regular_file(path, missing)) {
        channel.message(path + " not found!", kAppTitle, quarvo::PromptIcon::Critical);
        return;
    }
    // Thrown outside the try block on purpose of reaching the caller: a channel without a prompt
    // is a programming error, not an entry for the log.
    if (!channel.prompt)
        throw std::logic_error("the XYZ import needs a prompt");
    quarvo::Prompt &prompt = *channel.prompt;
    try {
        const double cx = itemNumber(p, meshitem::kCellX), cy = itemNumber(p, meshitem::kCellY),
                     cz = itemNumber(p, meshitem::kCellZ);
        const double background = itemNumber(p, meshitem::kBackgroundRes);
        const double backgroundIP = itemNumber(p, meshitem::kBackgroundIp);
        const double scale = itemNumber(p, meshitem::kIpScale);

        const std::string sizes =
            prompt.inputText("Insert average of x, y, z grid size for xyz file.", "Import XYZ-RHO file",
                             numberText(cx) + " " + numberText(cy) + " " + numberText(cz));
        if (sizes.empty()) {
            prompt.message("Invalid grid size", kAppTitle, quarvo::PromptIcon::Information);
            return;
        }
        LineParser parser;
        parser.addLine(sizes);
        // A column past the last token reads the last one, so "2.2" gives 2.2 three times and "0.5
        // 2.2" gives 0.5, 2.2 and 2.2.
        const std::array<double, 3> cell{tokenNumber(parser, 1), tokenNumber(parser, 2),
                                         tokenNumber(parser, 3)};
        // Sizes of 0 or less are not refused here; they lead fillFromPoints to a pure background
        // model.
        if (!std::all_of(cell.begin(), cell.end(), [](double size) { return withinCoordinateBound(size); })) {
            prompt.message("Invalid grid size", kAppTitle, quarvo::PromptIcon::Information);
            return;
        }

        // A mesh that is already there is used as it is. A failure of the build has been logged by
        // then.
        if (!p.meshPresent && !buildMeshForXyzModel(p, channel))
            return;

        // Binary mode leaves the line ends to crlfLines, so they are treated alike on each
        // platform.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream whole;
        whole << in.rdbuf();
        const std::vector<std::string> lines = crlfLines(whole.str());
        // askXyzColumns reads the third line without checking that it exists.
        if (lines.size() < 3)
            throw std::runtime_error("Input past end of file: the file holds fewer than three lines");
        const std::optional<std::array<int, 5>> chosen = askXyzColumns(prompt, parser, lines);
        if (!chosen)
            return;
        const std::array<int, 5> &columns = *chosen;
        const bool withIP = columns[4] >= 1;
        // The whole file is parsed before the fill, so a bad line near the end cannot leave half a
        // model.
        const std::vector<XYZPoint> points = readXYZPoints(lines, columns);
        fillFromPoints(p, points, cell, background, backgroundIP, scale, withIP);

        if (withIP) {
            prompt.message("Mesh generated. Resistivity and IP models correctly loaded.", kAppTitle,
                           quarvo::PromptIcon::Information);
            channel.write("Mesh Generated. Resistivity and IP models correctly loaded from file " +
                          fileTitle + "\r\n");
        } else {
            prompt.message("Mesh generated. Resistivity model correctly loaded.", kAppTitle,
                           quarvo::PromptIcon::Information);
            channel.write("Mesh Generated. Resistivity model correctly loaded from file " + fileTitle +
                          "\r\n");
        }
    } catch (const std::exception &failure) {
        logXYZ(p, failure.what());
    }
}
