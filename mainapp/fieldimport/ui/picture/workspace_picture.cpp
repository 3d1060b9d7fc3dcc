// The import workspace on a real X server (run under xvfb-run): a binary file loaded as the temporary
// schedule, the window's picture checked where its frames show. With QUARVO_PICTURE set, the picture is also
// saved there. What a user sees of every view (each control shown whole, inside its frame, apart from its
// neighbours) is checked at the font resolution the X server gives; CTest runs it again with larger ones.
#include "mainapp/fieldimport/ui/uifixture_test.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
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

TEST(ImportWorkspacePicture, TheTemporaryScheduleFillsItsGridsInTheUpperPartOfTheWindow) {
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

    // The schedule spans the window's width over its upper three fifths or so, the options under it.
    const QRect temp = placeOf(f.window.get(), "frmTemp"),
                options = placeOf(f.window.get(), "frmImportingOpt");
    EXPECT_TRUE(image.rect().contains(temp));
    EXPECT_GT(temp.width(), image.width() * 95 / 100);
    EXPECT_LT(temp.top(), 20);
    EXPECT_GT(temp.height(), image.height() / 2);
    EXPECT_LT(temp.height(), image.height() * 7 / 10);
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

// Widgets whose parts the window lays out: frames, pages and panels. The parts of a table, a list, a box, a
// button or the picture are their own widget's business.
bool laysOutParts(const QWidget *w) {
    return qobject_cast<const QGroupBox *>(w) || qobject_cast<const QStackedWidget *>(w) ||
           std::string(w->metaObject()->className()) == "QWidget";
}

// The shown controls of a container lie inside it and apart from each other, and a caption is as wide and
// tall as its text; then the same inside each of them that the window lays out.
void expectLaidOut(QWidget *container, const std::string &at) {
    std::vector<QWidget *> shown;
    for (QWidget *w : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->isWindow() && !w->size().isEmpty())
            shown.push_back(w);
    for (QWidget *a : shown) {
        EXPECT_TRUE(QRect(QPoint(0, 0), container->size()).contains(a->geometry()))
            << nameOf(a) << " leaves " << nameOf(container) << at;
        const auto *label = qobject_cast<QLabel *>(a);
        if ((label && !label->wordWrap()) || qobject_cast<QCheckBox *>(a) ||
            qobject_cast<QRadioButton *>(a)) {
            EXPECT_GE(a->width(), a->sizeHint().width()) << nameOf(a) << " in " << nameOf(container) << at;
            EXPECT_GE(a->height(), a->sizeHint().height()) << nameOf(a) << " in " << nameOf(container) << at;
        } else if (const auto *button = qobject_cast<QPushButton *>(a)) {
            // A push button's hint asks for the style's least width too; its caption is what must show.
            EXPECT_LE(a->fontMetrics().horizontalAdvance(button->text()), a->width())
                << nameOf(a) << " in " << nameOf(container) << at;
            EXPECT_LE(a->fontMetrics().height(), a->height())
                << nameOf(a) << " in " << nameOf(container) << at;
        }
        for (QWidget *b : shown) {
            if (a < b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << nameOf(a) << " over " << nameOf(b) << at;
            }
        }
        if (laysOutParts(a))
            expectLaidOut(a, at);
    }
}

TEST(ImportWorkspacePicture, ControlsFitTheirTextsAndNeitherOverlapNorLeaveTheirFrames) {
    WindowFixture f;
    f.window->show();
    QApplication::processEvents();
    const std::string at = " at " + std::to_string(f.window->logicalDpiY()) + " dpi";
    ASSERT_EQ(f.load(f.writeBin("line.bin")), fieldimport::BinImportResult::Imported);
    QApplication::processEvents();
    expectLaidOut(f.window.get(), at + " (temporary schedule)");
    f.find<QPushButton>("optTempElect")->click();
    QApplication::processEvents();
    expectLaidOut(f.window.get(), at + " (temporary electrodes)");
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
    using Window = fieldimportui::ImportWindow;
    const std::pair<const char *, void (*)(Window &)> views[] = {
        {"quadrupoles", [](Window &w) { w.showQuadrupoles(); }},
        {"electrodes", [](Window &w) { w.showElectrodes(); }},
        {"3D view", [](Window &w) { w.show3dView(); }},
        {"3D view with its sensitivity panel", [](Window &w) { w.showSensitivityPanel(); }},
    };
    for (const auto &[view, show] : views) {
        show(*f.window);
        QApplication::processEvents();
        ASSERT_TRUE(f.find<QWidget>("frmView")->isVisible()) << view;
        expectLaidOut(f.window.get(), at + " (" + view + ")");
    }
    // The list beside the picture takes its share, and the picture the rest of the row.
    auto *list = f.find<QWidget>("QList");
    ASSERT_TRUE(list->isVisible());
    const QRect listPlace = placeOf(f.window.get(), "QList"),
                sensitivity = placeOf(f.window.get(), "frmSensitivity"),
                picture = placeOf(f.window.get(), "CoordPic");
    EXPECT_GT(sensitivity.top(), listPlace.bottom());
    EXPECT_GT(picture.left(), listPlace.right());
    EXPECT_GT(picture.width(), listPlace.width());
    f.find<QCheckBox>("ListChk")->click();
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_LE(placeOf(f.window.get(), "CoordPic").left(), listPlace.left()) << "the picture takes the row";
    expectLaidOut(f.window.get(), at + " (3D view without its list)");
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
