// Test fixture: a project session in a fresh scratch folder, with scripted boxes and file dialog, an INI
// store of its own, a process start that starts nothing and a fixed clock. Forms' tests open a project in
// it and build their windows on it.
#pragma once

#include "engine/testsupport/scratchfolder.h"
#include "mainapp/shell/session.h"
#include "platform/scriptedprompt.h"

#include <filesystem>
#include <string>
#include <vector>

struct NoProcessStart : quarvo::ProcessStarter {
    bool start(const std::string &, const std::vector<std::string> &, const std::string &) override {
        return false;
    }
};

struct SessionFixture {
    explicit SessionFixture(const std::string &stem = "session") : dir(freshTestFolder(stem)) {}

    std::filesystem::path dir;
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog dialog;
    quarvo::IniStore paths{(dir / "Quarvo64.ini").string()};
    NoProcessStart starter;
    shell::ProjectSession session{
        shell::SessionServices{prompt, dialog, paths, starter, dir.string(), dir.string(),
                               [] { return std::string("17/12/2026 10:00:00"); }, 2, 0, 22}};
};
