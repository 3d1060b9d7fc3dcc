// The import workspace on a real X server (run under xvfb-run): a binary file loaded as the temporary
// schedule, the window's picture checked where the layout puts its panels. With QUARVO_PICTURE set, the
// picture is also saved there. The layout of the panels and options is also checked at the font resolution
// the X server gives (CTest runs it once more with a larger one).
#include "mainapp/fieldimport/layout.h"
#include "mainapp/fieldimport/ui/uifixture_test.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::string nameOf(const QWidget *w) {
    if (!w->objectName().isEmpty())
        return w->objectName().toStdString();
    const auto *label = qobject_cast<const QLabel *>(w);
    return std::string(w->metaObject()->className()) + (label ? " " + label->text().toStdString() : "");
}

// The shown controls of a frame lie inside it and apart from each other, and a caption is as wide and tall as
// its text; then the same for the frames inside it.
void expectLaidOut(QWidget *frame, const std::string &at) {
    std::vector<QWidget *> shown;
    for (QWidget *w : frame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->testAttribute(Qt::WA_TransparentForMouseEvents)) // not a see-through host
            shown.push_back(w);
    for (QWidget *a : shown) {
        EXPECT_TRUE(QRect(QPoint(0, 0), frame->size()).contains(a->geometry()))
            << nameOf(a) << " leaves " << nameOf(frame) << at;
        if (qobject_cast<QLabel *>(a) ||
            (qobject_cast<QAbstractButton *>(a) && !qobject_cast<QToolButton *>(a))) {
            EXPECT_GE(a->width(), a->sizeHint().width()) << nameOf(a) << " in " << nameOf(frame) << at;
            EXPECT_GE(a->height(), a->sizeHint().height()) << nameOf(a) << " in " << nameOf(frame) << at;
        }
        for (QWidget *b : shown) {
            if (a < b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << nameOf(a) << " over " << nameOf(b) << at;
            }
        }
    }
    for (const char *inner : {"frmRemoveElec", "frmRotation", "frmRenumberHeader", "frmImportHeader"})
        if (auto *child = frame->findChild<QWidget *>(inner, Qt::FindDirectChildrenOnly);
            child && child->isVisible())
            expectLaidOut(child, at);
}

TEST(ImportWorkspacePicture, ControlsFitTheirTextsAndNeitherOverlapNorLeaveTheirFrames) {
    WindowFixture f;
    f.window->show();
    QApplication::processEvents();
    const std::string at = " at " + std::to_string(f.window->logicalDpiY()) + " dpi";
    ASSERT_EQ(f.load(f.writeBin("line.bin")), fieldimport::BinImportResult::Imported);
    QApplication::processEvents();
    expectLaidOut(f.find<QWidget>("frmImportingOpt"), at);
    // The options in the order the user tabs through them.
    std::vector<QWidget *> order;
    for (const char *name : {"txtCableName", "optAdd0", "optAdd1", "cmbCable", "chkAppend", "txtR1x",
                             "txtR1y", "txtR1z", "txtR2x", "txtR2y", "txtR2z", "cmdOK", "cmdCancel"})
        if (QWidget *w = f.find<QWidget>(name); w->isVisibleTo(f.window.get()) && w->isEnabled())
            order.push_back(w);
    ASSERT_GE(order.size(), 6u);
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        QWidget *next = order[i]->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus || !next->isVisibleTo(f.window.get()) || !next->isEnabled())
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << nameOf(order[i]) << at;
    }

    f.find<QPushButton>("cmdOK")->click();
    QApplication::processEvents();
    for (void (fieldimportui::ImportWindow::*show)() :
         {&fieldimportui::ImportWindow::showQuadrupoles, &fieldimportui::ImportWindow::showElectrodes}) {
        (f.window.get()->*show)();
        QApplication::processEvents();
        expectLaidOut(f.find<QWidget>("frmView"), at);
        for (const char *panel : {"frmImport", "frmRenumber"})
            if (QWidget *w = f.find<QWidget>(panel); w->isVisible())
                expectLaidOut(w, at);
    }
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
