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
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <filesystem>

namespace conv::ui {

using namespace conv::review;
using quarvo::GridView;
using quarvo::PromptButtons;
using quarvo::PromptIcon;

namespace {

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
    quarvo::Prompt &prompt_;
};

QPushButton *pictureButton(QWidget *parent, const char *name, int left, int top, int width, int height,
                           QStyle::StandardPixmap icon, const QString &tip) {
    auto *button = make<QPushButton>(parent, name, left, top, width, height);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    return button;
}

QLabel *stepLabel(QWidget *parent, const char *name, int left, int top, int width, int height,
                  const QString &text) {
    auto *label = make<QLabel>(parent, name, left, top, width, height, text);
    label->setFont(verdana(8.25, /*bold=*/true));
    return label;
}

QGroupBox *outerFrame(QWidget *parent, const char *name, int left, int top, int width, int height,
                      const QString &title) {
    auto *frame = make<QGroupBox>(parent, name, left, top, width, height, title);
    frame->setFont(verdana(9.75, /*bold=*/true));
    return frame;
}

QLineEdit *fileBox(QWidget *parent, const char *name, int left, int top, const QString &tip) {
    auto *box = make<QLineEdit>(parent, name, left, top, 6855, 315);
    box->setReadOnly(true);
    box->setToolTip(tip);
    return box;
}

} // namespace

ImportForm::ImportForm(Program program, quarvo::Prompt &prompt, quarvo::FileDialog &dialog, QWidget *parent)
    : QWidget(parent), program_(program), prompt_(prompt), dialog_(dialog), files_(1, 2) {
    setObjectName(QStringLiteral("frmImport"));
    build();
}

ImportForm::~ImportForm() {
    if (review_)
        delete review_.data();
    // The file list's view listens to the grid, which is a member: the view goes first.
    delete flxFiles_;
}

void ImportForm::build() {
    const ProgramTexts &texts = textsOf(program_);
    const bool abem = program_ == Program::Abem;
    setWindowTitle(QString::fromLatin1(texts.caption));
    setFont(verdana(9.75));
    // The file table is taller than the original design (five rows rather than one or two), and the
    // window with it.
    const int tableExtra = 900;
    setFixedSize(twips(8940), twips((abem ? 8400 : 8475) + tableExtra));

    auto *openFrame =
        outerFrame(this, "frmOpen", 210, 210, 8535, (abem ? 6360 : 6255) + tableExtra, texts.frameCaption);
    if (abem)
        buildAbemOptions(openFrame);
    else
        buildStgOptions(openFrame);

    stepLabel(openFrame, "Label1", 210, 4200, 3195, 255, tr("3. Add selected file to data-set"));
    const int appendTop = abem ? 4515 : 4725;
    auto *appendButton = pictureButton(
        openFrame, "cmdAppend", abem ? 1575 : 1680, appendTop, 525, 435, QStyle::SP_ArrowDown,
        abem ? tr("Append ABEM measurements to data-set") : tr("Append STG measurements to data-set"));
    make<QLabel>(openFrame, "Label3", abem ? 420 : 525, appendTop + 105, 1095, 300, tr("Append file"));
    make<QLabel>(openFrame, "Label18", abem ? 420 : 2940, abem ? 4980 : 4455, 2160, 255,
                 tr("File/Cable name"));
    files_.setFixedRows(1);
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
    if (abem)
        place(flxFiles_, 420, 5250, 7800, 945 + tableExtra);
    else
        place(flxFiles_, 2940, 4725, 5355, 1365 + tableExtra);
    auxiliaryEdit_ = make<QLineEdit>(openFrame, "txtAux", abem ? 6825 : 1365, abem ? 4725 : 5565, 1170, 255);
    auxiliaryEdit_->hide();

    auto *frame4 = outerFrame(this, "Frame4", 210, 6615 + tableExtra, 4485, 1680, tr("VIEW DATA"));
    auto *electrodesButton = pictureButton(frame4, "cmdElec", 240, 360, 525, 435,
                                           QStyle::SP_FileDialogDetailedView, tr("View/modify electrodes"));
    make<QLabel>(frame4, "Label15", 840, 480, 2535, 315, tr("View/Modify electrodes"));
    auto *quadrupolesButton =
        pictureButton(frame4, "cmdQuad", 240, 960, 525, 435, QStyle::SP_FileDialogListView,
                      tr("View/Filter quadrupoles and measurements"));
    make<QLabel>(frame4, "Label16", 840, 1050, 3420, 315, tr("View quadrupoles and measurements"));

    auto *frame5 = outerFrame(this, "Frame5", 4830, 6615 + tableExtra, 3930, 1680, tr("SAVE DATA FILE"));
    auto *saveButton = pictureButton(frame5, "cmdSave", 105, 315, 525, 435, QStyle::SP_DialogSaveButton,
                                     tr("Save Quarvo data file"));
    make<QLabel>(frame5, "Label13", 735, 420, 1935, 300, tr("Save data file"));
    configCheck_ = make<QCheckBox>(frame5, "chkConfig", 735, 735, 2325, 375, tr("Convert feet to meters"));
    configCheck_->setToolTip(abem ? tr("Check to convert electrode coordinates from feet to meters")
                                  : tr("Check to convert feet to meters for the coordinates of electrodes"));
    auto *command1 =
        pictureButton(frame5, "Command1", 105, 1155, 525, 435, QStyle::SP_DialogHelpButton, tr("Run Help"));
    make<QLabel>(frame5, "Label4", 735, 1260, 1935, 315, tr("Help and Credits"));

    connect(appendButton, &QPushButton::clicked, this, [this] { append(); });
    connect(electrodesButton, &QPushButton::clicked, this, &ImportForm::reviewElectrodes);
    connect(quadrupolesButton, &QPushButton::clicked, this, &ImportForm::reviewQuadrupoles);
    connect(saveButton, &QPushButton::clicked, this, &ImportForm::save);
    connect(command1, &QPushButton::clicked, this, &ImportForm::help);
    connect(flxFiles_, &GridView::cellDoubleClicked, this, &ImportForm::filesDoubleClicked);
    connect(flxFiles_, &GridView::mousePressed, this, &ImportForm::filesMousePressed);
    connect(auxiliaryEdit_, &QLineEdit::returnPressed, this, &ImportForm::commitCableName);
    // Each option group is exclusive on its own: a frame's automatic exclusivity would take the
    // numbering options inside the importing-options frame into the same group.
    auto *profileGroup = new QButtonGroup(this);
    profileGroup->setObjectName(QStringLiteral("profileGroup"));
    const auto joinOptions = [&](QRadioButton *button) {
        profileGroup->addButton(button);
        connect(button, &QRadioButton::clicked, this, &ImportForm::optionClicked);
    };
    for (const auto &choice : abemOptions_)
        joinOptions(choice.first);
    for (const auto &choice : stgOptions_)
        joinOptions(choice.first);
    auto *numberingGroup = new QButtonGroup(this);
    numberingGroup->setObjectName(QStringLiteral("numberingGroup"));
    for (int i = 0; i < 4; ++i)
        numberingGroup->addButton(numberingOptions_[i], i);
}

void ImportForm::buildAbemOptions(QGroupBox *f) {
    stepLabel(f, "lblBin", 210, 420, 3840, 315, tr("1. Select ABEM file (AMP or TXT)"));
    stgEdit_ = fileBox(f, "txtSTG", 765, 750, tr("AMP file name"));
    auto *stgButton =
        pictureButton(f, "cmdSTG", 7740, 750, 525, 315, QStyle::SP_DirOpenIcon, tr("Select ABEM file"));
    stepLabel(f, "Label2", 210, 1155, 2055, 315, tr("2. Importing options"));
    auto *coordinatesOption = make<QRadioButton>(f, "optProfile(0)", 525, 1575, 4815, 225,
                                                 tr("Link ABEM file to Electrode coordinates file"));
    coordinatesOption->setToolTip(
        tr("4 or 5 columns file depending on the Cable/TakeOut numbering: [ElectrodeID; x; "
           "y; z] or [Cable; TakeOut; x; y; z]"));
    conversionEdit_ = fileBox(f, "txtConversion", 780, 1815, tr("Electrode coordinates file name"));
    conversionButton_ = pictureButton(f, "cmdConversion", 7740, 1815, 525, 315, QStyle::SP_DirOpenIcon,
                                      tr("Select text file with electrode coordinates"));
    cableElectrodeCheck_ =
        make<QCheckBox>(f, "chkCableElec", 840, 2205, 5160, 240, tr("Use Cable/TakeOut numbering"));
    cableElectrodeCheck_->setToolTip(
        tr("Check this option to use the Cable/TakeOut numbering for electrodes"));
    cableElectrodeCheck_->hide();
    headerSpacingOption_ = make<QRadioButton>(f, "optProfile(1)", 525, 2625, 3420, 465,
                                              tr("Use file header spacing (2D profile)"));
    headerSpacingOption_->setToolTip(tr("Use the electrodes spacing defined in the AMP file header"));
    numberingFrame_ =
        make<QGroupBox>(f, "frmNumbering", 4200, 2730, 4080, 990, tr("Electrodes numbering options"));
    auto *fileCoordinatesOption =
        make<QRadioButton>(f, "optProfile(2)", 525, 3360, 3480, 360, tr("Use file quadrupoles coordinates"));
    fileCoordinatesOption->setToolTip(
        tr("Automatic numbering for electrodes based on coordinates of AMP quadrupoles"));
    fileCoordinatesOption->setChecked(true);
    abemOptions_ = {{coordinatesOption, AbemImport::CoordinatesFile},
                    {headerSpacingOption_, AbemImport::HeaderSpacing},
                    {fileCoordinatesOption, AbemImport::FileCoordinates}};
    snakeCheck_ = make<QCheckBox>(f, "chkSnake", 4305, 3780, 855, 255, tr("Snake"));
    snakeCheck_->setToolTip(tr("Check for 3D arrangements using a \"snake\" numbering"));
    snakeCheck_->setChecked(true);
    connect(stgButton, &QPushButton::clicked, this, &ImportForm::chooseInstrumentFile);
    connect(conversionButton_, &QPushButton::clicked, this,
            [this] { chooseSecondFile(FileKind::Coordinates); });

    buildNumbering();
}

void ImportForm::buildStgOptions(QGroupBox *f) {
    stepLabel(f, "lblBin", 210, 315, 2055, 315, tr("1. Select STG file"));
    stgEdit_ = fileBox(f, "txtSTG", 765, 645, tr("STG file name"));
    auto *stgButton =
        pictureButton(f, "cmdSTG", 7740, 645, 525, 315, QStyle::SP_DirOpenIcon, tr("Select STG file"));
    stepLabel(f, "Label2", 210, 1050, 2055, 315, tr("2. Importing options"));
    auto *sequenceOption = make<QRadioButton>(f, "optProfile(0)", 540, 1365, 4095, 225,
                                              tr("Link STG file to sequence TXT file"));
    sequenceEdit_ = fileBox(f, "txtSeq", 780, 1620, tr("TXT Sequence file name"));
    sequenceButton_ = pictureButton(f, "cmdSeq", 7740, 1620, 525, 315, QStyle::SP_DirOpenIcon,
                                    tr("Select TXT sequence file"));
    sequenceButton_->setEnabled(false);
    auto *conversionOption = make<QRadioButton>(f, "optProfile(1)", 525, 2205, 4815, 225,
                                                tr("Link STG file to Conversion Table for electrodes"));
    conversionEdit_ = fileBox(f, "txtConversion", 780, 2445, tr("Conversion Table file name"));
    conversionButton_ = pictureButton(
        f, "cmdConversion", 7740, 2445, 525, 315, QStyle::SP_DirOpenIcon,
        tr("Conversion Table for electrodes: elec_ID, X_Stg, Y_Stg, Z_Stg, X_New, Y_New, Z_New"));
    conversionButton_->setEnabled(false);
    auto *profileOption =
        make<QRadioButton>(f, "optProfile(2)", 540, 3030, 2055, 255, tr("2D profile import"));
    profileOption->setToolTip(tr("Automatic numbering for electrodes arranged into 2D shape"));
    profileOption->setChecked(true);
    numberingFrame_ = make<QGroupBox>(f, "frmNumbering", 4200, 3000, 4080, 990, tr("Numbering options"));
    auto *gridOption = make<QRadioButton>(f, "optProfile(3)", 525, 3510, 1695, 255, tr("3D grid import"));
    gridOption->setToolTip(tr("Automatic numbering for electrodes arranged into 3D shape"));
    stgOptions_ = {{sequenceOption, StgImport::SequenceFile},
                   {conversionOption, StgImport::ConversionTable},
                   {profileOption, StgImport::Profile2D},
                   {gridOption, StgImport::Grid3D}};
    snakeCheck_ = make<QCheckBox>(f, "chkSnake", 2835, 3525, 855, 255, tr("Snake"));
    snakeCheck_->setChecked(true);
    snakeCheck_->setEnabled(false);
    connect(stgButton, &QPushButton::clicked, this, &ImportForm::chooseInstrumentFile);
    connect(sequenceButton_, &QPushButton::clicked, this, [this] { chooseSecondFile(FileKind::Sequence); });
    connect(conversionButton_, &QPushButton::clicked, this,
            [this] { chooseSecondFile(FileKind::ConversionTable); });

    buildNumbering();
}

void ImportForm::buildNumbering() {
    numberingLabel_ =
        make<QLabel>(numberingFrame_, "lblNumbering", 120, 315, 2175, 255, tr("Start numbering along:"));
    const char *names[] = {"optNumbering(0)", "optNumbering(1)", "optNumbering(2)", "optNumbering(3)"};
    const char *captions[] = {"Xmin", "Xmax", "Ymin ", "Ymax"};
    const int lefts[] = {315, 1155, 2205, 3150};
    for (int i = 0; i < 4; ++i)
        numberingOptions_[i] =
            make<QRadioButton>(numberingFrame_, names[i], lefts[i], 630, 855, 255, captions[i]);
    numberingOptions_[0]->setChecked(true);
}

AbemImport ImportForm::selectedAbemOption() const {
    for (const auto &[button, option] : abemOptions_)
        if (button->isChecked())
            return option;
    // The group keeps one option checked from the start; this is the one the window opens with.
    return AbemImport::FileCoordinates;
}

StgImport ImportForm::selectedStgOption() const {
    for (const auto &[button, option] : stgOptions_)
        if (button->isChecked())
            return option;
    return StgImport::None;
}

int ImportForm::selectedNumbering() const {
    for (int i = 0; i < 4; ++i)
        if (numberingOptions_[i]->isChecked())
            return i;
    return -1;
}

void ImportForm::showNotice(const Notice &notice) {
    prompt_.message(notice.text, notice.title, {PromptButtons::Ok, iconOf(notice.icon)});
}

void ImportForm::fail(const std::string &message) {
    prompt_.message(message, kWarningTitle, {PromptButtons::Ok, PromptIcon::Critical});
}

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
        if (program_ == Program::Abem) {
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
    dialog_.fileName.clear();
    if (program_ == Program::Abem) {
        dialog_.title = "Select AMP file";
        dialog_.filter = "AMP (*.AMP)|*.AMP| TXT (*.TXT)|*.TXT|";
    } else {
        dialog_.title = "Open STG file";
        dialog_.filter = "Stg (*.stg)|*.stg|";
    }
    if (const auto path = dialog_.showOpen())
        takeChosen(FileKind::Instrument, *path);
}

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

void ImportForm::optionClicked() {
    if (program_ == Program::Abem) {
        applyAbemOption(selectedAbemOption(), abem_);
        conversionButton_->setEnabled(abem_.coordinatesButton);
        cableElectrodeCheck_->setEnabled(abem_.cableTakeOut);
        numberingFrame_->setEnabled(abem_.numbering);
        snakeCheck_->setEnabled(abem_.snake);
    } else {
        stg_.snakeChecked = snakeCheck_->isChecked();
        applyStgOption(selectedStgOption(), stg_);
        sequenceButton_->setEnabled(stg_.sequenceButton);
        conversionButton_->setEnabled(stg_.conversionButton);
        numberingFrame_->setEnabled(stg_.numbering);
        snakeCheck_->setEnabled(stg_.snake);
        snakeCheck_->setChecked(stg_.snakeChecked);
    }
}

bool ImportForm::append() {
    quarvo::BusyCursor busy;
    const bool abem = program_ == Program::Abem;
    const AbemImport abemOption = abem ? selectedAbemOption() : AbemImport::FileCoordinates;
    const StgImport stgOption = abem ? StgImport::None : selectedStgOption();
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
        fail(report.description.empty()
                 ? std::string("Error in importing data set: data-set not loaded.")
                 : "Error in importing data set: data-set not loaded.\n" + report.description);
        return false;
    }
    for (const FileRow &row : rows)
        files_.insertRow(files_.rows(), {row.file, row.cable});
    flxFiles_->refresh();
    return true;
}

void ImportForm::openReview(ReviewForm::Mode mode) {
    if (files_.rows() < 2) {
        prompt_.message("No file imported!", kProgramTitle, {PromptButtons::Ok, PromptIcon::None});
        return;
    }
    if (!review_)
        review_ = new ReviewForm(data_, prompt_, program_);
    if (mode == ReviewForm::Mode::Electrodes)
        review_->displayElectrodes();
    else
        review_->displayQuadrupoles();
    review_->showMaximized();
    review_->setMode(mode);
    review_->raise();
}

void ImportForm::reviewElectrodes() {
    openReview(ReviewForm::Mode::Electrodes);
}

void ImportForm::reviewQuadrupoles() {
    openReview(ReviewForm::Mode::Quadrupoles);
}

void ImportForm::filesDoubleClicked() {
    if (auxiliaryEdit_->isVisible())
        commitCableName();
    const quarvo::Grid::Range &s = files_.selection();
    if (files_.col() == 0 || files_.rows() < 2 || files_.row() < 1 || s.col2 != files_.col() ||
        s.col1 != s.col2)
        return;
    editRow_ = files_.row();
    editCol_ = files_.col();
    auxiliaryEdit_->setGeometry(flxFiles_->cellRect(editRow_, editCol_));
    auxiliaryEdit_->setText(QString::fromStdString(files_.text(editRow_, editCol_)));
    auxiliaryEdit_->selectAll();
    auxiliaryEdit_->show();
    auxiliaryEdit_->raise();
    auxiliaryEdit_->setFocus();
}

void ImportForm::filesMousePressed(Qt::MouseButton button) {
    if (button == Qt::LeftButton && auxiliaryEdit_->isVisible())
        commitCableName();
}

void ImportForm::commitCableName() {
    auxiliaryEdit_->hide();
    const std::string typed = auxiliaryEdit_->text().toStdString();
    if (const auto refusal = cableNameRefusal(typed)) {
        prompt_.message(*refusal, kWarningTitle, {PromptButtons::Ok, PromptIcon::Exclamation});
        return;
    }
    if (editRow_ < 1 || editRow_ >= files_.rows() ||
        static_cast<std::size_t>(editRow_) >= data_.cableNames.size())
        return;
    files_.setCurrent(editRow_, editCol_);
    files_.setText(editRow_, editCol_, typed);
    data_.cableNames[static_cast<std::size_t>(editRow_)] = cableNameOf(typed);
}

void ImportForm::save() {
    if (data_.cableCount() == 0)
        return;
    if (const auto duplicate = duplicateCableMessage(data_.cableNames)) {
        prompt_.message(*duplicate, kWarningTitle, {PromptButtons::Ok, PromptIcon::Exclamation});
        return;
    }
    dialog_.fileName = proposedSaveName(dialog_.fileName);
    dialog_.title = "Save data file";
    dialog_.filter = "Data file (*.data)|*.data|(*.txt)|*.txt|";
    const auto path = dialog_.showSave();
    if (!path || path->empty())
        return;
    std::error_code ec;
    if (std::filesystem::exists(*path, ec) &&
        !prompt_.askYesNo(*path + " already exists. Do you want to overwrite it?", "Save as",
                          PromptIcon::Exclamation))
        return;
    quarvo::BusyCursor busy;
    SaveOptions options;
    options.kind = program_ == Program::Abem ? ConverterKind::Abem : ConverterKind::Stg;
    options.feetToMeters = configCheck_->isChecked();
    Report report;
    if (saveSchedule(data_, *path, options, report) != StepStatus::Done)
        fail("Error in saving data file: " + report.description);
}

void ImportForm::help() {
    const QString page = quarvo::besideProgram(QString::fromLatin1(textsOf(program_).helpFile));
    if (quarvo::showHelp(page) == quarvo::HelpShown::Missing)
        prompt_.message(quarvo::helpNotFound(page), kWarningTitle,
                        {PromptButtons::Ok, PromptIcon::Exclamation});
}

} // namespace conv::ui
