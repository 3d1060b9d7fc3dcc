// The main program and the engine meet through files: a project data file written by the main program loads
// in the engine, and the data file the engine saves loads back in the main program.
#include "mainapp/project/editor.h"
#include "mainapp/project/enginerun_test.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/writers.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#ifdef QUARVO_ENGINE

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct TripForm : TestForm {
    quarvo::ScriptedPrompt prompt;
    LoadResult loadFile(const std::string &path) {
        prompt.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
        LoadRecords records;
        LoadChannel channel;
        channel.prompt = &prompt;
        return ::loadFile(project, LoadKind::DataFile, path, records, channel);
    }
    Lines errors() const { return loggedErrors(log); }
};

fs::path tripFolder(const char *name) {
    return freshTestFolder(std::string("engine-trip-") + name);
}

} // namespace

TEST(EngineRoundTrip, TheEnginesSavedFileLoadsBackToTheSameProject) {
    const fs::path dir = tripFolder("survey");
    std::ofstream(dir / "survey.data", std::ios::binary) << surveyText();
    TripForm a;
    ASSERT_EQ(a.loadFile((dir / "survey.data").string()), LoadResult::Loaded);
    setSettingValue(a.project, 8, "6"); // terrain elevations and types go out too
    setSettingValue(a.project, 9, "7");
    ASSERT_EQ(writeEngineInput(a.project, (dir / "DataInput.data").string()), WriteResult::Written);
    ASSERT_EQ(runEngine(dir, "LOADCONFIGURATION DataInput.data\r\nSAVECONFIGURATION \"v1.data\" v1\r\n"
                             "SAVECONFIGURATION \"v2.data\"\r\n"),
              0);

    for (const char *saved : {"v1.data", "v2.data"}) {
        TripForm b;
        ASSERT_EQ(b.loadFile((dir / saved).string()), LoadResult::Loaded)
            << saved << ": " << b.log.texts().back();
        EXPECT_EQ(b.errors(), Lines{}) << saved;
        const Project &p = a.project, &q = b.project;
        ASSERT_EQ(q.nElec, p.nElec) << saved;
        for (int i = 1; i <= p.nElec; ++i) {
            EXPECT_EQ(q.cableNames(q.electrodes.cable(i)), p.cableNames(p.electrodes.cable(i)));
            EXPECT_EQ(q.electrodes.number(i), p.electrodes.number(i));
            EXPECT_DOUBLE_EQ(q.electrodes.x(i), p.electrodes.x(i)) << saved << " electrode " << i;
            EXPECT_DOUBLE_EQ(q.electrodes.y(i), p.electrodes.y(i)) << saved << " electrode " << i;
            EXPECT_DOUBLE_EQ(q.electrodes.z(i), p.electrodes.z(i)) << saved << " electrode " << i;
            EXPECT_DOUBLE_EQ(q.electrodes.elevation(i), p.electrodes.elevation(i))
                << saved << " electrode " << i;
            EXPECT_EQ(q.elecType(i), p.elecType(i)) << saved << " electrode " << i;
        }
        // The engine input leaves out the skipped quadrupoles (2 and 3 of the survey).
        ASSERT_EQ(q.nQuad, 2) << saved;
        for (auto [k, original] : {std::pair{1, 1}, {2, 4}}) {
            for (int pole = kPoleA; pole <= kPoleN; ++pole) {
                EXPECT_EQ(q.cableNames(q.quadrupoles.cable(k, pole)),
                          p.cableNames(p.quadrupoles.cable(original, pole)));
                EXPECT_EQ(q.quadrupoles.electrode(k, pole), p.quadrupoles.electrode(original, pole));
            }
            EXPECT_DOUBLE_EQ(q.dataVi(k), p.dataVi(original));
            EXPECT_DOUBLE_EQ(q.dataIp(1, k), p.dataIp(1, original));
            EXPECT_DOUBLE_EQ(q.dataI(k), p.dataI(original));
            EXPECT_EQ(q.skipFlag(k), 0);
            EXPECT_DOUBLE_EQ(q.dataStdVi(k), p.dataStdVi(original));
            EXPECT_DOUBLE_EQ(q.dataStdIp(1, k), p.dataStdIp(1, original));
            EXPECT_DOUBLE_EQ(q.dataCalcVi(k), p.dataCalcVi(original));
            EXPECT_DOUBLE_EQ(q.dataCalcIp(1, k), p.dataCalcIp(1, original));
            EXPECT_DOUBLE_EQ(q.dataCalcStdVi(k), p.dataCalcStdVi(original));
            EXPECT_DOUBLE_EQ(q.dataCalcStdIp(k), p.dataCalcStdIp(original));
        }
        ASSERT_EQ(q.nTopo, p.nTopo) << saved;
        for (int i = 1; i <= p.nTopo; ++i) {
            EXPECT_DOUBLE_EQ(q.topoX(i), p.topoX(i));
            EXPECT_DOUBLE_EQ(q.topoY(i), p.topoY(i));
            EXPECT_DOUBLE_EQ(q.topoZ(i), p.topoZ(i));
        }
        // The engine's own keys (transmitter and receiver columns, quadrupole positions, geometric factors,
        // mesh and model keys) are passed over without a word, and none is taken for another.
        EXPECT_TRUE(b.log.entries().empty()) << saved << ": " << b.log.texts()[0];
    }
}

TEST(EngineRoundTrip, TheEnginesRemotePoleIsRefusedNotMisread) {
    // An engine data file whose quadrupole has a remote pole without an electrode row (cable "REM").
    const fs::path dir = tripFolder("remote");
    std::ofstream(dir / "remote.data", std::ios::binary)
        << crlf("#Quarvo_VRK\n#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n"
                "#elec_y_col= 4\n#elec_z_col= 5\n#elec_elev_col= 6\n#elec_type_col= 7\n"
                "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
                "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
                "#data_n_elec_col= 9\n#data_res_col= 10\n#data_appres= 1\n"
                "#elec_start\nL1\t1\t0\t0\t0\t0\t2\nL1\t2\t1\t0\t0\t0\t2\nL1\t3\t2\t0\t0\t0\t2\n#elec_end\n"
                "#data_start\n1\tL1\t1\tREM\t1\tL1\t2\tL1\t3\t4.5\n#data_end\n");
    TripForm b;
    EXPECT_EQ(b.loadFile((dir / "remote.data").string()), LoadResult::Ended);
    ASSERT_EQ(b.errors().size(), 2u);
    EXPECT_TRUE(b.errors()[0].starts_with("Invalid cable/electrode number detected for quadrupole."));
    EXPECT_EQ(b.errors()[1], "Error: data not loaded.");
    EXPECT_FALSE(b.project.dataLoaded);
}

namespace {

// A value that one road of the main program takes for a setting: the configuration reader (a line of a
// loaded text), the settings editor (an answer), or the grid as another form leaves it (written by the
// solver configuration's writer as it stands).
struct Fixture {
    int item;
    const char *value;
    const char *before = ""; // lines the reader reads first, and the editor's form before its edit
};

enum class Road { Reader, Editor, Grid };

const char *roadName(Road road) {
    return road == Road::Reader ? "reader" : road == Road::Editor ? "editor" : "grid";
}

// Takes the fixture by the road; true when the main program refused it, naming the setting (a warning of
// the reader or an error of the writer that names the key, or the editor's box).
bool take(TestForm &f, Road road, const Fixture &c, quarvo::ScriptedPrompt &prompt) {
    const std::string key = settingsItem(c.item).key;
    auto keyNamed = [&] {
        for (const std::string &d : f.log.descriptions())
            if (lowerText(d).find(lowerText(key)) != std::string::npos)
                return true;
        return false;
    };
    if (*c.before)
        f.load(crlf(c.before));
    const std::size_t logged = f.log.entries().size();
    switch (road) {
    case Road::Reader:
        f.load(crlf(key + "= " + c.value + "\n"));
        return f.log.entries().size() > logged && keyNamed();
    case Road::Editor: {
        const std::string description = f.project.tables.itemDescription(c.item);
        f.grid.setRow(f.row(description));
        prompt.answer(c.value);
        editSettingItem(f.project, description, prompt);
        return prompt.shown().size() == 2;
    }
    case Road::Grid:
        setSettingValue(f.project, c.item, c.value);
        return false;
    }
    return false;
}

} // namespace

// Every file that the main program writes after its readers, its editor or another form took a value of the
// fixtures loads in the engine, or the main program refused the value first, naming the setting: the
// reader with a warning, the editor with a box, the writer with an error and no file for the engine.
TEST(EngineRoundTrip, EveryConfigurationTheMainProgramWritesLoadsInTheEngine) {
    const char *anomalyRow = "#res_anomaly= 0 1 0 1 -1 0 10\n#ip_anomaly= 0 1 0 1 -1 0 1\n";
    const std::vector<Fixture> fixtures = {
        {102, "16abc"},
        {102, "1d3"},
        {102, "16;"},
        {102, "4e00000000002"},
        {102, "4"},
        {102, "0 0 0 5e6"},
        {44, "2 1d3"},
        {44, "2 &H10"},
        {44, "2 abc"},
        {44, "2 \xb5"},
        {44, "2 4"},
        {72, "&H10 2e7"},
        {72, "4 1"},
        {67, "0 1e-320"},
        {67, "0 0 0 5e6"},
        {67, "1e-7"},
        {79, "0 1e-320"},
        {79, "0 0 0 5e6"},
        {80, "0 1e-320"},
        {80, "0 0 0 5e6"},
        {81, "0 1e-320"},
        {81, "0 0 0 5e6"},
        {81, "0.5"},
        {27, "-1000"},
        {27, "0"},
        {27, "1000"},
        {17, "0"},
        {17, "0.5"},
        {17, "&H10"},
        {17, "16abc"},
        {17, "11 12"},
        {18, "0"},
        {18, "0.5"},
        {18, "&H10"},
        {18, "16abc"},
        {19, "0"},
        {19, "0.5"},
        {19, "&H10"},
        {19, "16abc"},
        {20, "0"},
        {20, "0.5"},
        {20, "&H10"},
        {20, "16abc"},
        {20, "12"},
        {21, "0"},
        {21, "0.5"},
        {21, "&H10"},
        {21, "16abc"},
        {58, "0 1 0 1 -2 -1 16abc", anomalyRow},
        {62, "0 1 0 1 -2 -1 16abc", anomalyRow},
        {58, "0 1 0 1 -2 -1 50", anomalyRow},
        {52, "1e308", "#flat_z_bottom= 2\n"},
        {52, "5", "#flat_z_bottom= 2\n"},
    };
    const fs::path dir = tripFolder("settings");
    int written = 0, loaded = 0, refusedFirst = 0, refusedByTheEngine = 0;
    for (const Fixture &c : fixtures)
        for (Road road : {Road::Reader, Road::Editor, Road::Grid}) {
            SCOPED_TRACE(std::string(roadName(road)) + " " + settingsItem(c.item).key + "= " + c.value);
            TestForm f;
            quarvo::ScriptedPrompt prompt;
            const bool refused = take(f, road, c, prompt);
            const fs::path file = dir / "config.data";
            fs::remove(file);
            if (saveSolverConfig(f.project, file.string()) != WriteResult::Written) {
                // The writer's refusal names the key; no run starts on the file.
                ASSERT_FALSE(f.log.entries().empty());
                EXPECT_NE(f.log.entries().back().description.find(settingsItem(c.item).key),
                          std::string::npos)
                    << f.log.entries().back().description;
                ++refusedFirst;
                continue;
            }
            ++written;
            refusedFirst += refused ? 1 : 0;
            if (runEngine(dir, "LOADCONFIGURATION config.data\r\n") == 0) {
                ++loaded;
                continue;
            }
            ++refusedByTheEngine;
            std::ifstream out(dir / "engine.out");
            ADD_FAILURE() << std::string(std::istreambuf_iterator<char>(out), {});
        }
    std::cout << "configurations written: " << written << ", loaded by the engine: " << loaded
              << ", refused by the engine: " << refusedByTheEngine
              << "; values refused by the main program first: " << refusedFirst << "\n";
}

#endif
