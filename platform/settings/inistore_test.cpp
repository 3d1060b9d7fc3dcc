/*
 * Exercises the store on real files: values written by one store and read by another, a file
 * written by hand, and the default path.
 */
#include "platform/settings/inistore.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using quarvo::IniStore;

namespace {

// The path lies in a Quarvo subfolder that is not created here, so a first setValue has to create
// it.
std::string scratch(const char *name) {
    return (freshTestFolder(std::string("inistore-") + name) / "Quarvo" / "Quarvo64.ini").string();
}

} // namespace

TEST(IniStore, ValuesSurviveReopeningAndMissingOnesFallBack) {
    const std::string path = scratch("reopen");
    {
        IniStore store(path); // no file yet: empty
        EXPECT_EQ(store.value("Paths", "Configuration", "Quarvo defaults"), "Quarvo defaults");
        ASSERT_TRUE(store.setValue("Paths", "Configuration", "/home/u/my \"best\" config.cnfg"));
        // The outer blanks survive only inside the written quotes, and each backslash is doubled
        // in the file.
        ASSERT_TRUE(store.setValue("Paths", "QuarvoViewer.exe", " C:\\odd\\path, with comma "));
    }
    // A second store can know only what reached the file, not what the first held in memory.
    IniStore again(path);
    EXPECT_EQ(again.value("Paths", "Configuration", ""), "/home/u/my \"best\" config.cnfg");
    EXPECT_EQ(again.value("Paths", "QuarvoViewer.exe", ""), " C:\\odd\\path, with comma ");
    EXPECT_EQ(again.value("Other", "Configuration", "none"), "none");
}

TEST(IniStore, ReadsPlainAndQuotedValuesOfAHandWrittenFile) {
    const std::string path = scratch("hand");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Mixes both line endings, blanks around the equals sign and a quoted value.
    std::ofstream(path) << "; comment\n[General]\nx=1\n[Paths]\r\nConfiguration = /data/a.cnfg\r\n"
                           "Quoted=\"/data/b,c.cnfg\"\n";
    IniStore store(path);
    EXPECT_EQ(store.value("Paths", "Configuration", ""), "/data/a.cnfg");
    EXPECT_EQ(store.value("Paths", "Quoted", ""), "/data/b,c.cnfg");
    EXPECT_EQ(store.value("General", "x", ""), "1");
}

TEST(IniStore, DefaultPathIsUnderTheUsersConfigFolder) {
    // This variable is consulted before HOME, so the expected path does not depend on the user's
    // home folder.
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(IniStore::defaultPath("Quarvo64"), "/tmp/cfg/Quarvo/Quarvo64.ini");
}
