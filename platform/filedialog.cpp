#include "platform/filedialog.h"

namespace quarvo {

std::vector<std::pair<std::string, std::string>> FileDialog::splitFilter(const std::string &filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        const auto b = description.find_first_not_of(' ');
        description = b == std::string::npos ? std::string() : description.substr(b);
        pairs.emplace_back(description, parts[i + 1]);
    }
    return pairs;
}

} // namespace quarvo
