// The Yes/No question window with a caption, a message, a read-only list and a question (used by the removal
// of duplicated electrodes). The answer is -1 for Yes and 0 for No; closing the window with its close box
// answers what the shared answer held before the question.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace shell {

// askMessages: shows the window modally and returns the answer; `messagesAnswer` (the
// program's shared answer, read by the tree and the project closing while the question is open) holds the
// answer only while the window closes and is put back to its earlier value before the call returns.
std::int16_t askMessages(QWidget *parent, const std::string &caption, const std::string &message,
                         const std::string &content, const std::string &question,
                         std::int16_t &messagesAnswer);

} // namespace shell
