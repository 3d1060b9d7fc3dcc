// IniStore: a program's own settings, kept as an INI file that stands in for the registry of the desktop
// programs: sections ("[Paths]") of key=value lines, read whole when the store is opened and written whole on
// every change. Values are kept as written; a value that the Qt settings class wrote in quotes or with
// backslash escapes reads back as the plain text.
#pragma once

#include <map>
#include <string>

namespace quarvo {

class IniStore {
public:
    // The store of a program in the user's config folder: $XDG_CONFIG_HOME (else $HOME/.config), then
    // "Quarvo/<program>.ini".
    static std::string defaultPath(const std::string &program);

    // Opens the store kept in `path`; a missing or unreadable file is an empty store.
    explicit IniStore(std::string path);

    std::string value(const std::string &section, const std::string &key, const std::string &fallback) const;
    // Stores the value and writes the file (creating its folder); false when the file cannot be written (the
    // value is still held for this run).
    bool setValue(const std::string &section, const std::string &key, const std::string &text);
    const std::string &path() const { return path_; }

private:
    bool save() const;
    std::string path_;
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

} // namespace quarvo
