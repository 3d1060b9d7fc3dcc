// Reading viewer data files: what a good file gives, and that every malformed, truncated or
// hostile file is refused without touching what the caller holds.
#include <functional>
#include <limits>

#include "viewer/datafile/datafile_fixture_test.h"
#include "viewer/datafile/vwerreader.h"

namespace {

// Test fixture whose cases are built in two ways: by changing the plain arrays before encoding,
// which gives a wrong value in a sound layout, or by patching the encoded bytes, which gives a
// wrong layout.
class ViewerReaderTest : public ScratchFolder {
protected:
    // Reads both parts the way a load does; true only when both succeed. A refused grid must leave
    // the caller's data as it was.
    bool loads(const std::string &bytes, ViewerGridData *grid = nullptr) {
        const std::string file = save("f.vwer", bytes);
        ViewerGridData data;
        // The marker name stands for data the caller already holds. If a refused read cleared or
        // partly filled the result, the comparison below would no longer find it alone.
        data.arrayNames = {"kept"};
        std::vector<ViewerElectrode> electrodes;
        const bool gridRead = readViewerGrid(file, data);
        if (!gridRead) {
            EXPECT_EQ(data.arrayNames, std::vector<std::string>{"kept"});
        }
        const bool ok = gridRead && readViewerElectrodes(file, electrodes);
        if (grid)
            *grid = data;
        return ok;
    }
};

TEST_F(ViewerReaderTest, ReadsNodesCellsArraysAndElectrodesOfBothWritersNameForms) {
    // Both name forms must give the same strings: with the closing zero byte counted in the stored
    // length and, after pop_back, without it. The reader ends a name at its first zero byte, so
    // the names expected below hold for both rounds.
    for (bool engineNames : {true, false}) {
        ViewerFileImage image = twoCellImage();
        if (!engineNames)
            for (std::string &name : image.arrayNames)
                name.pop_back();
        const std::string file = save("f.vwer", encodeViewerFile(image));
        ViewerGridData data;
        std::string error;
        ASSERT_TRUE(readViewerGrid(file, data, &error)) << error;
        EXPECT_EQ(data.pointCount(), 12u);
        EXPECT_EQ((std::vector<float>{1, 0, 0}),
                  std::vector<float>(data.points.begin() + 3, data.points.begin() + 6));
        // Node numbers 1..12 in file order; corners of cell 0 in the file: 1 2 4 5 / 7 8 10 11.
        EXPECT_EQ((std::vector<std::int32_t>{0, 1, 4, 3, 6, 7, 10, 9}),
                  std::vector<std::int32_t>(data.corners.begin(), data.corners.begin() + 8));
        EXPECT_EQ((std::vector<std::string>{"Resistivity", "Chargeability"}), data.arrayNames);
        // The file keeps the values cell by cell, 10 11 20 21 here, and the reader has to separate
        // them into one vector per array: the first takes positions 0 and 2, the second positions
        // 1 and 3.
        EXPECT_EQ((std::vector<float>{10, 20}), data.arrays[0]);
        EXPECT_EQ((std::vector<float>{11, 21}), data.arrays[1]);

        std::vector<ViewerElectrode> electrodes;
        ASSERT_TRUE(readViewerElectrodes(file, electrodes, &error)) << error;
        ASSERT_EQ(electrodes.size(), 2u);
        EXPECT_EQ(electrodes[1].number, 2);
        EXPECT_EQ(electrodes[1].x, 2.0f);
        EXPECT_EQ(electrodes[1].y, 1.0f);
    }
}

TEST_F(ViewerReaderTest, HexahedronCornersFollowTheCornerExchange) {
    ViewerFileImage image = twoCellImage();
    // With the numbers 1 to 8 in file order the exchange shows directly: 3 4 becomes 4 3 and 7 8
    // becomes 8 7, each less one in the result because identifiers count from 0.
    image.cellCorners.assign({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8});
    ViewerGridData data;
    ASSERT_TRUE(loads(encodeViewerFile(image), &data));
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 3, 2, 4, 5, 7, 6}),
              std::vector<std::int32_t>(data.corners.begin(), data.corners.begin() + 8));
}

TEST_F(ViewerReaderTest, SparseAndHugeNodeNumbersMapToRecordPositions) {
    // The second scale is 2147483647 / 12 = 178956970, which makes the highest node number
    // 2147483640, still inside 32 bits. A lookup table sized by the highest number would need
    // about two billion entries for these twelve nodes.
    for (std::int32_t scale : {10, std::numeric_limits<std::int32_t>::max() / 12}) {
        ViewerFileImage image = twoCellImage();
        for (std::int32_t &n : image.nodeNumbers)
            n *= scale;
        for (std::int32_t &c : image.cellCorners)
            c *= scale;
        ViewerGridData data;
        ASSERT_TRUE(loads(encodeViewerFile(image), &data)) << scale;
        EXPECT_EQ((std::vector<std::int32_t>{0, 1, 4, 3, 6, 7, 10, 9}),
                  std::vector<std::int32_t>(data.corners.begin(), data.corners.begin() + 8));
    }
}

TEST_F(ViewerReaderTest, SectionsMayLieInAnyOrder) {
    const std::string bytes = encodeViewerFile(twoCellImage());
    std::string reordered = bytes.substr(0, 400);
    for (int n = 5; n >= 1; --n) {
        const std::size_t start = sectionStart(bytes, n);
        const std::size_t end = n == 5 ? bytes.size() : sectionStart(bytes, n + 1);
        // The table holds 1-based starts counted from the block at byte 200, so the first section
        // placed, at file byte 400, gets 400 - 200 + 1 = 201. The size in the other half of the
        // entry stays right because each section is moved whole.
        putI32(reordered, 300 + 8 * std::size_t(n - 1),
               static_cast<std::int32_t>(reordered.size() - 200 + 1));
        reordered += bytes.substr(start, end - start);
    }
    ViewerGridData data;
    ASSERT_TRUE(loads(reordered, &data));
    EXPECT_EQ((std::vector<float>{10, 20}), data.arrays[0]);
}

TEST_F(ViewerReaderTest, MalformedFilesAreRefused) {
    const std::string good = encodeViewerFile(twoCellImage());
    // Each of these sections begins with its version at +0 and a count at +4, with records or
    // further counts from +8. In the arrays section +4 is the cell count, +8 the array count and
    // +12 the length of the first name.
    const std::size_t nodes = sectionStart(good, 1), hexes = sectionStart(good, 2);
    const std::size_t arrays = sectionStart(good, 3), electrodes = sectionStart(good, 4);
    const std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char *what;
        std::function<void(std::string &)> change;
        bool accepted;
    };
    // The edits use fixed header offsets: 116 holds the block's 1-based start and 120 its size.
    // The section table starts at 300 with eight bytes per section, start then size, so 308 is the
    // start of the hexahedra, 320 = 300 + 2 * 8 + 4 the size of the arrays section and 324 the
    // start of the electrodes.
    const Case cases[] = {
        {"unchanged", [](std::string &) {}, true},
        {"version 0 everywhere",
         [&](std::string &b) {
             b[6] = 0;
             b[206] = 0;
             putI32(b, nodes, 0);
         },
         true},
        {"negative versions",
         [&](std::string &b) {
             // Setting the high byte turns version 1 into 0xff01, which is -255 as a signed 16-bit
             // number. Versions below 1 are accepted, while version 2 is refused.
             b[7] = '\xff';
             b[207] = '\xff';
             putI32(b, arrays, -1);
         },
         true},
        {"wrong magic", [](std::string &b) { b[0] = 'X'; }, false},
        {"magic with high bytes", [](std::string &b) { b[1] = 1; }, false},
        {"file version 2", [](std::string &b) { b[6] = 2; }, false},
        {"block version 2", [](std::string &b) { b[206] = 2; }, false},
        {"block offset 1", [](std::string &b) { putI32(b, 116, 1); }, false},
        {"block offset past the end",
         [&](std::string &b) { putI32(b, 116, static_cast<std::int32_t>(b.size() + 1)); }, false},
        {"block offset negative", [](std::string &b) { putI32(b, 116, -5); }, false},
        {"block size 0", [](std::string &b) { putI32(b, 120, 0); }, false},
        {"block size of the sections alone, as the main program writes it",
         [](std::string &b) { putI32(b, 120, static_cast<std::int32_t>(b.size() - 400)); }, true},
        {"nodes entry offset 0", [](std::string &b) { putI32(b, 300, 0); }, false},
        {"hexahedra entry offset 1", [](std::string &b) { putI32(b, 308, 1); }, false},
        {"arrays entry size 0", [](std::string &b) { putI32(b, 320, 0); }, false},
        {"electrodes entry absent", [](std::string &b) { putI32(b, 324, 0); }, false},
        {"section past the end", [&](std::string &b) { putI32(b, 308, huge); }, false},
        {"nodes version 2", [&](std::string &b) { putI32(b, nodes, 2); }, false},
        {"huge node count", [&](std::string &b) { putI32(b, nodes + 4, huge); }, false},
        {"negative node count", [&](std::string &b) { putI32(b, nodes + 4, -1); }, false},
        {"node number 0", [&](std::string &b) { putI32(b, nodes + 8, 0); }, false},
        {"duplicate node number", [&](std::string &b) { putI32(b, nodes + 8, 2); }, false},
        {"huge cell count", [&](std::string &b) { putI32(b, hexes + 4, huge); }, false},
        {"corner of an absent node", [&](std::string &b) { putI32(b, hexes + 8, 13); }, false},
        {"huge corner number", [&](std::string &b) { putI32(b, hexes + 8, huge); }, false},
        {"array cell count differs", [&](std::string &b) { putI32(b, arrays + 4, 1); }, false},
        {"no array", [&](std::string &b) { putI32(b, arrays + 8, 0); }, false},
        {"huge array count", [&](std::string &b) { putI32(b, arrays + 8, huge); }, false},
        {"huge name length", [&](std::string &b) { putI32(b, arrays + 12, huge); }, false},
        {"negative name length", [&](std::string &b) { putI32(b, arrays + 12, -1); }, false},
        {"huge electrode count", [&](std::string &b) { putI32(b, electrodes + 4, huge); }, false},
    };
    for (const Case &c : cases) {
        std::string bytes = good;
        c.change(bytes);
        // A file that only one of the two readers refuses also counts as refused. This matters for
        // the magic with high bytes, which the grid reader lets pass and the electrodes reader
        // does not.
        EXPECT_EQ(loads(bytes), c.accepted) << c.what;
    }
}

TEST_F(ViewerReaderTest, EveryTruncationIsRefusedAndLeavesTheCallersDataAlone) {
    const std::string good = encodeViewerFile(twoCellImage());
    // The attributes section (the last) is not read, so every cut before it must be refused.
    for (std::size_t length = 0; length < sectionStart(good, 5); ++length) {
        const std::string file = save("f.vwer", good.substr(0, length));
        ViewerGridData data;
        data.arrayNames = {"kept"};
        // One electrode beforehand against two in the file, so an untouched vector can be told
        // from a cleared or replaced one.
        std::vector<ViewerElectrode> electrodes(1);
        const bool grid = readViewerGrid(file, data);
        const bool electrodesRead = readViewerElectrodes(file, electrodes);
        // A cut inside the electrodes section can leave the grid readable, so only the pair has to
        // fail. The checks below then look at each refused reader by itself.
        EXPECT_FALSE(grid && electrodesRead) << length;
        if (!grid) {
            EXPECT_EQ(data.arrayNames, std::vector<std::string>{"kept"}) << length;
        }
        if (!electrodesRead) {
            EXPECT_EQ(electrodes.size(), 1u) << length;
        }
    }
}

TEST_F(ViewerReaderTest, AMissingFileOrAFolderIsRefusedWithAReason) {
    // On some systems a folder can be opened like a file and fails only when it is read, so it is
    // tested beside the missing file.
    for (const std::string &file : {path("absent.vwer"), folder_.string()}) {
        ViewerGridData data;
        std::vector<ViewerElectrode> electrodes;
        std::string error;
        EXPECT_FALSE(readViewerGrid(file, data, &error)) << file;
        EXPECT_FALSE(error.empty());
        // Called without an error string, so the refusal must also work when there is nowhere to
        // put a reason.
        EXPECT_FALSE(readViewerElectrodes(file, electrodes)) << file;
    }
}

TEST_F(ViewerReaderTest, NodesAndValuesThatContoursCannotPlaceAreRefusedWithAReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        std::function<void(ViewerFileImage &)> change;
        const char *reason; // empty: accepted
    };
    // Values go cell by cell with two arrays, so index 1 is the first cell's second array, and 2
    // and 3 belong to the second cell. 1e300 is finite as a double and becomes infinite only when
    // narrowed, while 3.4e38 lies just below the float maximum of about 3.4028e38 and must pass.
    const Case cases[] = {
        {"a node x that is not a number", [&](ViewerFileImage &i) { i.nodeXYZ[3] = nan; },
         "a node coordinate is not a finite number"},
        {"an infinite node z", [&](ViewerFileImage &i) { i.nodeXYZ[5] = -inf; },
         "a node coordinate is not a finite number"},
        {"a node y beyond the float range", [&](ViewerFileImage &i) { i.nodeXYZ[4] = 1e300; },
         "a node coordinate is not a finite number"},
        {"a cell value that is not a number", [&](ViewerFileImage &i) { i.values[3] = nan; },
         "a cell value is not a finite number"},
        {"an infinite cell value", [&](ViewerFileImage &i) { i.values[3] = inf; },
         "a cell value is not a finite number"},
        {"a negative infinite cell value", [&](ViewerFileImage &i) { i.values[1] = -inf; },
         "a cell value is not a finite number"},
        {"a cell value beyond the float range", [&](ViewerFileImage &i) { i.values[2] = -1e300; },
         "a cell value is not a finite number"},
        {"the largest float cell value", [&](ViewerFileImage &i) { i.values[2] = 3.4e38; }, ""},
    };
    for (const Case &c : cases) {
        ViewerFileImage image = twoCellImage();
        c.change(image);
        ViewerGridData data;
        std::string error;
        // An empty reason marks the accepted case: its first character is the closing zero, so the
        // expected result is true.
        EXPECT_EQ(readViewerGrid(save("f.vwer", encodeViewerFile(image)), data, &error), !*c.reason)
            << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

TEST_F(ViewerReaderTest, ElectrodesThatTheSceneCannotPlaceAreRefusedWithAReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        std::size_t coordinate; // into x, y, z of the two electrodes
        double value;
        bool accepted;
    };
    const Case cases[] = {
        {"an electrode x that is not a number", 0, nan, false},
        {"an electrode y beyond the float range", 4, 1e300, false},
        {"an infinite electrode z", 5, -inf, false},
        {"the largest float coordinate", 3, 3.4e38, true},
    };
    for (const Case &c : cases) {
        ViewerFileImage image = twoCellImage();
        image.electrodeXYZ[c.coordinate] = c.value;
        std::vector<ViewerElectrode> electrodes(1);
        // The number marks the old entry, so a vector refilled with one other electrode would not
        // pass for an untouched one.
        electrodes[0].number = 77;
        std::string error;
        EXPECT_EQ(readViewerElectrodes(save("f.vwer", encodeViewerFile(image)), electrodes, &error),
                  c.accepted)
            << c.what;
        if (c.accepted) {
            EXPECT_EQ(electrodes.size(), 2u) << c.what;
            continue;
        }
        EXPECT_EQ(error, "an electrode coordinate is not a finite number") << c.what;
        ASSERT_EQ(electrodes.size(), 1u) << c.what;
        EXPECT_EQ(electrodes[0].number, 77) << c.what;
    }
}

// A damaged engine model whose sections once crashed the viewer: one node's x is not a number.
TEST(ViewerReaderFixture, TheDamagedModelThatCrashedASectionIsRefused) {
    ViewerGridData data;
    std::string error;
    EXPECT_FALSE(readViewerGrid(QUARVO_VIEWER_TESTDATA "/viewer-section-crash.vwer", data, &error));
    EXPECT_EQ(error, "a node coordinate is not a finite number");
}

// A small model with one infinite cell value, whose contour section once crashed the viewer.
TEST(ViewerReaderFixture, TheModelWithAnInfiniteCellValueIsRefused) {
    ViewerGridData data;
    std::string error;
    EXPECT_FALSE(readViewerGrid(QUARVO_VIEWER_TESTDATA "/viewer-infinite-cell.vwer", data, &error));
    EXPECT_EQ(error, "a cell value is not a finite number");
}

// Both signs are checked because the sign has to survive the overflow. 0.5 is exact in both types,
// so equality needs no tolerance.
TEST(NarrowToFloat, ValuesBeyondTheFloatRangeBecomeInfinities) {
    EXPECT_EQ(narrowToFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(narrowToFloat(0.5), 0.5f);
}

} // namespace
