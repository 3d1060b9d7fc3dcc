/*
 * Writes a cell selection and the electrodes as one little-endian binary file: a 200-byte file
 * header, then a block with its own 200-byte header and five sections for nodes, hexahedra, cell
 * values, electrodes and electrode attributes. viewerFileLayout computes all section sizes
 * beforehand, because the headers state sizes and positions before any data follows.
 * writeViewerDataFile then has to write exactly those bytes in that order, so a change to a record
 * needs the matching change in the layout formula. ByteSink collects the values and passes them to
 * the file in large pieces.
 */
#include "engine/mesh/commands/viewerfile.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace {

// Positions and sizes are stored as signed 32-bit fields, which makes this the largest block that
// the headers can describe.
constexpr std::uint64_t kLargestField = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
// The file header and the block header both have this size, so the zero padding in
// writeViewerDataFile must keep adding up to it.
constexpr std::uint64_t kFileHeaderSize = 200;

// The cell arrays in file order.
constexpr const char *kArrayNames[4] = {"Resistivity", "Conductivity", "Chargeability", "Sensitivity"};

// The fixed stamp of every file: 2001-01-01 00:00:00.
constexpr std::uint16_t kFixedStamp[6] = {2001, 1, 1, 0, 0, 0};

// Little-endian values gathered in a buffer and handed to the file in large pieces.
class ByteSink {
public:
    // The 64 spare bytes let a record that starts just below the piece size end without growing
    // the buffer; the longest record in the loops is 32 bytes.
    explicit ByteSink(TextOutFile &file) : file_(file) { buffer_.resize(kPieceSize + 64); }

    void u16(std::uint16_t v) { put(v, 2); }
    void i16(std::int16_t v) { put(static_cast<std::uint16_t>(v), 2); }
    void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
    // Only the low 32 bits are kept. Counts, positions and sizes fit because writeViewerDataFile
    // stops first when the layout does not.
    void i32(std::uint64_t v) { put(static_cast<std::uint32_t>(v), 4); }
    void f64(double v) { put(std::bit_cast<std::uint64_t>(v), 8); }
    void zeros(std::size_t n) {
        for (; n >= 8; n -= 8)
            put(0, 8);
        for (; n > 0; --n)
            put(0, 1);
    }
    void byteText(const char *text) {
        for (; *text; ++text)
            put(static_cast<unsigned char>(*text), 1);
    }

    // Hands the buffer to the file once a piece is full; false when that write fails.
    bool recordDone() { return used_ < kPieceSize || flush(); }
    bool flush() {
        if (used_ == 0)
            return true;
        const bool ok = file_.write(WString(std::string_view(buffer_.data(), used_)));
        // The buffer is emptied even when the write failed, so the piece is lost and the caller
        // must stop at false.
        used_ = 0;
        return ok;
    }

private:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 20;

    void put(std::uint64_t v, int n) {
        if (used_ + static_cast<std::size_t>(n) > buffer_.size())
            buffer_.resize(buffer_.size() * 2); // only a record longer than the spare room gets here
        // On a little-endian machine the first n bytes in memory are the low ones, so they can be
        // copied directly; elsewhere the shifts produce the same order.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(buffer_.data() + used_, &v, static_cast<std::size_t>(n));
            used_ += static_cast<std::size_t>(n);
        } else {
            for (int b = 0; b < n; ++b)
                buffer_[used_++] = static_cast<char>((v >> (8 * b)) & 0xFFu);
        }
    }

    // The sink does not flush when it is destroyed, so whoever fills it must call flush at the
    // end.
    TextOutFile &file_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

} // namespace

// Positions count from 1 at the start of the block, not of the file. With 12 nodes, section 0
// starts at 201 and takes 28 x 12 + 8 = 344 bytes, so section 1 starts at 545.
std::uint64_t ViewerFileLayout::sectionPosition(std::size_t s) const {
    std::uint64_t position = kFileHeaderSize + 1;
    for (std::size_t i = 0; i < s && i < sectionSizes.size(); ++i)
        position += sectionSizes[i];
    return position;
}

ViewerFileLayout viewerFileLayout(std::uint64_t nodeCount, std::uint64_t cellCount,
                                  std::uint64_t electrodeCount) {
    ViewerFileLayout layout;
    // Counts this large cannot fit anyway; refusing them first keeps the sums below from wrapping.
    if (nodeCount > kLargestField || cellCount > kLargestField || electrodeCount > kLargestField)
        return layout;
    std::uint64_t nameBytes = 0;
    for (const char *name : kArrayNames)
        nameBytes += std::strlen(name);
    // The factors are the record lengths: a node is a number and three doubles (28), a cell eight
    // corners or four doubles (32), an electrode two numbers and three doubles (32), its
    // attributes 2 + 8 + 4 (14). The 8 is the two leading fields. In the third section the extra
    // 32 is three leading fields plus a length and a closing zero for each of the four names.
    layout.sectionSizes = {28 * nodeCount + 8, 32 * cellCount + 8, 32 * (cellCount + 1) + nameBytes,
                           32 * electrodeCount + 8, 14 * electrodeCount + 8};
    layout.blockSize = kFileHeaderSize;
    for (std::uint64_t size : layout.sectionSizes)
        layout.blockSize += size;
    // Checking the total is enough, since no section size or position within the block exceeds it.
    layout.fits = layout.blockSize <= kLargestField;
    return layout;
}

ViewerFileLayout viewerFileLayout(const ModelCellSelection &selection, const ElectrodeSet &electrodes) {
    return viewerFileLayout(selection.nodeX.count(), selection.cellNodes[0].count(), electrodes.count);
}

bool writeViewerDataFile(TextOutFile &file, const ModelCellSelection &selection,
                         const ElectrodeSet &electrodes, double ipScale) {
    const ViewerFileLayout layout = viewerFileLayout(selection, electrodes);
    // Both checks come before the first byte, so a refused selection leaves the file untouched.
    if (!layout.fits || !file.isOpen())
        return false;
    const std::size_t n = selection.nodeX.count();
    const std::size_t m = selection.cellNodes[0].count();
    const std::size_t e = static_cast<std::size_t>(electrodes.count);
    ByteSink out(file);

    // File header.
    out.u16('E');
    out.u16('R');
    out.u16('T');
    out.u16(1);
    out.zeros(12);
    for (std::uint16_t v : kFixedStamp)
        out.u16(v);
    out.zeros(84);
    // This is the 1-based position of the block, directly after the file header.
    out.i32(kFileHeaderSize + 1);
    out.i32(layout.blockSize);
    out.zeros(76);

    // Block header and directory.
    out.u16('V');
    out.u16('W');
    out.u16('R');
    out.u16(1);
    out.zeros(12);
    for (std::uint16_t v : kFixedStamp)
        out.u16(v);
    out.zeros(68);
    // Five pairs of position and size take 40 bytes, and 32 + 68 + 40 + 60 makes up the 200 bytes
    // of the block header.
    for (std::size_t s = 0; s < 5; ++s) {
        out.i32(layout.sectionPosition(s));
        out.i32(layout.sectionSizes[s]);
    }
    out.zeros(60);

    // Nodes.
    out.i32(std::int32_t{1});
    out.i32(std::uint64_t{n});
    for (std::size_t i = 0; i < n; ++i) {
        out.i32(std::uint64_t{i + 1});
        out.f64(selection.nodeX[i]);
        out.f64(elementOr(selection.nodeY, i, 0.0));
        out.f64(elementOr(selection.nodeZ, i, 0.0));
        if (!out.recordDone())
            return false;
    }

    // Hexahedra: corners as 1-based node numbers.
    out.i32(std::int32_t{1});
    out.i32(std::uint64_t{m});
    for (std::size_t c = 0; c < m; ++c) {
        // A missing corner falls back to -1 and is written as 0, which is no valid node number.
        for (const IndexVector &corner : selection.cellNodes)
            out.i32(static_cast<std::uint64_t>(elementOr<std::int64_t>(corner, c, -1) + 1));
        if (!out.recordDone())
            return false;
    }

    // Cell arrays.
    out.i32(std::int32_t{1});
    out.i32(std::uint64_t{m});
    out.i32(std::int32_t{4});
    for (const char *name : kArrayNames) {
        // The stated length includes the closing zero, so "Resistivity" is written with 12.
        out.i32(std::uint64_t{std::strlen(name) + 1});
        out.byteText(name);
        out.zeros(1);
    }
    const bool hasConductivity = !selection.cellConductivity.isEmpty();
    const bool hasChargeability = !selection.cellChargeability.isEmpty();
    for (std::size_t c = 0; c < m; ++c) {
        const double conductivity = elementOr(selection.cellConductivity, c, -1.0);
        // Resistivity is derived here, for example 100 from a conductivity of 0.01. Without any
        // conductivities the value is -1, as for the other absent quantities. The four values of a
        // cell stand together, in the order of kArrayNames.
        out.f64(hasConductivity ? 1.0 / conductivity : -1.0);
        out.f64(conductivity);
        out.f64(hasChargeability ? ipScale * elementOr(selection.cellChargeability, c, -1.0) : -1.0);
        out.f64(elementOr(selection.cellSensitivity, c, -1.0));
        if (!out.recordDone())
            return false;
    }

    // Electrodes.
    out.i32(std::int32_t{1});
    out.i32(std::uint64_t{e});
    for (std::size_t i = 0; i < e; ++i) {
        out.i32(static_cast<std::uint64_t>(elementOr<std::int64_t>(electrodes.cableIndex, i, -1) + 1));
        out.i32(static_cast<std::uint64_t>(elementOr<std::int64_t>(electrodes.electrodeNumber, i, -1) + 1));
        out.f64(elementOr(electrodes.x, i, 0.0));
        out.f64(elementOr(electrodes.y, i, 0.0));
        out.f64(elementOr(electrodes.z, i, 0.0));
        if (!out.recordDone())
            return false;
    }

    // Electrode attributes: all types, then all elevations, then the reserved words.
    out.i32(std::int32_t{1});
    out.i32(std::uint64_t{e});
    for (std::size_t i = 0; i < e; ++i) {
        // Borehole electrodes get 1 and others 2; the sign is turned for remote ones, so a remote
        // electrode outside a borehole is -2.
        std::int16_t type = elementOr<std::uint8_t>(electrodes.isBorehole, i, 0) ? 1 : 2;
        if (elementOr<std::uint8_t>(electrodes.isRemote, i, 0))
            type = static_cast<std::int16_t>(-type);
        out.i16(type);
        if (!out.recordDone())
            return false;
    }
    for (std::size_t i = 0; i < e; ++i) {
        out.f64(elementOr(electrodes.terrainElevation, i, 0.0));
        if (!out.recordDone())
            return false;
    }
    for (std::size_t i = 0; i < e; ++i) {
        out.i32(std::int32_t{0});
        if (!out.recordDone())
            return false;
    }
    // What is left after the last full piece goes out here; for a small mesh that is the whole
    // file.
    return out.flush();
}
