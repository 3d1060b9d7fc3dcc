// Reading and writing the designer's 8-bit text files: lines end with CR LF when written; LF or CR LF read.
#pragma once

#include <string>
#include <vector>

namespace quarvo::seq {

// The lines of a file; raises File not found when it cannot be opened.
std::vector<std::string> readTextLines(const std::string &path);

// Collects lines and writes them in one go, each followed by CR LF; raises Path/File access error when the
// file cannot be written.
class TextWriter {
public:
    void line(const std::string &text) {
        out_ += text;
        out_ += "\r\n";
    }
    const std::string &text() const { return out_; }
    void save(const std::string &path) const;

private:
    std::string out_;
};

// Writes a whole text as it stands; raises Path/File access error when it cannot.
void saveText(const std::string &path, const std::string &text);

// Fields of a row placed in 14-column print zones: each field starts at the first zone start after the end of
// the previous one.
std::string printZones(const std::vector<std::string> &fields);

} // namespace quarvo::seq
