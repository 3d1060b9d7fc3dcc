// Test support of the engine-run tests: a process start that records every start instead of starting
// anything, and a file's whole text.
#pragma once

#include "platform/process.h"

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
