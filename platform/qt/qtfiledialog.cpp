#include "platform/qt/qtfiledialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace quarvo {

std::string QtFileDialog::nameFilters(const std::string &classicFilter) {
    std::string out;
    for (const auto &[description, patterns] : splitFilter(classicFilter)) {
        std::string spaced = patterns;
        for (char &c : spaced)
            if (c == ';')
                c = ' ';
        if (!out.empty())
            out += ";;";
        // Qt reads the patterns from the parentheses; the description keeps its own text before them.
        const std::size_t paren = description.find('(');
        std::string label = paren == std::string::npos ? description : description.substr(0, paren);
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
        out += label + " (" + spaced + ")";
    }
    return out;
}

QSize QtFileDialog::sizeForFont(const QFont &font, const QSize &layoutHint, const QSize &available) {
    // Qt's own dialog opens at one size whatever the font, which a large font outgrows: the folder path and
    // the last column of the file list (the date) were cut. Its file list sizes its columns from the font
    // alone, so a width and height in characters and lines fit it at every font.
    const QFontMetrics metrics(font);
    const QSize size =
        QSize(metrics.averageCharWidth() * kWidthInCharacters, metrics.lineSpacing() * kHeightInLines)
            .expandedTo(layoutHint);
    return available.isEmpty() ? size : size.boundedTo(available * 0.9);
}

void QtFileDialog::fitToFont(QFileDialog &dialog, const QSize &available) {
    dialog.resize(sizeForFont(dialog.font(), dialog.sizeHint(), available));
    // The list's last column (the date) takes the width left beside the others: the date of the user's
    // locale is longer than the sample its width was measured on.
    if (auto *files = dialog.findChild<QTreeView *>("treeView"))
        files->header()->setStretchLastSection(true);
}

std::optional<std::string> QtFileDialog::choose(bool save) {
    QFileDialog dialog(parent_, QString::fromStdString(title), QString::fromStdString(startPath()),
                       QString::fromStdString(nameFilters(filter)));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    const QScreen *screen =
        parent_ && parent_->screen() ? parent_->screen() : QGuiApplication::primaryScreen();
    fitToFont(dialog, screen ? screen->availableGeometry().size() : QSize());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList paths = dialog.selectedFiles();
    if (paths.isEmpty() || paths.front().isEmpty())
        return std::nullopt;
    if (paths.size() == 1)
        return paths.front().toStdString();
    std::string result = QFileInfo(paths.front()).absolutePath().toStdString();
    for (const QString &path : paths)
        result += std::string(1, '\0') + QFileInfo(path).fileName().toStdString();
    return result;
}

} // namespace quarvo
