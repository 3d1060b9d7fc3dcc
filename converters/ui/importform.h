// The import window of both converters: choose an instrument file and its importing options, append it
// to the data set, rename cables, open the review window, save the solver data file and open the help.
#pragma once

#include "converters/core/dataset.h"
#include "converters/review/importform.h"
#include "converters/ui/reviewform.h"
#include "platform/filedialog.h"
#include "platform/grid.h"
#include "platform/prompt.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace quarvo {
class GridView;
}

namespace conv::ui {

class ImportForm : public QWidget {
    Q_OBJECT
public:
    ImportForm(review::Program program, quarvo::Prompt &prompt, quarvo::FileDialog &dialog,
               QWidget *parent = nullptr);
    ~ImportForm() override;

    ConverterDataset &data() { return data_; }
    quarvo::Grid &files() { return files_; }
    // The review window while it is open, else null.
    ReviewForm *review() const { return review_; }

    // The commands of the window's buttons.
    void chooseInstrumentFile();
    void chooseSecondFile(review::FileKind kind);
    void optionClicked();
    // True when the file was appended.
    bool append();
    void reviewElectrodes();
    void reviewQuadrupoles();
    void save();
    void help();

    // The cable-name editor over the file list.
    void filesDoubleClicked();
    void filesMousePressed(Qt::MouseButton button);
    void commitCableName();

    const std::string &instrumentFile() const { return instrumentFile_; }

private:
    void build();
    // Make the importing options in the window's tab order and lay them out as rows of the frame.
    void buildAbemOptions(QGroupBox *frame, QVBoxLayout *rows);
    void buildStgOptions(QGroupBox *frame, QVBoxLayout *rows);
    void buildNumbering();
    AbemImport selectedAbemOption() const;
    StgImport selectedStgOption() const;
    review::NumberingOption selectedNumbering() const;
    bool takeChosen(review::FileKind kind, const std::string &path);
    void showNotice(const Notice &notice);
    void fail(const std::string &message);
    void openReview(ReviewForm::Mode mode);

    review::Program program_;
    quarvo::Prompt &prompt_;
    quarvo::FileDialog &dialog_;
    ConverterDataset data_;
    quarvo::Grid files_;
    std::string instrumentFile_, coordinatesFile_, sequenceFile_, conversionFile_;
    review::AbemControls abem_;
    review::StgControls stg_;
    int editRow_ = 0, editCol_ = 0;
    QPointer<ReviewForm> review_;

    QLineEdit *stgEdit_ = nullptr, *conversionEdit_ = nullptr, *sequenceEdit_ = nullptr,
              *auxiliaryEdit_ = nullptr;
    QPushButton *conversionButton_ = nullptr, *sequenceButton_ = nullptr;
    QCheckBox *cableElectrodeCheck_ = nullptr, *snakeCheck_ = nullptr, *configCheck_ = nullptr;
    // Each importing option's button with the option it stands for, in the window's order.
    std::vector<std::pair<QRadioButton *, AbemImport>> abemOptions_;
    std::vector<std::pair<QRadioButton *, StgImport>> stgOptions_;
    QRadioButton *headerSpacingOption_ = nullptr;
    QRadioButton *numberingOptions_[review::kNumberingOptions.size()] = {};
    QGroupBox *numberingFrame_ = nullptr;
    QLabel *numberingLabel_ = nullptr;
    quarvo::GridView *flxFiles_ = nullptr;
};

} // namespace conv::ui
