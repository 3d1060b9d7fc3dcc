#include "platform/qt/qtfiledialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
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
    // The list's columns were measured on samples shorter than what they show (a size with its unit, a type
    // name, the date of the user's locale): the size and type fit what they show, and the last column, the
    // date, takes the width left beside the others.
    if (auto *files = dialog.findChild<QTreeView *>("treeView")) {
        QHeaderView *header = files->header();
        for (int column = 1; column + 1 < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setStretchLastSection(true);
    }
    // The places beside the list (the computer, the home folder) show their whole names, once the dialog is
    // shown and its panes have their widths.
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto *places = dialog.findChild<QListView *>("sidebar");
        auto *splitter = dialog.findChild<QSplitter *>("splitter");
        if (!places || !splitter || splitter->count() != 2)
            return;
        const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                           places->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QList<int> sizes = splitter->sizes();
        const int total = sizes[0] + sizes[1];
        if (sizes[0] < wanted && wanted < total / 2)
            splitter->setSizes({wanted, total - wanted});
    });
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
