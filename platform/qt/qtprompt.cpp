#include "platform/qt/qtprompt.h"

#include <QApplication>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>

namespace quarvo {

namespace {

QString text(const std::string &s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

QMessageBox::StandardButtons buttonsOf(PromptButtons b) {
    switch (b) {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(PromptIcon i) {
    switch (i) {
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Exclamation:
        return QMessageBox::Warning;
    case PromptIcon::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box with a short text would be narrower than its title: the window manager then cuts the title
// ("Quarvo... arning"). The box is made as wide as the title in a bold face of the usual font, the way title
// bars draw it, beside room for the title bar's icon and close button.
void fitTitle(QMessageBox &box) {
    constexpr int kTitleBarButtons = 100;
    QFont bold = box.font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}

} // namespace

PromptAnswer QtPrompt::message(const std::string &body, const std::string &title, PromptStyle style) {
    QMessageBox box(iconOf(style.icon), title.empty() ? QApplication::applicationName() : text(title),
                    text(body), buttonsOf(style.buttons), owner());
    fitTitle(box);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return PromptAnswer::Ok;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Abort:
        return PromptAnswer::Abort;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    case QMessageBox::Ignore:
        return PromptAnswer::Ignore;
    default:
        return style.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    }
}

std::optional<std::string> QtPrompt::input(const std::string &prompt, const std::string &title,
                                           const std::string &defaultText) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(owner(), title.empty() ? QApplication::applicationName() : text(title),
                              text(prompt), QLineEdit::Normal, text(defaultText), &ok);
    if (!ok)
        return std::nullopt;
    return answer.toStdString();
}

void QtPrompt::beep() {
    QApplication::beep();
}

QWidget *QtPrompt::owner() const {
    return parent_ ? parent_ : QApplication::activeWindow();
}

} // namespace quarvo
