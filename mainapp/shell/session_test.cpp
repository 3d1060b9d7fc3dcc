// The project session without a display: both project kinds open with their defaults, a data file loads
// through the loading order into data, tree and state, a setting is edited, the engine input is written, and
// the project closes with its listeners told in order.
#include "mainapp/shell/session.h"

#include "mainapp/project/settings.h"
#include "mainapp/testsupport/sessionfixture.h"
#include "mainapp/testsupport/surveyfixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace shell;
namespace fs = std::filesystem;

namespace {

// Takes the mesh part's place and counts how often a load asks for its defaults.
struct CountingDefaults : MeshDefaults {
    int calls = 0;
    void setDefaultMeshSettings() override { ++calls; }
};

// Subscribes before a project is opened, so ProjectOpened is recorded too. The lambda holds this,
// so a fixture must stay where it was built.
struct Recorded : SessionFixture {
    std::vector<SessionEvent> events;

    Recorded() {
        session.subscribe([this](SessionEvent e) { events.push_back(e); });
    }
    std::string write(const std::string &name, const std::string &text) {
        // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
        // statement, so the file is complete when its path is returned.
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    }
};

std::string readAll(const std::string &path) {
    // Binary here as well, or the "\r\n" that the tests look for could be changed on reading.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ProjectSession, EachKindOpensWithItsDefaultsAndClosesEverything) {
    struct Case {
        const char *kind;
        const char *resistanceColumn; // survey designs hold no measured data
        bool inversionBox;
        const char *firstChild;
    };
    // The column value is compared as the grid holds it, blanks included. For a survey design it
    // is the -1 that open() writes after the defaults.
    for (const Case &c : {Case{"Data Inversion", " 10 ", true, "Import field data"},
                          Case{"Survey Design", "-1", false, "Schedule Maker"}}) {
        SCOPED_TRACE(c.kind);
        Recorded f;
        EXPECT_THROW(f.session.project(), std::logic_error);
        ASSERT_TRUE(f.session.open(c.kind));
        // The refused call must leave the first project alone: in the survey case the kind checked
        // below is still "Survey Design", although "Data Inversion" was asked for.
        EXPECT_FALSE(f.session.open("Data Inversion")) << "one project at a time";
        Project &p = f.session.project();
        EXPECT_EQ(f.session.kind(), c.kind);
        EXPECT_EQ(p.explorerCaption, c.kind);
        EXPECT_EQ(f.session.state(), ShellState::ProjectOpen);
        // A new project's data start empty with the IP scale in force, not 0.
        EXPECT_EQ(p.ipScale, 1000.0);
        EXPECT_EQ(p.nQuad, 0);
        EXPECT_EQ(&p.grid(), &f.session.settings());
        EXPECT_EQ(settingValue(p, item::kResCol), c.resistanceColumn);
        EXPECT_EQ(c.inversionBox ? p.chkIPInv : p.chkIPFw, &f.session.ipSwitch());
        // One box is wired for the project's kind and the other stays null.
        EXPECT_EQ(c.inversionBox ? p.chkIPFw : p.chkIPInv, nullptr);
        EXPECT_NE(f.session.log().text().find(c.kind), std::string::npos) << "the banner names the kind";
        // Stops the test before the index 1 below could run past a short list.
        ASSERT_GE(f.session.tree().items().size(), 2u);
        EXPECT_EQ(f.session.tree().items()[1].text, c.firstChild);

        f.session.close();
        EXPECT_FALSE(f.session.isOpen());
        EXPECT_EQ(f.session.kind(), "");
        EXPECT_EQ(f.session.state(), ShellState::NoProject);
        EXPECT_EQ(f.session.errorLog(), nullptr);
        EXPECT_THROW(f.session.settings(), std::logic_error);
        // Exactly three events: neither the refused second open nor the reads in between told
        // anything.
        EXPECT_EQ(f.events,
                  (std::vector<SessionEvent>{SessionEvent::ProjectOpened, SessionEvent::ProjectClosing,
                                             SessionEvent::ProjectClosed}));
    }
}

TEST(ProjectSession, LoadsEditsAndWritesTheEngineInput) {
    Recorded f;
    ASSERT_TRUE(f.session.open("Data Inversion"));
    CountingDefaults defaults;
    f.session.setMeshDefaults(&defaults);
    // Drops ProjectOpened, so that the checks on the last event concern the load and the edit.
    f.events.clear();

    // A file that is missing ends the load and changes neither tree nor state.
    EXPECT_EQ(f.session.loadDataFile((f.dir / "missing.data").string()), LoadResult::Ended);
    EXPECT_EQ(f.session.state(), ShellState::ProjectOpen);

    const std::string path = f.write("line1.data", surveyText());
    // Queued beforehand, since questions are put to the prompt while the load is running.
    f.prompt.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
    ASSERT_EQ(f.session.loadDataFile(path), LoadResult::Loaded) << f.session.log().text();
    Project &p = f.session.project();
    EXPECT_EQ(p.nElec, 10);
    EXPECT_EQ(p.nQuad, 4);
    // One call in total, so the missing file tried before did not reach the mesh defaults.
    EXPECT_EQ(defaults.calls, 1) << "the mesh part derives its defaults from the loaded electrodes";
    EXPECT_EQ(f.session.state(), ShellState::DataLoaded);
    const auto &items = f.session.tree().items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2].text, "Data Set");
    EXPECT_EQ(items.back().text, "line1.data");
    EXPECT_NE(f.session.log().text().find("4 total quadrupoles loaded.\r\n"), std::string::npos);
    // The data set is announced after SettingsChanged, when tree and state are already new.
    EXPECT_EQ(f.events.back(), SessionEvent::DataSetLoaded);

    // The text the editor will read from the prompt; it should reach the grid and then the engine
    // input as "#pc_num_core= 3".
    f.prompt.answer("3");
    EXPECT_EQ(f.session.editSetting(p.tables.itemDescription(item::kCpuThreads)), EditResult::Ended);
    EXPECT_EQ(settingValue(p, item::kCpuThreads), "3");
    EXPECT_EQ(f.events.back(), SessionEvent::SettingsChanged);

    const std::string input = (f.dir / "DataInput.data").string();
    ASSERT_EQ(f.session.writeEngineInput(input), WriteResult::Written) << f.session.log().text();
    const std::string written = readAll(input);
    EXPECT_NE(written.find("#pc_num_core= 3\r\n"), std::string::npos);
    EXPECT_NE(written.find("#data_start"), std::string::npos);

    f.session.close();
    f.session.setMeshDefaults(nullptr);
    // A second open in the same session shows that neither the 4 quadrupoles nor the mesh pointer
    // of the first project is carried over.
    ASSERT_TRUE(f.session.open("Data Inversion"));
    EXPECT_EQ(f.session.project().nQuad, 0) << "the next project starts empty";
    EXPECT_EQ(f.session.project().meshDefaults, nullptr) << "the closed project's mesh part is gone";
}

TEST(ProjectSession, OneSharedAnswerAndAnIPSwitchThatFormsFollow) {
    Recorded f;
    ASSERT_TRUE(f.session.open("Data Inversion"));
    // While the duplicated-electrode question holds Yes, tree clicks are ignored.
    f.session.project().messagesAnswer = -1;
    // Written through the project and read through the session, then the other way round below:
    // both names must reach one value.
    EXPECT_EQ(f.session.messagesAnswer(), -1);
    // Item 1, "Import field data", is not grey in a new inversion project, so the answer of -1
    // alone stops this click; with 0 the same click works.
    EXPECT_EQ(f.session.clickTreeItem(1), std::nullopt);
    f.session.messagesAnswer() = 0;
    EXPECT_EQ(f.session.clickTreeItem(1), TreeAction::ImportWorkspace);
    EXPECT_EQ(f.events.back(), SessionEvent::TreeChanged);

    std::vector<bool> shown;
    f.session.ipSwitch().setListener([&](bool ticked) { shown.push_back(ticked); });
    f.session.ipSwitch().setTicked(true);
    f.session.ipSwitch().setTicked(true); // no change, nothing told
    EXPECT_TRUE(f.session.project().modelIp);
    // The item holds "1" for ticked and "2" for unticked, not 0.
    EXPECT_EQ(settingValue(f.session.project(), item::kModelIp), "1");
    f.session.ipSwitch().setTicked(false);
    EXPECT_EQ(settingValue(f.session.project(), item::kModelIp), "2");
    // Three calls but two entries, because the repeated tick returned before the listener.
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

TEST(ProjectSession, ListenersMayLeaveWhileBeingTold) {
    Recorded f;
    int told = 0;
    // Declared before the lambda, which captures it by reference: subscribe returns the id only
    // after the lambda was handed over.
    int id = 0;
    id = f.session.subscribe([&](SessionEvent) {
        ++told;
        f.session.unsubscribe(id);
    });
    ASSERT_TRUE(f.session.open("Survey Design"));
    f.session.close();
    // This listener hears ProjectOpened and leaves. The fixture's own listener stays and hears the
    // three events of opening and closing.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(f.events.size(), 3u);
}
