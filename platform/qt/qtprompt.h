// QtPrompt: the Prompt of the interactive programs as modal Qt boxes (QMessageBox, QInputDialog), owned by
// a parent window, or by the active window when it has none, so that a box opens over the window the user
// works in. A message box without a title of its own shows the application's name.
#pragma once

#include "platform/prompt.h"

class QWidget;

namespace quarvo {

class QtPrompt : public Prompt {
public:
    explicit QtPrompt(QWidget *parent = nullptr) : parent_(parent) {}
    void setParent(QWidget *parent) { parent_ = parent; }

    PromptAnswer message(const std::string &text, const std::string &title, PromptStyle style) override;
    std::optional<std::string> input(const std::string &prompt, const std::string &title,
                                     const std::string &defaultText) override;
    void beep() override;
    using Prompt::message;

private:
    QWidget *owner() const;
    QWidget *parent_;
};

} // namespace quarvo
