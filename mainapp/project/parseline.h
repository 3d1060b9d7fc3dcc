// LineParser: the line tokenizer of every text reader of the main program.
//
// A line is split at any character of the separator list (by default comma, blank, tab and carriage return);
// a run of separators counts as one, except when the first (principal) separator is a blank, where every pair
// of adjacent blanks encloses an empty token. Tokens are addressed by a 1-based current index: set Index,
// read Text. Text is trimmed of blanks only (a tab or line feed at a token's end stays).
//
// There is no limit on the length of a line or on the number of its tokens. The separator list holds at most
// 255 characters; adding one more, or splitting with an empty list, sounds the beep and changes nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class LineParser {
public:
    static constexpr int kMaxSeparators = 255;

    LineParser();

    // Splits the line at once. The current index is lowered to the new token count when above it.
    void addLine(std::string_view line);
    // Back to the four default separators; line, token count and index stay.
    void defaults();
    // Appends a separator (not searched first); beeps and ignores it when the list is full.
    void addParseChar(char separator);
    // Empties the separator list and the working line; token count and index stay.
    void deleteAllParseChars();

    int tokenCount() const { return static_cast<int>(bounds_.size()); }
    int index() const { return index_; }
    // Clamped to 1..Number() (0 when there are no tokens).
    void setIndex(int index);
    // Token at the current index, trimmed of blanks; empty outside the tokens. Never fails, also after the
    // working line was replaced without a split (no separators).
    std::string text() const { return std::string(view()); }
    std::string_view view() const;
    // Token t (1-based) without touching the current index; empty outside the tokens.
    std::string_view token(int t) const;

    const std::string &separators() const { return separators_; }
    // Called for the beep of a refused separator or of a split without separators.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

private:
    std::string separators_;
    std::string line_;
    std::vector<std::pair<std::size_t, std::size_t>> bounds_; // start and length of each trimmed token
    int index_ = 0;
    std::function<void()> beep_;
};
