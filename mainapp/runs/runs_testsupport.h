// Test support of the engine-run tests: a process start that records every start instead of starting
// anything, a file's whole text, and a data text loaded into a test form.
#pragma once

#include "mainapp/project/loading.h"
#include "mainapp/testsupport/testform.h"
#include "platform/process.h"
#include "platform/scriptedprompt.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct RecordingStarter : quarvo::ProcessStarter {
    struct Start {
        std::string program;
        std::vector<std::string> args;
        std::string folder;
    };
    std::vector<Start> starts;
    bool start(const std::string &program, const std::vector<std::string> &args,
               const std::string &folder) override {
        starts.push_back({program, args, folder});
        return true;
    }
};

inline std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads a data text into the form, keeping calculated data as calculated (the load's two questions answered
// No).
inline LoadResult loadDataText(TestForm &form, std::string text) {
    quarvo::ScriptedPrompt answers;
    answers.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
    LoadChannel channel;
    channel.prompt = &answers;
    channel.progress = [](const std::string &) {};
    LoadRecords records;
    return loadText(form.project, LoadKind::DataFile, text, records, channel);
}
