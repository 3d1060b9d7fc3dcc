/*
 * Tests the shell's logic without a window: which controls are enabled in each state, the banner
 * and form layout, the progress log with its RTF file, and the project tree. The tree tests follow
 * a click along its path, from the item's text and parent key to an action, and from the action to
 * the windows shown and hidden. Menu entries join that path by finding a tree item through a text
 * and a shift. Many tests run a table of cases and compare whole lists, so order counts as well as
 * content.
 */
#include "mainapp/shell/progresslog.h"
#include "mainapp/shell/projecttree.h"
#include "mainapp/shell/shellstate.h"
#include "mainapp/shell/treeclicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace shell;

TEST(EnableState, EachGroupFollowsTheProjectState) {
    using C = SwitchedControl;
    // The flags are the expected answers for NoProject, ProjectOpen and DataLoaded, in that order.
    struct Case {
        SwitchedControl control;
        bool none, open, data;
    };
    for (const Case &c :
         {Case{C::InversionButton, true, false, false}, Case{C::SurveyMenu, true, false, false},
          Case{C::CloseProjectButton, false, true, true}, Case{C::ExplorerMenu, false, true, true},
          Case{C::OtherBackground, false, true, true}}) {
        // An enum class has no stream output, so its number names the failing control.
        const int id = static_cast<int>(c.control);
        EXPECT_EQ(isEnabled(c.control, ShellState::NoProject), c.none) << id;
        EXPECT_EQ(isEnabled(c.control, ShellState::ProjectOpen), c.open) << id;
        EXPECT_EQ(isEnabled(c.control, ShellState::DataLoaded), c.data) << id;
    }
    // Four create a project, seven need one.
    const auto enabledIn = [](ShellState state) {
        return std::count_if(switchedControls().begin(), switchedControls().end(),
                             [state](SwitchedControl c) { return isEnabled(c, state); });
    };
    // The two groups do not overlap: four controls are on without a project and the other seven
    // with one, which makes eleven. Adding a control changes the total and the count of its group.
    EXPECT_EQ(switchedControls().size(), 4u + 7u);
    EXPECT_EQ(enabledIn(ShellState::NoProject), 4);
    EXPECT_EQ(enabledIn(ShellState::ProjectOpen), 7);
    EXPECT_EQ(enabledIn(ShellState::DataLoaded), 7);
    // Of the entries linked to the tree, the eleven of the DataSet and Mesh menus need a data set and
    // "Import Field Data" is always on.
    const auto linkedIn = [](ShellState state) {
        // Names are collected in the order of the entries and compared as a list, so an extra
        // enabled entry fails the test too.
        std::vector<std::string> names;
        for (const LinkedEntry &e : linkedEntries())
            if (isEnabled(e, state))
                names.push_back(e.name);
        return names;
    };
    EXPECT_EQ(linkedIn(ShellState::NoProject), std::vector<std::string>{"mnuImportData"});
    EXPECT_EQ(linkedIn(ShellState::ProjectOpen), std::vector<std::string>{"mnuImportData"});
    // The eleven that need a data set and the one that is always on.
    EXPECT_EQ(linkedIn(ShellState::DataLoaded).size(), 12u);
}

TEST(Banner, FourLinesWithVersionWithoutLeadingZeros) {
    // 91 dashes with a blank at either end, 93 characters in all.
    const std::string rule = " " + std::string(91, '-') + " ";
    EXPECT_EQ(projectBanner("Survey Design", 1, 1, 9),
              rule + "\r\n Quarvo64 - 1.1.9 - Survey Design \r\n 64-bit processing numerical core\r\n" +
                  rule + "\r\n\r\n");
    EXPECT_EQ(rule.size(), 93u);
    EXPECT_EQ(aboutTitle(1, 1, 9), "Quarvo64 - 1.1.9\r\n64-bit processing numerical core");
    EXPECT_EQ(aboutCaption(), "About Quarvo64");
}

TEST(Layout, NarrowScreensUseTheClassicAreaWideOnesTheWindow) {
    // 800 is the last width treated as narrow. The window size of 700 by 500 then has no effect:
    // the areas come from a fixed 1024 by 768.
    const FormLayout narrow = formLayout(800, 700, 500);
    EXPECT_EQ(narrow.workspace, (Rect{0, 0, 716, 768 - 108}));
    // The explorer starts where the workspace ends, at 716, and is 1024 - 716 - 32 = 276 wide;
    // both are 768 - 108 = 660 high.
    EXPECT_EQ(narrow.explorer, (Rect{716, 0, 1024 - 716 - 32, 768 - 108}));
    // One step wider and the window's own 1000 by 700 counts: the height is 700 - 108 = 592.
    const FormLayout wide = formLayout(801, 1000, 700);
    EXPECT_EQ(wide.workspace, (Rect{0, 0, 700, 592}));
    EXPECT_EQ(wide.explorer.x, 700);
}

TEST(ProgressLog, SeverityColourAndLayoutOfEachErrorClass) {
    // The number alone decides the class; source and message are the same in each case. As a
    // signed 32-bit value, 0x80004005 is -2147467259 and so falls among the warnings.
    struct Case {
        std::int32_t number;
        bool error;
    };
    // run-time failure, own error, own warning, a system failure code below the threshold
    for (const Case &c : {Case{53, true}, Case{kErrorNumber, true}, Case{kWarningNumber, false},
                          Case{static_cast<std::int32_t>(0x80004005u), false}}) {
        // A clock that returns a fixed text lets the whole entry be compared, time included.
        ProgressLog log([] { return std::string("T"); });
        log.logError(c.number, "SetDefaults", "Error: No configuration tags found.");
        ASSERT_EQ(log.runs().size(), 1u);
        EXPECT_EQ(log.runs()[0].color, c.error ? kRed : kBlack) << c.number;
        // The prefix is put before the source and the message is kept as it came, so a warning
        // here reads "Warning: SetDefaults: Error: No configuration tags found."
        EXPECT_EQ(log.text(), std::string("T\r\n") + (c.error ? "Error: " : "Warning: ") +
                                  "SetDefaults: Error: No configuration tags found.\r\n\r\n");
        // progress text continues in the colour of the last entry
        log.appendToLog("next\r\n");
        EXPECT_EQ(log.runs().back().color, c.error ? kRed : kBlack);
    }
}

TEST(ProgressLog, SavingWritesAnRtfThatReadsBackWithLinesAndColours) {
    // The process id keeps test runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("quarvo_log_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "run.rtf").string();
    ProgressLog log([] { return std::string("T"); });
    // Braces and the backslash are RTF syntax and \xe9 lies outside ASCII, so these must be
    // escaped on writing and restored on reading.
    log.appendToLog("first {line} \\ \xe9\r\n");
    EXPECT_FALSE(std::filesystem::exists(file)) << "saving off touches no file";
    log.setLogSaving(file, true);
    log.logError(kErrorNumber, "src", "bad");
    EXPECT_FALSE(std::filesystem::exists(file)) << "an error entry alone is not saved";
    // This append writes the file, and it writes the whole log: the line from before saving was
    // switched on and the error entry are in it as well.
    log.appendToLog("after\r\n");
    std::ifstream in(file, std::ios::binary);
    std::stringstream rtf;
    rtf << in.rdbuf();
    const auto runs = fromRtf(rtf.str());
    std::string text;
    for (const auto &r : runs)
        text += r.text;
    EXPECT_EQ(text, log.text());
    // Two runs from three entries: "after" continues in the error's red and joins its run.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].color, kRed);

    // a log file that cannot be written is reported once per text, the text stays
    log.setLogSaving((dir / "missing" / "x.rtf").string(), true);
    // The folder "missing" was never created, so the file cannot be opened for writing. The
    // failure becomes an entry of the log itself.
    log.appendToLog("more\r\n");
    EXPECT_NE(log.text().find("more\r\n"), std::string::npos);
    EXPECT_NE(log.text().find("Error: subWriteToTextBox: "), std::string::npos);
    std::filesystem::remove_all(dir);
}

namespace {
// Gives the texts of the picked items in tree order. The filter is a plain function pointer, so a
// lambda passed here cannot capture anything.
std::vector<std::string> texts(const ProjectTree &tree, bool (*pick)(const TreeItem &)) {
    std::vector<std::string> out;
    for (const auto &item : tree.items())
        if (pick(item))
            out.push_back(item.text);
    return out;
}
} // namespace

TEST(ProgressLog, ProposedLogFileKeepsTheFolderAndCutsTheNameAtItsFirstDot) {
    // The first dot is looked for after the last slash, so the one in "/survey.v2" does not count
    // and "line1.v2.data" becomes "line1.rtf". A dot at the very start cuts nothing: ".hidden"
    // gets the ending added. Without a file name there is no proposal.
    for (const auto &[last, proposed] : std::vector<std::pair<std::string, std::string>>{
             {"/survey/line1.data", "/survey/line1.rtf"},
             {"/survey.v2/line1.v2.data", "/survey.v2/line1.rtf"},
             {"line1", "line1.rtf"},
             {"/survey/.hidden", "/survey/.hidden.rtf"},
             {"/survey/", ""},
             {"", ""}})
        EXPECT_EQ(proposedLogName(last), proposed) << last;
}

TEST(ProjectTree, InitialItemsOrderGreyAndBoldByKind) {
    const ProjectTree inv = ProjectTree::initial("Data Inversion");
    // Stops here on a wrong size, as the fixed indexes below would otherwise read past the end.
    // The order of the items is part of what is tested.
    ASSERT_EQ(inv.items().size(), 21u);
    EXPECT_EQ(inv.items()[1].text, "Import field data");
    EXPECT_EQ(inv.items()[14].text, "Import Resistivity/IP Model from XYZ File");
    EXPECT_EQ(inv.items()[15].key, "DI");
    EXPECT_EQ(texts(inv, [](const TreeItem &i) { return i.bold; }), std::vector<std::string>{"DI workspace"});
    const auto greyInv = texts(inv, [](const TreeItem &i) { return i.grey; });
    // 15 of 21 items are grey, which leaves six that a new inversion project can use at once.
    EXPECT_EQ(greyInv.size(), 15u);
    EXPECT_EQ(greyInv.front(), "Data Quality Control");
    EXPECT_EQ(greyInv.back(), "SA workspace");

    const ProjectTree fwd = ProjectTree::initial("Survey Design");
    ASSERT_EQ(fwd.items().size(), 16u);
    EXPECT_EQ(fwd.items()[1].text, "Schedule Maker");
    EXPECT_EQ(fwd.items()[11].text, "Forward Modeling");
    EXPECT_EQ(fwd.items()[13].parentKey, "FM");
    EXPECT_EQ(texts(fwd, [](const TreeItem &i) { return i.bold; }), std::vector<std::string>{"FM workspace"});
    // 11 of 16 are grey, so a survey design starts with five usable items.
    EXPECT_EQ(texts(fwd, [](const TreeItem &i) { return i.grey; }).size(), 11u);
}

TEST(ProjectTree, ClicksFollowGreyBoldAndDataSetRules) {
    ProjectTree tree = ProjectTree::initial("Data Inversion");
    // The indexes used here are those of a new inversion tree: 7 is "Make Mesh", 16 "DI workspace"
    // and 20 "SA workspace".
    EXPECT_FALSE(tree.click(7)) << "a grey item is ignored";
    EXPECT_TRUE(tree.items()[16].bold);
    // Item 0 is not grey, as the accepted click below shows, so the -1 alone refuses this one.
    EXPECT_FALSE(tree.click(0, -1)) << "ignored while the question holds Yes";

    EXPECT_EQ(tree.click(0), TreeAction::None); // a branch becomes the only bold item
    EXPECT_EQ(texts(tree, [](const TreeItem &i) { return i.bold; }), std::vector<std::string>{"Schedule"});

    // Appends items 21 and 22, "Data Set" and the file, behind the 21 initial ones; the earlier
    // indexes stay valid.
    tree.dataSetLoaded("line1.data");
    EXPECT_TRUE(tree.items()[1].grey);
    EXPECT_FALSE(tree.items()[7].grey);
    EXPECT_EQ(tree.items()[21].parentKey, "S");
    EXPECT_EQ(tree.items()[22].parentKey, "S_W");
    // The file name is no known item text, so the lookup by text must come to the same parent key
    // that the loaded item carries.
    EXPECT_EQ(parentKeyOf("line1.data"), "S_W");
    EXPECT_EQ(tree.click(22), TreeAction::DataSetTable);
    EXPECT_EQ(tree.click(7), TreeAction::MakeMesh);
    // "Make Mesh" was bold from the click before. This click takes the marking away and gives it
    // to no item, hence the empty list below.
    EXPECT_EQ(tree.click(20), TreeAction::SAWorkspace);
    EXPECT_TRUE(texts(tree, [](const TreeItem &i) { return i.bold; }).empty());
}

TEST(ProjectTree, EveryItemOfBothKindsDoesItsAction) {
    using A = TreeAction;
    using Row = std::pair<std::string, TreeAction>;
    // The nine mesh items are the same in both project kinds and are inserted into each expected
    // list.
    const std::vector<Row> mesh{{"Mesh and Resistivity/IP Model", A::None},
                                {"Make Mesh", A::MakeMesh},
                                {"Make Resistivity/IP Model", A::MakeModel},
                                {"Export Mesh and Resistivity Model", A::ExportMeshRho},
                                {"Export Mesh and IP Model", A::ExportMeshIP},
                                {"Import Mesh and Model", A::ImportMesh},
                                {"Load Resistivity Model", A::LoadRhoModel},
                                {"Load IP Model", A::LoadIPModel},
                                {"Import Resistivity/IP Model from XYZ File", A::ImportXYZ}};
    // The last four rows of both lists: the two sensitivity items, then the two that loading a
    // data set appends.
    const std::vector<Row> tail{{"Sensitivity Analysis", A::None},
                                {"SA workspace", A::SAWorkspace},
                                {"Data Set", A::DataSetTable},
                                {"line1.data", A::DataSetTable}};
    std::vector<Row> inversion{{"Schedule", A::None},
                               {"Import field data", A::ImportWorkspace},
                               {"Data Quality Control", A::None},
                               {"Pseudo Plots", A::PseudoPlots},
                               {"Reciprocals Check", A::Reciprocals},
                               {"Cross Cable Data Plots", A::CrossCable}};
    // The rows are joined in tree order, because the clicks below run from the first item to the
    // last. The inversion list comes to 6 + 9 + 4 + 4 = 23 rows, the initial 21 and the two added;
    // the survey list to 2 + 9 + 3 + 4 = 18.
    inversion.insert(inversion.end(), mesh.begin(), mesh.end());
    inversion.insert(inversion.end(), {{"Data Inversion", A::None},
                                       {"DI workspace", A::DIWorkspace},
                                       {"Forward solver set up", A::ForwardSetUp},
                                       {"Inverse solver set up", A::InverseSetUp}});
    inversion.insert(inversion.end(), tail.begin(), tail.end());
    std::vector<Row> survey{{"Schedule", A::None}, {"Schedule Maker", A::ScheduleMaker}};
    survey.insert(survey.end(), mesh.begin(), mesh.end());
    survey.insert(
        survey.end(),
        {{"Forward Modeling", A::None}, {"FM workspace", A::FMWorkspace}, {"FM set up", A::ForwardSetUp}});
    survey.insert(survey.end(), tail.begin(), tail.end());
    for (const auto &[kind, expected] :
         {std::pair{"Data Inversion", inversion}, std::pair{"Survey Design", survey}}) {
        ProjectTree tree = ProjectTree::initial(kind);
        tree.dataSetLoaded("line1.data");
        // Needed after the load, which made "Import field data" grey: its click would return
        // nothing and end the test.
        tree.openEveryItem();
        std::vector<Row> clicked;
        for (std::size_t i = 0; i < tree.items().size(); ++i) {
            const auto action = tree.click(i);
            ASSERT_TRUE(action) << tree.items()[i].text;
            clicked.emplace_back(tree.items()[i].text, *action);
            // Every click but the sensitivity workspace's marks its item and only it.
            const bool marked = texts(tree, [](const TreeItem &t) { return t.bold; }) ==
                                std::vector<std::string>{tree.items()[i].text};
            // The bold items are compared with a list of just this item's text, so a marking left
            // over from the click before fails too.
            EXPECT_EQ(marked, *action != A::SAWorkspace) << tree.items()[i].text;
        }
        EXPECT_EQ(clicked, expected) << kind;
    }
}

TEST(MenuLinks, EachEntryClicksItsTreeItem) {
    ProjectTree inversion = ProjectTree::initial("Data Inversion");
    inversion.dataSetLoaded("line1.data");
    ProjectTree survey = ProjectTree::initial("Survey Design");
    survey.dataSetLoaded("line1.data");
    // The name must be in the list, since the search result is dereferenced directly.
    const auto entryNamed = [](const std::string &name) {
        const auto &entries = linkedEntries();
        return *std::find_if(entries.begin(), entries.end(),
                             [&name](const LinkedEntry &e) { return e.name == name; });
    };
    // Takes an entry the way a menu click goes: the entry and the project kind give a text and a
    // shift, and the tree turns these into an index. "(none)" stands for an entry without an item
    // in this tree.
    const auto itemText = [](const ProjectTree &tree, const LinkedEntry &entry, bool dataInversion) {
        const TreeLink link = treeLink(entry, dataInversion);
        const auto index = tree.linkedItem(link.text, link.shift);
        return index ? tree.items()[*index].text : std::string("(none)");
    };
    struct Case {
        const char *name;
        const char *inversionItem, *surveyItem;
        bool showExplorer;
    };
    // An inversion project's tables open from its data file's item, which follows "Data Set".
    const Case cases[] = {
        {"mnuElectrodes", "line1.data", "Data Set", true},
        {"mnuQuadrupoles", "line1.data", "Data Set", true},
        {"mnuDQC", "Pseudo Plots", "Data Set", true},
        {"mnuMakeMesh", "Make Mesh", "Make Mesh", true},
        {"mnuMakeResIP", "Make Resistivity/IP Model", "Make Resistivity/IP Model", true},
        {"mnuExportMeshRho", "Export Mesh and Resistivity Model", "Export Mesh and Resistivity Model", false},
        {"mnuExportMeshIP", "Export Mesh and IP Model", "Export Mesh and IP Model", false},
        {"mnuImportMesh", "Import Mesh and Model", "Import Mesh and Model", false},
        {"mnuLoadResistivity", "Load Resistivity Model", "Load Resistivity Model", false},
        {"mnuLoadIP", "Load IP Model", "Load IP Model", false},
        {"mnuXYZImport", "Import Resistivity/IP Model from XYZ File",
         "Import Resistivity/IP Model from XYZ File", false},
        {"mnuImportData", "Import field data", "(none)", false}};
    // The loop reads both lists by one index, so their sizes must agree before it starts.
    ASSERT_EQ(std::size(cases), linkedEntries().size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        // The entries stand in menu order.
        EXPECT_EQ(linkedEntries()[i].name, std::string(c.name));
        const LinkedEntry &entry = entryNamed(c.name);
        EXPECT_EQ(itemText(inversion, entry, true), c.inversionItem);
        EXPECT_EQ(itemText(survey, entry, false), c.surveyItem);
        EXPECT_EQ(entry.showsExplorer, c.showExplorer);
    }
    // Before a data set is loaded, and after an instrument import, there is no data file's item.
    const LinkedEntry &electrodes = linkedEntry(MenuEntry::Electrodes);
    const LinkedEntry &quadrupoles = linkedEntry(MenuEntry::Quadrupoles);
    // Both entries lead to items that only a loaded data set appends, so a new tree of either kind
    // has nothing for them.
    EXPECT_EQ(itemText(ProjectTree::initial("Data Inversion"), electrodes, true), "(none)");
    EXPECT_EQ(itemText(ProjectTree::initial("Survey Design"), quadrupoles, false), "(none)");
    ProjectTree imported = ProjectTree::initial("Data Inversion");
    // Enables the items without adding any, so "Pseudo Plots" is found while the quadrupole table
    // still has no item.
    imported.openEveryItem();
    EXPECT_EQ(itemText(imported, linkedEntry(MenuEntry::DataQualityControl), true), "Pseudo Plots");
    EXPECT_EQ(itemText(imported, quadrupoles, true), "(none)");
    // A shift past the last item or before the first finds nothing.
    ProjectTree cut = ProjectTree::initial("Data Inversion");
    cut.dataSetLoaded("line1.data");
    // "Data Set" is the last item but one, so a shift of 1 reaches the file's item at the end; the
    // same shift from the file's item leads past it.
    EXPECT_EQ(cut.linkedItem("Data Set", 1), cut.items().size() - 1);
    EXPECT_EQ(cut.linkedItem("line1.data", 1), std::nullopt);
    // "Schedule" is item 0. A shift of -1 must give nothing and not wrap round to a huge unsigned
    // index.
    EXPECT_EQ(cut.linkedItem("Schedule", -1), std::nullopt);
}

TEST(ProjectTree, ImportEnablesOnlyTheQualityControlItems) {
    ProjectTree tree = ProjectTree::initial("Data Inversion");
    tree.importMerged();
    // The six items enabled from the start and the four of quality control, items 2 to 5.
    EXPECT_EQ(texts(tree, [](const TreeItem &i) { return !i.grey; }).size(), 6u + 4u);
    EXPECT_FALSE(tree.items()[5].grey);
    // Item 6 is the mesh branch, the first behind the quality-control items: a merge alone does
    // not open it.
    EXPECT_TRUE(tree.items()[6].grey);
}

TEST(TreeClicks, EachItemShowsItsWindowHidesTheOthersAndRunsItsCommand) {
    using W = ProjectWindow;
    using V = std::vector<W>;
    constexpr auto kBefore = Placement::BeforeFollowUp;
    struct Case {
        const char *item;
        bool inversion;
        // Written in the order of windows to hide, window to show, placement and follow-up; a
        // follow-up left out keeps its default. The windows to hide are a vector, so their order
        // must match as well.
        TreeResponse expected;
    };
    for (const Case &c : {
             // The windows to hide depend on the project kind: for the mesh window an inversion
             // project also hides Reciprocals and CrossCable, which the survey design's row does
             // not name.
             Case{"Import field data", true, {V{W::Work, W::Reciprocals, W::CrossCable}, W::Import, kBefore}},
             Case{"Make Mesh",
                  true,
                  {V{W::Work, W::Reciprocals, W::CrossCable, W::Import}, W::Mesh, kBefore,
                   FollowUp::ShowMeshPart}},
             Case{"Make Resistivity/IP Model",
                  false,
                  {V{W::Work, W::Import}, W::Mesh, kBefore, FollowUp::ShowModelPart}},
             Case{"Export Mesh and IP Model", true, {V{}, {}, Placement::None, FollowUp::ExportMeshIP}},
             Case{"Import Mesh and Model", false, {V{}, {}, Placement::None, FollowUp::ImportMesh}},
             Case{"FM set up", false, {V{}, W::ForwardSetUp, Placement::None}},
             Case{"Inverse solver set up", true, {V{}, W::InverseSetUp, Placement::None}},
             Case{"SA workspace",
                  false,
                  {V{W::Mesh, W::Work}, W::Import, kBefore, FollowUp::SensitivityDisplay}},
             Case{"Pseudo Plots", true, {V{W::Work, W::Mesh}, W::Import, kBefore, FollowUp::Show3dView}},
             Case{"Reciprocals Check",
                  true,
                  {V{W::Work, W::Mesh, W::Import, W::CrossCable}, W::Reciprocals, kBefore}},
             // The quadrupole table is placed only after the import workspace switched to it.
             Case{"Data Set",
                  true,
                  {V{W::Work, W::Reciprocals, W::CrossCable, W::Mesh}, W::Import, Placement::AfterFollowUp,
                   FollowUp::ShowQuadrupoles}},
             Case{"line1.data",
                  false,
                  {V{W::Work, W::Mesh}, W::Import, Placement::AfterFollowUp, FollowUp::ShowQuadrupoles}},
             Case{"Schedule Maker", false, {V{}, {}, Placement::None, FollowUp::StartSequencer}},
             Case{"Mesh and Resistivity/IP Model", true, {}},
         }) {
        // The parent key is found from the text alone. "line1.data" is unknown and falls under
        // "S_W", which makes it open the quadrupole table.
        const std::string parent = parentKeyOf(c.item);
        // The last argument tells whether electrodes are loaded. The branch in the last row has
        // the action None and must give an empty response: nothing hidden, shown or run.
        EXPECT_EQ(treeResponse(treeItemClick(c.item, parent).action, c.inversion, true), c.expected)
            << c.item;
    }
    // The inversion workspace hides the others only once electrodes are loaded.
    EXPECT_EQ(treeResponse(TreeAction::DIWorkspace, true, true).hide, (V{W::Import, W::Mesh}));
    // Without electrodes the other windows stay as they are, but the work window is still shown.
    EXPECT_TRUE(treeResponse(TreeAction::DIWorkspace, true, false).hide.empty());
    EXPECT_EQ(treeResponse(TreeAction::DIWorkspace, true, false).show, W::Work);
    // Only the sensitivity workspace leaves the bold marking alone.
    EXPECT_FALSE(treeItemClick("SA workspace", "SA").marksBold);
    EXPECT_TRUE(treeItemClick("Pseudo Plots", "DQC").marksBold);
}
