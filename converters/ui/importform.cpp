/*
 * Builds and runs the import window for two programs, with program_ deciding which option widgets
 * are made and which importer is called. Data comes in through takeChosen(), which keeps the paths
 * of accepted files; append() reads those paths and the checked options, and the importer adds to
 * data_ while a line for each resulting cable goes into the files_ grid. Renaming, reviewing and
 * saving then work on that same data_. Grid row n is paired with data_.cableNames[n], row 0 being
 * the headings, so the two must stay in step. Widgets made for one program only are null in the
 * other, so code touching them tests program_ first.
 */
#include "converters/ui/importform.h"

#include "converters/core/text.h"
#include "converters/core/writer.h"
#include "converters/ui/reviewform.h"
#include "converters/ui/widgets.h"
#include "platform/qt/busycursor.h"
#include "platform/qt/gridview.h"
#include "platform/qt/helpwindow.h"
#include "platform/qt/opener.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

namespace conv::ui {

using namespace conv::review;
using quarvo::GridView;
using quarvo::PromptButtons;
using quarvo::PromptIcon;

namespace {

// Maps the core's icon to the prompt's own enum, so that the import and review code need not know
// the prompt. A value without a case here shows a message with no icon rather than failing.
quarvo::PromptIcon iconOf(Icon icon) {
    switch (icon) {
    case Icon::Critical:
        return PromptIcon::Critical;
    case Icon::Exclamation:
        return PromptIcon::Exclamation;
    case Icon::Information:
        return PromptIcon::Information;
    default:
        return PromptIcon::None;
    }
}

// The import steps show their message boxes through the window's prompt.
class PromptSink : public MessageSink {
public:
    explicit PromptSink(quarvo::Prompt &prompt) : prompt_(prompt) {}
    void show(const Notice &notice) override {
        prompt_.message(notice.text, notice.title, {PromptButtons::Ok, iconOf(notice.icon)});
    }

private:
    // Held by reference, so the prompt must outlive the sink; append() makes the sink on its stack
    // for the length of one import.
    quarvo::Prompt &prompt_;
};

// The button gets an icon and no caption here, so the tooltip is what names its action. The fixed
// size policy keeps a layout with room to spare from stretching it.
QPushButton *pictureButton(QWidget *parent, const char *name, int width, int height,
                           QStyle::StandardPixmap icon, const QString &tip) {
    auto *button = control<QPushButton>(parent, name, width, height);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QLabel *stepLabel(QWidget *parent, const char *name, int width, int height, const QString &text) {
    auto *label = control<QLabel>(parent, name, width, height, text);
    label->setFont(verdana(8.25, /*bold=*/true));
    return label;
}

// The height is given as 0 because the rows laid out inside the frame decide it; only the width
// comes from the design.
QGroupBox *outerFrame(QWidget *parent, const char *name, int width, const QString &title) {
    auto *frame = control<QGroupBox>(parent, name, width, 0, title);
    frame->setFont(verdana(9.75, /*bold=*/true));
    return frame;
}

// Read-only, because the text is only the shown name of a file. The full path lives in the
// matching string member, and takeChosen() sets both together; typing here would part them.
QLineEdit *fileBox(QWidget *parent, const char *name, const QString &tip) {
    auto *box = control<QLineEdit>(parent, name, 457, 21);
    box->setReadOnly(true);
    box->setToolTip(tip);
    return box;
}

// A row of the window: a left indent in pixels from its frame's text column, then the items in turn.
QHBoxLayout *row(int indent) {
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    if (indent > 0)
        line->addSpacing(indent);
    return line;
}

// A file box with its browse button to the right, indented under its option.
QHBoxLayout *fileRow(QLineEdit *box, QPushButton *button) {
    // The box takes the stretch, so any extra width goes to the file name while the button stays
    // at the right edge.
    QHBoxLayout *line = row(37);
    line->addWidget(box, 1);
    line->addSpacing(8);
    line->addWidget(button);
    return line;
}

} // namespace

// The grid starts with one row and two columns: the headings alone. A row count below 2 therefore
// means that no file has been appended. The prompt and the dialog are kept by reference and must
// outlive the window.
ImportForm::ImportForm(Program program, quarvo::Prompt &prompt, quarvo::FileDialog &dialog, QWidget *parent)
    : QWidget(parent), program_(program), prompt_(prompt), dialog_(dialog), files_(1, 2) {
    setObjectName(QStringLiteral("frmImport"));
    build();
}

// The review window is made without a parent argument, so it is deleted here, while data_ and the
// other members still exist. Deleting the table by hand is no double delete: a destroyed child
// leaves its parent's list, so QWidget's destructor does not meet it again.
ImportForm::~ImportForm() {
    if (review_)
        delete review_.data();
    // The file list's view listens to the grid, which is a member: the view goes first.
    delete flxFiles_;
}

// Makes the widgets, then the layouts, then the connections. It needs program_ and files_ ready,
// which is why the constructor calls it from its body. The connections come last because they use
// pointers that the option builders set.
void ImportForm::build() {
    const ProgramTexts &texts = textsOf(program_);
    const bool abem = program_ == Program::Abem;
    setWindowTitle(QString::fromLatin1(texts.caption));
    setFont(verdana(9.75));

    // The controls are made in the window's tab order; the layouts below place them. Every control is at
    // least its design size, so that the window keeps its design at the usual font and grows with a larger
    // one until every text shows whole.
    auto *openFrame = outerFrame(this, "frmOpen", 569, texts.frameCaption);
    // Made without a parent and filled first by the option builder, then with step 3 below; it
    // goes to the frame only when complete.
    auto *openRows = new QVBoxLayout;
    openRows->setSpacing(0);
    // Called before the step 3 controls are made, since Qt's default tab order follows the order
    // of creation. Each builder also sets the member pointers that the rest of the class uses for
    // its program.
    if (abem)
        buildAbemOptions(openFrame, openRows);
    else
        buildStgOptions(openFrame, openRows);

    auto *label1 = stepLabel(openFrame, "Label1", 213, 17, tr("3. Add selected file to data-set"));
    auto *appendButton = pictureButton(openFrame, "cmdAppend", 35, 29, QStyle::SP_ArrowDown,
                                       abem ? tr("Append ABEM measurements to data-set")
                                            : tr("Append STG measurements to data-set"));
    auto *label3 = control<QLabel>(openFrame, "Label3", 73, 20, tr("Append file"));
    auto *label18 = control<QLabel>(openFrame, "Label18", 144, 17, tr("File/Cable name"));
    files_.setFixedRows(1);
    // Column widths are in twips, not pixels; they are divided by kTwipsPerPixel below, where the
    // view's width is worked out.
    const int columnWidth = abem ? 3500 : 2600;
    for (int c = 0; c < 2; ++c) {
        files_.setColWidth(c, columnWidth);
        files_.setBold(0, c, true);
    }
    files_.setText(0, 0, texts.fileColumn);
    files_.setText(0, 1, "Cable Name");
    flxFiles_ = new GridView(files_, openFrame);
    flxFiles_->setObjectName(QStringLiteral("flxFiles"));
    flxFiles_->setFont(verdana(8.25));
    flxFiles_->setToolTip(tr("Click the \"Cable Name\" column cells to change the cable identifiers"));
    // The file table is taller than the original design (five rows rather than one or two): a header and
    // five rows of its font, never less than the design gives it.
    const int tableExtra = 60;
    const int rowsHeight = 6 * (QFontMetrics(flxFiles_->font()).height() + 6) + 4;
    // Its headings show whole at any font; the file names keep the design widths and are cut at their end
    // as ever, so that the cable name stays in view.
    flxFiles_->refresh();
    fitSetWidths(*flxFiles_, 1);
    flxFiles_->refresh();
    // Read after fitSetWidths(), so that a column widened for its heading counts in full. The
    // twips are summed before the division, so rounding down happens once.
    const int columns = (files_.colWidth(0) + files_.colWidth(1)) / GridView::kTwipsPerPixel;
    // Room for both columns, the border on each side and a vertical scroll bar, so that the bar's
    // appearance does not push the cable names out of view. The design width, 520 or 357 pixels,
    // is the floor.
    flxFiles_->setMinimumWidth(
        std::max(abem ? 520 : 357, columns + 2 * flxFiles_->frameWidth() +
                                       flxFiles_->style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    // With a font 14 pixels high the rows need 6 * (14 + 6) + 4 = 124 pixels. The ABEM floor is 63
    // + 60 = 123, so the rows win by one pixel; the STG floor is 91 + 60 = 151, which holds until
    // the font is 19 pixels high and the rows need 154.
    flxFiles_->setFixedHeight(std::max((abem ? 63 : 91) + tableExtra, rowsHeight));
    // The cable-name editor is laid over a cell of the table when it opens.
    auxiliaryEdit_ = named<QLineEdit>(openFrame, "txtAux");
    // Hidden explicitly, because a child widget otherwise appears together with its window. It is
    // in no layout, so filesDoubleClicked() has to place it each time.
    auxiliaryEdit_->hide();

    auto *frame4 = outerFrame(this, "Frame4", 299, tr("VIEW DATA"));
    auto *electrodesButton = pictureButton(frame4, "cmdElec", 35, 29, QStyle::SP_FileDialogDetailedView,
                                           tr("View/modify electrodes"));
    auto *label15 = control<QLabel>(frame4, "Label15", 169, 21, tr("View/Modify electrodes"));
    auto *quadrupolesButton = pictureButton(frame4, "cmdQuad", 35, 29, QStyle::SP_FileDialogListView,
                                            tr("View/Filter quadrupoles and measurements"));
    auto *label16 = control<QLabel>(frame4, "Label16", 228, 21, tr("View quadrupoles and measurements"));

    auto *frame5 = outerFrame(this, "Frame5", 262, tr("SAVE DATA FILE"));
    auto *saveButton =
        pictureButton(frame5, "cmdSave", 35, 29, QStyle::SP_DialogSaveButton, tr("Save Quarvo data file"));
    auto *label13 = control<QLabel>(frame5, "Label13", 129, 20, tr("Save data file"));
    // Nothing is connected to this box: save() reads it when the file is written, so ticking it
    // does not touch the data set or the review window.
    configCheck_ = control<QCheckBox>(frame5, "chkConfig", 155, 25, tr("Convert feet to meters"));
    configCheck_->setToolTip(abem ? tr("Check to convert electrode coordinates from feet to meters")
                                  : tr("Check to convert feet to meters for the coordinates of electrodes"));
    auto *command1 = pictureButton(frame5, "Command1", 35, 29, QStyle::SP_DialogHelpButton, tr("Run Help"));
    auto *label4 = control<QLabel>(frame5, "Label4", 129, 21, tr("Help and Credits"));

    // Step 3: the append button with its caption, and the file table under its own caption.
    openRows->addSpacing(abem ? 8 : 10);
    QHBoxLayout *step3 = row(0);
    step3->addWidget(label1);
    step3->addStretch(1);
    openRows->addLayout(step3);
    // Shared by both branches below: the ABEM window gives it a row of its own above the table,
    // the STG window puts it in a column to the table's left.
    QHBoxLayout *appendRow = row(abem ? 14 : 21);
    appendRow->addWidget(label3);
    appendRow->addSpacing(4);
    appendRow->addWidget(appendButton, 0, Qt::AlignTop);
    if (abem) {
        appendRow->addStretch(1);
        openRows->addLayout(appendRow);
        QHBoxLayout *caption = row(14);
        caption->addWidget(label18);
        caption->addStretch(1);
        openRows->addLayout(caption);
        QHBoxLayout *table = row(14);
        table->addWidget(flxFiles_, 1);
        openRows->addLayout(table, 1);
    } else {
        // The append button stands level with the table's top, its caption beside it.
        auto *left = new QVBoxLayout;
        left->setSpacing(0);
        // Leaves as much height as the caption above the table asks for, so that both columns
        // start their main item at the same level.
        left->addSpacing(label18->sizeHint().height());
        left->addLayout(appendRow);
        left->addStretch(1);
        auto *right = new QVBoxLayout;
        right->setSpacing(0);
        right->addWidget(label18);
        right->addWidget(flxFiles_, 1);
        QHBoxLayout *step3Row = row(0);
        step3Row->addLayout(left);
        step3Row->addSpacing(49);
        step3Row->addLayout(right, 1);
        openRows->addLayout(step3Row, 1);
    }
    frameMargins(openFrame, openRows, 14, 18, 11);
    // Takes ownership of the rows and their nested layouts. The widgets in them were made as
    // children of openFrame already, so none changes its parent here.
    openFrame->setLayout(openRows);

    auto *viewGrid = new QGridLayout(frame4);
    frameMargins(frame4, viewGrid, 16, 10, 6);
    viewGrid->setHorizontalSpacing(5);
    viewGrid->setVerticalSpacing(10);
    viewGrid->addWidget(electrodesButton, 0, 0);
    viewGrid->addWidget(label15, 0, 1);
    viewGrid->addWidget(quadrupolesButton, 1, 0);
    viewGrid->addWidget(label16, 1, 1);
    viewGrid->setColumnStretch(1, 1);
    // Row 2 holds nothing and takes the stretch. When the neighbouring frame is taller, the spare
    // height gathers there and the two buttons stay together at the top; row 3 of the save frame
    // does the same.
    viewGrid->setRowStretch(2, 1);

    auto *saveGrid = new QGridLayout(frame5);
    frameMargins(frame5, saveGrid, 7, 10, 4);
    saveGrid->setHorizontalSpacing(7);
    saveGrid->setVerticalSpacing(0);
    saveGrid->addWidget(saveButton, 0, 0);
    saveGrid->addWidget(label13, 0, 1);
    saveGrid->addWidget(configCheck_, 1, 1);
    saveGrid->addWidget(command1, 2, 0);
    saveGrid->addWidget(label4, 2, 1);
    saveGrid->setColumnStretch(1, 1);
    saveGrid->setRowStretch(3, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(14, 14, 13, 12);
    page->setSpacing(10);
    page->addWidget(openFrame, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(9);
    bottom->addWidget(frame4);
    bottom->addWidget(frame5);
    page->addLayout(bottom);
    // The window is not resized by hand: it keeps the size its layout asks for, the design size at the
    // usual font, larger with a larger font.
    page->setSizeConstraint(QLayout::SetFixedSize);

    // The lambda drops the result of append(). Nothing is lost by it, since each path that returns
    // false has already shown its message through fail().
    connect(appendButton, &QPushButton::clicked, this, [this] { append(); });
    connect(electrodesButton, &QPushButton::clicked, this, &ImportForm::reviewElectrodes);
    connect(quadrupolesButton, &QPushButton::clicked, this, &ImportForm::reviewQuadrupoles);
    connect(saveButton, &QPushButton::clicked, this, &ImportForm::save);
    connect(command1, &QPushButton::clicked, this, &ImportForm::help);
    // An open cable name is committed in three ways: Return in the editor, a left press in the
    // table, or a double click in the table. All three end in commitCableName().
    connect(flxFiles_, &GridView::cellDoubleClicked, this, &ImportForm::filesDoubleClicked);
    connect(flxFiles_, &GridView::mousePressed, this, &ImportForm::filesMousePressed);
    connect(auxiliaryEdit_, &QLineEdit::returnPressed, this, &ImportForm::commitCableName);
    // Each option group is exclusive on its own: a frame's automatic exclusivity would take the
    // numbering options inside the importing-options frame into the same group.
    auto *profileGroup = new QButtonGroup(this);
    profileGroup->setObjectName(QStringLiteral("profileGroup"));
    // Uses clicked rather than toggled, because setChecked() does not emit clicked. The enabled
    // states therefore change only on a real click or a direct call of optionClicked(), and the
    // states at opening are set by the builders.
    const auto joinOptions = [&](QRadioButton *button) {
        profileGroup->addButton(button);
        connect(button, &QRadioButton::clicked, this, &ImportForm::optionClicked);
    };
    // Only the list of the current program has been filled, so one of these two loops has nothing
    // to do and no test of program_ is needed.
    for (const auto &choice : abemOptions_)
        joinOptions(choice.first);
    for (const auto &choice : stgOptions_)
        joinOptions(choice.first);
    auto *numberingGroup = new QButtonGroup(this);
    numberingGroup->setObjectName(QStringLiteral("numberingGroup"));
    // The id of each button is its index in numberingOptions_. These buttons call no handler:
    // append() reads the checked one when it runs.
    for (int i = 0; i < 4; ++i)
        numberingGroup->addButton(numberingOptions_[i], i);
}

namespace {

// A caption or control alone on its row, after an indent from the frame's text column.
void addRow(QVBoxLayout *rows, int indent, QWidget *w) {
    QHBoxLayout *line = row(indent);
    line->addWidget(w);
    line->addStretch(1);
    rows->addLayout(line);
}

} // namespace

// Besides making the controls, this sets the pointers that takeChosen() and optionClicked() rely
// on for ABEM. conversionEdit_ and conversionButton_ serve the electrode coordinates file here,
// while the STG window uses the same two members for its conversion table.
void ImportForm::buildAbemOptions(QGroupBox *f, QVBoxLayout *rows) {
    auto *lblBin = stepLabel(f, "lblBin", 256, 21, tr("1. Select ABEM file (AMP or TXT)"));
    stgEdit_ = fileBox(f, "txtSTG", tr("AMP file name"));
    auto *stgButton = pictureButton(f, "cmdSTG", 35, 21, QStyle::SP_DirOpenIcon, tr("Select ABEM file"));
    auto *label2 = stepLabel(f, "Label2", 137, 21, tr("2. Importing options"));
    auto *coordinatesOption = control<QRadioButton>(f, "optProfile(0)", 321, 15,
                                                    tr("Link ABEM file to Electrode coordinates file"));
    coordinatesOption->setToolTip(
        tr("4 or 5 columns file depending on the Cable/TakeOut numbering: [ElectrodeID; x; "
           "y; z] or [Cable; TakeOut; x; y; z]"));
    conversionEdit_ = fileBox(f, "txtConversion", tr("Electrode coordinates file name"));
    conversionButton_ = pictureButton(f, "cmdConversion", 35, 21, QStyle::SP_DirOpenIcon,
                                      tr("Select text file with electrode coordinates"));
    cableElectrodeCheck_ = control<QCheckBox>(f, "chkCableElec", 344, 16, tr("Use Cable/TakeOut numbering"));
    cableElectrodeCheck_->setToolTip(
        tr("Check this option to use the Cable/TakeOut numbering for electrodes"));
    // The window's size follows its layout, so without the reserved room the window would change
    // height whenever this box appears or goes. It starts hidden, and takeChosen() shows it once
    // an accepted instrument file is not of the text kind.
    keepRoomWhenHidden(cableElectrodeCheck_);
    cableElectrodeCheck_->hide();
    headerSpacingOption_ =
        control<QRadioButton>(f, "optProfile(1)", 228, 31, tr("Use file header spacing (2D profile)"));
    headerSpacingOption_->setToolTip(tr("Use the electrodes spacing defined in the AMP file header"));
    numberingFrame_ = control<QGroupBox>(f, "frmNumbering", 272, 66, tr("Electrodes numbering options"));
    auto *fileCoordinatesOption =
        control<QRadioButton>(f, "optProfile(2)", 232, 24, tr("Use file quadrupoles coordinates"));
    fileCoordinatesOption->setToolTip(
        tr("Automatic numbering for electrodes based on coordinates of AMP quadrupoles"));
    // The option checked at opening; selectedAbemOption() names the same one as its fallback, so
    // change both together.
    fileCoordinatesOption->setChecked(true);
    // selectedAbemOption() looks up the checked button in this list, and build() takes the members
    // of the exclusive group from it. A new option needs an entry here to be both selectable and
    // exclusive.
    abemOptions_ = {{coordinatesOption, AbemImport::CoordinatesFile},
                    {headerSpacingOption_, AbemImport::HeaderSpacing},
                    {fileCoordinatesOption, AbemImport::FileCoordinates}};
    snakeCheck_ = control<QCheckBox>(f, "chkSnake", 57, 17, tr("Snake"));
    snakeCheck_->setToolTip(tr("Check for 3D arrangements using a \"snake\" numbering"));
    snakeCheck_->setChecked(true);
    connect(stgButton, &QPushButton::clicked, this, &ImportForm::chooseInstrumentFile);
    connect(conversionButton_, &QPushButton::clicked, this,
            [this] { chooseSecondFile(FileKind::Coordinates); });

    // Needs numberingFrame_, which it fills with children and a layout, so it must come after the
    // frame is made.
    buildNumbering();

    rows->addSpacing(7);
    addRow(rows, 0, lblBin);
    rows->addLayout(fileRow(stgEdit_, stgButton));
    rows->addSpacing(6);
    addRow(rows, 0, label2);
    rows->addSpacing(4);
    addRow(rows, 21, coordinatesOption);
    rows->addLayout(fileRow(conversionEdit_, conversionButton_));
    rows->addSpacing(3);
    addRow(rows, 42, cableElectrodeCheck_);
    rows->addSpacing(7);
    // The layout options to the left, the numbering options and the snake order to the right.
    auto *options = new QVBoxLayout;
    options->setSpacing(12);
    options->addWidget(headerSpacingOption_);
    options->addWidget(fileCoordinatesOption);
    options->addStretch(1);
    auto *numbering = new QVBoxLayout;
    numbering->setSpacing(4);
    numbering->addWidget(numberingFrame_);
    QHBoxLayout *snake = row(7);
    snake->addWidget(snakeCheck_);
    snake->addStretch(1);
    numbering->addLayout(snake);
    QHBoxLayout *both = row(21);
    both->addLayout(options);
    both->addStretch(1);
    both->addSpacing(13);
    both->addLayout(numbering);
    rows->addLayout(both);
}

// The STG counterpart of buildAbemOptions(). It alone sets sequenceEdit_ and sequenceButton_, and
// it leaves cableElectrodeCheck_ and headerSpacingOption_ null.
void ImportForm::buildStgOptions(QGroupBox *f, QVBoxLayout *rows) {
    auto *lblBin = stepLabel(f, "lblBin", 137, 21, tr("1. Select STG file"));
    stgEdit_ = fileBox(f, "txtSTG", tr("STG file name"));
    auto *stgButton = pictureButton(f, "cmdSTG", 35, 21, QStyle::SP_DirOpenIcon, tr("Select STG file"));
    auto *label2 = stepLabel(f, "Label2", 137, 21, tr("2. Importing options"));
    auto *sequenceOption =
        control<QRadioButton>(f, "optProfile(0)", 273, 15, tr("Link STG file to sequence TXT file"));
    sequenceEdit_ = fileBox(f, "txtSeq", tr("TXT Sequence file name"));
    sequenceButton_ =
        pictureButton(f, "cmdSeq", 35, 21, QStyle::SP_DirOpenIcon, tr("Select TXT sequence file"));
    // Disabled by hand, as are the conversion button and the snake box below: the window opens
    // with the 2D profile option checked, and optionClicked() has not yet run to set the states
    // for it.
    sequenceButton_->setEnabled(false);
    auto *conversionOption = control<QRadioButton>(f, "optProfile(1)", 321, 15,
                                                   tr("Link STG file to Conversion Table for electrodes"));
    conversionEdit_ = fileBox(f, "txtConversion", tr("Conversion Table file name"));
    conversionButton_ = pictureButton(
        f, "cmdConversion", 35, 21, QStyle::SP_DirOpenIcon,
        tr("Conversion Table for electrodes: elec_ID, X_Stg, Y_Stg, Z_Stg, X_New, Y_New, Z_New"));
    conversionButton_->setEnabled(false);
    auto *profileOption = control<QRadioButton>(f, "optProfile(2)", 137, 17, tr("2D profile import"));
    profileOption->setToolTip(tr("Automatic numbering for electrodes arranged into 2D shape"));
    profileOption->setChecked(true);
    numberingFrame_ = control<QGroupBox>(f, "frmNumbering", 272, 66, tr("Numbering options"));
    auto *gridOption = control<QRadioButton>(f, "optProfile(3)", 113, 17, tr("3D grid import"));
    gridOption->setToolTip(tr("Automatic numbering for electrodes arranged into 3D shape"));
    stgOptions_ = {{sequenceOption, StgImport::SequenceFile},
                   {conversionOption, StgImport::ConversionTable},
                   {profileOption, StgImport::Profile2D},
                   {gridOption, StgImport::Grid3D}};
    snakeCheck_ = control<QCheckBox>(f, "chkSnake", 57, 17, tr("Snake"));
    // Checked though disabled, so that the tick is already there when an option enables the box,
    // unless the option's own rules change it.
    snakeCheck_->setChecked(true);
    snakeCheck_->setEnabled(false);
    connect(stgButton, &QPushButton::clicked, this, &ImportForm::chooseInstrumentFile);
    connect(sequenceButton_, &QPushButton::clicked, this, [this] { chooseSecondFile(FileKind::Sequence); });
    connect(conversionButton_, &QPushButton::clicked, this,
            [this] { chooseSecondFile(FileKind::ConversionTable); });

    buildNumbering();

    addRow(rows, 0, lblBin);
    rows->addLayout(fileRow(stgEdit_, stgButton));
    rows->addSpacing(6);
    addRow(rows, 0, label2);
    addRow(rows, 22, sequenceOption);
    rows->addLayout(fileRow(sequenceEdit_, sequenceButton_));
    rows->addSpacing(10);
    addRow(rows, 21, conversionOption);
    rows->addLayout(fileRow(conversionEdit_, conversionButton_));
    rows->addSpacing(10);
    // The layout options to the left, the 3D grid's snake order beside its option, the numbering options
    // to the right.
    auto *options = new QVBoxLayout;
    options->setSpacing(11);
    options->addWidget(profileOption);
    QHBoxLayout *grid = row(0);
    grid->addWidget(gridOption);
    grid->addSpacing(41);
    grid->addWidget(snakeCheck_);
    options->addLayout(grid);
    options->addStretch(1);
    QHBoxLayout *both = row(21);
    both->addLayout(options);
    both->addStretch(1);
    both->addSpacing(13);
    both->addWidget(numberingFrame_, 0, Qt::AlignTop);
    rows->addLayout(both);
}

// Fills the numbering frame for either program. The buttons stand in the order of
// kNumberingOptions, since selectedNumbering() matches the two by index; reordering the captions
// alone would change what each one selects.
void ImportForm::buildNumbering() {
    numberingLabel_ = control<QLabel>(numberingFrame_, "lblNumbering", 145, 17, tr("Start numbering along:"));
    const char *names[] = {"optNumbering(0)", "optNumbering(1)", "optNumbering(2)", "optNumbering(3)"};
    const char *captions[] = {"Xmin", "Xmax", "Ymin ", "Ymax"};
    // Each option's room in the design, up to where the next one starts.
    const int gap = 6;
    // The gap between options is taken off the design's room: Xmin has 56 pixels up to the next
    // option, so its button gets 50 and the layout adds the other 6. The last option has no
    // neighbour and keeps all 57.
    const int widths[] = {56 - gap, 70 - gap, 63 - gap, 57};
    auto *options = new QHBoxLayout;
    options->setSpacing(gap);
    options->addSpacing(13);
    for (int i = 0; i < 4; ++i) {
        numberingOptions_[i] = control<QRadioButton>(numberingFrame_, names[i], widths[i], 17, captions[i]);
        options->addWidget(numberingOptions_[i]);
    }
    options->addStretch(1);
    auto *frame = new QVBoxLayout(numberingFrame_);
    frameMargins(numberingFrame_, frame, 8, 5, 4);
    frame->setSpacing(4);
    frame->addWidget(numberingLabel_);
    frame->addLayout(options);
    // One option is checked from the start, and the exclusive group made in build() keeps it so,
    // which means append() finds a numbering start without asking the user.
    numberingOptions_[0]->setChecked(true);
}

AbemImport ImportForm::selectedAbemOption() const {
    for (const auto &[button, option] : abemOptions_)
        if (button->isChecked())
            return option;
    // The group keeps one option checked from the start; this is the one the window opens with.
    return AbemImport::FileCoordinates;
}

// Finds the checked button in the list filled by buildStgOptions(). For the ABEM window that list
// is empty and the answer is None.
StgImport ImportForm::selectedStgOption() const {
    for (const auto &[button, option] : stgOptions_)
        if (button->isChecked())
            return option;
    return StgImport::None;
}

// Index i stands for the same option in both arrays; the member array takes its length from
// kNumberingOptions, so the loop stays within both.
NumberingOption ImportForm::selectedNumbering() const {
    for (std::size_t i = 0; i < kNumberingOptions.size(); ++i)
        if (numberingOptions_[i]->isChecked())
            return kNumberingOptions[i];
    return NumberingOption::None;
}

void ImportForm::showNotice(const Notice &notice) {
    prompt_.message(notice.text, notice.title, {PromptButtons::Ok, iconOf(notice.icon)});
}

// For failures and refusals, with the warning title and critical icon. Messages that bring their
// own title and icon go through showNotice() instead.
void ImportForm::fail(const std::string &message) {
    prompt_.message(message, kWarningTitle, {PromptButtons::Ok, PromptIcon::Critical});
}

// Checks a picked file and, if it is accepted, stores its path and shows its name. Notice and
// acceptance are separate: an accepted file may still bring a message. A refused file changes
// nothing, so the earlier choice of that kind stays in force.
bool ImportForm::takeChosen(FileKind kind, const std::string &path) {
    const FileChoice choice = checkChosenFile(program_, kind, path);
    if (choice.notice)
        showNotice(*choice.notice);
    if (!choice.accepted)
        return false;
    const QString name = QString::fromStdString(choice.shownName);
    switch (kind) {
    case FileKind::Instrument:
        instrumentFile_ = path;
        stgEdit_->setText(name);
        // The two controls below exist only in the ABEM window; the test keeps the STG window away
        // from null pointers.
        if (program_ == Program::Abem) {
            // Cleared as well as hidden, because append() reads the tick whether or not the box
            // can be seen. A tick left from an earlier AMP file would otherwise go along with a
            // text file.
            if (choice.abemText)
                cableElectrodeCheck_->setChecked(false);
            cableElectrodeCheck_->setVisible(!choice.abemText);
            headerSpacingOption_->setEnabled(!choice.abemText);
        }
        break;
    case FileKind::Coordinates:
        coordinatesFile_ = path;
        conversionEdit_->setText(name);
        break;
    case FileKind::Sequence:
        sequenceFile_ = path;
        sequenceEdit_->setText(name);
        break;
    case FileKind::ConversionTable:
        conversionFile_ = path;
        conversionEdit_->setText(name);
        break;
    }
    return true;
}

void ImportForm::chooseInstrumentFile() {
    // The dialog object is shared by the open and save commands, so name, title and filter are set
    // anew before each use; a leftover name from another command would otherwise be offered here.
    dialog_.fileName.clear();
    if (program_ == Program::Abem) {
        dialog_.title = "Select AMP file";
        dialog_.filter = "AMP (*.AMP)|*.AMP| TXT (*.TXT)|*.TXT|";
    } else {
        dialog_.title = "Open STG file";
        dialog_.filter = "Stg (*.stg)|*.stg|";
    }
    // Without a path, as when the dialog is cancelled, the current file and options stay as they
    // are.
    if (const auto path = dialog_.showOpen())
        takeChosen(FileKind::Instrument, *path);
}

// For the file that goes with the instrument file. Any kind other than Coordinates or Sequence is
// treated as a conversion table when the last path is chosen, so Instrument must not be passed; it
// has its own method.
void ImportForm::chooseSecondFile(FileKind kind) {
    const std::string &last = kind == FileKind::Coordinates ? coordinatesFile_
                              : kind == FileKind::Sequence  ? sequenceFile_
                                                            : conversionFile_;
    // Not the program's own folder: the second file is most often kept beside the survey's.
    dialog_.fileName = secondFileStart(last, instrumentFile_);
    // A conversion table is as often a comma-separated export as a text file.
    dialog_.filter =
        kind == FileKind::Sequence ? "Txt (*.txt)|*.txt|"
        : kind == FileKind::ConversionTable
            ? "Conversion table (*.txt;*.csv)|*.txt;*.csv| Txt (*.txt)|*.txt| Csv (*.csv)|*.csv| All "
              "(*.*)|*.*|"
            : "Txt (*.txt)|*.txt| All (*.*)|*.*|";
    dialog_.title = kind == FileKind::Coordinates ? "Select Electrode coordinates TXT file"
                    : kind == FileKind::Sequence  ? "Open sequence TXT file"
                                                  : "Open Conversion Table TXT file";
    if (const auto path = dialog_.showOpen())
        takeChosen(kind, *path);
}

// The rules for what each option allows are in applyAbemOption() and applyStgOption(); this only
// carries their result to the widgets. abem_ and stg_ are members, so their state lasts from one
// click to the next.
void ImportForm::optionClicked() {
    if (program_ == Program::Abem) {
        applyAbemOption(selectedAbemOption(), abem_);
        conversionButton_->setEnabled(abem_.coordinatesButton);
        cableElectrodeCheck_->setEnabled(abem_.cableTakeOut);
        numberingFrame_->setEnabled(abem_.numbering);
        snakeCheck_->setEnabled(abem_.snake);
    } else {
        // The tick goes into the state before the rules run and comes back after them, because an
        // STG option may change the tick as well as enable the box. For ABEM only the enabled
        // state is carried over.
        stg_.snakeChecked = snakeCheck_->isChecked();
        applyStgOption(selectedStgOption(), stg_);
        sequenceButton_->setEnabled(stg_.sequenceButton);
        conversionButton_->setEnabled(stg_.conversionButton);
        numberingFrame_->setEnabled(stg_.numbering);
        snakeCheck_->setEnabled(stg_.snake);
        snakeCheck_->setChecked(stg_.snakeChecked);
    }
}

// Works in three stages: check that the needed files are chosen, import into data_, then list the
// new cables. The table is touched only after success, so a refused or failed import adds no row
// to it.
bool ImportForm::append() {
    quarvo::BusyCursor busy;
    const bool abem = program_ == Program::Abem;
    // The option of the other program gets a fixed value just to have one; the abem tests below
    // keep it from being used.
    const AbemImport abemOption = abem ? selectedAbemOption() : AbemImport::FileCoordinates;
    const StgImport stgOption = abem ? StgImport::None : selectedStgOption();
    // The one companion file to check. The 2D profile and 3D grid options also land on
    // conversionFile_ here, which is why appendRefusal() is given the option together with the
    // path.
    const std::string &second = abem                                   ? coordinatesFile_
                                : stgOption == StgImport::SequenceFile ? sequenceFile_
                                                                       : conversionFile_;
    if (const auto refusal = abem ? appendRefusal(abemOption, instrumentFile_, second)
                                  : appendRefusal(stgOption, instrumentFile_, second)) {
        fail(*refusal);
        return false;
    }
    PromptSink sink(prompt_);
    Report report;
    std::vector<FileRow> rows;
    ImportResult status = ImportResult::Failed;
    const NumberingStart start = numberingStart(selectedNumbering());
    // The box states and second file paths are passed as they stand, even when their controls are
    // disabled. The chosen option is passed with them, so the options builder can tell which of
    // them apply.
    if (abem)
        status = importAbem(data_, instrumentFile_,
                            abemOptions(abemOption, start, snakeCheck_->isChecked(),
                                        cableElectrodeCheck_->isChecked(), coordinatesFile_),
                            rows, report, sink);
    else
        status =
            importStg(data_, instrumentFile_,
                      stgOptions(stgOption, start, snakeCheck_->isChecked(), sequenceFile_, conversionFile_),
                      rows, report, sink);
    if (status != ImportResult::Appended) {
        // The importer's description goes on a second line when there is one; otherwise the
        // general sentence stands alone, without an empty line after it.
        fail(report.description.empty()
                 ? std::string("Error in importing data set: data-set not loaded.")
                 : "Error in importing data set: data-set not loaded.\n" + report.description);
        return false;
    }
    // One import may give several rows. Each goes in at the current end: with only the headings
    // present rows() is 1, so the first cable lands in row 1, the next in row 2.
    for (const FileRow &row : rows)
        files_.insertRow(files_.rows(), {row.file, row.cable});
    // The rows went into the grid, not the view, so the view is told to catch up.
    flxFiles_->refresh();
    return true;
}

void ImportForm::openReview(ReviewForm::Mode mode) {
    if (files_.rows() < 2) {
        prompt_.message("No file imported!", kProgramTitle, {PromptButtons::Ok, PromptIcon::None});
        return;
    }
    // Made on first use and kept for later openings. review_ is a QPointer, so if the window has
    // been destroyed meanwhile it reads null and a new one is made.
    if (!review_)
        review_ = new ReviewForm(data_, prompt_, program_);
    // Done on every opening, not only when the window is new, so that a kept window is filled
    // again after further imports.
    if (mode == ReviewForm::Mode::Electrodes)
        review_->displayElectrodes();
    else
        review_->displayQuadrupoles();
    review_->showMaximized();
    review_->setMode(mode);
    // The window may already be open behind this one, in which case showing it is not enough to
    // bring it forward.
    review_->raise();
}

void ImportForm::reviewElectrodes() {
    openReview(ReviewForm::Mode::Electrodes);
}

void ImportForm::reviewQuadrupoles() {
    openReview(ReviewForm::Mode::Quadrupoles);
}

void ImportForm::filesDoubleClicked() {
    // There is one editor and one remembered cell for the whole table, so an open edit is finished
    // before both are reused.
    if (auxiliaryEdit_->isVisible())
        commitCableName();
    const quarvo::Grid::Range &s = files_.selection();
    // Only a cable name below the headings can be edited, and only when the selection stays in
    // that one column. A selection across both columns has col1 0 and col2 1, so it is turned away
    // by the last test.
    if (files_.col() == 0 || files_.rows() < 2 || files_.row() < 1 || s.col2 != files_.col() ||
        s.col1 != s.col2)
        return;
    // Remembered because the current cell may move while the editor is open; the commit must write
    // to the cell where the edit began.
    editRow_ = files_.row();
    editCol_ = files_.col();
    auxiliaryEdit_->setGeometry(flxFiles_->cellRect(editRow_, editCol_));
    auxiliaryEdit_->setText(QString::fromStdString(files_.text(editRow_, editCol_)));
    // With the whole name selected, typing replaces it at once.
    auxiliaryEdit_->selectAll();
    auxiliaryEdit_->show();
    auxiliaryEdit_->raise();
    auxiliaryEdit_->setFocus();
}

void ImportForm::filesMousePressed(Qt::MouseButton button) {
    // Other mouse buttons leave the editor open with its text.
    if (button == Qt::LeftButton && auxiliaryEdit_->isVisible())
        commitCableName();
}

void ImportForm::commitCableName() {
    // Hidden before anything else, so that each way out below closes the editor. On a refusal the
    // typed text is dropped and the old name stays in both the table and the data set.
    auxiliaryEdit_->hide();
    const std::string typed = auxiliaryEdit_->text().toStdString();
    if (const auto refusal = cableNameRefusal(typed)) {
        prompt_.message(*refusal, kWarningTitle, {PromptButtons::Ok, PromptIcon::Exclamation});
        return;
    }
    // editRow_ is 0 until a first edit, so a call without one stops here. The row must exist in
    // the table and in cableNames, as it is used as the index into both.
    if (editRow_ < 1 || editRow_ >= files_.rows() ||
        static_cast<std::size_t>(editRow_) >= data_.cableNames.size())
        return;
    files_.setCurrent(editRow_, editCol_);
    files_.setText(editRow_, editCol_, typed);
    // The table keeps the text as typed, while the data set gets what cableNameOf() makes of it;
    // the two need not be spelled alike.
    data_.cableNames[static_cast<std::size_t>(editRow_)] = cableNameOf(typed);
}

// Everything that can stop the save comes before the writing: no cables, which ends silently, then
// duplicate names, a cancelled dialog and a declined overwrite. Duplicates are checked first so
// that the user is not asked for a name in vain.
void ImportForm::save() {
    if (data_.cableCount() == 0)
        return;
    if (const auto duplicate = duplicateCableMessage(data_.cableNames)) {
        prompt_.message(*duplicate, kWarningTitle, {PromptButtons::Ok, PromptIcon::Exclamation});
        return;
    }
    // Based on the last accepted instrument file, even if that one has not been appended.
    dialog_.fileName = proposedSaveName(instrumentFile_);
    dialog_.title = "Save data file";
    dialog_.filter = "Data file (*.data)|*.data|(*.txt)|*.txt|";
    const auto path = dialog_.showSave();
    if (!path || path->empty())
        return;
    std::error_code ec;
    // Given ec, exists() reports a failed lookup as false instead of throwing. No question is
    // asked then, and the save goes ahead with its own status to judge by.
    if (std::filesystem::exists(*path, ec) &&
        !prompt_.askYesNo(*path + " already exists. Do you want to overwrite it?", "Save as",
                          PromptIcon::Exclamation))
        return;
    SaveOptions options;
    options.kind = program_ == Program::Abem ? ConverterKind::Abem : ConverterKind::Stg;
    options.feetToMeters = configCheck_->isChecked();
    Report report;
    StepStatus status = StepStatus::Done;
    {
        quarvo::BusyCursor busy;
        status = saveSchedule(data_, *path, options, report);
    }
    if (status != StepStatus::Done) {
        fail("Error in saving data file: " + report.description);
        return;
    }
    prompt_.message(savedMessage(*path), kProgramTitle, {PromptButtons::Ok, PromptIcon::Information});
}

void ImportForm::help() {
    // The help file's name depends on the program, and it is looked for beside the program, not in
    // the current folder. Only the Missing result is reported to the user.
    const QString page = quarvo::besideProgram(QString::fromLatin1(textsOf(program_).helpFile));
    if (quarvo::showHelp(page) == quarvo::HelpShown::Missing)
        prompt_.message(quarvo::helpNotFound(page), kWarningTitle,
                        {PromptButtons::Ok, PromptIcon::Exclamation});
}

} // namespace conv::ui
