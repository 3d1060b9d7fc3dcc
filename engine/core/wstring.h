// The engine's text type: UTF-16 code units, and lists of texts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class WStringList;

class WString {
public:
    WString() = default;
    // Widens an 8-bit text byte by byte (every byte keeps its value).
    WString(const char *narrow) { assignNarrow(narrow ? std::string_view(narrow) : std::string_view()); }
    WString(std::string_view narrow) { assignNarrow(narrow); }
    WString(const std::u16string &units) : units_(units) {}
    WString(std::u16string &&units) : units_(std::move(units)) {}

    static WString fromNarrow(const char *narrow) { return WString(narrow ? narrow : ""); }
    static WString fromChar(char c) { return WString(std::u16string(1, static_cast<unsigned char>(c))); }

    WString copy() const { return *this; }
    void assign(const WString &other) { units_ = other.units_; }
    // Sizes the text to n units including the terminator; the content is kept only when n is the
    // current stored size, otherwise the text holds n - 1 zero units for the caller to fill.
    bool allocate(std::size_t n);
    void clear() {
        units_.clear();
        units_.shrink_to_fit();
    }

    std::size_t length() const { return units_.size(); }
    bool isEmpty() const { return units_.empty(); }

    char16_t operator[](std::size_t i) const { return units_[i]; }
    char16_t &operator[](std::size_t i) { return units_[i]; }
    const std::u16string &units() const { return units_; }

    // The low byte of every unit: what the engine writes to files and the console.
    std::string toNarrow() const;

    // The other's characters placed before position p; a position past the end appends.
    void insert(std::size_t p, const WString &other) {
        units_.insert(std::min(p, units_.size()), other.units_);
    }
    static WString concat(WString left, const WString &right) {
        left.units_ += right.units_;
        return left;
    }
    static WString concatWide(const WString &left, const char16_t *right);
    void prependChar(char16_t c) { units_.insert(units_.begin(), c); }
    void appendChar(char16_t c) { units_.push_back(c); }
    WString &operator+=(const WString &right) {
        units_ += right.units_;
        return *this;
    }
    friend WString operator+(WString left, const WString &right) { return concat(std::move(left), right); }

    bool equals(const WString &other) const { return units_ == other.units_; }
    friend bool operator==(const WString &a, const WString &b) { return a.units_ == b.units_; }

    void trim(const WString &set);
    void toUpper();
    // Characters start..end inclusive; end < start gives the empty text.
    WString substring(std::size_t start, std::size_t end) const;
    WString left(std::size_t n) const;
    WString right(std::size_t n) const;
    bool startsWith(char16_t c) const { return !units_.empty() && units_.front() == c; }

    // The next token ending at separator sep; leading separators are skipped; pos is left on the
    // separator after the token. An empty token marks the end.
    WString nextToken(char16_t sep, std::size_t &pos) const;
    // Splits at blanks, tabs, CR and LF; runs of separators give no empty word.
    bool splitWords(WStringList &out) const;

    bool toDouble(double &out) const;
    bool toUnsigned(std::uint64_t &out) const;
    bool toSigned(std::int64_t &out) const;
    bool toBool(bool &out) const;
    bool toText(WString &out) const {
        out = *this;
        return true;
    }

private:
    void assignNarrow(std::string_view narrow);
    std::u16string units_;
};

// The blank set used for trimming and word splitting: blank, tab, CR and LF.
const WString &blankSet();

class WStringList {
public:
    WStringList() = default;
    // Makes n empty elements; an unchanged count keeps the elements.
    bool allocate(std::size_t n);
    void clear() {
        items_.clear();
        items_.shrink_to_fit();
    }
    std::size_t count() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }

    WString &operator[](std::size_t i) { return items_[i]; }
    const WString &operator[](std::size_t i) const { return items_[i]; }

    WStringList copy() const { return *this; }
    void assign(const WStringList &other) { items_ = other.items_; }
    void copyElements(const WStringList &other);
    bool append(WString text);
    // A position at or past the end removes nothing.
    void removeAt(std::size_t position) {
        if (position < items_.size())
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    }
    // Copies of the elements 0..last (all of them when last is past the end).
    WStringList head(std::size_t last) const;
    static WStringList single(const WString &text);
    // One element per argument, each byte widened to one unit.
    static WStringList fromArgv(int argc, char **argv);

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<WString> items_;
};

// printf-style formatting of one number. flags and conversion come from the engine's own
// literals ("I64u", "I64d", "g", "f", ...); exponents are written with at least three digits.
WString formatInteger(std::uint64_t value, const WString &flags, const WString &conversion);
WString formatUnsigned(std::uint64_t value);
WString formatDouble(double value, const WString &flags, const WString &conversion);
// "%.15lg": up to 15 significant digits.
WString numberToText(double value);
// The values formatted by formatDouble with the flags and the conversion, one tab between two values and
// no line end.
WString formatDoubleRow(std::span<const double> values, const WString &flags, const WString &conversion);

// base followed by the first N = 1, 2, ... that gives a name not in names.
WString uniqueNumberedName(const WString &base, const WStringList &names);
