// For tests: the console lines a command wrote, as captured from standard output.
#pragma once

#include <string>
#include <vector>

// The texts of the console lines with the given prefix ("ERR: ", "LOG: "); LOG stamps removed.
inline std::vector<std::string> linesWith(const std::string &console, const std::string &prefix) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < console.size()) {
        std::size_t end = console.find("\r\n", start);
        if (end == std::string::npos)
            end = console.size();
        std::string line = console.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) {
            line = line.substr(prefix.size());
            if (prefix == "LOG: " && line.size() >= 22 && line[0] == '[')
                line = line.substr(22);
            out.push_back(line);
        }
        start = end + 2;
    }
    return out;
}
