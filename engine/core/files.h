// Paths, folders and the engine's text files. Text files are written as 8-bit text (the low byte of
// every character); they are read as 8-bit text or, after the byte-order mark FF FE, as UTF-16LE.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/wstring.h"

// A path normalised on every assignment: '\' becomes '/', blanks, tabs, CR and LF are trimmed at
// both ends. A leading '/' (an absolute path) is kept.
class FilePath {
public:
    FilePath() = default;
    explicit FilePath(const WString &text) { assign(text); }
    static FilePath fromText(const WString &text) { return FilePath(text); }

    void assign(const WString &text);
    const WString &text() const { return path_; }
    bool isEmpty() const { return path_.isEmpty(); }
    // The path as bytes for the operating system.
    std::string native() const { return path_.toNarrow(); }

    // False for a network path (two leading '/') and for a ':' before the first '/'.
    bool isValid() const;
    // Up to and including the last '/'; empty when there is none.
    WString folder() const;
    // The file name without its extension.
    WString stem() const;
    // The file name (after the last '/') and the position where it starts.
    WString split(std::size_t &start) const;
    // The stem and the extension (after the last '.', without it) of the file name.
    void parts(WString &stem, WString &extension) const;

private:
    WString path_;
};

// Creates every missing folder of the path (the last part, the file name, is not created).
bool createParentFolders(const FilePath &path);

class TextOutFile {
public:
    TextOutFile() = default;
    ~TextOutFile() { close(); }
    TextOutFile(const TextOutFile &) = delete;
    TextOutFile &operator=(const TextOutFile &) = delete;

    // Creates the missing folders and opens the file for writing from empty.
    bool open(const FilePath &path);
    // The same, opened for appending.
    bool openAppend(const FilePath &path);
    // Writes each character as one byte; false unless every byte was written.
    bool write(const WString &text);
    // Closes the file; false when buffered bytes could not be written.
    bool close();
    bool isOpen() const { return stream_ != nullptr; }

private:
    bool openWith(const FilePath &path, const char *mode);
    std::FILE *stream_ = nullptr;
    bool failed_ = false;
};

// The lines of a text, one after the other. A line ends at LF, at CR LF or at a lone CR; CRs just
// before an LF all belong to that line end. A line end at the very end of the text starts no further
// line. The text must outlive the cursor.
class TextLines {
public:
    explicit TextLines(std::u16string_view text) : text_(text) {}
    // The next line without its line end; false after the last line.
    bool next(std::u16string_view &line);
    // The number of the last line read (1 for the first line).
    std::size_t number() const { return number_; }
    // Lines not yet read.
    std::size_t remaining() const;

private:
    std::u16string_view text_;
    std::size_t at_ = 0;
    std::size_t number_ = 0;
    std::size_t loneCrUntil_ = 0; // CRs before this position are known to be followed by no LF
};

// The whole file as one text.
bool readTextFile(WString &result, const FilePath &path);
// The file as lines (see TextLines); a line end at the very end of the file is followed by one more,
// empty line, so an empty file gives one empty line.
bool readTextLines(WStringList &result, const FilePath &path);
// Writes the text as a new file; false when the file cannot be created or a write fails.
bool writeTextFile(const WString &text, const FilePath &path);
