/*
 * Plays the user's part in tests from a single queue shared by message and input boxes. Showing a
 * box first records it, then takes the front entry, or falls back to a closing answer when the
 * queue is empty.
 */
#include "platform/scriptedprompt.h"

#include <stdexcept>

namespace quarvo {

ScriptedPrompt &ScriptedPrompt::answer(PromptAnswer button) {
    queue_.emplace_back(button);
    return *this;
}

ScriptedPrompt &ScriptedPrompt::answer(std::optional<std::string> text) {
    queue_.emplace_back(std::move(text));
    return *this;
}

ScriptedPrompt &ScriptedPrompt::pressEnter() {
    queue_.emplace_back(Enter{});
    return *this;
}

PromptAnswer ScriptedPrompt::message(const std::string &text, const std::string &title, PromptStyle style) {
    // Recorded before the queue is examined, so a box that ends in a throw still appears in
    // shown().
    shown_.push_back({Kind::Message, text, title, style, {}});
    if (queue_.empty()) {
        switch (style.buttons) {
        case PromptButtons::Ok:
            return PromptAnswer::Ok;
        case PromptButtons::YesNo:
            return PromptAnswer::No;
        case PromptButtons::AbortRetryIgnore:
            return PromptAnswer::Abort;
        default:
            return PromptAnswer::Cancel;
        }
    }
    // Enter is resolved only now, because its answer depends on the style of the box being shown.
    if (std::holds_alternative<Enter>(queue_.front())) {
        queue_.pop_front();
        return style.enterAnswer();
    }
    auto *button = std::get_if<PromptAnswer>(&queue_.front());
    // The mismatched entry is not popped, so it still counts in pending() after the throw.
    if (!button)
        throw std::logic_error("ScriptedPrompt: a text was queued for the message box \"" + text + "\"");
    const PromptAnswer result = *button;
    queue_.pop_front();
    return result;
}

std::optional<std::string> ScriptedPrompt::input(const std::string &prompt, const std::string &title,
                                                 const std::string &defaultText) {
    shown_.push_back({Kind::Input, prompt, title, {}, defaultText});
    if (queue_.empty())
        return std::nullopt;
    auto *text = std::get_if<std::optional<std::string>>(&queue_.front());
    // A queued Enter fails this check too: pressEnter serves message boxes only.
    if (!text)
        throw std::logic_error("ScriptedPrompt: a button was queued for the input box \"" + prompt + "\"");
    // Taken out before pop_front destroys the entry.
    std::optional<std::string> result = std::move(*text);
    queue_.pop_front();
    return result;
}

void ScriptedPrompt::clear() {
    queue_.clear();
    shown_.clear();
    beeps_ = 0;
}

} // namespace quarvo
