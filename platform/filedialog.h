// FileDialog: the open and save dialogs of the interactive programs.
//
// A program keeps one dialog object and sets its title, filter and proposed file name before each use, as the
// programs always did. The object remembers the last file chosen (empty after a cancel), which the programs
// use to propose later names, and the folder of the last choice, where a dialog opens when its proposed name
// names no folder. A save dialog never proposes a file that this dialog opened: a program's inputs are not
// one Enter away from being replaced. The object is also the program's record of the files it opened or
// saved since it started, which a save asks about before it replaces one (replacequestion.h).
// Filters are written the classic way: "Text (*.txt)|*.txt|All (*.*)|*.*|".
// The Qt implementation lives in platform/qt; ScriptedFileDialog answers from a queue in tests.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quarvo {

class FileDialog {
public:
    virtual ~FileDialog() = default;

    std::string title;
    std::string filter;
    std::string fileName; // proposed name; after a use, the file chosen (empty after a cancel)
    // The open dialog lets the user choose several files; a choice of several comes back as the folder and
    // the file names, each after the character 0 (a single file is its path, as usual).
    bool multiSelect = false;

    // The chosen path, or nothing when the user cancelled.
    std::optional<std::string> showOpen() { return remember(choose(/*save=*/false), /*openedNow=*/true); }
    std::optional<std::string> showSave() {
        keepOpenedFilesOutOfTheProposal();
        return remember(choose(/*save=*/true), /*openedNow=*/false);
    }

    // Where the dialog opens: the proposed name when it names its folder, else the proposed name (or nothing)
    // in the folder of the last choice; the proposed name alone before any choice.
    std::string startPath() const;
    // The folder of the last file chosen, with its closing '/'; empty before the first choice.
    const std::string &lastFolder() const { return lastFolder_; }
    // Whether the path is a file chosen in an open dialog of this object.
    bool opened(const std::string &path) const;
    // Notes a file that the program read or wrote other than through an open dialog: a file saved, one
    // written beside it, one read from a path that the settings name.
    void noteFileUsed(const std::string &path);
    // Whether the path is a file this program opened or saved since it started: opened in this dialog or
    // noted.
    bool fileUsed(const std::string &path) const;

    // The (description, patterns) pairs of a classic filter; patterns are separated by ';'.
    static std::vector<std::pair<std::string, std::string>> splitFilter(const std::string &filter);

protected:
    virtual std::optional<std::string> choose(bool save) = 0;

private:
    std::optional<std::string> remember(std::optional<std::string> chosen, bool openedNow);
    void keepOpenedFilesOutOfTheProposal();

    std::string lastFolder_;
    std::vector<std::string> opened_;
    std::vector<std::string> used_; // noted, besides those opened
};

// Answers queued paths in order (nothing queued, or nullopt, is a cancel) and records each use.
class ScriptedFileDialog : public FileDialog {
public:
    struct Use {
        bool save;
        std::string title, filter, fileName;
        std::string start; // startPath() at the use
    };
    ScriptedFileDialog &answer(std::optional<std::string> path) {
        queue_.push_back(std::move(path));
        return *this;
    }
    const std::vector<Use> &uses() const { return uses_; }

protected:
    std::optional<std::string> choose(bool save) override {
        uses_.push_back({save, title, filter, fileName, startPath()});
        if (queue_.empty())
            return std::nullopt;
        auto next = std::move(queue_.front());
        queue_.pop_front();
        return next;
    }

private:
    std::deque<std::optional<std::string>> queue_;
    std::vector<Use> uses_;
};

} // namespace quarvo
