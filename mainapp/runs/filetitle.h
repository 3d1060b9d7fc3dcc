// The name by which the runs' progress lines and messages show a file: without its folder.
#pragma once

#include <filesystem>
#include <string>

namespace runs {

inline std::string fileTitle(const std::string &path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace runs
