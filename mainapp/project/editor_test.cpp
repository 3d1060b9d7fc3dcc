/*
 * Drives the settings editor with scripted answers and checks what it leaves behind: the grid's
 * texts, the boxes shown and the project's flags. Its fixture selects the row of an item, queues
 * an answer if one is given and calls the editor; the tests then read the value, the latest error
 * box and the current row. Table-driven tests build a new form per case, so a refusal is compared
 * with the untouched starting value, while the multi-step blocks keep one form because a later
 * edit depends on an earlier one. Answers must be queued before the edit, in the order in which
 * the boxes appear.
 */
#include "mainapp/project/editor.h"
#include "mainapp/project/settings.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <gtest/gtest.h>

#include <optional>

using quarvo::PromptAnswer;

namespace {

// The project keeps a pointer to this object's own check box, so an Edit must stay where it was
// built: a copy's project would still point at the box of the first one. The form is the base
// class and therefore exists before the box takes its project.
struct Edit : TestForm {
    quarvo::ScriptedPrompt prompt;
    PlainIPCheckBox box{project};
    Edit() { project.chkIPInv = &box; }

    // Double-clicks the row of item k, answering the input box with `answer` (nullopt: no box expected).
    EditResult edit(int k, std::optional<std::string> answer = std::nullopt) {
        findSettingRow(project, project.tables.itemDescription(k), 1);
        // The editor works on the grid's current row, so the row has to be selected before the
        // call and must belong to the same item as the description passed.
        grid.setRow(row(project.tables.itemDescription(k)));
        // Without an answer the queue stays as the caller left it. That serves switches, which
        // show no box, and edits with two boxes, whose answers the test queues beforehand.
        if (answer)
            prompt.answer(*answer);
        return editSettingItem(project, project.tables.itemDescription(k), prompt);
    }
    // The text of the last error box, empty when none was shown.
    std::string refusal() const {
        // Searches backwards because the record grows over several edits of one form. An accepted
        // edit adds no error box, so after it this still returns the text of an earlier refusal.
        for (auto it = prompt.shown().rbegin(); it != prompt.shown().rend(); ++it)
            if (it->title == "Quarvo64 - Error")
                return it->text;
        // Tables write a null message for an accepted answer and turn it into an empty text when
        // comparing, which matches this result.
        return {};
    }
};

} // namespace

// Covers items that hold column numbers, alone or as lists, with -1 standing for an unused column
// where the item permits it.
TEST(SettingsEditor, ColumnItemsAcceptOrRefuseWithTheirTexts) {
    struct Case {
        int k;
        const char *answer;
        const char *written; // nullptr: refused with `message`
        const char *message;
    };
    const char *positive = "Not a valid column number: only positive values allowed!";
    const char *orNone = "Not a valid column number: only positive (or -1 if not used) values allowed!";
    // A single column is cut to a whole number before it is judged: 3.7 is written as 3, while 0.4
    // becomes 0 and is refused as not positive. Lists are kept as typed, so item 17 retains the
    // blanks around its two numbers. Item 12 needs two numbers, which is why 4 alone fails on the
    // count.
    for (const Case &c : {
             Case{5, "3.7", "3", nullptr},
             Case{5, "0.4", nullptr, positive},
             Case{8, "-1", "-1", nullptr},
             Case{8, "-2", nullptr, orNone},
             Case{8, "0", nullptr, orNone},
             Case{22, "12", "12", nullptr},
             Case{30, "-1", nullptr, "Not a valid column number!"},
             Case{17, " 11, 12 ", " 11, 12 ", nullptr},
             Case{12, "4", nullptr, "Illegal number of arguments!"},
             Case{12, "3, 7", "3, 7", nullptr},
             Case{12, "-1 5", nullptr, positive},
             Case{13, "2 0", nullptr, positive},
         }) {
        Edit f;
        // Taken before the edit because it serves twice: a refusal must leave exactly this text,
        // and the input box must offer it as its default.
        const std::string before = f.value(c.k);
        ASSERT_EQ(f.edit(c.k, c.answer), EditResult::Ended) << c.k << " " << c.answer;
        EXPECT_EQ(f.value(c.k), c.written ? c.written : before) << c.k << " " << c.answer;
        EXPECT_EQ(f.refusal(), c.message ? c.message : "") << c.k << " " << c.answer;
        EXPECT_EQ(f.prompt.shown()[0].title, "Quarvo64 - Configuration settings");
        EXPECT_EQ(f.prompt.shown()[0].defaultText, before);
    }
    // Without cables, -1 is a cable column.
    Edit f;
    // The same answer, -1 5 on item 12, is refused in the table above; changing item 2 is what
    // makes it acceptable.
    setSettingValue(f.project, 2, "-1");
    ASSERT_EQ(f.edit(12, "-1 5"), EditResult::Ended);
    EXPECT_EQ(f.value(12), "-1 5");
    // Zero is neither positive nor -1, so it stays refused for item 14 even without cables.
    ASSERT_EQ(f.edit(14, "0 5"), EditResult::Ended);
    EXPECT_EQ(f.refusal(), orNone);
}

TEST(SettingsEditor, NumberListsSwitchesAndRanges) {
    struct Case {
        int k;
        const char *answer;
        // Spelled out separately because the stored text can differ from the answer: 4e2 on item
        // 68 becomes 400 and 2.50 on item 34 becomes 2.5.
        const char *written;
        const char *message;
    };
    const char *positive = "Only positive values allowed!";
    // The first three rows pin both limits of item 65: four values are too few, five are enough to
    // get as far as the range check, where the 3 fails, and six values from 0 to 2 are written.
    for (const Case &c : {
             Case{65, "1 1 1 1", nullptr, "Not enough arguments!"},
             Case{65, "1 1 3 1 1", nullptr, "Only 0, 1 and 2 values allowed!"},
             Case{65, "0 1 2 1 1 2", "0 1 2 1 1 2", nullptr},
             Case{43, "1 2 -4", nullptr, positive},
             // The engine's rules: an omega strictly between 0 and 2, a background IP above 0, iteration
             // counts that are whole numbers above 0 (the inversion's own iteration limits may be 0), noise
             // constants above 0. A count is never cut: 12.9 was written as 12.
             Case{66, "2", nullptr, "Only positive <2 values allowed!"},
             Case{66, "0", nullptr, "Only positive <2 values allowed!"},
             Case{66, "1.95", "1.95", nullptr},
             Case{66, "2.01", nullptr, "Only positive <2 values allowed!"},
             Case{81, "1", nullptr, "Only positive <1 values allowed!"},
             Case{81, "0.5", "0.5", nullptr},
             Case{68, "12.9", nullptr, "Only whole values allowed!"},
             Case{68, "1.7976931348623157e308", nullptr, "Only whole values allowed!"},
             Case{68, "4e2", "400", nullptr},
             Case{68, "-1", nullptr, positive},
             Case{68, "0.5", nullptr, "Only whole values allowed!"},
             Case{43, "1 2 4.5", nullptr, "Only whole values allowed!"},
             Case{77, "0", nullptr, positive},
             Case{75, "0", "0", nullptr},
             Case{92, "0", nullptr, positive},
             Case{94, "-0.5", nullptr, positive},
             Case{94, "0.25", "0.25", nullptr},
             Case{34, "0", nullptr, positive},
             Case{34, "2.50", "2.5", nullptr},
             Case{60, "0", nullptr, positive},
             Case{60, "0.02", "0.02", nullptr},
             Case{102, "0", nullptr, positive},
             Case{18, "anything", nullptr, "Not a valid number!"},
         }) {
        Edit f;
        const std::string before = f.value(c.k);
        ASSERT_EQ(f.edit(c.k, c.answer), EditResult::Ended) << c.k << " " << c.answer;
        EXPECT_EQ(f.value(c.k), c.written ? c.written : before) << c.k << " " << c.answer;
        EXPECT_EQ(f.refusal(), c.message ? c.message : "") << c.k << " " << c.answer;
    }
    Edit f;
    ASSERT_EQ(f.edit(2), EditResult::Ended); // " 1 " becomes -1 and back, no box
    EXPECT_EQ(f.value(2), "-1");
    ASSERT_EQ(f.edit(2), EditResult::Ended);
    EXPECT_EQ(f.value(2), "1");
    ASSERT_EQ(f.edit(26), EditResult::Ended); // " 1 " becomes 2
    EXPECT_EQ(f.value(26), "2");
    // Checked once after the three switch edits, since a box from any of them would still be in
    // the record.
    EXPECT_TRUE(f.prompt.shown().empty());
    // A pad lies its value in cells beyond the foreground region: with cells of 1000 m, 10000 of them reach
    // the bound.
    setSettingValue(f.project, 35, "1000");
    // 10001 cells of 1000 m make 10001000 m, just over the bound. The next edit, with 10000 cells,
    // lands exactly on it and is accepted, so the bound itself is allowed.
    ASSERT_EQ(f.edit(45, "2 4 10001"), EditResult::Ended);
    EXPECT_EQ(f.refusal(), "Only pads reaching up to 10000000 m allowed!");
    ASSERT_EQ(f.edit(45, "2 4 10000"), EditResult::Ended);
    EXPECT_EQ(f.value(45), "2 4 10000");
    f.prompt.clear();
    ASSERT_EQ(f.edit(34, ""), EditResult::Ended); // an empty answer changes nothing
    // The blanks around the number show that the text was not even rewritten with the same value.
    EXPECT_EQ(f.value(34), " 0.5 ");
    setSettingValue(f.project, 48, "yes");
    EXPECT_EQ(f.edit(48), EditResult::Failed); // a switch whose value is no number
}

TEST(SettingsEditor, AnomalyRows) {
    struct Case {
        int k;
        const char *answer;
        const char *message;
    };
    // A row is three pairs of bounds, lower before upper, then the anomaly's value. Item 58
    // accepts an eighth number, the radius, which must be above 0; item 62 refuses an eighth. The
    // value's limit differs too: 0 is refused for resistivity and accepted for IP.
    for (const Case &c : {
             Case{58, "0 1 0 1 -2 -1 50", nullptr},
             Case{58, "0 1 0 1 -2 -1 50 0", "Only >0 values allowed for Radius!"},
             Case{58, "1 0 0 1 -2 -1 50 1", "Bad definition of Resistivity anomaly bounds!"},
             Case{58, "0 1 0 1 -2 -1 0 1", "Only >0 values allowed for Resistivity anomaly!"},
             Case{62, "0 1 0 1 -2 -1 -0.1", "Only positive values allowed for IP anomaly!"},
             Case{62, "0 1 0 1 -2 -1 0", nullptr},
             Case{62, "0 1 0 1 -1 -2 0", "Bad definition of IP anomaly bounds!"},
             Case{58, "0 1 0 1 -2 -1 16abc", "Not a valid number!"},
             Case{58, "0 1 0 1 -2 -1 &H10 1", "Not a valid number!"},
             Case{62, "0 1 0 1 -2 -1 16abc", "Not a valid number!"},
             Case{62, "0 1 0 1 -2 -1 1 2", "Illegal number of arguments!"},
             Case{58, "0 1 0 1 -2 -1", "Illegal number of arguments!"},
         }) {
        Edit f;
        // Loading one anomaly line first gives item 58 or 62 a row that can be edited.
        ASSERT_EQ(f.load(c.k == 58 ? "#res_anomaly= 0 1 0 1 -1 0 10\r\n" : "#ip_anomaly= 0 1 0 1 -1 0 1\r\n"),
                  ConfigReadResult::Read);
        ASSERT_EQ(f.edit(c.k, c.answer), EditResult::Ended) << c.answer;
        EXPECT_EQ(f.refusal(), c.message ? c.message : "") << c.answer;
        if (!c.message) {
            EXPECT_EQ(f.value(c.k), c.answer);
        }
    }
    Edit f;
    ASSERT_EQ(f.load("#res_anomaly= 0 1 0 1 -1 0 10\r\n"), ConfigReadResult::Read);
    // A row whose word is no number to the engine ends with a box, as the other refusals do.
    ASSERT_EQ(f.edit(58, "0 1 0 1 -2 -1 fifty 1"), EditResult::Ended);
    EXPECT_EQ(f.refusal(), "Not a valid number!");
    // The leading blank comes from the loaded line, so the held row is unchanged to the character.
    EXPECT_EQ(f.value(58), " 0 1 0 1 -1 0 10");
}

// What the editor writes goes into the engine's input: an answer is kept only when the engine reads each of
// its words as the number the main program reads and takes it by the key's rule; anything else is refused
// with a box and the value held stays.
TEST(SettingsEditor, EveryAnswerKeptIsOneTheEngineReadsAlike) {
    struct Case {
        int k;
        const char *answer;
        const char *message; // nullptr: written as typed
    };
    const char *noNumber = "Not a valid number!";
    const char *positive = "Only positive values allowed!";
    const char *whole = "Only whole values allowed!";
    const char *orNone = "Not a valid column number: only positive (or -1 if not used) values allowed!";
    // The message shows which check stopped the answer. For item 67, 0 1e-320 is refused by its
    // first word, since 0 is not positive, whereas 1e-7 2 starts with an acceptable number and
    // fails because the whole text is not one number.
    for (const Case &c : {
             Case{102, "16abc", noNumber},
             Case{102, "1d3", noNumber},
             Case{102, "16;", noNumber},
             Case{102, "4e00000000002", noNumber},
             Case{44, "2 1d3", noNumber},
             Case{44, "2 &H10", noNumber},
             Case{44, "2 abc", noNumber},
             Case{44, "2 \xb5", noNumber},
             Case{44, "2 4 8", nullptr},
             Case{72, "&H10 2e7", noNumber},
             Case{72, "4 1", nullptr},
             // The main program read these by their blanks-skipped leading number (1e-320, 5e6), the engine
             // by their first word.
             Case{67, "0 1e-320", positive},
             Case{79, "0 0 0 5e6", positive},
             Case{80, "0 1e-320", positive},
             Case{81, "0 1e-320", "Only positive <1 values allowed!"},
             Case{67, "1e-7 2", noNumber},
             Case{67, "1e-7", nullptr},
             Case{27, "-1000", positive},
             Case{27, "0", positive},
             Case{27, "1e3", nullptr},
             Case{17, "0", orNone},
             Case{17, "0.5", whole},
             Case{17, "&H10", noNumber},
             Case{17, "16abc", noNumber},
             Case{17, "11 12", nullptr},
             Case{18, "0", orNone},
             Case{19, "0.5", whole},
             Case{19, "-1", nullptr},
             Case{20, "&H10", noNumber},
             Case{21, "11 16abc", noNumber},
             Case{12, "2 &H3", noNumber},
             Case{65, "2 2 2 2 2", "At least one of the first five values must be 0 or 1!"},
             Case{65, "1 1 1 1 1 1 1", "Illegal number of arguments!"},
             Case{52, "1e308", "Only depths up to 10000000 m allowed!"},
         }) {
        SCOPED_TRACE(std::to_string(c.k) + ": " + c.answer);
        Edit f;
        const std::string before = f.value(c.k);
        ASSERT_EQ(f.edit(c.k, c.answer), EditResult::Ended);
        EXPECT_EQ(f.refusal(), c.message ? c.message : "");
        // Accepted answers here keep their typed form: 1e3 on item 27 stays 1e3 and is not turned
        // into 1000.
        EXPECT_EQ(f.value(c.k), c.message ? before : c.answer);
    }
}

TEST(SettingsEditor, ModelTypesUnloadMeshTopographyAndModels) {
    {
        Edit f;
        EXPECT_EQ(f.edit(33), EditResult::Ended); // "0-Standard": no box
        EXPECT_TRUE(f.prompt.shown().empty());
    }
    {
        Edit f;
        // Set directly in the grid, because the editor itself only lets this item go back to type
        // 0.
        setSettingValue(f.project, 33, "1-User-defined");
        ASSERT_EQ(f.edit(33, "1"), EditResult::Ended);
        EXPECT_EQ(f.refusal(), "Only switch to 0-Standard mesh allowed!");
        EXPECT_EQ(f.prompt.shown()[0].text, "Type of mesh:\r\n0-Standard\r\n1-User-defined\r\n2-Imported");
        // The box offers just the leading digit of the held text, not the whole of 1-User-defined.
        EXPECT_EQ(f.prompt.shown()[0].defaultText, "1");
        EXPECT_EQ(f.value(33), "1-User-defined");
    }
    {
        Edit f;
        Project &p = f.project;
        setSettingValue(p, 33, "2-Imported");
        setSettingValue(p, 55, "1-Imported");
        // These flags and the two topography points stand in for a loaded mesh with models, so
        // that the checks below can see each of them being reset.
        p.meshPresent = p.useTopography = p.resModelImported = p.ipModelImported = true;
        p.nTopo = 2;
        p.topoX.redim(2);
        // Two boxes follow one another: the type is asked for first, then the question whether to
        // unload.
        f.prompt.answer("0").answer(PromptAnswer::Yes);
        ASSERT_EQ(f.edit(33), EditResult::Ended);
        EXPECT_EQ(f.prompt.shown()[1].text, "Do you want to unload current mesh and model?");
        EXPECT_EQ(f.value(33), "0-Standard");
        EXPECT_EQ(f.value(55), "0-Standard");
        EXPECT_EQ(f.value(59), "0-Standard");
        EXPECT_FALSE(p.meshPresent || p.useTopography || p.resModelImported || p.ipModelImported);
        EXPECT_EQ(p.nTopo, 0);
        EXPECT_EQ(p.topoX.ub(), 0);
        EXPECT_EQ(p.txtTopography, "No topography");
        // Several rows were rewritten on the way, yet the edited one must be current again at the
        // end.
        EXPECT_EQ(f.grid.row(), f.row(p.tables.itemDescription(33)));
    }
    { // No to the question: nothing changes.
        Edit f;
        setSettingValue(f.project, 59, "1-Imported");
        f.project.ipModelImported = true;
        // Cancelling does not stop this edit: it counts as choosing type 0 and so still leads to
        // the question about unloading.
        f.prompt.answer(std::nullopt); // Cancel reads 0
        ASSERT_EQ(f.edit(59), EditResult::Ended);
        EXPECT_EQ(f.prompt.shown()[1].text, "Do you want to unload current IP model?");
        EXPECT_EQ(f.value(59), "1-Imported");
        EXPECT_TRUE(f.project.ipModelImported);
    }
}

TEST(SettingsEditor, ForegroundLimitsRewriteThePlotBounds) {
    {
        Edit f;
        f.prompt.answer("2.5").answer(PromptAnswer::Yes);
        ASSERT_EQ(f.edit(37), EditResult::Ended);
        EXPECT_EQ(f.prompt.shown()[1].text,
                  "New foreground region limits. Do you want to update plotting parameters?");
        // The new limit replaces the first of the six bounds. The whole row is written anew, which
        // is why 10.0 now reads 10.
        EXPECT_EQ(f.value(99), "2.5 10 0 10 -5 0");
        EXPECT_EQ(f.value(37), "2.5");
        EXPECT_EQ(f.grid.row(), f.row(f.project.tables.itemDescription(37)));
    }
    {
        Edit f;
        f.prompt.answer("2.5").answer(PromptAnswer::No);
        ASSERT_EQ(f.edit(37), EditResult::Ended);
        // Declining protects the plot bounds down to their original spelling, while the foreground
        // limit itself is still written.
        EXPECT_EQ(f.value(99), "0.0 10.0 0.0 10.0 -5.0 0.0");
        EXPECT_EQ(f.value(37), "2.5");
    }
    { // Item 41 while the bottom is not flat: no question, only item 41 changes.
        Edit f;
        setSettingValue(f.project, 51, "2");
        ASSERT_EQ(f.edit(41, "-7"), EditResult::Ended);
        // The single box is the input box, so no question about the plot bounds was asked.
        EXPECT_EQ(f.prompt.shown().size(), 1u);
        EXPECT_EQ(f.value(41), "-7");
        EXPECT_EQ(f.value(99), "0.0 10.0 0.0 10.0 -5.0 0.0");
    }
    { // The flat-bottom switch: six bounds to five (the depth) and back.
        Edit f;
        setSettingValue(f.project, 99, "0 10 0 10 -5 0");
        ASSERT_EQ(f.edit(51), EditResult::Ended);
        EXPECT_EQ(f.value(51), "2");
        // The last two bounds, -5 and 0, give way to one depth, 5.
        EXPECT_EQ(f.value(99), "0 10 0 10 5");
        ASSERT_EQ(f.edit(52, "7.12345"), EditResult::Ended);
        // The new depth goes into the fifth bound, shortened from 7.12345 to 7.123.
        EXPECT_EQ(f.value(99), "0 10 0 10 7.123");
        ASSERT_EQ(f.edit(51), EditResult::Ended);
        // The pair is -5 0 again although the depth had become 7.123, so the way back does not
        // derive it from the edited depth.
        EXPECT_EQ(f.value(99), "0 10 0 10 -5 0");
    }
}

TEST(SettingsEditor, PlotBoundsAndTheIPSwitch) {
    {
        Edit f;
        // Item 51 is still at its starting value here, the state that needs six bounds; five are
        // right only after that switch.
        ASSERT_EQ(f.edit(99, "0 10 0 10 5"), EditResult::Ended);
        EXPECT_EQ(f.refusal(),
                  "Due to mesh configuration 6 values are needed for defining the plotting region bounds!");
        ASSERT_EQ(f.edit(99, "10 0 0 10 -5 0"), EditResult::Ended);
        EXPECT_EQ(f.refusal(), "Bad definition of the plotting region bounds!");
        // Equal bounds pass, as the last pair shows; the refusal above is for a lower bound
        // greater than its upper one.
        ASSERT_EQ(f.edit(99, "0 10 0 10 -5 -5"), EditResult::Ended);
        EXPECT_EQ(f.value(99), "0 10 0 10 -5 -5");
    }
    {
        Edit f;
        // Switching IP on needs IP data. The refusal leaves the held text with its blanks, and the
        // same edit succeeds once the project has such data.
        ASSERT_EQ(f.edit(70), EditResult::Ended);
        EXPECT_EQ(f.refusal(), "No IP data to model!");
        EXPECT_EQ(f.value(70), " 2 ");
        f.project.hasDataIp = true;
        ASSERT_EQ(f.edit(70), EditResult::Ended);
        EXPECT_EQ(f.value(70), "1");
        // The grid value, the check box and the project's flag must change together, in both
        // directions.
        EXPECT_TRUE(f.box.ticked());
        EXPECT_TRUE(f.project.modelIp);
        ASSERT_EQ(f.edit(70), EditResult::Ended);
        EXPECT_EQ(f.value(70), "2");
        EXPECT_FALSE(f.box.ticked() || f.project.modelIp);
    }
    { // A survey design leaves the inversion box alone.
        Edit f;
        f.project.explorerCaption = kSurveyDesignProject;
        // With IP data present the edit cannot end in the refusal seen above, so the box stays
        // unticked because of the project's caption alone.
        f.project.hasDataIp = true;
        ASSERT_EQ(f.edit(70), EditResult::Ended);
        EXPECT_EQ(f.value(70), "1");
        EXPECT_FALSE(f.box.ticked());
    }
}
