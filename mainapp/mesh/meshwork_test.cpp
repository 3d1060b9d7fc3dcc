// The mesh workspace's decisions: the settings panel's refresh, check boxes and Apply, the node grids, the
// background and anomaly editor, the topography range and Make Mesh.
#include "mainapp/mesh/meshwork.h"

#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/defaults.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/preview.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/vectors.h"

#include <gtest/gtest.h>

using namespace meshitem;
using quarvo::PromptAnswer;

namespace {

std::vector<std::string> shownTexts(const quarvo::ScriptedPrompt &prompt) {
    std::vector<std::string> out;
    for (const auto &box : prompt.shown())
        out.push_back(box.text);
    return out;
}

Array1<double> axis(std::initializer_list<double> values) {
    Array1<double> v(static_cast<int>(values.size()));
    int i = 1;
    for (double x : values)
        v(i++) = x;
    return v;
}

// The non-empty cells of one column of a node table, top down.
std::vector<std::string> column(const NodeTable &t, int c) {
    std::vector<std::string> out;
    for (const auto &row : t.rows)
        if (!row[static_cast<std::size_t>(c)].empty())
            out.push_back(row[static_cast<std::size_t>(c)]);
    return out;
}

} // namespace

TEST(MeshPanel, RefreshShowsTheItemsAndRunsTheClicksOfChangedBoxes) {
    MeshForm f;
    // Electrodes added to the terrain: the refresh ticks that box, whose click clears "update elevation"
    // and stores "2" before item 50 is read.
    f.set(kFlatGrid, "2");
    f.set(kElecInTopography, "1");
    f.set(kUpdateZSurface, "1");
    f.set(kCellX, "0.50");
    f.set(kPadsXMax, "1 2  4");
    MeshPanel s;
    ASSERT_TRUE(refreshPanel(f.project, s));
    EXPECT_FALSE(s.flatGrid);
    EXPECT_TRUE(s.topographyEnabled);
    EXPECT_TRUE(s.addElec);
    EXPECT_FALSE(s.updateZ);
    EXPECT_FALSE(s.updateZEnabled);
    EXPECT_EQ(f.value(kUpdateZSurface), "2");
    EXPECT_EQ(s.sizeX, "0.5");
    EXPECT_EQ(s.pads[0], "1 2  4"); // pads as stored

    // Depth mode: the flat-bottom box is cleared by the refresh, which rewrites the plot bounds from the
    // boxes (five numbers) and shows the depth lines.
    f.set(kFlatBottom, "2");
    f.set(kDepthOfInvestigation, "12");
    ASSERT_TRUE(refreshPanel(f.project, s));
    EXPECT_FALSE(s.flatZ);
    EXPECT_EQ(s.depth, "12");
    const std::string bounds = f.value(kPlotBounds);
    EXPECT_EQ(std::count(bounds.begin(), bounds.end(), ' '), 4);
    EXPECT_EQ(s.forZ, "Depth of inv.(m): 12");
    EXPECT_NE(s.plot.find("\r\nDepth of inv.(m): 12"), std::string::npos);

    // Four bounds: the missing depth shows 0. A grid item without a number ends the refresh with nothing
    // changed; more than six bounds end it before the plotted region.
    f.set(kPlotBounds, "0 10.0004 -2 2");
    ASSERT_TRUE(refreshPanel(f.project, s));
    EXPECT_EQ(s.forX, "X(m): 0 10");
    EXPECT_EQ(s.forZ, "Depth of inv.(m): 0");
    MeshPanel before = s;
    f.set(kFlatGrid, "");
    EXPECT_FALSE(refreshPanel(f.project, s));
    EXPECT_EQ(s.flatGrid, before.flatGrid);
    EXPECT_EQ(s.sizeX, before.sizeX);
    f.set(kFlatGrid, "1");
    f.set(kPlotBounds, "1 2 3 4 5 6 7");
    EXPECT_FALSE(refreshPanel(f.project, s));
    EXPECT_EQ(s.forX, before.forX);
}

TEST(MeshPanel, CheckBoxesAndGridOptions) {
    MeshForm f;
    MeshPanel s;
    ASSERT_TRUE(refreshPanel(f.project, s));
    chooseGridOption(s, false); // "Grid with topography" is not stored before Apply
    EXPECT_TRUE(s.topographyEnabled);
    EXPECT_TRUE(s.updateZEnabled);
    ASSERT_TRUE(refreshPanel(f.project, s));
    EXPECT_TRUE(s.flatGrid);
    EXPECT_FALSE(s.topographyEnabled);

    s.updateZ = true;
    clickCheck(f.project, s, MeshCheck::UpdateZ);
    setCheck(f.project, s, MeshCheck::AddElec, true);
    EXPECT_EQ(f.value(kElecInTopography), "1");
    EXPECT_EQ(f.value(kUpdateZSurface), "2");
    EXPECT_FALSE(s.updateZ);
    EXPECT_FALSE(s.updateZEnabled);
    setCheck(f.project, s, MeshCheck::AddElec, false);
    EXPECT_TRUE(s.updateZEnabled);

    // The flat-bottom box switches the z boxes and the plot bounds.
    s.xMin = "0";
    s.xMax = "20";
    s.yMin = "0";
    s.yMax = "10";
    s.zMin = "-5";
    f.set(kZMax, "0");
    setCheck(f.project, s, MeshCheck::FlatZ, false);
    setCheck(f.project, s, MeshCheck::FlatZ, true);
    EXPECT_EQ(f.value(kFlatBottom), "1");
    EXPECT_EQ(f.value(kPlotBounds), "0 20 0 10 -5 0");
    EXPECT_EQ(s.plot, "Plotted region:\r\nX(m): 0 20\r\nY(m): 0 10\r\nZ(m): -5 0");
}

TEST(MeshPanel, ApplyStoresTheBoxesRefusingBadSizesAndPads) {
    const char *negative = "Only positive values allowed for background cell pads!";
    const char *whole = "Only whole values allowed for background cell pads!";
    struct Case {
        const char *sizeX;
        const char *pads;
        bool sizeRefused;
        const char *padsRefusal; // the box shown for the pads, or nullptr
        const char *storedSize, *storedPads;
    };
    const Case cases[] = {
        {"0", "", true, nullptr, "1", "5 10"},           // an empty pad box leaves its item
        {"-1", "1 2 -4 8", true, negative, "1", "5 10"}, // a negative pad refuses the whole list
        {"word", "-0.4 2", true, whole, "1", "5 10"},    // as the configuration reader refuses a fraction
        {"0.50", "2  4", false, nullptr, "0.5", "2  4"},
        {"0.50", "2 4 40000", false, nullptr, "0.5", "2 4 40000"}, // no 16-bit bound
    };
    for (const auto &c : cases) {
        MeshForm f;
        f.unitCells("4", "3", "-2");
        f.set(kPadsXMax, "5 10");
        MeshPanel s;
        MeshWorkState state;
        state.nodesEdited = true;
        ASSERT_TRUE(refreshPanel(f.project, s));
        s.sizeX = c.sizeX;
        s.pads[0] = c.pads;
        s.xMax = "6";
        const ApplyResult r = applySettings(f.project, s, state, f.channel);
        SCOPED_TRACE(c.sizeX);
        const auto shown = shownTexts(f.prompt);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Only positive values allowed for X cell Size!"),
                  c.sizeRefused ? 1 : 0);
        for (const char *refusal : {negative, whole})
            EXPECT_EQ(std::count(shown.begin(), shown.end(), refusal), c.padsRefusal == refusal ? 1 : 0);
        EXPECT_EQ(f.value(kCellX), c.storedSize);
        EXPECT_EQ(f.value(kPadsXMax), c.storedPads);
        if (c.sizeRefused) {
            EXPECT_EQ(s.sizeX, "1");
        }
        if (c.padsRefusal) {
            EXPECT_EQ(s.pads[0], "5 10");
        }
        // The other settings are stored and the axes built from what is stored.
        EXPECT_EQ(f.value(kXMax), "6");
        EXPECT_FALSE(state.nodesEdited);
        EXPECT_EQ(r.axes, AxesResult::Built);
        EXPECT_TRUE(state.makeMeshShown);
        EXPECT_FALSE(r.tooMany);
    }
}

TEST(MeshPanel, ApplyInDepthModeAndWithABadBox) {
    MeshForm f;
    f.unitCells("4", "3", "-2");
    f.set(kZMax, "0");
    MeshPanel s;
    MeshWorkState state;
    ASSERT_TRUE(refreshPanel(f.project, s));
    s.flatZ = false;
    s.depth = "7.50";
    s.zMin = "-9";
    ApplyResult r = applySettings(f.project, s, state, f.channel);
    EXPECT_EQ(f.value(kFlatBottom), "2");
    EXPECT_EQ(f.value(kDepthOfInvestigation), "7.5");
    EXPECT_EQ(f.value(kZMin), "-2"); // left alone
    EXPECT_EQ(f.value(kPlotBounds), "0 4 0 3 7.5");
    EXPECT_EQ(s.plot.substr(s.plot.rfind("\r\n") + 2), "Depth of inv.(m): 7.5");
    EXPECT_EQ(r.axes, AxesResult::Built);
    EXPECT_EQ(r.nodes,
              "Nodes: " + std::to_string(f.project.meshX.ub() * f.project.meshY.ub() * f.project.meshZ.ub()));

    // X min above X max: stored, then refused by the axes; the make-mesh panel stays hidden.
    MeshForm g;
    g.unitCells("4", "3", "-2");
    MeshPanel t;
    MeshWorkState fresh;
    ASSERT_TRUE(refreshPanel(g.project, t));
    t.xMin = "9";
    r = applySettings(g.project, t, fresh, g.channel);
    EXPECT_EQ(g.value(kXMin), "9");
    EXPECT_EQ(r.axes, AxesResult::BadBox);
    EXPECT_EQ(shownTexts(g.prompt), std::vector<std::string>{"Bad definition of foreground region limits!"});
    EXPECT_FALSE(fresh.makeMeshShown);

    // A limit beyond the bound of the coordinates: stored, then refused by the axes with its reason.
    MeshForm h;
    MeshPanel u;
    ASSERT_TRUE(refreshPanel(h.project, u));
    u.yMax = "2e7";
    r = applySettings(h.project, u, fresh, h.channel);
    EXPECT_EQ(r.axes, AxesResult::BoxTooFar);
    EXPECT_EQ(shownTexts(h.prompt),
              std::vector<std::string>{"Error: foreground region limits lie beyond +/-10000000 m."});
}

TEST(NodeGrids, ColumnsFollowTheForegroundAndEditsKeepTheAxisOrdered) {
    MeshForm f;
    Project &p = f.project;
    MeshWorkState state;
    p.meshX = axis({-1, 0, 1, 2, 3, 4});
    p.meshZ = axis({0, -1, -2, -3});
    p.foregroundBox = {0, 3, 0, 3, -2, 0};
    f.set(kXMin, "0");
    f.set(kXMax, "3");
    f.set(kZMin, "-2");

    EXPECT_TRUE(insertNode(p, state, 1, "3.5"));
    NodeTable x = fillNodeTable(p, 1);
    ASSERT_EQ(x.rows.size(), 7u);
    EXPECT_EQ(column(x, 0), std::vector<std::string>{"-1"});
    EXPECT_EQ(column(x, 1), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(column(x, 2), (std::vector<std::string>{"3.5", "4"}));
    EXPECT_EQ(x.rows[0][2], "3.5");
    EXPECT_TRUE(state.nodesEdited);

    // A near duplicate changes nothing; an empty box does nothing; a word reads as 0 (present already).
    state.nodesEdited = false;
    EXPECT_TRUE(insertNode(p, state, 1, "2.0000004"));
    EXPECT_TRUE(state.nodesEdited);
    EXPECT_FALSE(insertNode(p, state, 1, ""));
    EXPECT_TRUE(insertNode(p, state, 1, "abc"));
    EXPECT_EQ(values(p.meshX), (std::vector<double>{-1, 0, 1, 2, 3, 3.5, 4}));

    EXPECT_TRUE(insertNode(p, state, 3, "-2.5"));
    EXPECT_EQ(values(p.meshZ), (std::vector<double>{0, -1, -2, -2.5, -3}));
    const NodeTable z = fillNodeTable(p, 3);
    EXPECT_EQ(column(z, 0), (std::vector<std::string>{"0", "-1", "-2"})); // the z minimum is foreground
    EXPECT_EQ(column(z, 1), (std::vector<std::string>{"-2.5", "-3"}));

    // Edits: refused by column, deletions never; the first x node and the bottom z node cannot go.
    struct Edit {
        int axis, column;
        const char *from, *to, *refusal;
    };
    const Edit edits[] = {
        {1, 1, "1", "3.2", "You have to change X foreground grid bounds to insert this nodal value!"},
        {1, 0, "-1", "0", "You have to change X foreground grid bounds to insert this nodal value!"},
        {1, 2, "4", "3", "You have to change X foreground grid bounds to insert this nodal value!"},
        {3, 1, "-3", "-2", "You have to change the depth of investigation to insert this nodal value!"},
        {1, 0, "-1", "-1.5", ""},
        {1, 0, "-1.5", "", ""}, // the first node: unchanged
        {1, 1, "1", "", ""},
        {3, 1, "-3", "", ""}, // the bottom node: unchanged
        {3, 0, "-1", "", ""},
    };
    for (const auto &e : edits)
        EXPECT_EQ(editNode(p, state, e.axis, e.column, e.from, e.to), e.refusal) << e.from << " -> " << e.to;
    EXPECT_EQ(values(p.meshX), (std::vector<double>{-1.5, 0, 2, 3, 3.5, 4}));
    EXPECT_EQ(values(p.meshZ), (std::vector<double>{0, -2, -2.5, -3}));

    // Every refill rounds the axis to six decimals.
    p.meshY = axis({0, 1.23456789});
    EXPECT_EQ(fillNodeTable(p, 2).rows[1][1], "1.234568");
    EXPECT_DOUBLE_EQ(p.meshY(2), 1.234568);
}

TEST(Anomalies, BackgroundInsertShowAndDelete) {
    MeshForm f;
    Project &p = f.project;
    EXPECT_EQ(applyBackground(p, "1.50", "10"), "");
    EXPECT_EQ(f.value(kBackgroundRes), "1.5");
    EXPECT_EQ(f.value(kBackgroundIp), "10");
    EXPECT_EQ(applyBackground(p, "-1", "3"), "Negative value for background!");
    EXPECT_EQ(f.value(kBackgroundIp), "10");

    struct Refusal {
        AnomalyBoxes boxes;
        const char *message;
    };
    const Refusal refusals[] = {
        {{"0", "0", "0", "1", "-1", "0", "5", "", ""},
         "Bad limits or negative value for resistivity anomaly!"},
        {{"0", "1", "0", "1", "-1", "0", "0", "", ""},
         "Bad limits or negative value for resistivity anomaly!"},
        {{"0", "1", "0", "1", "-1", "0", "abc", "", ""},
         "Bad limits or negative value for resistivity anomaly!"},
        {{"0", "1", "0", "1", "-1", "0", "5", "", "-2"}, "Negative value for radius!"},
        // A radius makes a borehole, which extends along one axis only: the engine refuses one over a box.
        {{"0", "2", "0", "2", "-1", "0", "30", "", "0.5"},
         "Only 1D borehole allowed for resistivity anomaly!"},
        {{"0", "0", "0", "1", "-1", "0", "", "3", ""}, "Bad limits or negative value for IP anomaly!"},
        {{"0", "1", "0", "1", "-1", "0", "5", "-1", ""}, "Bad limits or negative value for IP anomaly!"},
    };
    const int rows = f.grid.rows();
    for (const auto &r : refusals)
        EXPECT_EQ(insertAnomaly(p, r.boxes, false).refusal, r.message);
    EXPECT_EQ(f.grid.rows(), rows);

    EXPECT_EQ(insertAnomaly(p, {"0", "1", "0", "1", "-1", "0", "20", "", "0"}, false).refusal, "");
    EXPECT_EQ(insertAnomaly(p, {"0", "2", "0", "2", "-1", "0", "30", "", ""}, false).refusal, "");
    const InsertResult both = insertAnomaly(p, {"0", "10", "0", "10", "-5", "0", "50", "0", ""}, false);
    EXPECT_TRUE(both.showIP);
    EXPECT_EQ(f.value(kResAnomalyCount), "3");
    EXPECT_EQ(f.value(kIpAnomalyCount), "1");
    EXPECT_NE(f.value(item::kModelIp), "1"); // a data inversion keeps its IP choice
    const auto res = anomalyRows(p, false);
    ASSERT_EQ(res.size(), 3u);
    EXPECT_EQ(res[1], (std::vector<std::string>{"0", "2", "0", "2", "-1", "0", "30", ""}));
    EXPECT_EQ(res[2], (std::vector<std::string>{"0", "10", "0", "10", "-5", "0", "50", ""}));
    EXPECT_EQ(anomalyRows(p, true).at(0)[6], "0");
    // The rows follow their count item, so the element fill reads them.
    const int countRow = f.row(p.tables.itemDescription(kResAnomalyCount));
    EXPECT_EQ(f.grid.text(countRow + 3, 1), "0 10 0 10 -5 0 50");
    EXPECT_EQ(f.grid.text(countRow + 3, 0), p.tables.itemDescription(kResAnomaly));

    deleteAnomaly(p, false, 2);
    EXPECT_EQ(f.value(kResAnomalyCount), "2");
    EXPECT_EQ(anomalyRows(p, false)[1][6], "50");
    deleteAnomaly(p, false, 2);
    deleteAnomaly(p, true, 1);
    EXPECT_EQ(anomalyRows(p, false).size(), 1u);
    EXPECT_TRUE(anomalyRows(p, true).empty());
    EXPECT_EQ(f.grid.rows(), rows + 1);

    // In a survey design an IP anomaly switches IP modelling on.
    MeshForm g;
    g.project.explorerCaption = kSurveyDesignProject;
    insertAnomaly(g.project, {"0", "1", "0", "1", "-1", "0", "", "4", ""}, true);
    EXPECT_EQ(g.value(item::kModelIp), "1");
    EXPECT_TRUE(g.project.modelIp);
}

TEST(MeshTopography, WidensTheZRangeAndRewritesTheBounds) {
    MeshForm f;
    Project &p = f.project;
    p.nTopo = 3;
    p.topoZ = axis({-3, 12, 4});
    f.set(kZMin, "-5");
    f.set(kZMax, "0");
    f.set(kFlatBottom, "1");
    f.set(kPlotBounds, "0.12345 20 -1 9.9996 -5 0");
    widenToTopography(p);
    EXPECT_EQ(f.value(kZMin), "-5");
    EXPECT_EQ(f.value(kZMax), "12");
    EXPECT_EQ(f.value(kPlotBounds), "0.123 20 -1 10 -5 12");
    EXPECT_EQ(f.value(kFlatGrid), "2");

    const std::pair<const char *, const char *> boxes[] = {
        {"Error: No configuration tags found.", "Error: No configuration tags found."},
        {"Error: no topography found in this file.", "Error: no topography found in this file."},
        {"Error: #topo_end occurs before #topo_start or #topo_end does not exist.",
         "Warning: critical error reading configuration."},
        {"Error: topography not loaded.", "Error: topography not loaded."},
        {"Error: invalid input format", ""},
    };
    for (const auto &[logged, shown] : boxes)
        EXPECT_EQ(topographyLoadMessage(logged), shown) << logged;
}

TEST(MakeMesh, QuestionMeshTypeAndPreviewCentre) {
    MeshForm f;
    Project &p = f.project;
    f.unitCells("20", "10", "-5");
    f.set(kAdaptGrid, "2");
    MeshWorkState state;
    ASSERT_EQ(buildMeshAxes(p), AxesResult::Built);
    state.nodesEdited = true;
    EXPECT_EQ(makeMesh(p, state, f.channel), MakeMeshOutcome::Built);
    EXPECT_TRUE(p.meshPresent);
    EXPECT_TRUE(state.viewMeshEnabled);
    EXPECT_EQ(f.value(item::kMeshType), "1-User-defined");
    EXPECT_NE(f.progress.find("Mesh Generated"), std::string::npos);

    // No to the question leaves everything; Yes builds anew.
    state.nodesEdited = false;
    f.prompt.answer(PromptAnswer::No);
    EXPECT_EQ(makeMesh(p, state, f.channel), MakeMeshOutcome::Declined);
    EXPECT_TRUE(p.meshPresent);
    EXPECT_EQ(f.value(item::kMeshType), "1-User-defined");
    f.prompt.answer(PromptAnswer::Yes);
    EXPECT_EQ(makeMesh(p, state, f.channel), MakeMeshOutcome::Built);
    EXPECT_EQ(f.value(item::kMeshType), "0-Standard");

    // Empty axes (a refused apply emptied them) give the generic message; the mesh is no longer present.
    clearMeshAxes(p);
    f.prompt.answer(PromptAnswer::Yes);
    EXPECT_EQ(makeMesh(p, state, f.channel), MakeMeshOutcome::Failed);
    EXPECT_EQ(f.prompt.shown().back().text, "Generic mesh error: mesh not generated!");
    EXPECT_FALSE(p.meshPresent);

    // Far more nodes than the red count: the question names the limit, and No builds nothing.
    p.meshX.redim(1000);
    p.meshY.redim(1000);
    p.meshZ.redim(2);
    f.prompt.answer(PromptAnswer::No);
    const std::size_t shown = f.prompt.shown().size();
    EXPECT_EQ(makeMesh(p, state, f.channel), MakeMeshOutcome::Declined);
    ASSERT_EQ(f.prompt.shown().size(), shown + 1);
    EXPECT_EQ(f.prompt.shown().back().text,
              "The mesh will have 2000000 nodes, far beyond the 120000 nodes above which the node count is "
              "shown in red. Making it may take a long time and much memory. Make the mesh anyway?");
    EXPECT_FALSE(p.meshPresent);

    MeshPanel s;
    s.xMin = "0";
    s.xMax = "20";
    s.yMin = "0";
    s.yMax = "10";
    const auto c = previewCentre(p, s);
    EXPECT_NE(previewScript("V", c[0], c[1], c[2]).find("SECTION xy 0 0 1 10 5 -2.5 0 1 10 1 0\r\n"),
              std::string::npos);
}

TEST(MakeMesh, TheQuestionBeforeAHugeMeshNamesTheRemotePoleThatDrewThePadsOutAndThePadList) {
    struct Case {
        double poleX, poleY;
        const char *side;
        int padItem;
        int coordinate; // the pole's coordinate that the pads reach for: 1 x, 2 y
    };
    for (const Case &c : {Case{12.5, 309, "+Y", kPadsYMax, 2}, Case{-300, 0, "-X", kPadsXMin, 1}}) {
        SCOPED_TRACE(c.side);
        MeshForm f;
        // A 25 m line of surface electrodes 1 m apart and a remote pole far off it, marked as remote.
        std::vector<TestElectrode> electrodes;
        for (int e = 0; e <= 25; ++e)
            electrodes.push_back({1, e + 1, double(e), 0, 0, 0, 2});
        electrodes.push_back({2, 1, c.poleX, c.poleY, 0, 0, -2});
        f.setElectrodes(electrodes);
        Project &p = f.project;
        setDefaultMeshSettings(p);
        // Thin layers make the mesh far larger than the red count.
        f.set(kCellZ, "0.01");
        ASSERT_EQ(buildMeshAxes(p), AxesResult::Built);
        const std::int64_t nodes = std::int64_t{p.meshX.ub()} * p.meshY.ub() * p.meshZ.ub();
        ASSERT_GT(nodes, kFarBeyondRedFactor * kRedNodeCount);

        f.prompt.answer(PromptAnswer::No);
        MeshWorkState state;
        EXPECT_EQ(makeMesh(p, state, f.channel), MakeMeshOutcome::Declined);
        const std::string question = f.prompt.shown().back().text;
        EXPECT_EQ(question.rfind("The mesh will have " + std::to_string(nodes) + " nodes", 0), 0u);
        EXPECT_NE(question.find("The remote pole at x = " + roundedText(c.poleX) +
                                " m, y = " + roundedText(c.poleY) + " m lies beyond the " + c.side + " side"),
                  std::string::npos)
            << question;
        // The pad list by its name in the settings, with as many pads as it holds, reaching the pole.
        const std::string list = f.value(c.padItem);
        const std::string named = "\"" + p.tables.itemDescription(c.padItem) + "\" holds " +
                                  std::to_string(numbersOfText(p, list).ub()) + " pads, out to ";
        const std::size_t at = question.find(named);
        ASSERT_NE(at, std::string::npos) << question;
        const double reach = leadingNumber(question.substr(at + named.size() + 4)); // after "y = " or "x = "
        const double pole = c.coordinate == 1 ? c.poleX : c.poleY;
        EXPECT_GE(std::abs(reach), std::abs(pole));
        EXPECT_NE(question.find("Shorten that pad list"), std::string::npos);
        EXPECT_TRUE(question.ends_with("\r\n\r\nMake the mesh anyway?"));

        // With the pad list back at its default the pole draws no pads: the question names no cause.
        f.set(c.padItem, p.tables.itemDefault(c.padItem));
        EXPECT_EQ(largeMeshQuestion(p, nodes).find("remote pole"), std::string::npos);
    }
}
