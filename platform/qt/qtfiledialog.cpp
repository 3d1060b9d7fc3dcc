#include "platform/qt/qtfiledialog.h"

#include <QFileDialog>
#include <QFileInfo>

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

std::optional<std::string> QtFileDialog::choose(bool save) {
    const QString caption = QString::fromStdString(title);
    const QString filters = QString::fromStdString(nameFilters(filter));
    const QString proposed = QString::fromStdString(startPath());
    if (!save && multiSelect) {
        const QStringList paths = QFileDialog::getOpenFileNames(parent_, caption, proposed, filters);
        if (paths.isEmpty())
            return std::nullopt;
        if (paths.size() == 1)
            return paths.front().toStdString();
        std::string result = QFileInfo(paths.front()).absolutePath().toStdString();
        for (const QString &path : paths)
            result += std::string(1, '\0') + QFileInfo(path).fileName().toStdString();
        return result;
    }
    const QString path = save ? QFileDialog::getSaveFileName(parent_, caption, proposed, filters, nullptr,
                                                             QFileDialog::DontConfirmOverwrite)
                              : QFileDialog::getOpenFileName(parent_, caption, proposed, filters);
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

} // namespace quarvo
