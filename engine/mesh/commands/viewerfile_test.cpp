// The viewer data file: every byte of a small file checked against the format's layout, the
// renumbering of a reduced selection, and the refusal of files too large for 32-bit fields.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/config/settings.h"
#include "engine/core/jobs.h"
#include "engine/core/survey.h"
#include "engine/mesh/commands/meshtext.h"
#include "engine/mesh/commands/viewerfile.h"
#include "engine/mesh/mesh.h"
#include "engine/testsupport/filebytes.h"
#include "engine/testsupport/scratchfolder.h"
#include "engine/testsupport/smallmesh.h"

namespace fs = std::filesystem;

namespace {

// Little-endian field readers over the file's bytes.
std::uint64_t unsignedAt(const std::string &bytes, std::size_t at, int size) {
    // The loop runs from the highest byte down, so each shift makes room for the next lower byte:
    // C9 00 00 00 reads as 201. A position past the end makes at() throw, so a file that is too
    // short fails the test instead of giving stray values.
    std::uint64_t v = 0;
    for (int b = size - 1; b >= 0; --b)
        v = (v << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(b)));
    return v;
}
std::uint16_t u16At(const std::string &bytes, std::size_t at) {
    return static_cast<std::uint16_t>(unsignedAt(bytes, at, 2));
}
std::int16_t i16At(const std::string &bytes, std::size_t at) {
    // The cast from 16 unsigned bits brings back the sign: FE FF reads as 0xFFFE and becomes -2,
    // the type of a remote surface electrode.
    return static_cast<std::int16_t>(unsignedAt(bytes, at, 2));
}
std::int32_t i32At(const std::string &bytes, std::size_t at) {
    return static_cast<std::int32_t>(unsignedAt(bytes, at, 4));
}
double f64At(const std::string &bytes, std::size_t at) {
    // The eight bytes are reinterpreted, not converted, so the checks below can compare doubles
    // exactly, infinity included.
    return std::bit_cast<double>(unsignedAt(bytes, at, 8));
}
bool zerosAt(const std::string &bytes, std::size_t at, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (bytes.at(at + i) != '\0')
            return false;
    return true;
}

// Gives every test its own folder, default settings, a two-cell mesh with known cell values and
// four electrodes. A test may change the mesh freely, since gtest builds a new fixture object for
// each one.
class ViewerFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = freshTestFolder("viewerfile");
        // The settings are global to the process, so they are reset here to keep values left by
        // another test from changing the output.
        engineSettings() = EngineSettings{};

        ASSERT_TRUE(buildSmallMesh(mesh_));
        // The zero conductivity is deliberate input for the resistivity 1 / conductivity, which
        // has to come out as infinity for the second cell.
        mesh_.conductivity = {0.01, 0.0};
        mesh_.chargeability = {2e-5, 1e-5};
        mesh_.sensitivity = {-1.0, 3.5};

        // Surface, borehole, remote surface and remote borehole electrodes on two cables.
        electrodes_.cableNames.append("L1");
        electrodes_.cableNames.append("B2");
        // The rows cover the four combinations of remote and borehole. In the last three z differs
        // from the elevation, so writing one in place of the other would show. Cable and number
        // count from 0 here and from 1 in the file.
        const struct {
            double x, y, z, elevation;
            std::uint8_t remote, borehole;
            std::int64_t cable, number;
        } rows[] = {{10, 20, 5, 5, 0, 0, 0, 0},
                    {11, 20, 3.5, 5.25, 0, 1, 1, 0},
                    {-500, 20, 5, 4, 1, 0, 0, 1},
                    {900, 20, -2, 6, 1, 1, 1, 1}};
        const std::uint8_t yes = 1;
        for (const auto &r : rows)
            ASSERT_TRUE(electrodes_.addElectrode(r.x, r.y, r.z, r.elevation, yes, yes, r.remote, r.borehole,
                                                 r.cable, r.number, r.remote, yes));
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    Mesh mesh_;
    ElectrodeSet electrodes_;
    Dataset dataset_;
};

TEST_F(ViewerFileTest, LayoutSizesAndPositionsFollowTheCounts) {
    // Even with all counts at zero each section keeps its fixed part. The 79 bytes of the cell
    // arrays are 12 for version, cell count and array count, plus four names, each with a 4-byte
    // length and a closing zero: 16 + 17 + 18 + 16 = 67.
    ViewerFileLayout empty = viewerFileLayout(0, 0, 0);
    EXPECT_TRUE(empty.fits);
    EXPECT_EQ(empty.sectionSizes, (std::array<std::uint64_t, 5>{8, 8, 79, 8, 8}));
    EXPECT_EQ(empty.sectionPosition(0), 201u);
    EXPECT_EQ(empty.sectionPosition(1), 209u);
    EXPECT_EQ(empty.sectionPosition(2), 217u);
    EXPECT_EQ(empty.sectionPosition(3), 296u);
    EXPECT_EQ(empty.sectionPosition(4), 304u);
    EXPECT_EQ(empty.blockSize, 311u);

    // Three different counts, so that a size computed from the wrong one is noticed; for example
    // 28 * 5 + 8 = 148 for the nodes and 14 * 3 + 8 = 50 for the attributes.
    ViewerFileLayout some = viewerFileLayout(5, 7, 3);
    EXPECT_EQ(some.sectionSizes, (std::array<std::uint64_t, 5>{148, 232, 303, 104, 50}));
    EXPECT_EQ(some.blockSize, 200u + 148 + 232 + 303 + 104 + 50);
}

TEST_F(ViewerFileTest, BlocksPast31BitsAreNotDescribable) {
    // With no cells and no electrodes the block holds 311 + 28 n bytes.
    const std::uint64_t largest = (0x7FFFFFFFull - 311) / 28;
    // The division gives 76695833 nodes and a block of 2147483635 bytes, 12 below the limit; one
    // more node adds 28 and passes it.
    EXPECT_TRUE(viewerFileLayout(largest, 0, 0).fits);
    EXPECT_EQ(viewerFileLayout(largest, 0, 0).blockSize, 311 + 28 * largest);
    EXPECT_FALSE(viewerFileLayout(largest + 1, 0, 0).fits);
    // 2^28 cells fit a 32-bit count, but their corners alone take 32 * 2^28 = 2^33 bytes. Cut to
    // 32 bits that product would be 0, so the sizes must be compared at full width.
    EXPECT_FALSE(viewerFileLayout(0, 0x10000000ull, 0).fits);
    EXPECT_FALSE(viewerFileLayout(0, 0, 1ull << 40).fits);
    // With 64-bit wrap-around these counts would add up to a block of only 173 bytes, which would
    // seem to fit. The counts therefore have to be limited before they are multiplied.
    EXPECT_FALSE(viewerFileLayout(~0ull, ~0ull, ~0ull).fits); // no wrap-around
}

TEST_F(ViewerFileTest, TooLargeFileIsRefusedBeforeAnythingIsWritten) {
    // The electrode count alone asks for more than 2^31 bytes; the arrays are never read.
    ElectrodeSet huge;
    // The count itself fits 32 bits; it is the electrode section that does not, at 32 * 2^27 =
    // 2^32 bytes. Only the count is set, so the test needs no large memory.
    huge.count = 1ull << 27;
    JobContext job;
    const fs::path file = dir_ / "huge.vwer";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(saveMesh(job, FilePath(WString(file.string())), mesh_, huge, dataset_, false, 0,
                          WStringList::single("BIN")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERR: Error: Can not save the file " + file.string() + "\r\n");
    // A failed save also cancels the job, besides returning false and printing the error.
    EXPECT_TRUE(job.isCancelled());
    EXPECT_FALSE(fs::exists(file));

    // The writer itself refuses too, without touching the file.
    TextOutFile out;
    // Here the file is opened first, so it exists, and the size check after closing shows that the
    // writer put nothing into it.
    ASSERT_TRUE(out.open(FilePath(WString(file.string()))));
    ModelCellSelection none;
    EXPECT_FALSE(writeViewerDataFile(out, none, huge, 1000.0));
    EXPECT_TRUE(out.close());
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(ViewerFileTest, WholeMeshFileMatchesTheLayoutByteForByte) {
    JobContext job;
    // The test does not create the folder "out" itself; the save has to succeed without it being
    // prepared.
    const fs::path file = dir_ / "out" / "model.vwer";
    WStringList words;
    words.append("IP"); // no effect on the binary file
    words.append("BIN");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(
        saveMesh(job, FilePath(WString(file.string())), mesh_, electrodes_, dataset_, false, 0, words));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string b = readFileBytes(file);

    const std::size_t n = 12, m = 2, e = 4;
    // For this mesh the sections take 344, 72, 143, 136 and 64 bytes, which makes a block of 959
    // and a file of 1159 bytes.
    const std::uint64_t s1 = 28 * n + 8, s2 = 32 * m + 8, s3 = 32 * m + 79, s4 = 32 * e + 8, s5 = 14 * e + 8;
    const std::uint64_t block = 200 + s1 + s2 + s3 + s4 + s5;
    // Fatal on purpose: the fixed offsets used from here on only make sense in a file of exactly
    // this size.
    ASSERT_EQ(b.size(), 200 + block);

    // File header.
    EXPECT_EQ(u16At(b, 0), 'E');
    EXPECT_EQ(u16At(b, 2), 'R');
    EXPECT_EQ(u16At(b, 4), 'T');
    EXPECT_EQ(u16At(b, 6), 1);
    EXPECT_TRUE(zerosAt(b, 8, 12));
    // Year, month, day, hour, minute and second as six u16 fields. They stand 20 bytes into both
    // headers, hence at 20 and at 220.
    const std::uint16_t stamp[6] = {2001, 1, 1, 0, 0, 0};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(u16At(b, 20 + 2 * static_cast<std::size_t>(f)), stamp[f]);
        EXPECT_EQ(u16At(b, 220 + 2 * static_cast<std::size_t>(f)), stamp[f]);
    }
    EXPECT_TRUE(zerosAt(b, 32, 84));
    EXPECT_EQ(i32At(b, 116), 201);
    EXPECT_EQ(i32At(b, 120), static_cast<std::int32_t>(block));
    EXPECT_TRUE(zerosAt(b, 124, 76));

    // Block header and directory.
    EXPECT_EQ(u16At(b, 200), 'V');
    EXPECT_EQ(u16At(b, 202), 'W');
    EXPECT_EQ(u16At(b, 204), 'R');
    EXPECT_EQ(u16At(b, 206), 1);
    EXPECT_TRUE(zerosAt(b, 208, 12));
    EXPECT_TRUE(zerosAt(b, 232, 68));
    const std::uint64_t sizes[5] = {s1, s2, s3, s4, s5};
    std::uint64_t position = 201;
    std::size_t start[5];
    for (std::size_t s = 0; s < 5; ++s) {
        EXPECT_EQ(i32At(b, 300 + 8 * s), static_cast<std::int32_t>(position)) << "section " << s + 1;
        EXPECT_EQ(i32At(b, 304 + 8 * s), static_cast<std::int32_t>(sizes[s])) << "section " << s + 1;
        // Positions count from 1 within the block, and the block begins at byte 200, so the offset
        // in the file is 199 + position. The sections start at 400, 744, 816, 959 and 1095.
        start[s] = static_cast<std::size_t>(199 + position);
        position += sizes[s];
    }
    EXPECT_TRUE(zerosAt(b, 340, 60));
    EXPECT_EQ(start[0], 400u);

    // Nodes: numbered 1..n, lattice order (x fastest), coordinates as the mesh holds them.
    std::size_t at = start[0];
    EXPECT_EQ(i32At(b, at), 1);
    EXPECT_EQ(i32At(b, at + 4), static_cast<std::int32_t>(n));
    at += 8;
    // A record is the i32 number and three doubles, 28 bytes. For r = 10 the number is 11 and the
    // node lies at x = 11, y = 20.5, z = 3.5; the upper plane, z = 5, comes first.
    for (std::size_t r = 0; r < n; ++r, at += 28) {
        EXPECT_EQ(i32At(b, at), static_cast<std::int32_t>(r + 1));
        EXPECT_EQ(f64At(b, at + 4), 10.0 + static_cast<double>(r % 3));
        EXPECT_EQ(f64At(b, at + 12), 20.0 + 0.5 * static_cast<double>((r / 3) % 2));
        EXPECT_EQ(f64At(b, at + 20), 5.0 - 1.5 * static_cast<double>(r / 6));
    }

    // Hexahedra: corner c of cell i is model node (i + bit 0, bit 1, bit 2), as a 1-based number.
    at = start[1];
    EXPECT_EQ(i32At(b, at), 1);
    EXPECT_EQ(i32At(b, at + 4), static_cast<std::int32_t>(m));
    at += 8;
    // Steps of 1, 3 and 6 lead to the next node in x, y and z. Cell 1, corner 7 gives 1 + 1 + 3 +
    // 6 + 1 = 12, the last node.
    for (std::size_t cell = 0; cell < m; ++cell)
        for (int c = 0; c < 8; ++c, at += 4)
            EXPECT_EQ(i32At(b, at),
                      static_cast<std::int32_t>(cell + (c & 1) + 3 * ((c >> 1) & 1) + 6 * (c >> 2) + 1))
                << "cell " << cell << " corner " << c;

    // Cell arrays: four names, then per cell resistivity, conductivity, chargeability, sensitivity.
    at = start[2];
    EXPECT_EQ(i32At(b, at), 1);
    EXPECT_EQ(i32At(b, at + 4), static_cast<std::int32_t>(m));
    EXPECT_EQ(i32At(b, at + 8), 4);
    at += 12;
    for (const std::string name : {"Resistivity", "Conductivity", "Chargeability", "Sensitivity"}) {
        // The stored length counts the closing zero, so "Resistivity" has 12. The step of 5 + size
        // then covers the length field, the letters and that zero.
        EXPECT_EQ(i32At(b, at), static_cast<std::int32_t>(name.size() + 1));
        EXPECT_EQ(b.substr(at + 4, name.size()), name);
        EXPECT_EQ(b.at(at + 4 + name.size()), '\0');
        at += 5 + name.size();
    }
    // The expected values repeat the arithmetic instead of using rounded literals such as 100,
    // because the comparison is exact. The sensitivity of -1 is a stored value here, though it
    // equals the mark for a missing array.
    const double expected[2][4] = {{1.0 / 0.01, 0.01, 1000.0 * 2e-5, -1.0},
                                   {std::numeric_limits<double>::infinity(), 0.0, 1000.0 * 1e-5, 3.5}};
    for (std::size_t cell = 0; cell < m; ++cell)
        for (int k = 0; k < 4; ++k, at += 8)
            EXPECT_EQ(f64At(b, at), expected[cell][k]) << "cell " << cell << " array " << k;
    // The walk must end exactly where the next section begins: 12 + 67 + 2 * 32 = 143 bytes after
    // its start.
    EXPECT_EQ(at, start[3]);

    // Electrodes: 1-based cable and number, coordinates.
    at = start[3];
    EXPECT_EQ(i32At(b, at), 1);
    EXPECT_EQ(i32At(b, at + 4), static_cast<std::int32_t>(e));
    at += 8;
    for (std::size_t i = 0; i < e; ++i, at += 32) {
        EXPECT_EQ(i32At(b, at), electrodes_.cableIndex[i] + 1);
        EXPECT_EQ(i32At(b, at + 4), electrodes_.electrodeNumber[i] + 1);
        EXPECT_EQ(f64At(b, at + 8), electrodes_.x[i]);
        EXPECT_EQ(f64At(b, at + 16), electrodes_.y[i]);
        EXPECT_EQ(f64At(b, at + 24), electrodes_.z[i]);
    }

    // Attributes: all types, then all elevations, then reserved zeros.
    at = start[4];
    EXPECT_EQ(i32At(b, at), 1);
    EXPECT_EQ(i32At(b, at + 4), static_cast<std::int32_t>(e));
    at += 8;
    // In the order of the fixture's rows: 2 is a surface and 1 a borehole electrode, and a remote
    // one has the negative sign.
    const std::int16_t types[4] = {2, 1, -2, -1};
    for (std::size_t i = 0; i < e; ++i, at += 2)
        EXPECT_EQ(i16At(b, at), types[i]);
    for (std::size_t i = 0; i < e; ++i, at += 8)
        EXPECT_EQ(f64At(b, at), electrodes_.terrainElevation[i]);
    // Four zero bytes per electrode complete the 14 of the section size, after 2 for the type and
    // 8 for the elevation.
    EXPECT_TRUE(zerosAt(b, at, 4 * e));
    EXPECT_EQ(at + 4 * e, b.size());
}

// Lattice positions include the frame plane at 0, so position 3 is the third real node column. The
// kept nodes had the numbers 1, 2, 4, 5, 7, 8, 10 and 11 in the whole mesh; corners written
// without renumbering would still show those.
TEST_F(ViewerFileTest, ReducedSelectionIsRenumberedFromOne) {
    // The nodes at x = 12 leave the foreground: the second cell goes, the rest is numbered 1..8.
    for (std::size_t k = 1; k <= 2; ++k)
        for (std::size_t j = 1; j <= 2; ++j)
            mesh_.nodeInForeground[mesh_.nodeColumn(3, j, k)] = 0;
    JobContext job;
    const fs::path file = dir_ / "fore.vwer";
    ASSERT_TRUE(saveMesh(job, FilePath(WString(file.string())), mesh_, electrodes_, dataset_, true, 0,
                         WStringList::single("BIN")));
    const std::string b = readFileBytes(file);
    // Only nodes and cells shrink: all four electrodes stay in the file, even those far outside
    // the foreground. The total is 983 bytes.
    ASSERT_EQ(b.size(), 200u + 200 + (28 * 8 + 8) + (32 + 8) + (32 + 79) + (32 * 4 + 8) + (14 * 4 + 8));
    const std::size_t nodes = 400, cells = nodes + 28 * 8 + 8;
    EXPECT_EQ(i32At(b, nodes + 4), 8);
    EXPECT_EQ(i32At(b, nodes + 8 + 28 * 7), 8);
    EXPECT_EQ(f64At(b, nodes + 8 + 28 * 7 + 4), 11.0); // the last kept node: x = 11, y = 20.5, z = 3.5
    EXPECT_EQ(i32At(b, cells + 4), 1);
    const std::int32_t corners[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (std::size_t c = 0; c < 8; ++c)
        EXPECT_EQ(i32At(b, cells + 8 + 4 * c), corners[c]);
}

TEST_F(ViewerFileTest, EmptySelectionAndNoElectrodesGiveTheBareSections) {
    const fs::path file = dir_ / "empty.vwer";
    TextOutFile out;
    ASSERT_TRUE(out.open(FilePath(WString(file.string()))));
    // A default selection has neither cells nor value arrays, and the writer must accept this as a
    // valid file, not as an error.
    ModelCellSelection none;
    ElectrodeSet noElectrodes;
    ASSERT_TRUE(writeViewerDataFile(out, none, noElectrodes, 1000.0));
    ASSERT_TRUE(out.close());
    const std::string b = readFileBytes(file);
    ASSERT_EQ(b.size(), 511u);
    EXPECT_EQ(i32At(b, 120), 311);
    const std::int32_t directory[10] = {201, 8, 209, 8, 217, 79, 296, 8, 304, 8};
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(i32At(b, 300 + 4 * i), directory[i]);
    // The offsets 416, 495 and 503 are 199 plus the directory positions 217, 296 and 304.
    EXPECT_EQ(i32At(b, 416 + 4), 0); // cell arrays: no cells,
    EXPECT_EQ(i32At(b, 416 + 8), 4); // four arrays all the same
    EXPECT_EQ(i32At(b, 495 + 4), 0); // no electrodes
    EXPECT_EQ(i32At(b, 503 + 4), 0); // no attributes
}

} // namespace
