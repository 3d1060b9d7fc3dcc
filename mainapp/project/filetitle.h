// The name by which the main program's progress lines, messages and boxes show a file: without its folder.
#pragma once

#include <filesystem>
#include <string>

inline std::string fileTitle(const std::string &path) {
    return std::filesystem::path(path).filename().string();
}
