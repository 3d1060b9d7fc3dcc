#include "mainapp/project/parseline.h"

#include "mainapp/project/numbers.h"

#include <algorithm>
#include <array>

namespace {
constexpr char kDefaultSeparators[] = {',', ' ', '\t', '\r'};
}

LineParser::LineParser() : separators_(std::begin(kDefaultSeparators), std::end(kDefaultSeparators)) {}

void LineParser::defaults() {
    separators_.assign(std::begin(kDefaultSeparators), std::end(kDefaultSeparators));
}

void LineParser::addParseChar(char separator) {
    if (static_cast<int>(separators_.size()) >= kMaxSeparators) {
        if (beep_)
            beep_();
        return;
    }
    separators_.push_back(separator);
}

void LineParser::deleteAllParseChars() {
    separators_.clear();
    line_.clear();
}

void LineParser::addLine(std::string_view line) {
    line_.assign(line);
    if (separators_.empty()) {
        if (beep_)
            beep_();
        return;
    }
    std::array<bool, 256> isSeparator{};
    for (char c : separators_)
        isSeparator[static_cast<unsigned char>(c)] = true;
    const bool collapse = separators_[0] != ' ';

    // The line stands between two principal separators and every separator ends a token. Unless the principal
    // separator is a blank, a run of separators is one boundary, so the tokens are the runs of other
    // characters.
    bounds_.clear();
    auto addToken = [&](std::size_t from, std::size_t to) {
        const std::string_view token = trimBlanks(std::string_view(line_).substr(from, to - from));
        bounds_.emplace_back(token.empty() ? from : static_cast<std::size_t>(token.data() - line_.data()),
                             token.size());
    };
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line_.size(); ++i) {
        if (i < line_.size() && !isSeparator[static_cast<unsigned char>(line_[i])])
            continue;
        if (!collapse || i > start)
            addToken(start, i);
        start = i + 1;
    }
    if (index_ > tokenCount())
        index_ = tokenCount();
}

void LineParser::setIndex(int index) {
    index_ = std::min(std::max(index, 1), tokenCount());
}

std::string_view LineParser::token(int t) const {
    if (t < 1 || t > tokenCount())
        return {};
    // Without separators the working line changes but the previous split's positions stay: read what of
    // the token lies inside the line.
    const auto [start, length] = bounds_[t - 1];
    if (start >= line_.size())
        return {};
    return std::string_view(line_).substr(start, length);
}

std::string_view LineParser::view() const {
    return token(index_);
}
