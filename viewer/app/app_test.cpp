// The program run by a script under a virtual X server: a section and a capture, then EXIT. The
// picture shows the section's colours where the model has its block, and the program ends at once.
#include <chrono>
#include <cstdlib>

#include "viewer/datafile/datafile_fixture_test.h"

namespace {

struct Bitmap {
    int width = 0, height = 0;
    std::string bytes;
    std::size_t offset = 0;
    // Red, green, blue of pixel (x, y), y counted from the top.
    std::array<int, 3> at(int x, int y) const {
        const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
        const std::size_t p = offset + row * static_cast<std::size_t>(height - 1 - y) + 3 * std::size_t(x);
        return {static_cast<unsigned char>(bytes[p + 2]), static_cast<unsigned char>(bytes[p + 1]),
                static_cast<unsigned char>(bytes[p])};
    }
};

std::int32_t le32(const std::string &b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v * 256 + static_cast<unsigned char>(b[at + std::size_t(i)]);
    return static_cast<std::int32_t>(v);
}

class ProgramRun : public ScratchFolder {
protected:
    // Runs the program on a script; its exit code.
    int run(const std::string &script) {
        const std::string file = save("run.vsk", script);
        const std::string command = "cd '" + folder_.string() + "' && timeout 60 '" +
                                    std::string(QUARVO_XVFB_RUN) + "' -s '-screen 0 1280x1024x24' '" +
                                    std::string(VIEWER_PROGRAM) + "' run.vsk 2> '" + path("stderr.txt") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A 10 x 6 x 6 model of 10 ohm m with a block of 1000 ohm m in its middle.
    std::string blockModel() {
        ViewerFileImage image = latticeImage(
            10, 6, 6, 1.0, {std::string("Resistivity\0", 12)}, [](std::size_t, int i, int, int k) {
                return (i >= 3 && i <= 6 && k >= 1 && k <= 4) ? 1000.0 : 10.0;
            });
        image.electrodeNumbers = {1, 1, 1, 2};
        image.electrodeXYZ = {0, 0, 0, 10, 0, 0};
        return save("block.vwer", encodeViewerFile(image));
    }
};

TEST_F(ProgramRun, SectionCaptureAndExitWritePictureWithTheBlocksColours) {
    blockModel();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run("FILENAME block.vwer\r\n# the block seen across y\r\n"
                  "SECTION across 0 1 0 5 3 -3 0 2 10 0 0\r\nELECTRODES 0\r\nPERSPECTIVE 0\r\n"
                  "FP 5 3 -3\r\nPOV 5 -60 -3\r\nVIEWUP 0 0 1\r\nDISTANCE 4\r\n"
                  "CAPTUREBMP picture" +
                  std::string(1, static_cast<char>(0xA7)) + "one.bmp\r\nEXIT\r\n"),
              0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    Bitmap bmp;
    bmp.bytes = load(path("picture one.bmp"));
    ASSERT_GT(bmp.bytes.size(), 54u);
    ASSERT_EQ(bmp.bytes.substr(0, 2), "BM");
    bmp.offset = static_cast<std::size_t>(le32(bmp.bytes, 10));
    bmp.width = le32(bmp.bytes, 18);
    bmp.height = le32(bmp.bytes, 22);
    // The script runs once the window has its maximised size: the view spans the screen's width
    // (1280) and most of its height (1024), not the window's first size.
    EXPECT_GE(bmp.width, 1200);
    EXPECT_GE(bmp.height, 800);
    ASSERT_GT(bmp.width, 100);
    ASSERT_GT(bmp.height, 100);
    const int cx = bmp.width / 2, cy = bmp.height / 2;
    const auto block = bmp.at(cx, cy);
    EXPECT_GT(block[0], 200) << "the block's high values are red";
    EXPECT_LT(block[2], 60);
    const auto side = bmp.at(cx - bmp.height * 2 / 5, cy); // x = 1: outside the block
    EXPECT_GT(side[2], 200) << "the low values around it are blue";
    EXPECT_LT(side[0], 60);
    EXPECT_EQ(bmp.at(3, 3), (std::array<int, 3>{255, 255, 255})) << "white background";
}

TEST_F(ProgramRun, FailedCaptureIsReportedOnStandardErrorAndTheProgramStillExits) {
    blockModel();
    ASSERT_EQ(run("FILENAME block.vwer\nCAPTUREBMP no/such/folder/x.bmp\nEXIT\n"), 0);
    EXPECT_NE(load(path("stderr.txt")).find("Can't write the picture: no/such/folder/x.bmp"),
              std::string::npos);
}

} // namespace
