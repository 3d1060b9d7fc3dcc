// The forward-modelling workspace of a Survey Design project: the item list and configuration commands beside
// the settings grid, the data input, forward modelling and data saving panels below it, and the mesh size
// summary beside the progress box. The commands are ForwardCommands'; this only shows their results.
#pragma once

#include "mainapp/runs/forwardwork.h"

#include <QObject>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace shell {
class WorkForm;
}

namespace runs {

class ForwardWorkspace : public QObject {
    Q_OBJECT
public:
    // Fills the work form with the workspace's panels; the form owns them and this object.
    ForwardWorkspace(shell::ProjectSession &session, shell::WorkForm &form);
    ~ForwardWorkspace() override;

    ForwardCommands &commands() { return commands_; }
    // CalculateFWMeshDimensions: the five labels of "MESH PARAMETERS".
    void refreshMeshSummary();

private:
    void buildPanels();
    void afterDataLoad();
    void chooseGroup(int index);
    void editCurrentSetting();
    QWidget *find(const QString &name) const;

    shell::ProjectSession &session_;
    shell::WorkForm &form_;
    ForwardCommands commands_;
    int subscription_ = 0;
    QListWidget *list_ = nullptr;
    QCheckBox *ipBox_ = nullptr;
    QCheckBox *includeConfig_ = nullptr;
    QLineEdit *constant_ = nullptr, *percent_ = nullptr;
    QLabel *nodes_ = nullptr, *blocks_ = nullptr, *blocksX_ = nullptr, *blocksY_ = nullptr, *blocksZ_ = nullptr;
};

} // namespace runs
