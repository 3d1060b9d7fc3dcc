#include "platform/replacequestion.h"

#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace quarvo;

// Each save that finds its file in the way, answered with Enter: a file the program has opened or saved, or
// one the save writes beside the named file, is kept; any other file the user named is replaced, as before.
TEST(ReplaceQuestion, EnterKeepsAFileTheProgramUsedOrAFileTheUserDidNotName) {
    const auto scratch =
        std::filesystem::temp_directory_path() / ("quarvo-replace-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    const std::string folder = scratch.string() + "/";
    for (const char *name : {"read.data", "saved.cnfg", "other.vwer", "other.cnfg"})
        std::ofstream(folder + name) << "x";
    ScriptedFileDialog record;
    record.answer(folder + "read.data");
    ASSERT_TRUE(record.showOpen());
    record.noteFileUsed(folder + "saved.cnfg");

    struct Case {
        std::string path;
        SavedFile which;
        bool asked, replaced;
    };
    for (const Case &c : std::vector<Case>{
             {folder + "absent.vwer", SavedFile::Named, false, true},
             {folder + "absent.cnfg", SavedFile::Companion, false, true},
             {folder + "other.vwer", SavedFile::Named, true, true},
             {folder + "other.cnfg", SavedFile::Companion, true, false},
             {folder + "read.data", SavedFile::Named, true, false},
             {folder + "saved.cnfg", SavedFile::Named, true, false},
             {folder + "../" + scratch.filename().string() + "/saved.cnfg", SavedFile::Named, true, false}}) {
        SCOPED_TRACE(c.path);
        ScriptedPrompt prompt;
        prompt.pressEnter();
        EXPECT_EQ(mayReplace(prompt, record, c.path, c.which), c.replaced);
        ASSERT_EQ(prompt.shown().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(prompt.shown()[0].text, c.path + " already exists. Do you want to overwrite it?");
            EXPECT_EQ(prompt.shown()[0].title, "Save as");
            EXPECT_EQ(prompt.shown()[0].style.buttons, PromptButtons::YesNo);
            EXPECT_EQ(prompt.shown()[0].style.icon, PromptIcon::Exclamation);
        }
    }
    // Yes still replaces any of them.
    ScriptedPrompt prompt;
    prompt.answer(PromptAnswer::Yes);
    EXPECT_TRUE(mayReplace(prompt, record, folder + "saved.cnfg", SavedFile::Named));
    std::filesystem::remove_all(scratch);
}

} // namespace
