// QtFileDialog: the FileDialog of the interactive programs as QFileDialog, owned by a parent window. The
// classic filter becomes Qt's name filters; the dialog opens at startPath(), which preselects the file and
// its folder.
#pragma once

#include "platform/filedialog.h"

#include <QFont>
#include <QSize>

class QFileDialog;
class QWidget;

namespace quarvo {

class QtFileDialog : public FileDialog {
public:
    explicit QtFileDialog(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    // Qt's name filter text of a classic filter: "Text (*.txt);;All (*.*)".
    static std::string nameFilters(const std::string &classicFilter);
    // The size the dialog opens at: so many characters and lines of its font, at least what its layout asks
    // for, and no more than most of the screen's free area (`available`; empty for no bound).
    static QSize sizeForFont(const QFont &font, const QSize &layoutHint, const QSize &available);
    // Gives the dialog that size, and the last column of its file list the width left beside the others.
    static void fitToFont(QFileDialog &dialog, const QSize &available);
    static constexpr int kWidthInCharacters = 110;
    static constexpr int kHeightInLines = 30;

protected:
    std::optional<std::string> choose(bool save) override;

private:
    QWidget *parent_;
};

} // namespace quarvo
