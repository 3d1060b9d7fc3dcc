/*
 * Builds a viewer data file in memory and can write it to disk. The five sections are encoded
 * first, because the block's table needs their sizes; then the offsets are filled in and file
 * header, block header and sections are joined. Both headers are padded to their full 200 bytes
 * before the offsets are stored into them. The input arrays must agree with each other, since
 * their lengths are not compared.
 */
#include "viewer/datafile/vwerwriter.h"

#include <fstream>

#include "viewer/datafile/bytefile.h"

namespace {

// A constant date, so the same image gives the same bytes on every run.
constexpr std::array<std::uint16_t, 6> kFixedStamp = {2001, 1, 1, 0, 0, 0};

} // namespace

std::string viewerHeaderRecord(const char (&magic)[4], const std::array<std::uint16_t, 6> &stamp,
                               bool fileOperationWords) {
    std::string r;
    for (int i = 0; i < 3; ++i)
        appendU16(r, static_cast<unsigned char>(magic[i]));
    appendU16(r, 1);
    r.append(12, '\0');
    for (std::uint16_t v : stamp)
        appendU16(r, v);
    if (fileOperationWords) {
        appendU16(r, 17);
        appendU16(r, 29);
        for (std::uint16_t c = 'A'; c <= ']'; ++c)
            appendU16(r, c);
        appendU16(r, 18);
    }
    // At most 96 bytes are in use here, 32 up to the date and 64 for the extra words, so this only
    // pads and the bytes from 100 on are zero.
    r.resize(200, '\0');
    return r;
}

std::string encodeViewerFile(const ViewerFileImage &image) {
    std::string sections[5];
    const auto nodes = static_cast<std::int32_t>(image.nodeNumbers.size());
    const auto cells = static_cast<std::int32_t>(image.cellCount());
    const auto arrays = static_cast<std::int32_t>(image.arrayNames.size());
    const auto electrodes = static_cast<std::int32_t>(image.electrodeNumbers.size() / 2);

    appendI32(sections[0], 1);
    appendI32(sections[0], nodes);
    for (std::int32_t i = 0; i < nodes; ++i) {
        appendI32(sections[0], image.nodeNumbers[static_cast<std::size_t>(i)]);
        for (int d = 0; d < 3; ++d)
            appendF64(sections[0],
                      image.nodeXYZ[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(d)]);
    }
    appendI32(sections[1], 1);
    appendI32(sections[1], cells);
    for (std::int32_t corner : image.cellCorners)
        appendI32(sections[1], corner);
    appendI32(sections[2], 1);
    appendI32(sections[2], cells);
    appendI32(sections[2], arrays);
    for (const std::string &name : image.arrayNames) {
        appendI32(sections[2], static_cast<std::int32_t>(name.size()));
        sections[2] += name;
    }
    // The values of one cell stay together: with arrays a and b the order is a0 b0 a1 b1.
    for (double v : image.values)
        appendF64(sections[2], v);
    appendI32(sections[3], 1);
    appendI32(sections[3], electrodes);
    for (std::size_t e = 0; e < static_cast<std::size_t>(electrodes); ++e) {
        appendI32(sections[3], image.electrodeNumbers[2 * e]);
        appendI32(sections[3], image.electrodeNumbers[2 * e + 1]);
        for (int d = 0; d < 3; ++d)
            appendF64(sections[3], image.electrodeXYZ[3 * e + static_cast<std::size_t>(d)]);
    }
    sections[4] = image.attributes;

    std::string out = viewerHeaderRecord({'E', 'R', 'T', 0}, kFixedStamp, /*fileOperationWords=*/false);
    std::string block = viewerHeaderRecord({'V', 'W', 'R', 0}, kFixedStamp, /*fileOperationWords=*/false);
    std::size_t position = 201; // 1-based from the block's start
    for (int n = 0; n < 5; ++n) {
        // An absent section keeps a zero table entry and takes no space.
        if (sections[n].empty())
            continue;
        // With 12 nodes the first section has 8 + 12 * 28 = 344 bytes, so the second starts at 201
        // + 344 = 545.
        storeI32(block, 100 + 8 * static_cast<std::size_t>(n), static_cast<std::int32_t>(position));
        storeI32(block, 104 + 8 * static_cast<std::size_t>(n), static_cast<std::int32_t>(sections[n].size()));
        position += sections[n].size();
    }
    storeI32(out, 116, 201);
    // The size counts the block header too: 200 plus the sections.
    storeI32(out, 120, static_cast<std::int32_t>(position - 1));
    out += block;
    for (const std::string &section : sections)
        out += section;
    return out;
}

bool writeViewerFile(const std::string &path, const ViewerFileImage &image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = encodeViewerFile(image);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
