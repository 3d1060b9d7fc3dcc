// Text between the plain libraries, which hold UTF-8 std::string, and the Qt forms.
#pragma once

#include <QString>
#include <string>

namespace quarvo {

inline QString qtText(const std::string &text) {
    return QString::fromStdString(text);
}

inline std::string plainText(const QString &text) {
    return text.toStdString();
}

} // namespace quarvo
