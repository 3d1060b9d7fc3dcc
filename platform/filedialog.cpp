/*
 * Keeps the state around a dialog's use: the proposal going in, and the folder and files coming
 * out. A save first passes its proposal through keepOpenedFilesOutOfTheProposal, then the derived
 * class chooses, and remember stores the outcome for the next use. Opened files and otherwise
 * noted files stay in separate lists, because only opened ones are barred from a save's proposal.
 */
#include "platform/filedialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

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
    // Steps by whole pairs, so a last description without patterns is dropped. "A|*.a|" gives the
    // parts "A" and "*.a": the closing bar adds no empty part, since the loop above ends at the
    // text's end.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string description = parts[i];
        const auto b = description.find_first_not_of(' ');
        description = b == std::string::npos ? std::string() : description.substr(b);
        pairs.emplace_back(description, parts[i + 1]);
    }
    return pairs;
}

namespace {

// The folder of a path, with its closing '/'; empty for a bare name.
std::string folderOfPath(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::string FileDialog::startPath() const {
    if (fileName.find('/') != std::string::npos)
        return fileName;
    return lastFolder_ + fileName;
}

namespace {

// Whether the list holds the path, or another name of the same file.
bool holds(const std::vector<std::string> &files, const std::string &path) {
    if (path.empty())
        return false;
    for (const std::string &file : files) {
        std::error_code error;
        // The error_code form does not throw; for a path that does not exist it yields false,
        // leaving only the comparison of the text.
        if (file == path || std::filesystem::equivalent(file, path, error))
            return true;
    }
    return false;
}

} // namespace

bool FileDialog::opened(const std::string &path) const {
    return holds(opened_, path);
}

void FileDialog::noteFileUsed(const std::string &path) {
    if (!path.empty() && !holds(used_, path))
        used_.push_back(path);
}

bool FileDialog::fileUsed(const std::string &path) const {
    return opened(path) || holds(used_, path);
}

std::optional<std::string> FileDialog::remember(std::optional<std::string> chosen, bool openedNow) {
    fileName = chosen.value_or(std::string());
    // A cancel empties the proposal but keeps lastFolder_, so the next dialog still opens there.
    if (fileName.empty())
        return chosen;
    // A choice of several files is the folder, then each name after a character 0.
    std::vector<std::string> files;
    const std::size_t zero = fileName.find('\0');
    if (zero == std::string::npos) {
        files.push_back(fileName);
        lastFolder_ = folderOfPath(fileName);
    } else {
        lastFolder_ = fileName.substr(0, zero);
        if (!lastFolder_.ends_with('/'))
            lastFolder_ += '/';
        // With 0 for the separator, "/d0a0b" gives "/d/a" and "/d/b". The last name has no
        // separator after it, so its end is capped at the text's length; empty names are skipped.
        for (std::size_t start = zero + 1; start <= fileName.size();) {
            const std::size_t end = std::min(fileName.find('\0', start), fileName.size());
            if (end > start)
                files.push_back(lastFolder_ + fileName.substr(start, end - start));
            start = end + 1;
        }
    }
    if (openedNow)
        for (std::string &file : files)
            if (!opened(file))
                opened_.push_back(std::move(file));
    return chosen;
}

// Resolves a bare name first: after "/in/m.bin" was opened, the proposal "m.bin" becomes "/in/",
// so the dialog keeps the folder but offers no name.
void FileDialog::keepOpenedFilesOutOfTheProposal() {
    const std::string start = startPath();
    if (opened(start))
        fileName = folderOfPath(start);
}

} // namespace quarvo
