/*
 * Reads a whole file into lines, writes a whole text back, and lays out fields in 14-column zones.
 */
#include "sequencer/model/textfile.h"

#include "sequencer/model/errors.h"

#include <fstream>
#include <sstream>

namespace quarvo::seq {

std::vector<std::string> readTextLines(const std::string &path) {
    // Binary mode keeps the bytes as stored, so CR LF is handled below in the same way on every
    // platform.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        raiseRuntime(FileNotFound);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> lines;
    size_t start = 0;
    // A last line without a line end still counts, while a line end at the close of the file adds
    // no empty line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

void TextWriter::save(const std::string &path) const {
    saveText(path, out_);
}

void saveText(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        raiseRuntime(PathAccessError);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        raiseRuntime(PathAccessError);
}

std::string printZones(const std::vector<std::string> &fields) {
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            // Rounds the row length up to a multiple of 14: 3 characters continue at column 14, 15
            // characters at 28, counted from 0.
            size_t next = (row.size() + 13) / 14 * 14;
            row.append(next - row.size(), ' ');
        }
        row += fields[i];
    }
    return row;
}

} // namespace quarvo::seq
