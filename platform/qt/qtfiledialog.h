// QtFileDialog: the FileDialog of the interactive programs as QFileDialog, owned by a parent window. The
// classic filter becomes Qt's name filters; the dialog opens at startPath(), which preselects the file and
// its folder.
#pragma once

#include "platform/filedialog.h"

class QWidget;

namespace quarvo {

class QtFileDialog : public FileDialog {
public:
    explicit QtFileDialog(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    // Qt's name filter text of a classic filter: "Text (*.txt);;All (*.*)".
    static std::string nameFilters(const std::string &classicFilter);

protected:
    std::optional<std::string> choose(bool save) override;

private:
    QWidget *parent_;
};

} // namespace quarvo
