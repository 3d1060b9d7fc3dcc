#include "platform/qt/qtprompt.h"

#include "platform/qt/qtext.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace quarvo {

namespace {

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

QMessageBox::StandardButton buttonOf(PromptAnswer a) {
    switch (a) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Abort:
        return QMessageBox::Abort;
    case PromptAnswer::Retry:
        return QMessageBox::Retry;
    case PromptAnswer::Ignore:
        return QMessageBox::Ignore;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        break;
    }
    return QMessageBox::No;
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
// ("Quarvo... arning"). A box is made as wide as its title in a bold face of the usual font, the way title
// bars draw it, beside room for the title bar's icon and buttons.
int titleWidth(const QWidget &box) {
    constexpr int kTitleBarButtons = 100;
    QFont bold = box.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
}

// Message and input boxes size themselves to their layouts; a spacer across the layout sets the least width.
void fitTitle(QDialog &box) {
    auto *spacer = new QSpacerItem(titleWidth(box), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    else if (auto *column = qobject_cast<QBoxLayout *>(box.layout()))
        column->addItem(spacer);
    else
        delete spacer;
}

} // namespace

PromptAnswer QtPrompt::message(const std::string &body, const std::string &title, PromptStyle style) {
    QMessageBox box(iconOf(style.icon), title.empty() ? QApplication::applicationName() : qtText(title),
                    qtText(body), buttonsOf(style.buttons), owner());
    fitTitle(box);
    if (style.startsOn) {
        if (QAbstractButton *start = box.button(buttonOf(*style.startsOn)))
            box.setDefaultButton(qobject_cast<QPushButton *>(start));
    }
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
    QInputDialog dialog(owner());
    dialog.setWindowTitle(title.empty() ? QApplication::applicationName() : qtText(title));
    dialog.setLabelText(qtText(prompt));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(qtText(defaultText));
    dialog.minimumSizeHint(); // an input box makes its layout when first asked for its size
    fitTitle(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

void QtPrompt::beep() {
    QApplication::beep();
}

QWidget *QtPrompt::owner() const {
    return parent_ ? parent_ : QApplication::activeWindow();
}

} // namespace quarvo
