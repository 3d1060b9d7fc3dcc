// The import workspace on a real X server (run under xvfb-run): a binary file loaded as the temporary
// schedule, the window's picture checked where the layout puts its panels. With QUARVO_PICTURE set, the
// picture is also saved there.
#include "mainapp/fieldimport/layout.h"
#include "mainapp/fieldimport/ui/uifixture_test.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

int count(const QImage &image, const QRect &area, bool (*pick)(QColor)) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += pick(QColor(image.pixel(x, y))) ? 1 : 0;
    return n;
}

bool dark(QColor c) {
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

bool white(QColor c) {
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}

// The rectangle of a control in the window's coordinates.
QRect placeOf(QWidget *window, const char *name) {
    QWidget *w = window->findChild<QWidget *>(name);
    return w ? QRect(w->mapTo(window, QPoint(0, 0)), w->size()) : QRect();
}

TEST(ImportWorkspacePicture, TheTemporaryScheduleFillsItsGridsWhereTheLayoutPutsThem) {
    WindowFixture f;
    f.window->show();
    QApplication::processEvents();
    ASSERT_EQ(f.load(f.writeBin("line.bin")), fieldimport::BinImportResult::Imported);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QImage image = f.window->grab().toImage();
    if (const QByteArray out = qgetenv("QUARVO_PICTURE"); !out.isEmpty())
        image.save(QString::fromLocal8Bit(out));
    ASSERT_EQ(image.size(), QSize(1042, 766));

    // The panels where the layout puts them (twips, 15 to a pixel).
    const auto boxes = fieldimport::importLayout({1042.0 * 15, 766.0 * 15, false, false});
    auto expected = [&](const char *name) {
        const auto &b = boxes.at(name);
        return QRect(int(std::lround(b.left / 15)), int(std::lround(b.top / 15)),
                     int(std::lround(b.width / 15)), int(std::lround(b.height / 15)));
    };
    const QRect temp = placeOf(f.window.get(), "frmTemp"),
                options = placeOf(f.window.get(), "frmImportingOpt");
    EXPECT_EQ(temp, expected("frmTemp"));
    EXPECT_EQ(options.top(), expected("frmImportingOpt").top());
    EXPECT_GT(options.top(), temp.bottom());
    EXPECT_LE(options.bottom(), image.height());

    // The field-data grid is filled: white cells with dark digits over most of its rows.
    const QRect grid = placeOf(f.window.get(), "flxgrdTempQ");
    ASSERT_TRUE(temp.contains(grid));
    const QRect body = grid.adjusted(4, grid.height() / 5, -20, -20);
    EXPECT_GT(count(image, body, white), body.width() * body.height() / 3) << "white cells";
    EXPECT_GT(count(image, body, dark), body.width() * body.height() / 50) << "numbers in the cells";
    // Each half of the grid's rows holds text, so the rows are filled top to bottom.
    const QRect lower = body.adjusted(0, body.height() / 2, 0, 0);
    EXPECT_GT(count(image, lower, dark), lower.width() * lower.height() / 60);
    // The importing options show their labels and the remote pole's boxes.
    EXPECT_GT(count(image, options.adjusted(4, 16, -4, -4), dark), 300);
    const QRect remoteBox = placeOf(f.window.get(), "txtR2x");
    EXPECT_TRUE(options.contains(remoteBox));
    EXPECT_GT(count(image, remoteBox.adjusted(2, 2, -2, -2), white),
              remoteBox.width() * remoteBox.height() / 3);
    // Below the options nothing of the hidden current schedule shows.
    const QRect below(0, options.bottom() + 4, image.width(), image.height() - options.bottom() - 4);
    EXPECT_LT(count(image, below, dark), below.width() * below.height() / 100 + 10);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
