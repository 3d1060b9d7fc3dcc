// Text gathered line by line and handed to a file in large pieces: the line writers of the
// configuration file and the mesh text file.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/config/confignumber.h"
#include "engine/core/files.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"

class TextLineSink {
public:
    explicit TextLineSink(TextOutFile &file) : file_(file) { text_.reserve(kFlushSize + 4096); }

    TextLineSink &operator<<(const char *text) {
        for (; *text; ++text)
            text_.push_back(static_cast<unsigned char>(*text));
        return *this;
    }
    TextLineSink &operator<<(const WString &text) {
        text_ += text.units();
        return *this;
    }
    TextLineSink &operator<<(char16_t c) {
        text_.push_back(c);
        return *this;
    }
    TextLineSink &tab() { return *this << u'\t'; }
    // A real as the configuration format writes it: 15 significant digits in general notation.
    TextLineSink &real(double value) {
        appendConfigNumber(text_, value);
        return *this;
    }
    TextLineSink &unsignedNumber(std::uint64_t value) { return decimal(value); }
    TextLineSink &signedNumber(std::int64_t value) { return decimal(value); }
    // Reals separated by single tabs, none after the last.
    TextLineSink &realList(const DoubleVector &values) {
        for (std::size_t i = 0; i < values.count(); ++i) {
            if (i != 0)
                text_.push_back(u'\t');
            appendConfigNumber(text_, values[i]);
        }
        return *this;
    }
    // Ends the line; the gathered text goes to the file once the buffer is full.
    bool endLine() {
        text_ += u"\r\n";
        return text_.size() < kFlushSize || flush();
    }
    bool line(const char *text) { return (*this << text).endLine(); }
    bool flush() {
        if (text_.empty())
            return true;
        const bool ok = file_.write(WString(text_));
        text_.clear();
        return ok;
    }

private:
    template <class Integer> TextLineSink &decimal(Integer value) {
        char buf[24];
        auto result = std::to_chars(buf, buf + sizeof buf, value);
        for (const char *c = buf; c != result.ptr; ++c)
            text_.push_back(static_cast<unsigned char>(*c));
        return *this;
    }

    static constexpr std::size_t kFlushSize = std::size_t{1} << 16;
    TextOutFile &file_;
    std::u16string text_;
};
