/*
 * Checks the model fill on a mesh of eight unit cells, small enough to work out each expected
 * value by hand. The form builds the mesh, a helper writes anomaly rows into the settings grid,
 * and each test runs the fill and reads the element arrays or the log. Covered are background
 * values, row parsing and skipping, overlaps, the two kinds of centre, imported models and refused
 * settings. The expected values rest on the form's defaults of resistivity 100, IP 0.01 and IP
 * scale 1000.
 */
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/nodemesh.h"

#include <gtest/gtest.h>

namespace {

using namespace meshitem;

// A mesh of 2 x 2 x 2 unit cells from (0, 0, 0) to (2, 2, -2); element 1 has its centre at (0.5, 0.5, -0.5),
// element 8 at (1.5, 1.5, -1.5).
struct FillForm : MeshForm {
    // The axes have to exist before the node mesh, which takes its node counts from them; the `||`
    // keeps that order.
    FillForm() {
        unitCells("2", "2", "-2");
        if (buildMeshAxes(project) != AxesResult::Built || buildNodeMesh(project) != NodeMeshResult::Built)
            throw std::logic_error("mesh not built");
    }
    // Writes the count first, then inserts the rows directly below it, since the reader expects
    // them to follow without a gap. The index i keeps them in the order given, which matters for
    // overlaps.
    void anomalies(bool ip, const std::vector<std::string> &rows) {
        const int countItem = ip ? kIpAnomalyCount : kResAnomalyCount;
        set(countItem, std::to_string(rows.size()));
        const int row = findSettingRow(project, project.tables.itemDescription(countItem), 1);
        for (std::size_t i = 0; i < rows.size(); ++i)
            grid.insertRow(row + 1 + static_cast<int>(i),
                           {project.tables.itemDescription(ip ? kIpAnomaly : kResAnomaly), rows[i]});
    }
    // Turns the stored conductivity back into a resistivity, so expectations can use the numbers
    // of the settings rows.
    double rho(int e) const { return 1 / project.elemConductivity(e); }
};

TEST(ModelFill, BackgroundEverywhereWithoutAnomalies) {
    FillForm f;
    f.project.modelIp = true;
    f.set(kBackgroundIp, "10");
    fillResistivityAndIpBlocks(f.project);
    ASSERT_EQ(f.project.elemConductivity.ub(), 8);
    ASSERT_EQ(f.project.elemIp.ub(), 8);
    // Both expectations are 0.01 by different routes: 1 / 100 for the conductivity and 10 / 1000
    // for the IP value.
    for (int e = 1; e <= 8; ++e) {
        EXPECT_DOUBLE_EQ(f.project.elemConductivity(e), 0.01);
        EXPECT_DOUBLE_EQ(f.project.elemIp(e), 0.01);
    }
    EXPECT_EQ(f.project.ipScale, 1000);
}

TEST(ModelFill, AnIpModelAskedForOneFillLeavesTheProjectsChoiceAlone) {
    FillForm f;
    f.project.modelIp = false;
    f.set(kBackgroundIp, "10");
    fillResistivityAndIpBlocks(f.project, IpModelFill::Always);
    ASSERT_EQ(f.project.elemIp.ub(), 8);
    EXPECT_DOUBLE_EQ(f.project.elemIp(8), 0.01);
    EXPECT_FALSE(f.project.modelIp);
    // The second fill follows the project, which does not model IP, so the values of the first one
    // are dropped.
    fillResistivityAndIpBlocks(f.project);
    EXPECT_EQ(f.project.elemIp.ub(), 1) << "a project without IP keeps its IP model cleared";
}

TEST(ModelFill, ResistivityAnomalyRows) {
    struct Case {
        const char *row;
        double element1;
    };
    // The centre of element 1 is (0.5, 0.5, -0.5). The third row misses it because x = 0.5 lies on
    // the box face; the next ones are skipped for eight tokens, a reversed x pair and values not
    // above 0. In the last row, with six tokens, the 5 is both z max and the resistivity.
    const std::vector<Case> cases = {
        {"0 1 0 1 -1 0 50", 50},      {"0,1\t0 1 -1 0 50", 50}, {"0.5 1 0 1 -1 0 50", 100},
        {"0 1 0 1 -1 0 50 0.3", 100}, {"1 0 0 1 -1 0 50", 100}, {"0 1 0 1 -1 0 0", 100},
        {"0 1 0 1 -1 0 -5", 100},     {"0 1 0 1 -1 5", 5},
    };
    for (const Case &c : cases) {
        FillForm f;
        f.anomalies(false, {c.row});
        fillResistivityAndIpBlocks(f.project);
        EXPECT_DOUBLE_EQ(f.rho(1), c.element1) << c.row;
        EXPECT_DOUBLE_EQ(f.rho(8), 100) << c.row;
    }
    FillForm overlap;
    // Both boxes hold element 1, where the later 20 replaces 50; only the first reaches element 8.
    overlap.anomalies(false, {"0 2 0 2 -2 0 50", "0 1 0 1 -1 0 20"});
    fillResistivityAndIpBlocks(overlap.project);
    EXPECT_DOUBLE_EQ(overlap.rho(1), 20);
    EXPECT_DOUBLE_EQ(overlap.rho(8), 50);
}

TEST(ModelFill, IPAnomalyRows) {
    FillForm f;
    f.project.modelIp = true;
    // The rows aim at elements 1, 8, 3 and 6 in turn. Element 3 is centred at (0.5, 1.5, -0.5) and
    // element 6 at (1.5, 0.5, -1.5).
    f.anomalies(true, {"0 1 0 1 -1 0 0", "1 2 1 2 -2 -1 4", "0 2 1 2 -1 0.5", "1 2 0 1 -2 -1 -3"});
    fillResistivityAndIpBlocks(f.project);
    EXPECT_DOUBLE_EQ(f.project.elemIp(1), 0);           // a value of 0 applies
    EXPECT_DOUBLE_EQ(f.project.elemIp(8), 0.004);       // 4 / 1000
    EXPECT_DOUBLE_EQ(f.project.elemIp(3), 0.5 / 1000);  // six numbers: z max is the value
    EXPECT_DOUBLE_EQ(f.project.elemIp(6), 0.01 / 1000); // a negative value skips the row
}

TEST(ModelFill, CentresOfTheFlatGridOrOfTheDeformedCells) {
    for (const char *mode : {"1", "2"}) {
        FillForm f;
        // The terrain lifts every node by 10 m; the anomaly box lies in the flat grid's coordinates.
        for (int n = 0; n <= f.project.meshNodes.ub2(); ++n)
            if (f.project.nodeFlag.raw()[static_cast<std::size_t>(n)])
                f.project.meshNodes(2, n) += 10;
        // Mode 1 takes z = -0.5 from the axes, inside the box. Mode 2 averages the lifted nodes to
        // z = 9.5, above it, so the background of 100 stays.
        f.set(kAnomaliesOnFlatGrid, mode);
        f.anomalies(false, {"0 1 0 1 -1 0 50"});
        fillResistivityAndIpBlocks(f.project);
        EXPECT_DOUBLE_EQ(f.rho(1), std::string(mode) == "1" ? 50 : 100) << mode;
    }
}

TEST(ModelFill, ImportedModelsAreKeptAndIPIsClearedWhenNotModelled) {
    FillForm f;
    // Eight values match the eight elements, so the import still applies. Element 1 keeping its 0
    // shows that no background was written over it.
    f.project.elemConductivity = Array1<double>(8);
    f.project.elemConductivity(3) = 0.5;
    f.project.resModelImported = true;
    f.project.modelIp = true;
    fillResistivityAndIpBlocks(f.project);
    EXPECT_EQ(f.project.elemConductivity(3), 0.5);
    EXPECT_EQ(f.project.elemConductivity(1), 0);
    EXPECT_EQ(f.project.elemIp.ub(), 8);

    // Marking the IP model as imported does not save it here, because the project no longer models
    // IP.
    f.project.ipModelImported = true;
    f.project.modelIp = false;
    fillResistivityAndIpBlocks(f.project);
    EXPECT_EQ(f.project.elemIp.ub(), 1);
    EXPECT_EQ(f.project.elemIp(0), 0);
    EXPECT_EQ(f.project.elemIp(1), 0);
}

TEST(ModelFill, DivisionsByZeroAreRefusedBeforeAnyElementChanges) {
    FillForm f;
    f.project.modelIp = true;
    fillResistivityAndIpBlocks(f.project);
    f.set(kBackgroundRes, "0");
    fillResistivityAndIpBlocks(f.project);
    // The background is made valid again so that the next refusal can come only from the scale.
    f.set(kBackgroundRes, "100");
    f.set(kIpScale, "0");
    fillResistivityAndIpBlocks(f.project);
    ASSERT_EQ(f.log.entries().size(), 2u);
    EXPECT_EQ(f.log.entries()[0].source, "Fill Resistivity and IP blocks");
    // These are the values of the first, successful fill, which both refusals left in place.
    EXPECT_DOUBLE_EQ(f.project.elemConductivity(1), 0.01);
    EXPECT_DOUBLE_EQ(f.project.elemIp(1), 0.01 / 1000);
}

// Settings that reached the grid another way are checked once more: no infinite conductivity is formed.
TEST(ModelFill, ResistivitiesWithoutFiniteConductivityAreRefusedBeforeAnyElementChanges) {
    FillForm f;
    fillResistivityAndIpBlocks(f.project);
    f.set(kBackgroundRes, "1e-320");
    fillResistivityAndIpBlocks(f.project);
    f.set(kBackgroundRes, "100");
    // 1e-320 is above 0, so the row is not skipped and reaches the check; its inverse, about
    // 1e320, exceeds the largest double.
    f.anomalies(false, {"0 1 0 1 -1 0 1e-320"});
    fillResistivityAndIpBlocks(f.project);
    ASSERT_EQ(f.log.entries().size(), 2u);
    EXPECT_EQ(f.log.entries()[0].source, "Fill Resistivity and IP blocks");
    EXPECT_TRUE(f.log.entries()[0].description.ends_with("has no finite conductivity"));
    EXPECT_TRUE(f.log.entries()[1].description.starts_with("the resistivity anomaly "));
    for (int e = 1; e <= 8; ++e)
        EXPECT_DOUBLE_EQ(f.project.elemConductivity(e), 0.01);
}

TEST(ModelFill, ACountBeyondTheAnomalyRowsReadsNoOtherItem) {
    FillForm f;
    f.anomalies(false, {"0 1 0 1 -1 0 50"});
    // Set after the helper, which writes the true number of rows into the same item. The reader
    // then stops at the first row with another description.
    f.set(kResAnomalyCount, "3");
    EXPECT_EQ(readAnomalies(f.project, false).size(), 1u);
    fillResistivityAndIpBlocks(f.project);
    EXPECT_DOUBLE_EQ(f.rho(1), 50);
    EXPECT_TRUE(f.log.entries().empty());
}

} // namespace
