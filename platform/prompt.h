// Prompt: the message, question and input boxes of the interactive programs.
//
// Logic code shows its boxes through this interface; the Qt implementation shows modal dialogs, and
// ScriptedPrompt (scriptedprompt.h) answers from a queue in tests. Texts are 8-bit, lines joined with CR LF
// or LF as the caller writes them.
#pragma once

#include <optional>
#include <string>

namespace quarvo {

enum class PromptButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class PromptIcon { None, Critical, Question, Exclamation, Information };
enum class PromptAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// A box's buttons and icon. An icon alone stands for an OK box with that icon, so that a call may pass
// PromptIcon::Critical where it needs nothing else. The box starts on its first button, the one that Enter
// presses, unless `startsOn` names another of its buttons.
struct PromptStyle {
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
    std::optional<PromptAnswer> startsOn;

    constexpr PromptStyle() = default;
    constexpr PromptStyle(PromptButtons buttonsShown, PromptIcon iconShown = PromptIcon::None)
        : buttons(buttonsShown), icon(iconShown) {}
    constexpr PromptStyle(PromptIcon iconShown) : icon(iconShown) {}

    // The same box starting on the button of that answer.
    constexpr PromptStyle startingOn(PromptAnswer answer) const {
        PromptStyle style = *this;
        style.startsOn = answer;
        return style;
    }
    // The answer of the button the box starts on.
    PromptAnswer enterAnswer() const;

    // Decodes the classic numeric box style: buttons in the low nibble (0 OK, 1 OK/Cancel, 2
    // Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel), icon in the next (16 critical, 32
    // question, 48 exclamation, 64 information). Unknown bits are ignored.
    static PromptStyle fromCode(int code);
};

class Prompt {
public:
    virtual ~Prompt() = default;

    // A modal box with the given text, title, buttons and icon; returns the button pressed (closing the box
    // counts as Cancel where there is one, otherwise as the only or the last button).
    virtual PromptAnswer message(const std::string &text, const std::string &title, PromptStyle style) = 0;

    // An input box; returns the text typed, or nothing on Cancel. An empty answer is an empty text.
    virtual std::optional<std::string> input(const std::string &prompt, const std::string &title,
                                             const std::string &defaultText) = 0;

    // The short warning sound.
    virtual void beep() = 0;

    // Conveniences over message().
    bool askYesNo(const std::string &text, const std::string &title, PromptIcon icon = PromptIcon::Question) {
        return message(text, title, PromptStyle{PromptButtons::YesNo, icon}) == PromptAnswer::Yes;
    }
    // The input box's answer, with Cancel read as the empty text (as the classic input box does).
    std::string inputText(const std::string &prompt, const std::string &title,
                          const std::string &defaultText = {}) {
        return input(prompt, title, defaultText).value_or(std::string());
    }
};

} // namespace quarvo
