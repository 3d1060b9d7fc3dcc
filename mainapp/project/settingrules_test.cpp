// One rule for a setting's value: the settings editor and the configuration reader accept and refuse the
// same values, and the engine loads whatever they store, so that a saved project always loads in the engine.
#include "engine/config/keys.h"
#include "mainapp/project/editor.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *tag; // with its "#"
    int item;
    const char *value;
};

bool engineStores(const std::string &tag, const std::string &value) {
    ::testing::internal::CaptureStdout(); // a refusal writes its ERR line
    const KeyLineResult result = storeKeyLine(WString(tag.substr(1)), WString(" " + value));
    ::testing::internal::GetCapturedStdout();
    return result == KeyLineResult::Stored;
}

// Types `value` for `item` into the form's settings grid; `prompt` answers the input box and keeps what
// was shown.
void editInGrid(TestForm &editor, int item, const std::string &value, quarvo::ScriptedPrompt &prompt) {
    const std::string description = editor.project.tables.itemDescription(item);
    editor.grid.setRow(editor.row(description));
    prompt.answer(value);
    ASSERT_EQ(editSettingItem(editor.project, description, prompt), EditResult::Ended);
}

struct Refusal {
    const char *tag;
    int item;
    const char *value;
    const char *editorMessage;
};

} // namespace

TEST(SettingRules, EditorReaderAndEngineAgreeOnEveryValue) {
    for (const Case &c : {
             Case{"#forw_ssor_omega", 66, "2"},
             Case{"#forw_ssor_omega", 66, "0"},
             Case{"#forw_ssor_omega", 66, "1.5"},
             Case{"#background_ip", 60, "0"},
             Case{"#background_ip", 60, "0.01"},
             Case{"#forw_max_iterations", 68, "0.5"},
             Case{"#forw_max_iterations", 68, "400.9"},
             Case{"#max_internal_pcg_ip", 78, "0"},
             Case{"#max_num_iterations_rho", 75, "0"},
             Case{"#max_num_iterations_rho", 75, "-1"},
             Case{"#reweight_iterations_ip", 97, "0.9"},
             Case{"#res_noise_constant", 92, "0"},
             Case{"#res_noise_constant", 92, "-0.1"},
             Case{"#ip_noise_constant", 94, "0.5"},
             Case{"#optimal_rough_factor_rho", 81, "1"},
             Case{"#optimal_rough_factor_ip", 82, "0.9"},
             Case{"#forw_tolerance", 67, "0"},
             Case{"#pc_num_core", 102, "4"},
             Case{"#pc_num_core", 102, "0"},
         }) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.value);
        TestForm reader;
        const std::string before = reader.value(c.item);
        reader.load(crlf(std::string(c.tag) + "= " + c.value + "\n"));
        const bool readerAccepts = reader.log.entries().empty();
        EXPECT_EQ(readerAccepts, reader.value(c.item) != before || before == c.value);

        TestForm editor;
        quarvo::ScriptedPrompt prompt;
        editInGrid(editor, c.item, c.value, prompt);
        if (::testing::Test::HasFatalFailure())
            return;
        const bool editorAccepts = prompt.shown().size() == 1; // only the input box
        EXPECT_EQ(editorAccepts, readerAccepts);

        // What the program stores, the engine loads (the program may be stricter: an optimal roughness factor
        // of 1 is refused here and not by the engine).
        if (readerAccepts) {
            EXPECT_TRUE(engineStores(c.tag, reader.value(c.item))) << "read: " << reader.value(c.item);
            EXPECT_TRUE(engineStores(c.tag, editor.value(c.item))) << "edited: " << editor.value(c.item);
        }
    }
}

// Values the engine refuses are refused by the configuration reader and by the editor too, with the
// editor's message: a depth of 0, roughness trials of 0 or less, a count that is no whole number (a
// fraction, or beyond the 64-bit range as the largest double is), and any value beyond the double range,
// "inf" or "nan".
TEST(SettingRules, WhatTheEngineRefusesTheReaderAndTheEditorRefuse) {
    const char *positive = "Only positive values allowed!";
    const char *whole = "Only whole values allowed!";
    for (const Refusal &c : {
             Refusal{"#depth_of_investigation", 52, "0", positive},
             Refusal{"#rough_trials_iter", 72, "0", positive},
             Refusal{"#rough_trials_iter", 72, "0.5", whole},
             Refusal{"#rough_trials_iter", 72, "-0.5", whole},
             Refusal{"#rough_trials_iter", 72, "4 0.9", whole},
             Refusal{"#rough_trials_iter", 72, "-1", positive},
             Refusal{"#pc_num_core", 102, "0.5", whole},
             Refusal{"#pc_num_core", 102, "2.5", whole},
             Refusal{"#forw_max_iterations", 68, "400.9", whole},
             Refusal{"#forw_max_iterations", 68, "1.7976931348623157e308", whole},
             Refusal{"#max_num_iterations_rho", 75, "2.5", whole},
             Refusal{"#max_internal_pcg_ip", 78, "1e19", whole},
             Refusal{"#reweight_iterations_rho", 96, "3.5", whole},
             Refusal{"#pads_x_min", 44, "1 2 8.5", whole},
             Refusal{"#pc_num_core", 102, "inf", positive},
             Refusal{"#forw_tolerance", 67, "1e400", positive},
             Refusal{"#dim_grid_x", 34, "1e400", positive},
             Refusal{"#background_res", 56, "inf", positive},
             Refusal{"#forw_ssor_omega", 66, "-INF", "Only positive <2 values allowed!"},
             Refusal{"#foreground_x_min", 37, "1e400", "Not a valid number!"},
             Refusal{"#foreground_z_max", 42, "-1e999", "Not a valid number!"},
         }) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.value);
        EXPECT_FALSE(engineStores(c.tag, c.value));

        TestForm reader;
        const std::string before = reader.value(c.item);
        reader.load(crlf(std::string(c.tag) + "= " + c.value + "\n"));
        // The refusal, then the line it names.
        ASSERT_EQ(reader.log.entries().size(), 2u);
        EXPECT_EQ(reader.log.entries()[1].description, std::string("Line 1: ") + c.tag + "= " + c.value);
        EXPECT_EQ(reader.value(c.item), before);

        TestForm editor;
        quarvo::ScriptedPrompt prompt;
        editInGrid(editor, c.item, c.value, prompt);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(prompt.shown().size(), 2u);
        EXPECT_EQ(prompt.shown()[1].text, c.editorMessage);
        EXPECT_EQ(editor.value(c.item), before);
    }
}

// One list, one reading: the configuration reader and the editor keep the same pad, trial and boundary lists
// (whole numbers of any size, each pad's node bounded out from the foreground's edge) and refuse the same
// ones, the editor saying why in a box; the engine loads what they keep.
TEST(SettingRules, TheReaderAndTheEditorReadOneListAlike) {
    struct ListCase {
        const char *tag;
        int item;
        const char *value;
        const char *editorRefusal; // nullptr: both keep the list
    };
    for (const ListCase &c : {
             ListCase{"#pads_x_max", 43, "40000", nullptr},
             ListCase{"#pads_x_min", 44, "2 4 40000", nullptr},
             ListCase{"#rough_trials_iter", 72, "9999999 16", nullptr},
             // 2e7 cells of 0.5 m below the bottom at -5 m.
             ListCase{"#pads_z_min", 47, "2 4 2e7", "Only pads reaching up to 10000000 m allowed!"},
             ListCase{"#boundary_conds", 65, "1 1 1 1 1.5", "Only 0, 1 and 2 values allowed!"},
             ListCase{"#boundary_conds", 65, "1 1 2 2 40000", "Only 0, 1 and 2 values allowed!"},
         }) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.value);
        TestForm reader;
        const std::string before = reader.value(c.item);
        reader.load(crlf(std::string(c.tag) + "= " + c.value + "\n"));
        const bool readerKeeps = reader.log.entries().empty();
        EXPECT_EQ(readerKeeps, c.editorRefusal == nullptr);
        EXPECT_EQ(reader.value(c.item) != before, readerKeeps);

        TestForm editor;
        quarvo::ScriptedPrompt prompt;
        editInGrid(editor, c.item, c.value, prompt);
        if (::testing::Test::HasFatalFailure())
            return;
        if (c.editorRefusal) {
            ASSERT_EQ(prompt.shown().size(), 2u);
            EXPECT_EQ(prompt.shown()[1].text, c.editorRefusal);
            EXPECT_EQ(editor.value(c.item), before);
        } else {
            EXPECT_EQ(prompt.shown().size(), 1u);
            EXPECT_EQ(editor.value(c.item), c.value);
            EXPECT_TRUE(engineStores(c.tag, reader.value(c.item))) << "read: " << reader.value(c.item);
            EXPECT_TRUE(engineStores(c.tag, editor.value(c.item))) << "edited: " << editor.value(c.item);
        }
    }
}

// A foreground limit is a position, and no limit or cell size may take the pads held beyond the bound of the
// coordinates (the built-in pads reach 32 m out from each edge): the reader and the editor refuse the same
// values, the editor in a box, and the value held stays.
TEST(SettingRules, FarLimitsAndCellSizesAreRefusedByTheReaderAndTheEditor) {
    const char *position = "Only values within +/-10000000 m allowed!";
    for (const Refusal &c : {
             Refusal{"#foreground_y_min", 39, "2e7", position},
             Refusal{"#foreground_z_max", 42, "1E+308", position},
             Refusal{"#foreground_x_max", 38, "9999990",
                     "Only limits whose pads reach up to 10000000 m allowed!"},
             Refusal{"#dim_grid_x", 34, "2e5", "Only cell sizes whose pads reach up to 10000000 m allowed!"},
         }) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.value);
        TestForm reader;
        const std::string before = reader.value(c.item);
        reader.load(crlf(std::string(c.tag) + "= " + c.value + "\n"));
        // The refusal, then the line it names.
        ASSERT_EQ(reader.log.entries().size(), 2u);
        EXPECT_EQ(reader.log.entries()[1].description, std::string("Line 1: ") + c.tag + "= " + c.value);
        EXPECT_EQ(reader.value(c.item), before);

        TestForm editor;
        quarvo::ScriptedPrompt prompt;
        editInGrid(editor, c.item, c.value, prompt);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(prompt.shown().size(), 2u);
        EXPECT_EQ(prompt.shown()[1].text, c.editorMessage);
        EXPECT_EQ(editor.value(c.item), before);
    }
}

// A radius makes the anomaly a borehole, which extends along exactly one axis: the engine refuses a radius
// over a box, a slab or a point ("Only 1D borehole allowed for res_anomaly"), and so do the reader, by the
// line, and the editor, in its box; the rows held before stay.
TEST(SettingRules, ARadiusIsTakenOnlyForABoreholeAlongOneAxis) {
    struct Case {
        const char *values;
        bool borehole;
    };
    for (const Case &c : {Case{"0 1 0 1 -2 -1 50 5", false}, Case{"0 1 0 1 -1 -1 50 5", false},
                          Case{"0 0 0 0 -1 -1 50 5", false}, Case{"0 0 0 0 -2 -1 50 5", true},
                          Case{"0 0 3 9 -1 -1 50 0.5", true},
                          // Limits closer than the engine's tolerance give their axis no extent.
                          Case{"0 1e-11 0 1 -1 -1 50 5", true}}) {
        SCOPED_TRACE(c.values);
        EXPECT_EQ(engineStores("#res_anomaly", c.values), c.borehole);
        const std::string held = "#res_anomaly= 0 1 0 1 -1 0 10\r\n";
        const std::string line = std::string("#res_anomaly= ") + c.values;

        TestForm reader;
        reader.load(held + line + "\r\n");
        EXPECT_EQ(reader.value(57), c.borehole ? "2" : "1");
        const std::vector<std::string> refused = {"Only 1D borehole allowed for #res_anomaly setting.",
                                                  "Line 2: " + line};
        EXPECT_EQ(reader.log.descriptions(), c.borehole ? std::vector<std::string>{} : refused);

        TestForm editor;
        editor.load(held);
        quarvo::ScriptedPrompt prompt;
        editInGrid(editor, 58, c.values, prompt);
        if (::testing::Test::HasFatalFailure())
            return;
        if (c.borehole) {
            EXPECT_EQ(prompt.shown().size(), 1u);
            EXPECT_EQ(editor.value(58), c.values);
        } else {
            ASSERT_EQ(prompt.shown().size(), 2u);
            EXPECT_EQ(prompt.shown()[1].text, "Only 1D borehole allowed for Resistivity anomaly!");
            EXPECT_EQ(editor.value(58), " 0 1 0 1 -1 0 10");
        }
    }
}
