// Each converter runs as a program under a virtual X server: it appends a file, opens the review window
// and captures it; the picture must show the table, filled, where the window lays it out.
#include "converters/core/test_files_test.h"
#include "converters/ui/fixture_test.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace conv;

namespace {

std::vector<conv::testing::Measurement> thirtyQuadrupoleLine() {
    return conv::testing::lineMeasurements(30);
}

struct Shot {
    QImage image;
    QRect table;
};

Shot capture(const char *program, const std::string &file, const char *mode, const std::string &png) {
    QProcess run;
    run.setProcessChannelMode(QProcess::SeparateChannels);
    run.start(QUARVO_XVFB_RUN,
              {"-s", "-screen 0 1280x1024x24", program, "--append", QString::fromStdString(file), "--review",
               mode, "--capture", QString::fromStdString(png)});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QStringList words = QString::fromUtf8(run.readAllStandardOutput()).split(' ');
    Shot shot;
    if (words.size() == 5 && words[0] == "table")
        shot.table = QRect(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
    shot.image.load(QString::fromStdString(png));
    return shot;
}

struct Census {
    double white = 0, dark = 0, grey = 0;
};

Census census(const QImage &image, const QRect &area) {
    Census c;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++n) {
            const QColor p = image.pixelColor(x, y);
            const int v = qGray(p.rgb());
            c.white += v >= 250;
            c.dark += v < 110;
            c.grey += v >= 200 && v < 250;
        }
    c.white /= n, c.dark /= n, c.grey /= n;
    return c;
}

void expectFilledTable(const Shot &shot, double minDark) {
    ASSERT_FALSE(shot.image.isNull());
    ASSERT_TRUE(shot.table.isValid());
    ASSERT_TRUE(shot.image.rect().contains(shot.table));
    // The table starts near the window's top left corner, inside the frame.
    EXPECT_LT(shot.table.left(), shot.image.width() / 10);
    EXPECT_LT(shot.table.top(), shot.image.height() / 10);
    EXPECT_GT(shot.table.width(), shot.image.width() / 2);
    // Its top band holds headings and rows: white cells, grey cells and text.
    const QRect band(shot.table.left(), shot.table.top(), shot.table.width(),
                     std::min(200, shot.table.height()));
    const Census inside = census(shot.image, band);
    EXPECT_GT(inside.white, 0.25);
    EXPECT_GT(inside.grey, 0.05);
    EXPECT_GT(inside.dark, minDark);
    // Beside the frame the window's plain background: no white cells and no text.
    const QRect beside(shot.image.width() - 8, shot.table.top(), 4, shot.table.height());
    const Census outside = census(shot.image, beside);
    EXPECT_LT(outside.white, 0.01);
    EXPECT_LT(outside.dark, 0.01);
}

bool haveXvfb() {
    return !QStandardPaths::findExecutable("xvfb-run").isEmpty();
}

} // namespace

TEST(ConverterPrograms, AbemConverterShowsTheQuadrupolesOfAnAppendedFile) {
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed";
    conv::testing::ScratchDir dir;
    const std::string amp = dir.write("LINE1.AMP", conv::testing::ampFile(thirtyQuadrupoleLine()));
    const Shot shot = capture(QUARVO_ABEM_CONVERTER, amp, "quadrupoles", dir.path("abem.png"));
    expectFilledTable(shot, 0.01);
}

TEST(ConverterPrograms, StgConverterShowsTheElectrodesOfAnAppendedFile) {
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed";
    conv::testing::ScratchDir dir;
    const std::string stg = dir.write("line.stg", conv::testing::stgFile(thirtyQuadrupoleLine()));
    const Shot shot = capture(QUARVO_STG_CONVERTER, stg, "electrodes", dir.path("stg.png"));
    expectFilledTable(shot, 0.01);
}
