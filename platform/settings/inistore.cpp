/*
 * Loads an INI file into nested maps at construction and answers every lookup from them, without
 * reading the file again. A change goes into the maps first, and then the whole file is rewritten
 * from them. Comments in a hand-edited file are therefore dropped by the first change, and
 * sections and keys come out in sorted order.
 */
#include "platform/settings/inistore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarvo {

namespace {

std::string trimmed(const std::string &s) {
    // The carriage return counts as a blank because the file is read in binary mode, where lines
    // ending in \r\n keep it.
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A value as the Qt settings class may have written it: quotes around it and backslash escapes inside.
std::string unescaped(const std::string &raw) {
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < raw.size()) {
            const char n = raw[++i];
            out += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            out += c;
        }
    }
    return out;
}

// The outer quotes protect leading and trailing blanks from the trimming on reading. Line breaks
// must be escaped because the reader takes one line per value.
std::string escaped(const std::string &value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

} // namespace

std::string IniStore::defaultPath(const std::string &program) {
    std::string base;
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".";
    return base + "/Quarvo/" + program + ".ini";
}

IniStore::IniStore(std::string path) : path_(std::move(path)) {
    std::ifstream in(path_, std::ios::binary);
    std::string line, section;
    while (std::getline(in, line)) {
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t.front() == '[' && t.back() == ']') {
            section = t.substr(1, t.size() - 2);
            continue;
        }
        const auto eq = t.find('=');
        // Only the first equals sign splits the line: a=b=c gives key a with value b=c. A repeated
        // key keeps its last value, and keys ahead of any header go under the empty section name.
        if (eq != std::string::npos)
            sections_[section][trimmed(t.substr(0, eq))] = unescaped(trimmed(t.substr(eq + 1)));
    }
}

std::string IniStore::value(const std::string &section, const std::string &key,
                            const std::string &fallback) const {
    const auto s = sections_.find(section);
    if (s == sections_.end())
        return fallback;
    const auto v = s->second.find(key);
    // A key stored with an empty value returns that empty value, not the fallback.
    return v == s->second.end() ? fallback : v->second;
}

bool IniStore::setValue(const std::string &section, const std::string &key, const std::string &text) {
    sections_[section][key] = text;
    return save();
}

bool IniStore::save() const {
    std::error_code ignored;
    const std::filesystem::path file(path_);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
    std::ostringstream out;
    for (const auto &[section, values] : sections_) {
        out << '[' << section << "]\n";
        for (const auto &[key, value] : values)
            out << key << '=' << escaped(value) << '\n';
        out << '\n';
    }
    // Written beside the store and renamed over it, so a failed write never leaves half a file.
    const std::string temporary = path_ + ".tmp";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        f << out.str();
        // Closing flushes the buffered text, so the check below also catches a write that fails
        // only at that point.
        f.close();
        if (!f)
            return false;
    }
    // A successful rename clears the error code, so an earlier error from creating the folder does
    // not affect the result.
    std::filesystem::rename(temporary, file, ignored);
    return !ignored;
}

} // namespace quarvo
