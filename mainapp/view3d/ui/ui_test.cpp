// The 3D view's page offscreen: a real-looking survey of several lines loaded through the session, displayed
// with its markers, outlines and colour bar (checked by pixels), selected by slab, picked in the list and
// edited by a double click.
#include "engine/testsupport/scratchfolder.h"
#include "mainapp/shell/session.h"
#include "mainapp/view3d/displaytext.h"
#include "mainapp/view3d/surveyfiles_test.h"
#include "mainapp/view3d/ui/canvas.h"
#include "mainapp/view3d/ui/panel.h"
#include "platform/filedialog.h"
#include "platform/scriptedprompt.h"
#include "platform/settings/inistore.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace view3d {
namespace {

namespace fs = std::filesystem;

struct NoStart : quarvo::ProcessStarter {
    bool start(const std::string &, const std::vector<std::string> &, const std::string &) override {
        return false;
    }
};

struct PanelFixture {
    fs::path dir = freshTestFolder("view3d");
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths{(dir / "Quarvo64.ini").string()};
    NoStart starter;
    shell::ProjectSession session{
        shell::SessionServices{prompt, dialog, paths, starter, dir.string(), dir.string(),
                               [] { return std::string("17/12/2026 10:00:00"); }, 2, 0, 22}};
    std::unique_ptr<Panel> panel;

    explicit PanelFixture(int quadrupoles = 1200, int lines = 6, int perLine = 32) {
        session.open("Data Inversion");
        const auto file = dir / "survey.data";
        std::ofstream(file, std::ios::binary) << fixtures::gridSurveyFile(lines, perLine, quadrupoles);
        EXPECT_EQ(session.loadDataFile(file.string()), LoadResult::Loaded);
        panel = std::make_unique<Panel>(session);
        panel->resize(1100, 620);
        panel->show();
        QApplication::processEvents();
    }
    ~PanelFixture() {
        panel.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    template <class T> T *child(const char *name) { return panel->findChild<T *>(name); }
    QImage picture() {
        QApplication::processEvents();
        return panel->canvas()->grab().toImage();
    }
};

int countColour(const QImage &image, QColor colour, int rows = -1) {
    int n = 0;
    for (int y = 0; y < (rows < 0 ? image.height() : rows); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    return n;
}

TEST(PseudoPlotPage, ShowsASurveyOfSeveralLinesWithItsBoxesMarkersAndColourBar) {
    PanelFixture f;
    f.panel->open3dView();
    EXPECT_EQ(f.child<QPushButton>("SelectCmd")->text(), "Refresh");
    EXPECT_EQ(f.child<QLabel>("SelLbl")->text(), "Sel.  1200 Qp.");
    EXPECT_EQ(f.child<QListWidget>("QList")->count(), 1201);
    EXPECT_FALSE(f.child<QListWidget>("QList")->isVisible());

    // Data markers are off at first: outlines, electrodes and labels only.
    const QImage bare = f.picture();
    EXPECT_GT(countColour(bare, QColor(0, 128, 0)), 200) << "the electrode box in dark green";
    EXPECT_GT(countColour(bare, QColor(128, 0, 0)), 200) << "the data box in dark red";
    EXPECT_EQ(countColour(bare, QColor(255, 252, 0)), 0);

    f.child<QCheckBox>("QuadChk")->setChecked(true);
    f.child<QCheckBox>("ColorChk")->setChecked(true);
    // An oblique view from the south-west, typed into the angle boxes.
    for (const auto &[box, degrees] : {std::pair{"Thetatxt", "125"}, std::pair{"Phitxt", "-20"}}) {
        f.child<QLineEdit>(box)->setText(degrees);
        QTest::keyClick(f.child<QLineEdit>(box), Qt::Key_Return);
    }
    EXPECT_NEAR(f.panel->view().control.view.theta, 125 * kPi / 180, 1e-12);
    const QImage full = f.picture();
    // Above the colour bar, the survey's markers take colours from much of the table, from the body's low
    // values to the ground's high ones.
    const auto &map = colourMap();
    int entries = 0;
    for (int k = 0; k < 256; ++k)
        entries +=
            countColour(full, QColor(red(map[k]), green(map[k]), blue(map[k])), full.height() * 9 / 10) > 0;
    EXPECT_GT(entries, 60);
    // The colour bar along the lower edge: violet on its left, red on its right.
    const int w = full.width(), h = full.height();
    const int barRow = static_cast<int>(0.93 * h);
    const QColor left(full.pixel(static_cast<int>(w * 0.352), barRow));
    const QColor right(full.pixel(static_cast<int>(w * 0.648), barRow));
    EXPECT_TRUE(left.red() > 100 && left.green() == 0 && left.blue() == 254) << left.name().toStdString();
    EXPECT_TRUE(right.red() == 255 && right.green() < 30 && right.blue() == 0) << right.name().toStdString();
    if (const char *keep = std::getenv("QUARVO_VIEW3D_PICTURE")) {
        full.save(keep);
        f.panel->grab().save(QString(keep) + ".panel.png");
    }
}

TEST(PseudoPlotPage, CornerLabelsStandAtTheirCornersAndThePicturesEdgeClipsThem) {
    PanelFixture f;
    f.panel->open3dView();
    // Enlarged, the box's corners and their labels leave the picture.
    for (int i = 0; i < 40; ++i)
        f.child<QPushButton>("MinZoomcmd")->click();
    const QImage picture = f.picture();
    const QFontMetrics fm(f.panel->canvas()->font());
    std::vector<QRect> drawn, pulledIn; // labels reaching into the picture; where outer ones would be pulled
    for (const auto &label : f.panel->canvas()->scene().labels) {
        const int width = fm.horizontalAdvance(QString::fromStdString(label.text));
        const QRect box(label.left, label.top, width, fm.height());
        if (picture.rect().intersects(box))
            drawn.push_back(box);
        else
            pulledIn.emplace_back(std::clamp(label.left, 0, picture.width() - width),
                                  std::clamp(label.top, 0, picture.height() - fm.height()), width,
                                  fm.height());
    }
    ASSERT_FALSE(pulledIn.empty());
    // A label outside the picture is not moved in: no black text where it would have been drawn.
    int ink = 0;
    for (const QRect &r : pulledIn)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const bool other =
                    std::any_of(drawn.begin(), drawn.end(), [&](const QRect &d) { return d.contains(x, y); });
                ink += !other && picture.rect().contains(x, y) &&
                       QColor(picture.pixel(x, y)) == QColor(Qt::black);
            }
    EXPECT_EQ(ink, 0);
}

TEST(PseudoPlotPage, SlabSelectionFeedsTheListAndThePickNamesTheDatum) {
    PanelFixture f;
    f.panel->open3dView();
    QSignalSpy picked(f.panel.get(), &Panel::datumPicked);
    QSignalSpy selected(f.panel.get(), &Panel::selectionChanged);
    // The data of the third line (cable 3), in project order; its first datum is removed elsewhere, as a
    // quality-control step would.
    const Project &p = f.session.project();
    QVector<int> third;
    for (int i = 1; i <= p.nQuad; ++i)
        if (p.quadrupoles.cable(i, kPoleA) == 3)
            third << i;
    ASSERT_EQ(p.cableNames(3), "L3");
    f.session.project().skipFlag(third[0]) = 1;

    f.child<QScrollBar>("HSX")->setValue(40); // y from 0 to 25: 10, the third line
    f.child<QRadioButton>("Yopt")->setChecked(true);
    EXPECT_EQ(f.child<QLineEdit>("Xtxt")->text(), "10.");
    EXPECT_EQ(f.child<QLabel>("X2lbl")->text(), "25.");
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().at(0).value<QVector<int>>(), third);
    EXPECT_EQ(f.child<QListWidget>("QList")->count(), third.size() + 1);
    EXPECT_EQ(f.child<QListWidget>("QList")->item(0)->text(), "ID\tA\tB\tM\tN\tRho\tm");

    f.child<QCheckBox>("ListChk")->setChecked(true);
    EXPECT_TRUE(f.child<QListWidget>("QList")->isVisible());
    f.child<QListWidget>("QList")->setCurrentRow(2);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.last().at(0).toInt(), third[1]);
    // A quadrupole named by its project place picks its own line; one outside the slab picks nothing.
    EXPECT_TRUE(f.panel->selectDatum(third[2]));
    EXPECT_EQ(f.child<QListWidget>("QList")->currentRow(), 3);
    EXPECT_EQ(picked.last().at(0).toInt(), third[2]);
    EXPECT_FALSE(f.panel->selectDatum(1));
    EXPECT_EQ(picked.size(), 2);
    EXPECT_TRUE(f.child<QListWidget>("QList")->item(2)->text().startsWith(QString(" %1\t").arg(third[1])));
}

TEST(PseudoPlotPage, MouseTurnsTheViewAndADoubleClickRemovesADatum) {
    PanelFixture f(300);
    f.panel->open3dView();
    f.child<QCheckBox>("QuadChk")->setChecked(true);
    auto *canvas = f.panel->canvas();
    f.picture();

    // A drag over half the picture's width turns phi by half a circle.
    const int w = canvas->width(), h = canvas->height();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(w / 4, h / 2));
    QMouseEvent move(QEvent::MouseMove, QPoint(w / 4 + w / 2, h / 2), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(w / 4 + w / 2, h / 2));
    EXPECT_EQ(f.child<QLineEdit>("Phitxt")->text().toStdString(), patternText(360.0 * (w / 2) / w, "##0.#"));

    // The tool tip over a marker names its datum; over an electrode, its cable and number.
    f.picture();
    ASSERT_FALSE(canvas->scene().markers.empty());
    const auto marker = canvas->scene().markers.front();
    const int index = f.panel->view().selection.datumIndexAt(f.panel->view().plot, marker.selectedIndex);
    const QPoint at(marker.at.x, marker.at.y);
    QHelpEvent tip(QEvent::ToolTip, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &tip);
    EXPECT_TRUE(QToolTip::text().startsWith(QString("%1 A").arg(index))) << QToolTip::text().toStdString();
    const auto &electrode = *canvas->scene().electrodes.front();
    const QPoint atElectrode(electrode.x, electrode.y);
    QHelpEvent electrodeTip(QEvent::ToolTip, atElectrode, canvas->mapToGlobal(atElectrode));
    QApplication::sendEvent(canvas, &electrodeTip);
    EXPECT_TRUE(QToolTip::text().startsWith(" Cb. L1 El.  1 X(m) 0.")) << QToolTip::text().toStdString();

    // Double-click the first marker: it goes, its skip flag is set, the others stay.
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(marker.at.x, marker.at.y));
    f.picture();
    EXPECT_EQ(f.session.project().skipFlag(index), 1);
    int flagged = 0;
    for (int i = 1; i <= f.session.project().nQuad; ++i)
        flagged += f.session.project().skipFlag(i) != 0 ? 1 : 0;
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(canvas->scene().markers.size(), 299u);

    // Closing the project clears the view.
    f.session.close();
    EXPECT_FALSE(f.panel->view().plotBuilt);
}

// Whether a line edit has room for its whole text: its contents rectangle as the style lays it out, less the
// text margins and the two pixels a line edit keeps free on each side.
bool showsWholeText(QLineEdit *box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect contents = box->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, box)
                               .marginsRemoved(box->textMargins());
    return box->fontMetrics().horizontalAdvance(box->text()) <= contents.width() - 2 * 2;
}

TEST(PseudoPlotPage, ColourLimitBoxesShowTheWholeValue) {
    PanelFixture f;
    f.panel->open3dView();
    for (const char *name : {"RhoMinTxt", "RhoMaxTxt"}) {
        auto *box = f.child<QLineEdit>(name);
        EXPECT_TRUE(showsWholeText(box)) << name << " " << box->text().toStdString();
        // A survey's resistivities reach thousands of ohm-metres; the scale writes up to six digits and two
        // decimals, chargeabilities may be negative.
        for (const char *text : {"1082.75", "999999.99", "-99999.99"}) {
            box->setText(text);
            EXPECT_TRUE(showsWholeText(box)) << name << " " << text;
        }
    }
}

TEST(PseudoPlotPage, MoreThan32000QuadrupolesAreListedButNotDrawn) {
    // A project beyond the limit: the message box says so, the list is still filled.
    PanelFixture f(32001, 20, 64);
    f.prompt.answer(quarvo::PromptAnswer::Ok);
    f.panel->display();
    ASSERT_EQ(f.prompt.shown().size(), 1u);
    EXPECT_EQ(f.prompt.shown()[0].text, "Number of quadrupoles > 32000. Pseudoplots will not be displayed.");
    EXPECT_EQ(f.prompt.shown()[0].title, "Quarvo64 - Pseudoplots");
    EXPECT_EQ(f.child<QListWidget>("QList")->count(), 32002);
    EXPECT_EQ(f.child<QPushButton>("SelectCmd")->text(), "Display");
}

} // namespace
} // namespace view3d

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
