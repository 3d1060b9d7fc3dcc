// ScriptedPrompt: a Prompt for tests. Answers are queued in the order the boxes will be shown; every box
// shown is recorded with its texts and style, and every beep is counted.
//
// When a box is shown with no answer queued it gets the answer of a user who closes it: Cancel where the box
// has one, No for Yes/No, OK for an OK box, and Cancel (no text) for an input box. A queued answer of the
// wrong kind (a text for a message box, a button for an input box) throws std::logic_error: the test's script
// is wrong.
#pragma once

#include "platform/prompt.h"

#include <deque>
#include <variant>
#include <vector>

namespace quarvo {

class ScriptedPrompt : public Prompt {
public:
    enum class Kind { Message, Input };
    struct Shown {
        Kind kind;
        std::string text; // message text or input prompt
        std::string title;
        PromptStyle style;       // messages only
        std::string defaultText; // inputs only
    };

    // Queue the answer to the next message box, or the text of the next input box (nullopt for Cancel).
    ScriptedPrompt &answer(PromptAnswer button);
    ScriptedPrompt &answer(std::optional<std::string> text);
    ScriptedPrompt &answer(const char *text) { return answer(std::optional<std::string>(text)); }
    // Queue a press of Enter on the next message box: the answer of the button it starts on.
    ScriptedPrompt &pressEnter();

    PromptAnswer message(const std::string &text, const std::string &title, PromptStyle style) override;
    std::optional<std::string> input(const std::string &prompt, const std::string &title,
                                     const std::string &defaultText) override;
    void beep() override { ++beeps_; }
    using Prompt::message;

    const std::vector<Shown> &shown() const { return shown_; }
    int beeps() const { return beeps_; }
    std::size_t pending() const { return queue_.size(); }
    void clear();

private:
    struct Enter {};
    std::deque<std::variant<PromptAnswer, std::optional<std::string>, Enter>> queue_;
    std::vector<Shown> shown_;
    int beeps_ = 0;
};

} // namespace quarvo
