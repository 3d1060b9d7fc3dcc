/*
 * Translates numeric box codes into buttons and icon, and works out which answer Enter gives.
 */
#include "platform/prompt.h"

namespace quarvo {

// The masks split the code: 35 is 32 + 3, so it gives Question with Yes/No/Cancel. Bits from 128
// up fall outside both masks.
PromptStyle PromptStyle::fromCode(int code) {
    PromptStyle style;
    switch (code & 0x0F) {
    case 1:
        style.buttons = PromptButtons::OkCancel;
        break;
    case 2:
        style.buttons = PromptButtons::AbortRetryIgnore;
        break;
    case 3:
        style.buttons = PromptButtons::YesNoCancel;
        break;
    case 4:
        style.buttons = PromptButtons::YesNo;
        break;
    case 5:
        style.buttons = PromptButtons::RetryCancel;
        break;
    // Takes 0 as well as the unassigned values 6 to 15.
    default:
        style.buttons = PromptButtons::Ok;
        break;
    }
    switch (code & 0x70) {
    case 16:
        style.icon = PromptIcon::Critical;
        break;
    case 32:
        style.icon = PromptIcon::Question;
        break;
    case 48:
        style.icon = PromptIcon::Exclamation;
        break;
    case 64:
        style.icon = PromptIcon::Information;
        break;
    default:
        style.icon = PromptIcon::None;
        break;
    }
    return style;
}

// An explicit start button is returned as it is, without comparing it with the buttons shown.
PromptAnswer PromptStyle::enterAnswer() const {
    if (startsOn)
        return *startsOn;
    switch (buttons) {
    case PromptButtons::OkCancel:
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::AbortRetryIgnore:
        return PromptAnswer::Abort;
    case PromptButtons::YesNoCancel:
    case PromptButtons::YesNo:
        return PromptAnswer::Yes;
    // Leaves the switch for the final return, which gives the function a value on every path.
    case PromptButtons::RetryCancel:
        break;
    }
    return PromptAnswer::Retry;
}

} // namespace quarvo
