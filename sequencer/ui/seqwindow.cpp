#include "sequencer/ui/seqwindow.h"

#include "platform/qt/busycursor.h"
#include "platform/qt/gridview.h"
#include "platform/qt/helpwindow.h"
#include "platform/qt/opener.h"
#include "platform/qt/qtext.h"
#include "sequencer/ui/layoutview.h"
#include "sequencer/ui/pindialog.h"
#include "sequencer/view/pins.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quarvo::seq {

namespace {

// The reporter of the window: each failure in a message box titled with the application's title.
class WindowReporter : public Reporter {
public:
    explicit WindowReporter(Prompt &prompt) : boxes_(prompt) {}
    void show(const Failure &failure) override { boxes_.show(failure); }

private:
    PromptReporter boxes_;
};

// A list box that passes Shift+Delete and Shift+right click to the window.
class KeyList : public QListWidget {
public:
    // Both hooks may stay empty, and the list then treats the event as a plain QListWidget would.
    // The electrode list sets only pressed; the quadrupole list sets both.
    std::function<void()> shiftDelete;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> pressed;

protected:
    void keyPressEvent(QKeyEvent *e) override {
        // The modifiers must be exactly Shift: Ctrl+Shift+Delete or a plain Delete goes on to the
        // base class.
        if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::ShiftModifier && shiftDelete) {
            shiftDelete();
            return;
        }
        QListWidget::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent *e) override {
        // With the hook set, every right press is taken over, whatever the modifiers, and the hook
        // decides what they mean. As the base class never sees the press, the current row does not
        // move to the clicked line; handlers work on the row that was current before.
        if (e->button() == Qt::RightButton && pressed) {
            pressed(e->button(), e->modifiers());
            return;
        }
        QListWidget::mousePressEvent(e);
    }
};

// The header line of a list, drawn by a list of its own above it so that it stays in place while
// the lines scroll, with the same tab columns and following the list sideways.
QListWidget *headerOver(QListWidget *list, QBoxLayout *layout) {
    auto *header = new QListWidget;
    header->setObjectName(list->objectName() + "Header");
    header->setSelectionMode(QAbstractItemView::NoSelection);
    header->setFocusPolicy(Qt::NoFocus);
    header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The single item has to exist before its font and height can be set below. refresh() later
    // replaces only its text through item(0).
    header->addItem(QString());
    QFont bold = header->font();
    bold.setBold(true);
    header->item(0)->setFont(bold);
    // Measured after the bold font is set, so the list is exactly one bold line high plus its
    // frame at top and bottom.
    header->setFixedHeight(header->sizeHintForRow(0) + 2 * header->frameWidth());
    // The header's own scroll bar is hidden but still moves its contents, so passing the value on
    // shifts the titles together with the columns below.
    QObject::connect(list->horizontalScrollBar(), &QScrollBar::valueChanged, header->horizontalScrollBar(),
                     &QScrollBar::setValue);
    // The header goes to the end of the layout, so the caller must add the list itself after this
    // call. The layout also gives the header its parent, at once or when the layout is later put
    // into a widget's layout.
    layout->addWidget(header);
    layout->setSpacing(0);
    return header;
}

// Line i of a list whose line 0 is its header stands in row i - 1; -1 for no row.
int rowOfLine(int line) {
    return line >= 1 ? line - 1 : -1;
}
int lineOfRow(int row) {
    return row >= 0 ? row + 1 : 0;
}

} // namespace

SequencerWindow::SequencerWindow(Prompt &prompt, FileDialog &files, QWidget *parent)
    : QMainWindow(parent), reporter_(std::make_unique<WindowReporter>(prompt)), prompt_(prompt),
      files_(files) {
    // The designer is made in the body because it needs the reporter, which the initializer list
    // has already created.
    designer_ = std::make_unique<Designer>(prompt, *reporter_);
    // Mode 1 asks for a file to open, any other mode for one to save; a dialog that returns no
    // value gives the designer an empty string. The filter alternates text and pattern: "*.txt"
    // becomes "Files of type (*.txt)|*.txt|All Files (*.*)|*.*". The old file name is cleared so
    // that it does not carry over from an earlier dialog.
    designer_->chooseFile = [this](const std::string &title, const std::string &pattern, int mode) {
        files_.title = title;
        files_.filter = "Files of type (" + pattern + ")|" + pattern + "|All Files (*.*)|*.*";
        files_.fileName.clear();
        const auto chosen = mode == 1 ? files_.showOpen() : files_.showSave();
        return chosen.value_or(std::string());
    };
    setObjectName("Seq3D");
    setWindowTitle(kApplicationTitle);

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    frames_ = new QStackedWidget(central);
    frames_->setObjectName("WorkFrames");
    // The order of these eight pages is fixed: refresh() selects a page by its position in kOrder,
    // with the cable page at index 0 and the info page at index 7. A new page has to be entered at
    // the same place in both.
    frames_->addWidget(buildCableFrame());
    frames_->addWidget(buildGridFrame());
    frames_->addWidget(buildElectrodeFrame());
    frames_->addWidget(buildSurfaceFrame());
    frames_->addWidget(buildBoreholeFrame());
    frames_->addWidget(buildQuadrupoleFrame());
    frames_->addWidget(buildToolsFrame());
    frames_->addWidget(buildInfoFrame());
    top->addWidget(frames_);
    top->addWidget(buildViewFrame());
    top->addStretch();
    outer->addLayout(top);
    outer->addWidget(buildPictureFrame(), 1);
    setCentralWidget(central);
    buildMenus();
    resize(1100, 900);
    // update() only schedules a repaint, so several redraw requests within one command end in a
    // single paint once control returns to the event loop.
    designer_->onRedraw = [this] {
        if (view_)
            view_->update();
    };
    // Fills the boxes and labels from the designer first, so that the widths measured next belong
    // to pages with their contents in place.
    refresh();
    // The work frames keep one width whatever their boxes and labels show at the moment (a yellow
    // hint, bold digits), so that the View frame beside them never moves while the user types.
    int widest = 0;
    // Pages that are not on top are measured too. With hints of 380, 420 and 400 pixels, the stack
    // is fixed at 420.
    for (int i = 0; i < frames_->count(); ++i)
        widest = std::max(widest, frames_->widget(i)->sizeHint().width());
    frames_->setFixedWidth(widest);
}

SequencerWindow::~SequencerWindow() {
    // The redraw closure captures this window. Cutting it first means it can no longer be called
    // once the members start to go.
    designer_->onRedraw = nullptr;
}

// Executes one command with the window disabled and then brings the widgets in line with the
// result. The inner block destroys the BusyCursor object before refresh() starts, and the window
// is enabled again by then. Handlers that change designer state with more than a plain field write
// should come through here, since otherwise nothing shows their effect.
void SequencerWindow::run(const std::function<void()> &command) {
    {
        // Long commands block input while they run: nothing interleaves with them.
        BusyCursor busy;
        setEnabled(false);
        command();
        setEnabled(true);
    }
    refresh();
    view_->update();
}

// ---- helpers that bind a widget to a field of the designer

namespace {

// Makes widgets tied to one designer field in both directions: user input writes the field, and a
// closure added to refreshers copies the field back into the widget. The closures capture the
// widget and the field pointer but not the Binder, so a Binder can be a local of a build function.
// The fields must stay at the same address as long as the widgets are in use.
struct Binder {
    std::vector<std::function<void()>> &refreshers;

    // The field is written on each edit, then edited is called if given; enter is called on
    // Return. Both handlers may therefore read the new text from the field.
    QLineEdit *edit(QWidget *parent, const char *name, std::string *field, std::function<void()> enter = {},
                    std::function<void()> edited = {}) {
        auto *box = new QLineEdit(parent);
        box->setObjectName(name);
        // textEdited reports the user's typing but not setText(), so a refresh that fills the box
        // does not come back as an edit.
        QObject::connect(box, &QLineEdit::textEdited, box, [field, edited](const QString &t) {
            *field = t.toStdString();
            if (edited)
                edited();
        });
        if (enter)
            QObject::connect(box, &QLineEdit::returnPressed, box, enter);
        // setText() moves the cursor to the end and drops the selection even for an equal text. As
        // some boxes refresh the window on every keystroke, writing only a different text keeps
        // the cursor where the user is typing.
        refreshers.push_back([box, field] {
            if (box->text().toStdString() != *field)
                box->setText(QString::fromStdString(*field));
        });
        return box;
    }
    // clicked is emitted for the user's click but not for setChecked(), so the refresher can set
    // the state without starting the command. The field is already updated when the handler runs.
    QCheckBox *check(QWidget *parent, const char *name, const QString &text, bool *field,
                     std::function<void()> clicked = {}) {
        auto *box = new QCheckBox(text, parent);
        box->setObjectName(name);
        QObject::connect(box, &QCheckBox::clicked, box, [field, clicked](bool on) {
            *field = on;
            if (clicked)
                clicked();
        });
        refreshers.push_back([box, field] { box->setChecked(*field); });
        return box;
    }
};

// The signal's checked flag is dropped because the handler takes no argument. The button is the
// context object, so the connection ends with it.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip,
                    std::function<void()> clicked) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    QObject::connect(b, &QPushButton::clicked, b, clicked);
    return b;
}

QLabel *label(QWidget *parent, const QString &text, const char *name = nullptr) {
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(name);
    return l;
}

} // namespace

// Builds the page for laying out and moving cables. Its closures keep references and pointers into
// *designer_, as those of the other pages do, so that object must not be replaced while the window
// lives.
QWidget *SequencerWindow::buildCableFrame() {
    Designer &d = *designer_;
    Binder b{refreshers_};
    auto *f = new QGroupBox("Cable");
    f->setObjectName("CableFrame");
    auto *g = new QGridLayout(f);
    g->addWidget(label(f, "Electrodes:"), 0, 0);
    g->addWidget(label(f, "Count       Spacing"), 0, 1, 1, 2);
    // The box has two paths: each keystroke calls boxEdited() and a plain refresh(), while Return
    // runs countEnter() as a full command. The spacing box below works in the same way.
    auto *count = b.edit(
        f, "NElectxt", &d.cable.count, [this] { run([this] { designer_->countEnter(); }); },
        [this] { designer_->boxEdited(BoxCount), refresh(); });
    count->setToolTip("Number of electrodes in cable");
    auto *spacing = b.edit(
        f, "Spacinglbl", &d.cable.spacing, [this] { run([this] { designer_->spacingEnter(); }); },
        [this] { designer_->boxEdited(BoxSpacing), refresh(); });
    spacing->setToolTip("Distance between electrodes");
    g->addWidget(count, 1, 1);
    g->addWidget(spacing, 1, 2);
    // Not made with Binder::check(), which would write the field itself. The click hands the new
    // state to boreholeClicked(), and the refresher then shows whatever the designer's field
    // holds.
    auto *hole = new QCheckBox("Bore- Hole", f);
    hole->setObjectName("CrossholeChk");
    hole->setToolTip("develop cable along z");
    connect(hole, &QCheckBox::clicked, this,
            [this](bool on) { run([this, on] { designer_->boreholeClicked(on); }); });
    refreshers_.push_back([hole, &d] { hole->setChecked(d.cable.borehole); });
    g->addWidget(hole, 1, 3);
    g->addWidget(label(f, "X [m]          Y [m]        Z [m]"), 2, 1, 1, 3);
    static const char *names[6] = {"X1txt", "Y1txt", "Z1txt", "X2txt", "Y2txt", "Z2txt"};
    g->addWidget(label(f, "Cable Start:"), 3, 0);
    g->addWidget(label(f, "Cable End:"), 4, 0);
    // i runs over x, y, z of the cable start and then of its end. For example, i = 4 is Y2txt and
    // lands in row 3 + 1 = 4, column 1 + 1 = 2. BoxX1 + i needs the six box numbers to be
    // consecutive and in this same order.
    for (int i = 0; i < 6; ++i) {
        const int box = BoxX1 + i;
        auto *e = b.edit(
            f, names[i], &d.cable.ends[static_cast<size_t>(i)],
            [this, box] { run([this, box] { designer_->boxKey(box, /*enter=*/true); }); },
            [this, box] {
                // The two Z boxes also report each keystroke to boxKey(), with enter false.
                // boxEdited() then runs a second time, on the state that boxKey() has left.
                designer_->boxEdited(box);
                if (box == BoxZ1 || box == BoxZ2)
                    designer_->boxKey(box, /*enter=*/false), designer_->boxEdited(box);
                refresh();
            });
        g->addWidget(e, 3 + i / 3, 1 + i % 3);
        // Bold and red come from flags kept by the designer, and only the two Z boxes have a red
        // flag. The empty style sheet is needed to take the red away once the flag is cleared.
        refreshers_.push_back([e, &d, box] {
            QFont font = e->font();
            font.setBold(d.cable.bold[static_cast<size_t>(box)]);
            e->setFont(font);
            const bool red = (box == BoxZ1 && d.cable.z1Red) || (box == BoxZ2 && d.cable.z2Red);
            e->setStyleSheet(red ? "color: red" : "");
        });
    }
    // Remote k takes row 5 + k, with its coordinates in columns 1 to 3. The coordinates accept
    // input only while the remote is checked: the click stores the flag, and refresh() runs the
    // closure below that enables or disables them.
    for (int k = 0; k < 2; ++k) {
        auto *r = b.check(f, k == 0 ? "R1chk" : "R2chk", k == 0 ? "Remote 1" : "Remote 2",
                          &d.cable.remote[static_cast<size_t>(k)], [this] { refresh(); });
        r->setToolTip("Add/Remove remote electrode");
        g->addWidget(r, 5 + k, 0);
        static const char *rn[2][3] = {{"R1xtxt", "R1ytxt", "R1ztxt"}, {"R2xtxt", "R2ytxt", "R2ztxt"}};
        for (int i = 0; i < 3; ++i) {
            auto *e = b.edit(f, rn[k][i], &d.cable.remotes[static_cast<size_t>(k)][static_cast<size_t>(i)]);
            g->addWidget(e, 5 + k, 1 + i);
            refreshers_.push_back([e, &d, k] { e->setEnabled(d.cable.remote[static_cast<size_t>(k)]); });
        }
    }
    auto *enter = label(f, "Enter to update.", "lblEnterToUpdate");
    enter->setStyleSheet("background: yellow");
    // Its column keeps its width while the hint comes and goes.
    QSizePolicy keep = enter->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    enter->setSizePolicy(keep);
    refreshers_.push_back([enter, &d] { enter->setVisible(d.cable.enterShown); });
    g->addWidget(enter, 2, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(button(f, "InsertCableCmd", "Insert", "Add a new cable",
                          [this] { run([this] { designer_->insertCable(); }); }));
    auto *update = button(f, "AggiustaCmd", "Update Cbl", "Tweak selected cable to specified coordinates",
                          [this] { run([this] { designer_->updateCable(); }); });
    refreshers_.push_back([update, &d] { update->setEnabled(d.cable.updateEnabled); });
    row->addWidget(update);
    row->addWidget(button(f, "RemoveCmd", "Remove", "Remove selected cable",
                          [this] { run([this] { designer_->removeCable(); }); }));
    row->addWidget(button(f, "NoCableCmd", "Remove All", "Remove All Cables and Quadrupoles",
                          [this] { run([this] { designer_->removeAllCables(); }); }));
    g->addLayout(row, 7, 0, 1, 4);
    auto *countLabel = label(f, "", "Cableslbl");
    refreshers_.push_back([countLabel, &d] { countLabel->setText(qtText(d.cable.cableCount)); });
    g->addWidget(countLabel, 8, 0);
    auto *sel = label(f, "", "Cable");
    sel->setStyleSheet("color: red");
    refreshers_.push_back([sel, &d] { sel->setText(qtText(d.cable.cableLabel)); });
    g->addWidget(sel, 8, 1, 1, 2);
    // The binding has stored each keystroke already, so on Return the command can read the
    // complete text from selectedText. The rotation, angle, zoom and ground spacing boxes rely on
    // the same order.
    auto *selBox = b.edit(f, "SelcableTxt", &d.cable.selectedText, [this] {
        run([this] { designer_->selectCableFromText(designer_->cable.selectedText); });
    });
    selBox->setStyleSheet("color: red");
    g->addWidget(selBox, 8, 3);

    auto *move = new QGroupBox("Move Cable", f);
    move->setObjectName("MoveFrame");
    auto *mg = new QGridLayout(move);
    // r and c lay the arrows out like a compass: up at (0, 1), left at (1, 0), right at (1, 2) and
    // down at (2, 1). The Z pair stands in column 3 and the two flips in column 4.
    struct Mv {
        const char *name, *text, *tip;
        MoveButton which;
        int r, c;
    } moves[] = {{"Lftcmd", "\u2190", "Move selected cable (X -)", MoveXMinus, 1, 0},
                 {"Rgtcmd", "\u2192", "Move selected cabe (X +)", MoveXPlus, 1, 2},
                 {"llrcmd", "\u2193", "Move Y-", MoveYMinus, 2, 1},
                 {"rrcmd", "\u2191", "Move Y+", MoveYPlus, 0, 1},
                 {"Dncmd", "Z-", "Move Z-", MoveZMinus, 2, 3},
                 {"Upcmd", "Z+", "Move Z+", MoveZPlus, 0, 3},
                 {"lrcmd", "\u21c4", "Flip Horizontal (mirror X)", FlipHorizontal, 1, 4},
                 {"rrrcmd", "\u21c5", "Flip Vertical (mirror Z)", FlipVertical, 2, 4}};
    for (const Mv &m : moves) {
        // which is copied out of the table, because moves is a local array that no longer exists
        // when the button is clicked.
        auto *bt = button(move, m.name, QString::fromUtf8(m.text), m.tip, [this, which = m.which] {
            // The factor is set for no keys first and then for the keys held at the moment of the
            // click, before the move itself runs. Each key adds its own flag, so Shift with Ctrl
            // passes ShiftKey | CtrlKey.
            designer_->moveFactorFromShift(0);
            const auto mods = QGuiApplication::keyboardModifiers();
            designer_->moveFactorFromShift(((mods & Qt::ShiftModifier) ? ShiftKey : 0) |
                                           ((mods & Qt::ControlModifier) ? CtrlKey : 0) |
                                           ((mods & Qt::AltModifier) ? AltKey : 0));
            run([this, which] { designer_->move(which); });
        });
        bt->setMaximumWidth(40);
        mg->addWidget(bt, m.r, m.c);
    }
    mg->addWidget(label(move, "Rotation"), 0, 5);
    auto *rot = b.edit(move, "Rotationtxt", &d.cable.rotation,
                       [this] { run([this] { designer_->rotationEnter(designer_->cable.rotation); }); });
    rot->setToolTip("Counterclockwise rotation about Z centered on cable center");
    rot->setMaximumWidth(70);
    mg->addWidget(rot, 1, 5);
    g->addWidget(move, 9, 0, 1, 4);
    return f;
}

// Builds the page for the electrode grid. The number boxes only store values in d.grid; the Update
// button is what calls configureElectrodeGrid().
QWidget *SequencerWindow::buildGridFrame() {
    Designer &d = *designer_;
    auto *f = new QGroupBox("Grid");
    f->setObjectName("GridFrame");
    auto *g = new QGridLayout(f);
    // Makes one labelled size box. The values pass through int, and the range of 1 to 999 keeps
    // the user's input well inside the int16_t fields.
    auto spin = [&](const char *name, const char *text, int row, std::function<void(int)> set,
                    std::function<int()> get) {
        g->addWidget(label(f, text), row, 0);
        auto *sp = new QSpinBox(f);
        sp->setObjectName(name);
        sp->setRange(1, 999);
        // valueChanged is emitted for setValue() too, so a refresh also arrives here. For a value
        // within the range, it only writes back the number that was just read.
        connect(sp, qOverload<int>(&QSpinBox::valueChanged), this, [set](int v) { set(v); });
        refreshers_.push_back([sp, get] {
            if (sp->value() != get())
                sp->setValue(get());
        });
        g->addWidget(sp, row, 1);
    };
    spin(
        "XGridSizetxt", "X Grid Size", 0, [&d](int v) { d.grid.xSize = static_cast<int16_t>(v); },
        [&d] { return static_cast<int>(d.grid.xSize); });
    spin(
        "YGridSizeTxt", "Y Grid Size", 1, [&d](int v) { d.grid.ySize = static_cast<int16_t>(v); },
        [&d] { return static_cast<int>(d.grid.ySize); });
    // Makes one spacing box, which takes its number only on Return. A result of 0 or less leaves
    // the field as it was.
    auto spacing = [&](const char *name, const char *text, int row, float *field) {
        g->addWidget(label(f, text), row, 0);
        auto *e = new QLineEdit(f);
        e->setObjectName(name);
        connect(e, &QLineEdit::returnPressed, this, [e, field] {
            const float v = static_cast<float>(readNumber(e->text().toStdString()));
            if (v > 0)
                *field = v;
        });
        // A box that has the focus is left alone, so a refresh does not overwrite a number being
        // typed. Once the focus is gone, the next refresh shows the field again, and text that was
        // not confirmed with Return is dropped.
        refreshers_.push_back([e, field] {
            if (!e->hasFocus())
                e->setText(QString::number(static_cast<double>(*field)));
        });
        g->addWidget(e, row, 1);
    };
    spacing("XGridSpaceTxt", "X Grid Spacing", 2, &d.grid.xSpacing);
    spacing("YGridSpaceTxt", "Y Grid Spacing", 3, &d.grid.ySpacing);
    auto *row = new QHBoxLayout;
    row->addWidget(button(f, "GridCmd", "Update", "Update Grid",
                          [this] { run([this] { designer_->configureElectrodeGrid(); }); }));
    row->addWidget(
        button(f, "AzzeraCmd", "Rst", "Reset Grid", [this] { run([this] { designer_->resetGrid(); }); }));
    row->addWidget(button(f, "CreateElCmd", "Create Elec.",
                          "Create single cable connecting all the electrodes",
                          [this] { run([this] { designer_->createGridElectrodes(); }); }));
    g->addLayout(row, 4, 0, 1, 2);
    return f;
}

// Builds the electrode page: the list with its fixed header and the buttons that set or reset the
// skip and roll marks. The list has no entry in refreshers_, as refresh() updates it directly.
QWidget *SequencerWindow::buildElectrodeFrame() {
    auto *f = new QGroupBox;
    f->setObjectName("ElecFrame");
    auto *v = new QVBoxLayout(f);
    auto *list = new KeyList;
    electrodeList_ = list;
    list->setObjectName("List2");
    // Moving the current row counts as a click, by mouse or by keyboard; -1, for no row, is
    // ignored. run() ends in refresh(), which sets the row with the signals blocked, so the
    // handler does not call itself again.
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            run([this, row] { designer_->electrodeListClick(lineOfRow(row)); });
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, list](QListWidgetItem *) {
        run([this, line = lineOfRow(list->currentRow())] { designer_->electrodeListDoubleClick(line); });
    });
    list->pressed = [this, list](Qt::MouseButton, Qt::KeyboardModifiers) {
        run([this, line = lineOfRow(list->currentRow())] { designer_->electrodeListRightClick(line); });
    };
    // The header and the list get a layout of their own because headerOver() sets the spacing to
    // 0, which would otherwise also close the gap to the buttons below.
    auto *lines = new QVBoxLayout;
    electrodeHeader_ = headerOver(list, lines);
    lines->addWidget(list);
    v->addLayout(lines);
    auto *row = new QHBoxLayout;
    row->addWidget(button(f, "SetAsSkipCmd", "Set as Skip", "Set the Electrodes inside the box as not used",
                          [this] { run([this] { designer_->markBox(Designer::Mark::SetSkip); }); }));
    row->addWidget(button(f, "ResetSkipCmd", "Reset Skip", "",
                          [this] { run([this] { designer_->markBox(Designer::Mark::ResetSkip); }); }));
    row->addWidget(button(f, "SetRollCmd", "Set as Roll", "",
                          [this] { run([this] { designer_->markBox(Designer::Mark::SetRoll); }); }));
    row->addWidget(button(f, "ResetRollCmd", "Reset Roll", "",
                          [this] { run([this] { designer_->markBox(Designer::Mark::ResetRoll); }); }));
    v->addLayout(row);
    return f;
}

QWidget *SequencerWindow::buildSurfaceFrame() {
    Designer &d = *designer_;
    Binder b{refreshers_};
    auto *f = new QGroupBox("Surface Sequence");
    f->setObjectName("SeqFrame");
    auto *g = new QGridLayout(f);
    static const char *names[7] = {"PPchk", "PDchk", "DDchk", "PDDchk", "WNchk", "WSchk", "GAchk"};
    static const char *texts[7] = {"Pole-Pole", "Pole-Dip.", "Line D-D", "Par. D-D",
                                   "Wenner",    "W-Schlu.",  "Grad. A."};
    static const char *tips[7] = {"Pole-Pole seqence - use transmit a parameters",
                                  "Pole - Dipole sequence (use the receive a List)",
                                  "In Line Dipole-Dipole - use Transmit a List and nL only ",
                                  "Parallel Dipole - Dipole, use nT",
                                  "Wenner (Specify the a List!)",
                                  "Wenner Sclumberger",
                                  ""};
    // The types are laid out four to a row, so i = 5 stands in row 1, column 1. The names, texts,
    // tips and surface.types must keep the same order. Types 3 and 6 cannot be clicked, but their
    // boxes still show the designer's fields.
    for (int i = 0; i < 7; ++i) {
        auto *c = b.check(f, names[i], texts[i], &d.surface.types[i]);
        c->setToolTip(tips[i]);
        c->setEnabled(i != 3 && i != 6);
        g->addWidget(c, i / 4, i % 4);
    }
    auto *tx = new QGroupBox("Tx dipole length and direction", f);
    tx->setObjectName("TaFrame");
    auto *tg = new QGridLayout(tx);
    tg->addWidget(label(tx, "List 'a' spacings"), 0, 0);
    auto *ta = b.edit(tx, "T_aListtxt", &d.surface.txAText);
    ta->setToolTip("Dipole size in terms of electrode spacing e.g. 1 is adjacent electrodes.");
    tg->addWidget(ta, 0, 1, 1, 4);
    static const char *dirNames[4] = {"T_HChk", "T_VChk", "T_D1Chk", "T_D2Chk"};
    static const char *arrows[4] = {"\u2192", "\u2191", "\u2197", "\u2196"};
    static const char *dirTips[4] = {"Tx dipole along cable", "Tx dipole cross-cable", "Tx dipole diagonal 1",
                                     "Tx dipole diagonal 2"};
    // txFlags holds one character for each direction, '1' for on and '0' for off, in the order of
    // the arrows: the first and third checked give "1010". Characters are replaced in place, so
    // the string must already be at least four long.
    for (int i = 0; i < 4; ++i) {
        auto *c = new QCheckBox(QString::fromUtf8(arrows[i]), tx);
        c->setObjectName(dirNames[i]);
        c->setToolTip(dirTips[i]);
        connect(c, &QCheckBox::clicked, this,
                [&d, i](bool on) { d.surface.txFlags[static_cast<size_t>(i)] = on ? '1' : '0'; });
        refreshers_.push_back(
            [c, &d, i] { c->setChecked(d.surface.txFlags[static_cast<size_t>(i)] == '1'); });
        tg->addWidget(c, 1, 1 + i);
    }
    g->addWidget(tx, 2, 0, 1, 4);
    auto *k = new QGroupBox("Constraints", f);
    k->setObjectName("Kframe");
    auto *kg = new QGridLayout(k);
    kg->addWidget(label(k, "KGeom"), 0, 0);
    auto *kbox = b.edit(k, "Kgeomtxt", &d.surface.kText);
    kbox->setToolTip("Contrain by geometric factor.");
    kbox->setAlignment(Qt::AlignRight);
    kg->addWidget(kbox, 0, 1);
    kg->addWidget(label(k, "nL"), 1, 0);
    auto *nl = b.edit(k, "nLtxt", &d.surface.nLText);
    nl->setToolTip("n along Tx dipole");
    kg->addWidget(nl, 1, 1);
    g->addWidget(k, 3, 0, 1, 2);
    // Both buttons have the parent f, which makes Qt treat them as an exclusive pair. One flag,
    // commonCable, stands for the two of them.
    auto *common = new QRadioButton("Tx and Rx on common cable", f);
    common->setObjectName("SurfaceOpt");
    common->setToolTip("Surface Electrodes - Tx and Rx can be on tha same cable");
    auto *cross = new QRadioButton("Tx and Rx on different cables", f);
    cross->setObjectName("CrossHoleOpt");
    cross->setToolTip("Bore Hole Electrodes - Tx and Rx dipole are on different cable");
    connect(common, &QRadioButton::clicked, this, [&d] { d.surface.commonCable = true; });
    connect(cross, &QRadioButton::clicked, this, [&d] { d.surface.commonCable = false; });
    // Qt does not let the checked button of an exclusive pair be unchecked directly. It is
    // checking the other one that moves the mark, so both calls are needed for the change to work
    // in either direction.
    refreshers_.push_back([common, cross, &d] {
        common->setChecked(d.surface.commonCable);
        cross->setChecked(!d.surface.commonCable);
    });
    auto *opts = new QVBoxLayout;
    opts->addWidget(common);
    opts->addWidget(cross);
    g->addLayout(opts, 3, 2, 1, 2);
    g->addWidget(button(f, "CreaSequenzaCmd", "Create", "Create quadrapole sequence and append to list.",
                        [this] { run([this] { designer_->createSurface(); }); }),
                 4, 0, 1, 2);
    g->addWidget(button(f, "EmptyCmd", "Delete", "Delete all sequences",
                        [this] { run([this] { designer_->emptySequence(); }); }),
                 4, 2, 1, 2);
    return f;
}

// Builds the page for multi-borehole sequences, including the editable list of cable groups. As on
// the surface page, the settings are only stored, and the buttons start the commands.
QWidget *SequencerWindow::buildBoreholeFrame() {
    Designer &d = *designer_;
    Binder b{refreshers_};
    auto *f = new QGroupBox("Multi-Borehole Sequence");
    f->setObjectName("MBSframe");
    auto *g = new QGridLayout(f);
    g->addWidget(b.check(f, "MBSppchk", "Pole-Pole", &d.borehole.polePole), 0, 0);
    g->addWidget(b.check(f, "MBSpdchk", "Pole-Dip.", &d.borehole.poleDipole), 0, 1);
    g->addWidget(b.check(f, "MBSddchk", "Dip.-Dip.", &d.borehole.dipoleDipole), 0, 2);
    for (const char *n : {"Wenner", "W-Schlu."}) {
        auto *c = new QCheckBox(n, f);
        c->setObjectName(std::string(n) == "Wenner" ? "MBSwchk" : "MBSwschk");
        c->setEnabled(false);
        g->addWidget(c, 1, std::string(n) == "Wenner" ? 0 : 1);
    }
    // Ties a checkbox to one character of a flag string. cableFlags has the common cable at 0 and
    // the cross cable at 1, while txMode and rxMode have V at 0 and H at 1, so V alone reads "10".
    // The string must be long enough for index i, since the character is replaced in place.
    auto flag = [&](const char *name, const char *text, std::string *flags, size_t i, int row, int col) {
        auto *c = new QCheckBox(text, f);
        c->setObjectName(name);
        connect(c, &QCheckBox::clicked, this, [flags, i](bool on) { (*flags)[i] = on ? '1' : '0'; });
        refreshers_.push_back([c, flags, i] { c->setChecked((*flags)[i] == '1'); });
        g->addWidget(c, row, col);
    };
    flag("CommonCchk", "Common Cable", &d.borehole.cableFlags, 0, 2, 0);
    g->addWidget(b.edit(f, "CommonCtxt", &d.borehole.commonNText), 2, 1);
    flag("CrossCchk", "Cross Cable", &d.borehole.cableFlags, 1, 3, 0);
    g->addWidget(b.edit(f, "CrossCtxt", &d.borehole.crossNText), 3, 1);
    g->addWidget(label(f, "Tx"), 4, 0);
    flag("TXVchk", "V", &d.borehole.txMode, 0, 4, 1);
    flag("TXHchk", "H", &d.borehole.txMode, 1, 4, 2);
    g->addWidget(label(f, "Rx"), 5, 0);
    flag("RXVchk", "V", &d.borehole.rxMode, 0, 5, 1);
    flag("RXHchk", "H", &d.borehole.rxMode, 1, 5, 2);
    g->addWidget(label(f, "a List"), 6, 0);
    g->addWidget(b.edit(f, "MBSatxt", &d.borehole.aText), 6, 1);
    g->addWidget(label(f, "KGeom"), 7, 0);
    g->addWidget(b.edit(f, "KGeomTxtMBS", &d.borehole.kText), 7, 1);
    g->addWidget(label(f, "Add group:"), 8, 0);
    g->addWidget(b.edit(f, "MBSgrouptxt", &d.boreholeGroupText), 8, 1);
    auto *combo = new QComboBox(f);
    combo->setObjectName("MBScombo");
    combo->setEditable(true);
    // The combo is editable, so this signal comes both from typing and from choosing an entry, and
    // groupText follows either one.
    connect(combo, &QComboBox::currentTextChanged, this,
            [&d](const QString &t) { d.borehole.groupText = plainText(t); });
    // The entries are rebuilt only when the group names differ from those shown, since clearing
    // the combo also discards the text in its edit line. Signals are blocked because clear() and
    // addItems() change the current text, and the handler above would store that in groupText
    // before it is compared below.
    refreshers_.push_back([combo, &d] {
        QStringList items;
        for (const auto &gname : d.groups)
            items << qtText(gname);
        QStringList now;
        for (int i = 0; i < combo->count(); ++i)
            now << combo->itemText(i);
        if (now != items) {
            QSignalBlocker block(combo);
            combo->clear();
            combo->addItems(items);
        }
        // This also restores groupText after a rebuild has replaced the edit line. When the texts
        // already agree nothing is set, so typing is not disturbed.
        if (combo->currentText() != qtText(d.borehole.groupText)) {
            QSignalBlocker block(combo);
            combo->setCurrentText(qtText(d.borehole.groupText));
        }
    });
    // eventFilter() recognises the combo by this member and gives Delete its own meaning there.
    groupList_ = combo;
    combo->installEventFilter(this);
    g->addWidget(button(f, "MPSAddcmd", "Add", "", [this] { run([this] { designer_->addGroup(); }); }), 8, 2);
    g->addWidget(label(f, "List of groups:"), 9, 0);
    g->addWidget(combo, 9, 1, 1, 2);
    g->addWidget(button(f, "MBScreatesequencecmd", "Create", "Create quadrapole sequence and append to list.",
                        [this] { run([this] { designer_->createBorehole(); }); }),
                 10, 0);
    g->addWidget(button(f, "MBSemptycmd", "Delete", "Delete all sequences",
                        [this] { run([this] { designer_->emptySequence(); }); }),
                 10, 1);
    return f;
}

// Builds the page with the quadrupole list. Its selection is kept in the model as a line number,
// where 0 stands for no selected row, and refresh() carries it back to the widget.
QWidget *SequencerWindow::buildQuadrupoleFrame() {
    auto *f = new QGroupBox;
    f->setObjectName("QuadFrame");
    auto *v = new QVBoxLayout(f);
    auto *list = new KeyList;
    quadList_ = list;
    list->setObjectName("List1");
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row that the designer already has selected starts no command, which saves a full
        // refresh.
        if (row >= 0 && lineOfRow(row) != designer_->model.quadrupoleList.selected)
            run([this, line = lineOfRow(row)] { designer_->quadrupoleListClick(line); });
    });
    // quadrupoleListDelete() takes no line, so the widget's current row is first stored as the
    // selection. Both ways of deleting need this step.
    list->shiftDelete = [this, list] {
        designer_->model.quadrupoleList.selected = lineOfRow(list->currentRow());
        run([this] { designer_->quadrupoleListDelete(); });
    };
    // Only Shift alone deletes. Any other right press ends here with no effect, since KeyList has
    // already kept it from the base class.
    list->pressed = [this, list](Qt::MouseButton, Qt::KeyboardModifiers mods) {
        if (mods == Qt::ShiftModifier) {
            designer_->model.quadrupoleList.selected = lineOfRow(list->currentRow());
            run([this] { designer_->quadrupoleListDelete(); });
        }
    };
    // No other widgets share this page, so the header can go straight into the frame's layout; it
    // must still come before the list.
    quadHeader_ = headerOver(list, v);
    v->addWidget(list);
    return f;
}

QWidget *SequencerWindow::buildToolsFrame() {
    Designer &d = *designer_;
    Binder b{refreshers_};
    auto *f = new QGroupBox("Tools");
    f->setObjectName("OPTFrame");
    auto *g = new QGridLayout(f);
    g->addWidget(button(f, "AddReciprocalsCmd", "Add Reciprocals", "",
                        [this] { run([this] { designer_->addReciprocals(); }); }),
                 0, 0);
    g->addWidget(button(f, "RemoveReciprocalsCmd", "Remove Reciprocals", "",
                        [this] { run([this] { designer_->removeReciprocals(); }); }),
                 1, 0);
    g->addWidget(button(f, "RemoveDuplicatesCmd", "Remove Duplicates", "",
                        [this] { run([this] { designer_->removeDuplicates(); }); }),
                 2, 0);
    g->addWidget(label(f, "Channels"), 3, 0);
    // With neither an enter nor an edited handler, this box only stores its text. Return starts
    // nothing here.
    g->addWidget(b.edit(f, "Channelstxt", &d.channelsText), 3, 1);
    g->addWidget(button(f, "OptimizeCmd", "Optimize", "", [this] { run([this] { designer_->optimize(); }); }),
                 4, 0);
    auto *tip = label(f, "", "ToolLbl");
    refreshers_.push_back([tip, &d] { tip->setText(qtText(d.toolTip)); });
    g->addWidget(tip, 5, 0, 1, 2);
    return f;
}

// This page shows fixed text only, so it takes nothing from the designer and adds nothing to
// refreshers_.
QWidget *SequencerWindow::buildInfoFrame() {
    auto *f = new QGroupBox("Info");
    f->setObjectName("InfoFrame");
    auto *v = new QVBoxLayout(f);
    auto *name = label(f, "Quarvo", "SW_name_lbl");
    QFont font = name->font();
    font.setPointSize(24);
    font.setBold(true);
    name->setFont(font);
    v->addWidget(name);
    v->addWidget(label(f, "Sequence designer"));
    return f;
}

// Builds the controls of the 3D view, which stay visible beside whichever work page is on top.
// Some settings are plain fields followed by a redraw; others go through a designer method that
// takes the new value.
QWidget *SequencerWindow::buildViewFrame() {
    Designer &d = *designer_;
    Binder b{refreshers_};
    auto *f = new QGroupBox("View");
    f->setObjectName("FrameOpt");
    auto *g = new QGridLayout(f);
    auto *ortho = new QRadioButton("Ortho.", f);
    ortho->setObjectName("Oopt");
    ortho->setToolTip("Ortographic View");
    auto *persp = new QRadioButton("Persp.", f);
    persp->setObjectName("Popt");
    persp->setToolTip("Perspective View");
    connect(ortho, &QRadioButton::clicked, this,
            [this] { run([this] { designer_->setOrthographic(true); }); });
    connect(persp, &QRadioButton::clicked, this,
            [this] { run([this] { designer_->setOrthographic(false); }); });
    // The buttons mirror the designer's flag instead of keeping their own state, so a projection
    // changed by another command shows up here too.
    refreshers_.push_back([ortho, persp, &d] {
        ortho->setChecked(d.view.orthographic);
        persp->setChecked(!d.view.orthographic);
    });
    g->addWidget(ortho, 0, 0);
    g->addWidget(persp, 0, 1);
    static const char *checks[3] = {"ThetaChk", "GammaChk", "PhiChk"};
    static const char *greek[3] = {"\u03b8", "\u03b3", "\u03c6"};
    static const char *boxes[3] = {"Thetatxt", "GammaTxt", "Phitxt"};
    static const char *lefts[3] = {"LeftThetacmd", "LeftGammaCmd", "LeftPhicmd"};
    static const char *rights[3] = {"RightThetacmd", "RightGammaCmd", "RightPhicmd"};
    // The arrays run in step: index a picks the checkbox, the box, the two buttons and the
    // enabling flag of one angle. The same a goes to angleButton() and angleEnter(), so the order
    // theta 0, gamma 1, phi 2 has to agree with the designer's.
    bool *enabled[3] = {&d.view.thetaEnabled, &d.view.gammaEnabled, &d.view.phiEnabled};
    for (int a = 0; a < 3; ++a) {
        auto *c = b.check(f, checks[a], QString::fromUtf8(greek[a]), enabled[a], [this] { refresh(); });
        g->addWidget(c, 1 + a, 0);
        auto *l =
            button(f, lefts[a], "<", "", [this, a] { run([this, a] { designer_->angleButton(a, -1); }); });
        auto *box = b.edit(f, boxes[a], &d.angleBoxes[static_cast<size_t>(a)], [this, a] {
            run([this, a] { designer_->angleEnter(a, designer_->angleBoxes[static_cast<size_t>(a)]); });
        });
        auto *r =
            button(f, rights[a], ">", "", [this, a] { run([this, a] { designer_->angleButton(a, 1); }); });
        l->setMaximumWidth(24);
        r->setMaximumWidth(24);
        box->setMaximumWidth(60);
        g->addWidget(l, 1 + a, 1);
        g->addWidget(box, 1 + a, 2);
        g->addWidget(r, 1 + a, 3);
        // e copies the pointer and not the flag, so each refresh reads the present value. The
        // init-capture is needed because enabled is a local array that is gone by then.
        refreshers_.push_back(
            [l, box, r, e = enabled[a]] { l->setEnabled(*e), box->setEnabled(*e), r->setEnabled(*e); });
    }
    // Zoom follows the pattern of the angles: the checkbox changes only the flag, and the refresh
    // enables or disables the two buttons and the box.
    auto *zc = b.check(f, "ZoomChk", "z", &d.view.zoomEnabled, [this] { refresh(); });
    zc->setToolTip("Enable Zoom");
    g->addWidget(zc, 4, 0);
    auto *zl = button(f, "MinZoomcmd", "<", "", [this] { run([this] { designer_->zoomButton(-1); }); });
    auto *zb = b.edit(f, "Zoomtxt", &d.zoomBox,
                      [this] { run([this] { designer_->zoomEnter(designer_->zoomBox); }); });
    auto *zr = button(f, "MaxZoomcmd", ">", "", [this] { run([this] { designer_->zoomButton(1); }); });
    zl->setMaximumWidth(24);
    zr->setMaximumWidth(24);
    zb->setMaximumWidth(60);
    refreshers_.push_back([zl, zb, zr, &d] {
        zl->setEnabled(d.view.zoomEnabled), zb->setEnabled(d.view.zoomEnabled),
            zr->setEnabled(d.view.zoomEnabled);
    });
    g->addWidget(zl, 4, 1);
    g->addWidget(zb, 4, 2);
    g->addWidget(zr, 4, 3);
    g->addWidget(label(f, "Pan: Ctrl+LftMouse", "Label30"), 5, 0, 1, 4);
    auto *snaps = new QHBoxLayout;
    snaps->addWidget(button(f, "XYcmd", "XY", "Snap to plan view",
                            [this] { run([this] { designer_->snap(PlanView); }); }));
    snaps->addWidget(button(f, "YZcmd", "YZ", "Snap to section view",
                            [this] { run([this] { designer_->snap(SectionYZ); }); }));
    snaps->addWidget(button(f, "XZcmd", "XZ", "Snap to section view",
                            [this] { run([this] { designer_->snap(SectionXZ); }); }));
    g->addLayout(snaps, 6, 0, 1, 4);
    // Shared by the four checkboxes below. Binder::check() writes the flag before it calls this,
    // so the redraw sees the new setting.
    auto redraw = [this] { run([this] { designer_->redraw(); }); };
    auto *cables = b.check(f, "Linechk", "Cable", &d.view.drawCables, redraw);
    cables->setToolTip("Draw connection line between electrodes");
    auto *lbl = b.check(f, "LblChk", "Lbl", &d.view.drawLabels, redraw);
    lbl->setToolTip("Label cable ends");
    auto *grnd = b.check(f, "GridChk", "Grnd", &d.view.drawGround, redraw);
    grnd->setToolTip("Draw Surface Ground Grid");
    auto *boxc = b.check(f, "BoxChk", "Box", &d.view.drawBox, redraw);
    boxc->setToolTip("Draw box around cable extents");
    // Unlike the four boxes before it, this one does not write its flag directly; the change goes
    // through setQuadrupolesShown().
    auto *quad = new QCheckBox("Quad", f);
    quad->setObjectName("QuadChk");
    quad->setToolTip("Display quadrupoles pseudoplots");
    connect(quad, &QCheckBox::clicked, this,
            [this](bool on) { run([this, on] { designer_->setQuadrupolesShown(on); }); });
    refreshers_.push_back([quad, &d] { quad->setChecked(d.view.drawQuadrupoles); });
    auto *opts = new QHBoxLayout;
    for (QWidget *w :
         {static_cast<QWidget *>(cables), static_cast<QWidget *>(lbl), static_cast<QWidget *>(grnd),
          static_cast<QWidget *>(boxc), static_cast<QWidget *>(quad)})
        opts->addWidget(w);
    g->addLayout(opts, 7, 0, 1, 4);
    g->addWidget(label(f, "Electrodes:"), 8, 0);
    auto *combo = new QComboBox(f);
    combo->setObjectName("cmbElectrodeDisplay");
    combo->addItems({"Graphical", "Electrode ID", "Cable & Electrode ID", "No Display"});
    // The entry's index is passed on as the display mode, so the order of the four entries must
    // match the designer's numbering, from 0 for Graphical to 3 for No Display. activated is
    // emitted only for a choice by the user.
    connect(combo, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { run([this, i] { designer_->setElectrodeDisplay(i); }); });
    g->addWidget(combo, 8, 1, 1, 3);
    return f;
}

// Builds the scrolled picture, the grid table that lies over it and the row of ground grid
// settings below. Sizes are not set here: layPicture() sets them whenever the viewport or the
// scale changes.
QWidget *SequencerWindow::buildPictureFrame() {
    Designer &d = *designer_;
    Binder b{refreshers_};
    auto *f = new QGroupBox("3D View");
    f->setObjectName("ViewFrame");
    auto *v = new QVBoxLayout(f);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // layPicture() has to follow run(), because it sizes the view from the scale factors that the
    // command leaves in d.view. The same goes for the two buttons after this one.
    auto *zx = button(f, "ZoomxCmd", "Zm X", "Double Graphical W", [this] {
        run([this] { designer_->magnify(1); });
        layPicture();
    });
    auto *zz = button(f, "ZoomZCmd", "Zm Z", "", [this] {
        run([this] { designer_->magnify(3); });
        layPicture();
    });
    auto *reset = button(f, "ResetCmd", "Reset", "", [this] {
        run([this] { designer_->resetPicture(); });
        layPicture();
    });
    buttons->addWidget(zx);
    buttons->addWidget(zz);
    buttons->addWidget(reset);
    v->addLayout(buttons);
    scroll_ = new QScrollArea(f);
    scroll_->setObjectName("ContPic");
    // The view must keep the size that layPicture() gives it. With resizing on, the scroll area
    // would fit the view to the viewport, and a magnified picture could not be scrolled.
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_ = new LayoutView(d);
    // The view has already done the work of its event through the designer when it calls this, so
    // a refresh() is enough and run() is not needed.
    view_->changed = [this] { refresh(); };
    scroll_->setWidget(view_);
    scroll_->horizontalScrollBar()->setObjectName("HSB");
    scroll_->verticalScrollBar()->setObjectName("VSB");
    v->addWidget(scroll_, 1);
    // The electrode grid table lies over the picture while the grid frame works on it.
    auto *gridView = new GridView(d.eleGrid, scroll_->viewport());
    gridView->setObjectName("EleGrid");
    // The table is a child of the viewport and not of the picture, so it covers the visible area
    // and stays in place when the picture is scrolled.
    gridTable_ = gridView;
    connect(gridView, &GridView::mousePressed, this, [this, gridView](Qt::MouseButton button) {
        // The cell is read before run() starts and handed over by value. Buttons other than left
        // and right are passed on as 0.
        const int r = designer_->eleGrid.row(), c = designer_->eleGrid.col();
        Q_UNUSED(gridView);
        run([this, r, c, button] {
            designer_->gridMouseDown(r, c,
                                     button == Qt::LeftButton    ? LeftButton
                                     : button == Qt::RightButton ? RightButton
                                                                 : 0);
        });
    });
    gridView->installEventFilter(this);
    // Showing or hiding a scroll bar changes the viewport without resizing the window, so its own
    // resize events are watched. The filter is installed only now that scroll_, view_ and
    // gridTable_ are all set, because layPicture() uses them unchecked.
    scroll_->viewport()->installEventFilter(this);
    auto *bottom = new QHBoxLayout;
    readout_ = label(f, "(X= ; Y=)", "XYlbl");
    bottom->addWidget(readout_);
    bottom->addStretch();
    auto *autoGrid = b.check(f, "GrdAutoChk", "Grnd. Auto / Manual", &d.view.groundAuto,
                             [this] { run([this] { designer_->redraw(); }); });
    autoGrid->setToolTip("Toggle Ground Grid Auto - Corners");
    bottom->addWidget(autoGrid);
    auto *spacing = b.edit(f, "GridSpaceTxt", &d.view.groundSpacingText, [this] {
        run([this] { designer_->groundSpacingEnter(designer_->view.groundSpacingText); });
    });
    spacing->setToolTip("Ground Grid Spacing");
    spacing->setMaximumWidth(60);
    bottom->addWidget(spacing);
    struct Corner {
        const char *name, *tip;
        std::string *field;
    } corners[] = {{"XLUtxt", "Upper Left X", &d.view.xluText},
                   {"YLUtxt", "Upper Left Y", &d.view.yluText},
                   {"XRDtxt", "Grid Right Down Croner X", &d.view.xrdText},
                   {"YRDtxt", "Grid Right Down Corner Y", &d.view.yrdText}};
    // The four corner boxes matter only for a ground grid set by hand, so the closure below hides
    // them while the grid is automatic. Return redraws with the texts already stored by the
    // binding.
    for (const Corner &c : corners) {
        auto *e = b.edit(f, c.name, c.field, [this] { run([this] { designer_->redraw(); }); });
        e->setToolTip(c.tip);
        e->setMaximumWidth(70);
        refreshers_.push_back([e, &d] { e->setVisible(!d.view.groundAuto); });
        bottom->addWidget(e);
    }
    v->addLayout(bottom);
    return f;
}

// Makes the view as large as the viewport times the scale factors: a viewport of 800 by 500 with
// picScaleX 2 and picScaleY 1 gives a view of 1600 by 500, which scrolls sideways. The grid table
// always gets the plain viewport size.
void SequencerWindow::layPicture() {
    const QSize port = scroll_->viewport()->size();
    const Designer &d = *designer_;
    view_->resize(port.width() * d.view.picScaleX, port.height() * d.view.picScaleY);
    gridTable_->setGeometry(0, 0, port.width(), port.height());
}

// Handles events of child widgets that the window watches: the group combo, the scroll viewport
// and the grid table. Other events go on to the base class.
bool SequencerWindow::eventFilter(QObject *watched, QEvent *event) {
    // Delete in the group list removes the shown group.
    if (watched == groupList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        run([this] { designer_->deleteGroup(); });
        // Returning true keeps Delete from the combo's edit line, so the key removes the group and
        // not a character.
        return true;
    }
    // scroll_ is tested first because the group combo installs this filter before the picture
    // frame is built. The event is not consumed, so the viewport still handles its own resize.
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize)
        layPicture();
    if (watched == gridTable_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // The command receives the grid's current row and column as they stand when the key is
        // pressed.
        run([this] { designer_->gridDelete(designer_->eleGrid.row(), designer_->eleGrid.col()); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void SequencerWindow::resizeEvent(QResizeEvent *e) {
    QMainWindow::resizeEvent(e);
    layPicture();
}

void SequencerWindow::buildMenus() {
    // Makes a menu entry whose command goes through run(), and so gets the blocked input and the
    // refresh. The action is returned for callers that want to add to it. Quit, the pin table and
    // Help are connected directly instead.
    auto act = [this](QMenu *menu, const char *name, const QString &text, std::function<void()> f) {
        QAction *a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, f] { run(f); });
        return a;
    };
    Designer &d = *designer_;
    QMenu *file = menuBar()->addMenu("&File");
    file->setObjectName("File");
    QMenu *open = file->addMenu("&Open");
    act(open, "LoadCables", "&Cables", [&d] { d.openCables(); });
    act(open, "OpenQuarvo", "&Quarvo", [&d] { d.openQuarvo(); });
    act(open, "OpenElectre", "E&lectre", [&d] { d.openElectre(); });
    QMenu *save = file->addMenu("&Save");
    act(save, "SaveCables", "&Cables", [&d] { d.saveCables(); });
    act(save, "SaveQOB", "BRQ &QOB file", [&d] { d.saveQob(); });
    act(save, "SaveQuarvo", "&Quarvo", [&d] { d.saveQuarvo(); });
    act(save, "SaveELectre", "E&lectre", [&d] { d.saveInstrument(Designer::Instrument::Electre); });
    act(save, "SaveBRQ", "&BRQ", [&d] { d.saveInstrument(Designer::Instrument::Brq); });
    act(save, "SaveMAE", "MAE sem file", [&d] { d.saveInstrument(Designer::Instrument::Mae); });
    act(save, "SaveARES", "ARES uds file", [&d] { d.saveInstrument(Designer::Instrument::Ares); });
    QAction *quit = file->addAction("&Quit");
    quit->setObjectName("Quit");
    connect(quit, &QAction::triggered, this, [this] {
        // Clearing the flag before close() lets closeEvent() accept at once, so Quit leaves
        // without the question that closing the window asks.
        askOnClose = false;
        close();
    });
    QMenu *layout = menuBar()->addMenu("&Layout");
    act(layout, "bycables", "&Cables", [&d] { d.showFrame(Frame::Cable); });
    act(layout, "bymatrix", "&Grid ", [&d] { d.showFrame(Frame::Grid); });
    act(layout, "Electrodes", "&Electrodes", [&d] { d.showFrame(Frame::Electrodes); });
    QAction *pins = layout->addAction("Edit Pin/Electrode Table");
    pins->setObjectName("EditPin");
    connect(pins, &QAction::triggered, this, [this] { editPins(); });
    QMenu *seq = menuBar()->addMenu("&Sequence");
    act(seq, "SurfSeq", "Make S&urface Sequence", [&d] { d.showFrame(Frame::Surface); });
    act(seq, "MBHsequence", "Make &Multi-Borehole Sequence", [&d] { d.showFrame(Frame::Borehole); });
    // The returned action is used to attach F11, which opens the list without going through the
    // menu.
    act(seq, "Quadrupoles", "View &Quadrapole List", [&d] {
        d.showFrame(Frame::Quadrupoles);
    })->setShortcut(QKeySequence(Qt::Key_F11));
    // An action placed straight on the menu bar has no submenu: clicking it shows the tools page
    // at once. act() needs a menu to add to, so run() is called by hand here.
    QAction *tools = menuBar()->addAction("&Tools");
    tools->setObjectName("Tools");
    connect(tools, &QAction::triggered, this,
            [this] { run([this] { designer_->showFrame(Frame::Tools); }); });
    QMenu *helpMenu = menuBar()->addMenu("&Help");
    act(helpMenu, "Info", "&About", [&d] { d.showFrame(Frame::Info); });
    QAction *h = helpMenu->addAction("&Help");
    h->setObjectName("Help");
    connect(h, &QAction::triggered, this, [this] { help(); });
}

// Opens the help page that lies beside the program. A missing page is reported as FileNotFound
// with the full path, so the user can see where it was looked for; other results of showHelp() are
// not reported.
void SequencerWindow::help() {
    const QString path = besideProgram("QuarvoSequencerHelp.html");
    if (quarvo::showHelp(path) == quarvo::HelpShown::Missing)
        reporter_->show(
            {FileNotFound, "Help_Click", runtimeDescription(FileNotFound) + ": " + path.toStdString()});
}

// openPinEditor() can turn the request down, and then no dialog appears. exec() returns only after
// the dialog has closed, by which time PinDialog::done() has called closePinEditor(), so the
// refresh shows the table's final state.
void SequencerWindow::editPins() {
    if (!openPinEditor(designer_->model, prompt_, *reporter_))
        return;
    PinDialog dialog(designer_->model, prompt_, this);
    dialog.exec();
    refresh();
}

// Asks before closing as long as askOnClose is set. Any answer but Yes, including a dismissed box,
// ignores the event, and the window stays open.
void SequencerWindow::closeEvent(QCloseEvent *e) {
    if (askOnClose &&
        prompt_.message("Exit Quarvo Sequencer project?", kApplicationTitle,
                        PromptStyle{PromptButtons::YesNo, PromptIcon::None}) != PromptAnswer::Yes) {
        e->ignore();
        return;
    }
    e->accept();
}

// Copies the designer's state into the widgets. It runs after each command, on keystrokes in some
// boxes and after events in the picture, so it avoids rewriting what has not changed. Signals that
// would start a command are blocked on the lists while they are updated, since such a command
// would end in refresh() again.
void SequencerWindow::refresh() {
    Designer &d = *designer_;
    // The position in this table is the page index in frames_, so it must follow the order in
    // which the constructor adds the pages.
    static const Frame kOrder[8] = {Frame::Cable,    Frame::Grid,        Frame::Electrodes, Frame::Surface,
                                    Frame::Borehole, Frame::Quadrupoles, Frame::Tools,      Frame::Info};
    for (int i = 0; i < 8; ++i)
        if (kOrder[i] == d.frame && frames_->currentIndex() != i)
            frames_->setCurrentIndex(i);
    for (auto &r : refreshers_)
        r();
    gridTable_->setVisible(d.gridTableShown);
    if (d.gridTableShown)
        static_cast<GridView *>(gridTable_)->refresh();
    readout_->setText(d.readout.empty() ? "(X= ; Y=)" : qtText(d.readout));
    readout_->setVisible(!d.readout.empty());
    // The lists are rewritten only when they changed.
    const int lines = d.model.quadrupoleList.count();
    // A change is judged by the number of lines, the text of the last line and the widget's row
    // count, without comparing every line. An empty list has no last line to read, hence the test.
    const std::string last = lines > 0 ? d.model.quadrupoleList.lineText(lines - 1) : std::string();
    // Line 0 of each list is its header, shown above the scrolling lines.
    const int quadRows = std::max(lines - 1, 0);
    if (lines != shownQuadrupoleLines_ || last != shownQuadrupoleLast_ || quadRows != quadList_->count()) {
        // Blocked signals keep the rebuild from looking like clicks on rows. With updates off, the
        // list is painted once at the end and not along the way.
        QSignalBlocker block(quadList_);
        quadList_->setUpdatesEnabled(false);
        quadList_->clear();
        quadHeader_->item(0)->setText(lines > 0 ? qtText(d.model.quadrupoleList.lineText(0)) : QString());
        QStringList texts;
        texts.reserve(quadRows);
        for (int i = 1; i < lines; ++i)
            texts << qtText(d.model.quadrupoleList.lineText(i));
        quadList_->addItems(texts);
        quadList_->setUpdatesEnabled(true);
        shownQuadrupoleLines_ = lines;
        shownQuadrupoleLast_ = last;
    }
    // A rebuild loses the current row, so it is restored here from the model. The same step
    // follows a selection that a command has changed.
    if (quadList_->currentRow() != rowOfLine(d.model.quadrupoleList.selected)) {
        QSignalBlocker block(quadList_);
        const int row = rowOfLine(d.model.quadrupoleList.selected);
        // A row of -1 passes this test and clears the current row; a row past the end of the list
        // is left out.
        if (row < quadList_->count())
            quadList_->setCurrentRow(row);
    }
    {
        // Without the block, setting the current row below would start electrodeListClick()
        // through run(), which would call refresh() again.
        QSignalBlocker block(electrodeList_);
        const int current = electrodeList_->currentRow();
        electrodeHeader_->item(0)->setText(d.electrodeList.empty() ? QString() : qtText(d.electrodeList[0]));
        const size_t rows = d.electrodeList.empty() ? 0 : d.electrodeList.size() - 1;
        // A different number of rows rebuilds the list. With the same number, only the texts that
        // differ are set, so the items, and with them the current row, stay in place.
        if (static_cast<size_t>(electrodeList_->count()) != rows) {
            electrodeList_->clear();
            QStringList texts;
            for (size_t i = 1; i < d.electrodeList.size(); ++i)
                texts << qtText(d.electrodeList[i]);
            electrodeList_->addItems(texts);
        } else {
            for (size_t i = 0; i < rows; ++i) {
                QListWidgetItem *item = electrodeList_->item(static_cast<int>(i));
                if (item->text().toStdString() != d.electrodeList[i + 1])
                    item->setText(qtText(d.electrodeList[i + 1]));
            }
        }
        // Puts the current row back by its number after a rebuild. If the list has become too
        // short for it, no row is restored.
        if (current >= 0 && current < electrodeList_->count())
            electrodeList_->setCurrentRow(current);
    }
    view_->update();
}

} // namespace quarvo::seq
