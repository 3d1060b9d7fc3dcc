// Starts the real program under a virtual display: two cables and a dipole-dipole sequence, a picture of the
// window, and its pixels checked where the view drew the electrodes and the cables between them.
#include "engine/testsupport/scratchfolder.h"
#include <QColor>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

bool dark(const QColor &c) {
    return c.red() < 110 && c.green() < 110 && c.blue() < 110;
}

TEST(SequencerProgram, DrawsTheCablesAndElectrodesWhereTheViewMapsThem) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const auto png = freshTestFolder("sequencer-capture") / "capture.png";
    const std::string command = std::string("QUARVO_SEQUENCER_CAPTURE='") + png.string() + "' '" +
                                QUARVO_XVFB_RUN + "' '" + QUARVO_SEQUENCER + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    QFile file(QString::fromStdString(png.string()) + ".points");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    std::map<int, QPoint> points;
    int quadrupoles = 0;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(' ');
        if (f.size() == 2 && f[0] == "quadrupoles")
            quadrupoles = f[1].toInt();
        else if (f.size() == 3)
            points[f[0].toInt()] = QPoint(f[1].toInt(), f[2].toInt());
    }
    ASSERT_EQ(points.size(), 96u);
    EXPECT_GT(quadrupoles, 0);
    // Cable 1 lies below cable 2 (y 0 and y 10) and both run to the right.
    EXPECT_GT(points[1].y(), points[49].y());
    EXPECT_LT(points[1].x(), points[48].x());
    for (const auto &[e, p] : points) {
        ASSERT_TRUE(image.rect().contains(p)) << e;
        // The generation deselected the cables: both are drawn black.
        const QColor c = image.pixelColor(p);
        EXPECT_TRUE(dark(c)) << "electrode " << e << " " << c.name().toStdString();
    }
    // Half way between two neighbours lies the cable line; half way between the cables only the white
    // picture or the grey ground grid.
    for (int e : {5, 20, 60, 90}) {
        const QPoint mid = (points[e] + points[e + 1]) / 2;
        const QColor c = image.pixelColor(mid);
        EXPECT_TRUE(dark(c)) << "segment " << e;
    }
    const QPoint between = (points[10] + points[58]) / 2 + QPoint(points[11].x() - points[10].x(), 0) / 2;
    EXPECT_FALSE(dark(image.pixelColor(between)));
}

} // namespace
