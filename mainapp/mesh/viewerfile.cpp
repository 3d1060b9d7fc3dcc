/*
 * Saves the part of the mesh model within the plot bounds, with the electrodes there, as a binary
 * viewer file. writeModelViewerFile first puts down a 32-byte header, lets selectForViewer pick
 * the node, element and electrode numbers, assembles one block of five sections in memory, and
 * only then reopens the file to add it. The section sizes are computed before the sections are
 * written, so a change to a record's layout must be made in both places. Positions stored in the
 * file count from 1, while buffer and stream offsets count from 0.
 */
#include "mainapp/mesh/viewerfile.h"

#include "mainapp/mesh/meshtext.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/parseline.h"
#include "mainapp/project/settings.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace {

// Packs values end to end in the machine's own byte order, without padding, so the order of the
// calls is the layout of the file. Text gets neither a length nor a terminator; the caller writes
// the length first.
class Bytes {
public:
    void i16(std::int16_t v) { put(&v, 2); }
    void i32(std::int32_t v) { put(&v, 4); }
    void f64(double v) { put(&v, 8); }
    void text(const std::string &s) { put(s.data(), s.size()); }
    std::string &data() { return data_; }

private:
    void put(const void *p, std::size_t n) { data_.append(static_cast<const char *>(p), n); }
    std::string data_;
};

// Overwrites four bytes in place and does not grow the buffer, so offset + 4 must not exceed its
// size. Copying bytes lets the offset be unaligned.
void putAt(std::string &buffer, std::size_t offset, std::int32_t v) {
    std::memcpy(buffer.data() + offset, &v, 4);
}
void putAt16(std::string &buffer, std::size_t offset, std::int16_t v) {
    std::memcpy(buffer.data() + offset, &v, 2);
}

// The magic characters as 16-bit units and the version, then the date and time at offset 20 of the block.
std::string blockHeader(const char *magic) {
    // Whatever is not set below stays zero; the model block later gets its section directory from
    // byte 100 on.
    std::string b(200, '\0');
    for (int i = 0; i < 3; ++i)
        putAt16(b, static_cast<std::size_t>(2 * i), magic[i]);
    putAt16(b, 6, 1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           local.tm_hour,        local.tm_min,     local.tm_sec};
    // The six 16-bit fields fill bytes 20 to 31, so the first 32 bytes of a block header end
    // exactly after the seconds.
    for (int i = 0; i < 6; ++i)
        putAt16(b, static_cast<std::size_t>(20 + 2 * i), static_cast<std::int16_t>(fields[i]));
    return b;
}

// Gives the bounds as low and high x, low and high y, low and high z, the order the selection
// depends on. The parser's fields count from 1, the array from 0.
std::array<double, 6> plotBounds(Project &p) {
    LineParser parser;
    parser.addLine(settingValue(p, meshitem::kPlotBounds));
    std::array<double, 6> b{};
    for (int i = 0; i < 6; ++i) {
        parser.setIndex(i + 1);
        b[static_cast<std::size_t>(i)] = leadingNumber(parser.text());
    }
    return b;
}

// Axis points count from 1, so a smaller result means that no point was found.
bool axisIndex(const Array1<double> &axis, double value, std::int64_t &index) {
    index = nearestAxisPoint(axis, value);
    return index >= 1;
}

// Callers add up sizes in 64 bits and narrow them here, so a sum past the 32-bit limit throws
// instead of wrapping to a wrong offset.
std::int32_t checkedSize(std::int64_t size) {
    if (size > 0x7fffffff)
        throw std::runtime_error("the selection is too large for a viewer data file");
    return static_cast<std::int32_t>(size);
}

// Replaces the file by its 32-byte header; false when it cannot be written.
bool writeFileHeader(const std::string &path) {
    std::ofstream header(path, std::ios::binary | std::ios::trunc);
    const std::string head = blockHeader("ERT").substr(0, 32);
    if (!header || !header.write(head.data(), 32))
        return false;
    header.close();
    return static_cast<bool>(header);
}

// The two electrode blocks: cable, number and x, y, z of each selected electrode, then its type, terrain
// elevation and cable.
void putElectrodeBlocks(Bytes &out, const Project &p, const std::vector<std::int32_t> &electrodes) {
    const auto e = static_cast<std::int32_t>(electrodes.size());
    out.i32(1);
    out.i32(e);
    for (std::int32_t row : electrodes) {
        out.i32(p.electrodes.cable(row));
        out.i32(p.electrodes.number(row));
        out.f64(p.electrodes.x(row));
        out.f64(p.electrodes.y(row));
        out.f64(p.electrodes.z(row));
    }
    out.i32(1);
    out.i32(e);
    for (std::int32_t row : electrodes) {
        out.i16(p.elecType(row));
        out.f64(p.electrodes.elevation(row));
        out.i32(p.electrodes.cable(row));
    }
}

} // namespace

// Throws when there is no mesh, when model and mesh disagree, or when the grid indices do not fit.
// An empty selection is no error here; the caller tests for it.
VwerSelection selectForViewer(Project &p) {
    const std::array<double, 6> b = plotBounds(p);
    const double hx = itemNumber(p, meshitem::kCellX) / 2, hy = itemNumber(p, meshitem::kCellY) / 2,
                 hz = itemNumber(p, meshitem::kCellZ) / 2;
    const bool byGrid = itemNumber(p, meshitem::kFlatBottom) == 2;
    if (!p.meshNodes.allocated() || !p.meshElems.allocated() || !p.elemConductivity.allocated())
        throw std::runtime_error("there is no mesh");
    if (const std::string mismatch = modelMismatch(p, /*ip=*/false); !mismatch.empty())
        throw std::runtime_error("the mesh and model do not agree: " + mismatch);
    VwerSelection s;
    if (byGrid) {
        const std::int64_t nx = p.meshNx, ny = p.meshNy;
        std::int64_t ix1, ix2, iy1, iy2, iz2;
        // The low z bound is turned into a distance from the first z point: with meshZ(1) = 0 and
        // b[4] = -12, the axis is searched for 12. The high z bound plays no part in this branch,
        // as layers start at 1. The ub() test must come before meshZ(1) is read.
        if (!axisIndex(p.meshX, b[0], ix1) || !axisIndex(p.meshX, b[1], ix2) ||
            !axisIndex(p.meshY, b[2], iy1) || !axisIndex(p.meshY, b[3], iy2) || p.meshZ.ub() < 1 ||
            !axisIndex(p.meshZ, p.meshZ(1) - b[4], iz2))
            throw std::runtime_error("there are no mesh axes");
        for (std::int64_t iz = 1; iz <= iz2; ++iz)
            for (std::int64_t iy = iy1; iy <= iy2; ++iy)
                for (std::int64_t ix = ix1; ix <= ix2; ++ix)
                    s.nodes.push_back(static_cast<std::int32_t>(nodeNumber(nx, ny, ix, iy, iz)));
        // An axis has one cell fewer than points, hence the -1 in limits and strides. With nx = 5
        // and ny = 4, cell (2, 3, 2) is element 1 + 1 + 2 * 4 + 1 * 4 * 3 = 22. If two bounds fall
        // on the same point, nodes are selected but no elements.
        for (std::int64_t cz = 1; cz <= iz2 - 1; ++cz)
            for (std::int64_t cy = iy1; cy <= iy2 - 1; ++cy)
                for (std::int64_t cx = ix1; cx <= ix2 - 1; ++cx)
                    s.elements.push_back(static_cast<std::int32_t>(1 + (cx - 1) + (cy - 1) * (nx - 1) +
                                                                   (cz - 1) * (nx - 1) * (ny - 1)));
        // Indices from the plot bounds may name elements the mesh does not have (an imported mesh).
        for (std::int32_t n : s.nodes)
            if (n > p.meshNodes.ub2())
                throw std::runtime_error("the plot bounds select nodes that the mesh does not have");
        for (std::int32_t e : s.elements)
            if (e > p.elemConductivity.ub() || e > p.meshElems.ub2())
                throw std::runtime_error("the plot bounds select elements that the mesh does not have");
    } else {
        // Half a cell of margin on each side keeps nodes that lie on or just outside a bound.
        const double lo[3] = {b[0] - hx, b[2] - hy, b[4] - hz}, hi[3] = {b[1] + hx, b[3] + hy, b[5] + hz};
        const std::vector<bool> &real = p.nodeFlag.raw();
        const int lastNode = p.meshNodes.ub2();
        // Indexed by node number, so entry 0 stays unused.
        std::vector<char> inBox(static_cast<std::size_t>(lastNode) + 1, 0);
        // Placeholder numbers hold (0, 0, 0) and are no nodes: only real nodes are selected.
        for (int n = 1; n <= lastNode; ++n) {
            if (n >= static_cast<int>(real.size()) || !real[static_cast<std::size_t>(n)])
                continue;
            bool in = true;
            for (int d = 0; d < 3 && in; ++d)
                in = p.meshNodes(d, n) >= lo[d] && p.meshNodes(d, n) <= hi[d];
            if (in) {
                inBox[static_cast<std::size_t>(n)] = 1;
                s.nodes.push_back(n);
            }
        }
        // An element needs both a conductivity and its corner nodes, so the shorter array sets the
        // limit.
        const int lastElement = std::min(p.elemConductivity.ub(), p.meshElems.ub2());
        for (int e = 1; e <= lastElement; ++e) {
            // An element is taken only if all eight corners were selected, so no written element
            // refers to a node left out of the file. A corner number outside the mesh also drops
            // it.
            bool in = true;
            for (int c = 0; c < 8 && in; ++c) {
                const int n = p.meshElems(c, e);
                in = n >= 1 && n <= lastNode && inBox[static_cast<std::size_t>(n)];
            }
            if (in)
                s.elements.push_back(e);
        }
    }
    // Electrodes are matched by x and y alone, with the same half-cell margin for both kinds of
    // mesh; their z is not tested.
    for (int e = 1; e <= p.electrodes.ub(); ++e) {
        const double x = p.electrodes.x(e), y = p.electrodes.y(e);
        if (x >= b[0] - hx && x <= b[1] + hx && y >= b[2] - hy && y <= b[3] + hy)
            s.electrodes.push_back(e);
    }
    return s;
}

VwerResult writeModelViewerFile(Project &p, const std::string &path, const std::string &kind) {
    (void)kind; // every caller writes the resistivity model ("RHO")
    // The header goes first, so a failure while selecting or assembling leaves a 32-byte file in
    // place of any earlier one.
    if (!writeFileHeader(path))
        return VwerResult::HeaderFailed;

    try {
        const VwerSelection s = selectForViewer(p);
        if (s.nodes.empty() || s.elements.empty())
            return VwerResult::ModelFailed; // nothing of the mesh lies within the plot bounds
        const bool ip = hasIPModel(p);
        const std::vector<std::string> names =
            ip ? std::vector<std::string>{"Resistivity", "Conductivity", "Chargeability"}
               : std::vector<std::string>{"Resistivity", "Conductivity"};
        const auto n = static_cast<std::int64_t>(s.nodes.size()),
                   m = static_cast<std::int64_t>(s.elements.size()),
                   e = static_cast<std::int64_t>(s.electrodes.size());
        // Each name takes a 4-byte length plus its characters: "Resistivity" and "Conductivity"
        // need 15 + 16 = 31 bytes.
        std::int64_t namesSize = 0;
        for (const auto &name : names)
            namesSize += 4 + static_cast<std::int64_t>(name.size());
        // The factors are record sizes: a node is a number and three doubles (28), an element
        // eight corners (32), an electrode 32 and then 14 bytes. The 8 or 12 in front covers the
        // leading 32-bit integers of a section.
        const std::int32_t sizes[5] = {
            checkedSize(8 + 28 * n), checkedSize(8 + 32 * m),
            checkedSize(12 + namesSize + 8 * static_cast<std::int64_t>(names.size()) * m),
            checkedSize(8 + 32 * e), checkedSize(8 + 14 * e)};
        // The 400 stands for the two 200-byte headers, of the file and of the block.
        const std::int32_t total =
            checkedSize(std::int64_t{sizes[0]} + sizes[1] + sizes[2] + sizes[3] + sizes[4] + 400);

        Bytes out;
        out.data().reserve(static_cast<std::size_t>(total) - 200);
        out.data() = blockHeader("VWR");
        out.data().resize(200, '\0');
        // Directory of position and size pairs, counted from 1 at the start of the block. With 12
        // nodes and 2 elements the first sections take 344 and 72 bytes, so the first three
        // positions are 201, 545 and 617.
        std::int32_t offset = 201;
        for (int i = 0; i < 5; ++i) {
            putAt(out.data(), static_cast<std::size_t>(100 + 8 * i), offset);
            putAt(out.data(), static_cast<std::size_t>(104 + 8 * i), sizes[i]);
            offset += sizes[i];
        }
        out.i32(1);
        out.i32(static_cast<std::int32_t>(n));
        for (std::int32_t node : s.nodes) {
            // The mesh's own node number is stored because the element corners refer to it, not to
            // a place in this list.
            out.i32(node);
            for (int d = 0; d < 3; ++d)
                out.f64(p.meshNodes(d, node));
        }
        out.i32(1);
        out.i32(static_cast<std::int32_t>(m));
        for (std::int32_t element : s.elements)
            for (int c = 0; c < 8; ++c)
                out.i32(p.meshElems(c, element));
        out.i32(1);
        out.i32(static_cast<std::int32_t>(m));
        out.i32(static_cast<std::int32_t>(names.size()));
        for (const auto &name : names) {
            out.i32(static_cast<std::int32_t>(name.size()));
            out.text(name);
        }
        // Values are interleaved by element, in the order of the names above; a conductivity of
        // 0.01 is written as 100, then 0.01.
        for (std::int32_t element : s.elements) {
            const double conductivity = p.elemConductivity(element);
            if (conductivity == 0 || !std::isfinite(conductivity))
                return VwerResult::ModelFailed; // no resistivity can be formed: the file keeps its header
                                                // only
            out.f64(1 / conductivity);
            out.f64(conductivity);
            if (ip)
                out.f64(p.ipScale * p.elemIp(element));
        }
        putElectrodeBlocks(out, p, s.electrodes);

        // Opening for both input and output keeps the existing header; output alone would truncate
        // the file.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        std::string position(8, '\0');
        putAt(position, 0, 201);
        // The size stored beside the block's position is that of its five sections, without either
        // header.
        putAt(position, 4, total - 400);
        // Both seeks go past the current end, at bytes 32 and 124, and the skipped bytes read as
        // zeros.
        if (!file || !file.seekp(116) || !file.write(position.data(), 8) || !file.seekp(200) ||
            !file.write(out.data().data(), static_cast<std::streamsize>(out.data().size())))
            return VwerResult::ModelFailed;
        file.close();
        // Closing flushes the last buffered bytes, so the stream is tested only afterwards to
        // catch a late write error.
        return file ? VwerResult::Written : VwerResult::ModelFailed;
    } catch (const std::exception &) {
        return VwerResult::ModelFailed;
    }
}
