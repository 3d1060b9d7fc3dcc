/*
 * Tests for writing a mesh and its model to a text file, for reading such a file back, and for the
 * export command with its questions. SmallMesh builds a project in memory with 27 nodes and 8
 * elements; a test changes a value, writes the file with writeGlobalMesh or exportMesh, then
 * compares its lines or imports it into a second project and compares the two. Messages, log
 * entries and progress text are read back from the fixture. Tests of refusals also look at what
 * has to stay unchanged on disk or in the project. The last test needs a build that defines
 * QUARVO_ENGINE.
 */
#include "engine/testsupport/process.h"
#include "engine/testsupport/scratchfolder.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshfixture_test.h"
#include "mainapp/mesh/meshtext.h"
#include "mainapp/mesh/meshwork.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/mesh/viewerfile.h"
#include "mainapp/project/vectors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace meshitem;
using Lines = std::vector<std::string>;

std::string readAll(const fs::path &path) {
    return readWholeFile(path.string());
}

// Splits at CR LF pairs, so a bare line feed stays inside its line and a comparison of lines
// checks the line endings too. "a\r\nb\r\n" gives two lines, not three, because a rest after the
// last break is added when it holds something; an empty text gives no lines.
Lines linesOf(const std::string &text) {
    Lines lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// A mesh of 3 x 3 x 3 nodes (unit cells from 0 to 2, top 0), filled with 100 ohm m and 20 IP.
struct SmallMesh : MeshForm {
    SmallMesh() {
        // The steps build on each other: the axes come from these settings, the nodes from the
        // axes, and the fill needs the finished mesh to know its 8 elements. IP is switched on
        // before the fill, which otherwise leaves no IP model to export.
        unitCells("2", "2", "-2");
        set(kBackgroundIp, "20");
        project.modelIp = true;
        // A constructor cannot use the ASSERT macros, which return from the function they stand
        // in, so a failed build throws and stops the test instead of letting it run on half a
        // mesh.
        if (buildMeshAxes(project) != AxesResult::Built || buildNodeMesh(project) != NodeMeshResult::Built)
            throw std::logic_error("mesh not built");
        fillResistivityAndIpBlocks(project);
        project.meshPresent = true;
        // Two electrodes on cable 1, at x = 0 and x = 1 on the top of the mesh; the second is the
        // one LayoutAndFieldFormats finds in its electrode row.
        setElectrodes({{1, 1, 0, 0, 0, 0, 2}, {1, 2, 1, 0, 0, 0, 2}});
    }
    // Kept apart from the constructor so that a test can export with an empty quadrupole table.
    // The array gets its size before the poles are stored in it, and nQuad has to agree with that
    // size.
    void quadrupoles() {
        project.nQuad = 1;
        project.quadrupoles.redim(1);
        // Quadrupole 1: A cable 1 electrode 1, B cable 1 electrode 2, M at no electrode, N cable 1
        // electrode 2.
        project.quadrupoles.id(1) = 1;
        // The pole constants index this table and the project's arrays alike, so its rows must
        // stay in their order. A pair of zeros marks a pole at no electrode, which the file shows
        // as two blank columns.
        const int poles[kPoleCount][2] = {{1, 1}, {1, 2}, {0, 0}, {1, 2}};
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            project.quadrupoles.cable(1, pole) = poles[pole][0];
            project.quadrupoles.electrode(1, pole) = poles[pole][1];
        }
    }
};

TEST(MeshTextFile, LayoutAndFieldFormats) {
    const fs::path dir = freshTestFolder("mesh-text");
    SmallMesh f;
    f.quadrupoles();
    // Node 32 is the first node inside the frame: the 3 x 3 x 3 mesh is numbered as 5 x 5 x 5, so
    // its number is 1 + 1 + 5 + 25. The three values try a negative number, rounding to five
    // decimals, and a number wider than its column.
    f.project.meshNodes(0, 32) = -1234.5;
    f.project.meshNodes(1, 32) = 3.14159265;
    f.project.meshNodes(2, 32) = 1234567.123456;
    ASSERT_TRUE(writeGlobalMesh(f.project, (dir / "m.vwer").string(), ExportedModel::Resistivity));
    const Lines l = linesOf(readAll(dir / "m.vwer"));
    // The terms are the blocks of the file in order, among them 125 nodes, 8 elements, 2
    // electrodes and 1 quadrupole, 175 lines together. The fixed indexes below depend on this sum,
    // so a wrong count ends the test before one of them is used.
    ASSERT_EQ(l.size(), 7u + 4 + 1 + 3 + 1 + 3 + 1 + 3 + 1 + 4 + 125 + 3 + 8 + 4 + 2 + 4 + 1);
    EXPECT_EQ(Lines(l.begin(), l.begin() + 2), (Lines{"# version_info", "# 1.0.0"}));
    // The third line, l[2], is passed over because it carries the date. The first "# 1" is the
    // model kind, which an IP export writes as "# 2", and 125 counts the nodes with their frame,
    // not the 27 of the axes.
    EXPECT_EQ(Lines(l.begin() + 3, l.begin() + 12),
              (Lines{"# 1", "# 3", "# 3", "# 3", "hexa", "#", "# NN", "#", " 125 "}));
    EXPECT_EQ(l[15], " 8 ");
    EXPECT_EQ(l[19], " 2 ");
    EXPECT_EQ(l[23], " 1 ");
    EXPECT_EQ(l[27], "#         X          Y           Z       Flag");
    EXPECT_EQ(l[28], "0.00000     \t0.00000     \t0.00000     "); // node 1: a placeholder
    // Node n stands at l[27 + n]. Fields are padded to 12 characters and parted by tabs;
    // 1234567.12346 has 13 and is written whole, not cut.
    EXPECT_EQ(l[27 + 32], "-1234.50000 \t3.14159     \t1234567.12346");
    EXPECT_EQ(l[154], "# Elements-resistivity");
    // The first element's corners start at node 32 and add 1 for x, 5 for y and 25 for z, the
    // strides of the 5 x 5 x 5 numbering: 32 + 1 + 5 + 25 = 63 is the last. The value behind them
    // is the resistivity, not the conductivity the project stores.
    EXPECT_EQ(l[156], "32\t33\t37\t38\t57\t58\t62\t63\t100.00000");
    EXPECT_EQ(l[169], "1    \t2    \t1.00000     \t0.00000     \t0.00000     ");
    // M has no electrode, so its cable and electrode columns hold blanks between tabs and N keeps
    // its place in the row.
    EXPECT_EQ(l.back(), "1    \t1    \t1    \t1    \t2    \t     \t     \t1    \t2    \t");

    // An IP export differs in the kind number and the values. The heading over the elements says
    // resistivity for both kinds, so a reader has to go by the kind number.
    ASSERT_TRUE(writeGlobalMesh(f.project, (dir / "ip.vwer").string(), ExportedModel::IP));
    const Lines ip = linesOf(readAll(dir / "ip.vwer"));
    EXPECT_EQ(ip[3], "# 2");
    EXPECT_EQ(ip[154], "# Elements-resistivity");
    EXPECT_EQ(ip[156], "32\t33\t37\t38\t57\t58\t62\t63\t20.00000");
}

TEST(MeshTextFile, WithoutQuadrupolesOrElectrodesTheTablesKeepTheirTitles) {
    const fs::path dir = freshTestFolder("mesh-text");
    SmallMesh f;
    f.setElectrodes({});
    ASSERT_TRUE(writeGlobalMesh(f.project, (dir / "m.vwer").string(), ExportedModel::Resistivity));
    const Lines l = linesOf(readAll(dir / "m.vwer"));
    EXPECT_EQ(l.back(), "#    #   cab A       A   cab B       B   cab M       M   cab N       N");
    // With no rows in either table the electrode titles are followed by just the four lines that
    // lead to the quadrupole titles, which makes them the fifth line from the end.
    EXPECT_EQ(l[l.size() - 5], "# CABLE     #         X            Y           Z");
}

TEST(MeshTextFile, ValuesThatCannotBeWrittenAreRefusedBeforeTheFileIsCreated) {
    const fs::path dir = freshTestFolder("mesh-text");
    SmallMesh f;
    // The file holds resistivity, the inverse of the stored conductivity, so a conductivity of 0
    // has no number to write. The writer has to find this out before it opens the file, or an
    // empty or half-written one would stay behind.
    f.project.elemConductivity(5) = 0;
    EXPECT_FALSE(writeGlobalMesh(f.project, (dir / "zero.vwer").string(), ExportedModel::Resistivity));
    EXPECT_FALSE(fs::exists(dir / "zero.vwer"));
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].source, "Output Global Mesh");
}

TEST(MeshTextFile, FindPoint) {
    Array1<double> axis(4);
    for (int i = 1; i <= 4; ++i)
        axis(i) = i - 1;
    // The axis holds 0, 1, 2, 3 at points 1 to 4. 1.5 lies midway between points 2 and 3 and the
    // lower one wins; values outside the axis go to its nearer end, and an axis without points
    // gives 0.
    EXPECT_EQ(nearestAxisPoint(axis, 1.5), 2);
    EXPECT_EQ(nearestAxisPoint(axis, -7), 1);
    EXPECT_EQ(nearestAxisPoint(axis, 9), 4);
    EXPECT_EQ(nearestAxisPoint(Array1<double>(0), 1), 0);
}

TEST(MeshImport, ExportedAndImportedAgainGivesTheSameFileButTheDate) {
    const fs::path dir = freshTestFolder("mesh-text");
    SmallMesh a;
    a.quadrupoles();
    // A resistivity with six decimals, one more than the file keeps, shows that the imported value
    // is the rounded 12.34568.
    a.project.elemConductivity(3) = 1 / 12.345678;
    ASSERT_TRUE(writeGlobalMesh(a.project, (dir / "a.vwer").string(), ExportedModel::Resistivity));

    SmallMesh b;
    b.quadrupoles();
    // With IP off in the receiving project, the import leaves the IP array at an upper bound of 1
    // instead of 8, which is checked below.
    b.project.modelIp = false;
    ASSERT_EQ(importMesh(b.project, (dir / "a.vwer").string()), ImportMeshResult::Imported)
        << b.log.texts()[0];
    const ProjectData &p = a.project, &q = b.project;
    EXPECT_EQ(q.meshStrides, p.meshStrides);
    EXPECT_EQ(q.nodeFlag.raw(), p.nodeFlag.raw());
    EXPECT_EQ(q.elemBoundary.raw(), p.elemBoundary.raw());
    // Exact comparison works here because the coordinates are whole numbers, which five decimals
    // carry without loss. Entry 0 of the array is compared as well.
    for (int n = 0; n <= 125; ++n)
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(q.meshNodes(d, n), p.meshNodes(d, n));
    for (int e = 1; e <= 8; ++e)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(q.meshElems(c, e), p.meshElems(c, e));
    EXPECT_DOUBLE_EQ(q.elemConductivity(3), 1 / 12.34568); // the writer's five decimals
    EXPECT_EQ(q.elemIp.ub(), 1);
    EXPECT_TRUE(q.meshPresent && q.resModelImported && !q.ipModelImported);

    // Writing the imported project again checks the parts not compared above, such as the
    // electrode and quadrupole tables, since a difference would show up in the second file.
    ASSERT_TRUE(writeGlobalMesh(b.project, (dir / "b.vwer").string(), ExportedModel::Resistivity));
    Lines la = linesOf(readAll(dir / "a.vwer")), lb = linesOf(readAll(dir / "b.vwer"));
    // The date line may differ between the two exports, so both copies get the same text before
    // the comparison.
    la[2] = lb[2] = "date";
    la[160] = lb[160] = "element 3";
    EXPECT_EQ(la, lb);
}

TEST(MeshImport, ModelKindsAndZeroResistivity) {
    const fs::path dir = freshTestFolder("mesh-text");
    SmallMesh a;
    ASSERT_TRUE(writeGlobalMesh(a.project, (dir / "ip.vwer").string(), ExportedModel::IP));
    std::string text = readAll(dir / "a.vwer");
    SmallMesh b;
    const double conductivity = b.project.elemConductivity(1);
    ASSERT_EQ(importMesh(b.project, (dir / "ip.vwer").string()), ImportMeshResult::Imported);
    // The file gives IP as 20 and the project stores it divided by 1000. An IP import must leave
    // the conductivities as they were.
    EXPECT_DOUBLE_EQ(b.project.elemIp(1), 0.02);
    EXPECT_EQ(b.project.elemConductivity(1), conductivity);
    EXPECT_TRUE(b.project.ipModelImported);

    std::string zero = readAll(dir / "ip.vwer");
    // Turns the IP file into a resistivity file by its kind number, then sets the first element's
    // value to 0. The second element keeps its 20, now read as ohm m and stored as 1 / 20.
    zero.replace(zero.find("\r\n# 2\r\n"), 7, "\r\n# 1\r\n");
    zero.replace(zero.find("\t20.00000"), 9, "\t0");
    std::ofstream(dir / "zero.vwer", std::ios::binary) << zero;
    ASSERT_EQ(importMesh(b.project, (dir / "zero.vwer").string()), ImportMeshResult::Imported);
    // A resistivity of 0 is accepted and stored as the finite conductivity 1e7, since 1 / 0 could
    // not be used further on.
    EXPECT_DOUBLE_EQ(b.project.elemConductivity(1), 1e7);
    EXPECT_DOUBLE_EQ(b.project.elemConductivity(2), 1 / 20.0);
}

TEST(MeshImport, BadFilesAreRefusedAndKeepThePreviousMesh) {
    const fs::path dir = freshTestFolder("mesh-text");
    SmallMesh a;
    ASSERT_TRUE(writeGlobalMesh(a.project, (dir / "a.vwer").string(), ExportedModel::Resistivity));
    const std::string good = readAll(dir / "a.vwer");
    // Replaces the first occurrence only, so the place of a pattern in the file decides what a
    // case changes: " 125 " is the node count and "\r\n# 3\r\n" the first of the three axis
    // counts. A pattern that is not found throws; otherwise the case would import the good file.
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string t = good;
        const std::size_t at = t.find(from);
        if (at == std::string::npos)
            throw std::logic_error(from);
        return t.replace(at, from.size(), to);
    };
    const std::size_t elements = good.find("# Elements-resistivity");
    struct Case {
        const char *name;
        std::string text;
        ImportMeshResult result;
        // A null pointer expects no log entry at all, as for a file that is not taken for a mesh
        // file. An empty text expects one entry with any wording.
        const char *description; // the start of the logged description
    };
    const std::vector<Case> cases = {
        {"capital V", replaced("# version_info", "# Version_info"), ImportMeshResult::NotMeshFile, nullptr},
        {"trailing blank", replaced("# version_info", "# version_info "), ImportMeshResult::NotMeshFile,
         nullptr},
        {"zero count", replaced("\r\n# 3\r\n", "\r\n# 0\r\n"), ImportMeshResult::Failed, ""},
        {"nodes without the frame", replaced(" 125 ", " 27 "), ImportMeshResult::Failed,
         "the node count 27 is below"},
        {"too few elements", replaced(" 8 ", " 7 "), ImportMeshResult::Failed,
         "the element count 7 is below"},
        {"a corner beyond the nodes", replaced("32\t33\t37", "32\t933\t37"), ImportMeshResult::Failed,
         "line 157: a corner"},
        {"a node count far beyond the file", replaced(" 125 ", " 9000000 "), ImportMeshResult::Failed,
         "the file is too short"},
        {"cut in the elements", good.substr(0, elements + 60), ImportMeshResult::Failed,
         "line 157: the file ends early"},
        {"a word for a number", replaced("100.00000", "many"), ImportMeshResult::Failed,
         "line 157: \"many\""},
        {"a resistivity without finite conductivity", replaced("\t100.00000", "\t1e-320"),
         ImportMeshResult::Failed,
         "line 157: the resistivity 9.99988867182683E-321 has no finite conductivity"},
        {"a negative resistivity", replaced("\t100.00000", "\t-100"), ImportMeshResult::Failed,
         "line 157: the resistivity -100 is negative"},
        {"a node beyond the bound", replaced("Flag\r\n0.00000     \t0.00000", "Flag\r\n0.00000     \t1e308"),
         ImportMeshResult::Failed, "line 29: the coordinate 1E+308 lies beyond +/-10000000 m"},
    };
    for (const Case &c : cases) {
        // A new project for each case, so that nothing a refused import might change can reach the
        // next one. Model, last node, axis count and node flags are checked separately, since a
        // reader that stores while it reads could spoil some and leave others.
        SmallMesh b;
        b.project.elemConductivity(1) = 0.5; // a mark that a refused import keeps
        const double node = b.project.meshNodes(2, 125);
        std::ofstream(dir / "bad.vwer", std::ios::binary) << c.text;
        EXPECT_EQ(importMesh(b.project, (dir / "bad.vwer").string()), c.result) << c.name;
        EXPECT_EQ(b.project.elemConductivity(1), 0.5) << c.name;
        EXPECT_EQ(b.project.meshNodes(2, 125), node) << c.name;
        EXPECT_EQ(b.project.meshNx, 3) << c.name;
        EXPECT_EQ(b.project.nodeFlag.ub(), 125) << c.name;
        if (!c.description) {
            EXPECT_TRUE(b.log.entries().empty()) << c.name;
        } else {
            ASSERT_EQ(b.log.entries().size(), 1u) << c.name;
            EXPECT_EQ(b.log.entries()[0].source, "Explorer - Import Mesh");
            // rfind with start position 0 can match at the beginning only, so this tests how the
            // description starts without searching the rest.
            EXPECT_EQ(b.log.entries()[0].description.rfind(c.description, 0), 0u)
                << c.name << ": " << b.log.entries()[0].description;
        }
    }
    SmallMesh missing;
    // A file that cannot be opened is reported as Failed, not as NotMeshFile.
    EXPECT_EQ(importMesh(missing.project, (dir / "none.vwer").string()), ImportMeshResult::Failed);
}

// An imported mesh and model, then the X axis edited and the mesh made again: a model made for another
// number of elements is cleared with a line saying so, and every file written afterwards agrees with
// itself; a mesh of the same node counts keeps the imported model.
TEST(MeshImport, MakeMeshKeepsTheImportedModelOnlyWhileItFitsTheMesh) {
    const fs::path dir = freshTestFolder("mesh-text");
    SmallMesh a;
    // Element e gets 10 * e ohm m, so element 2 holds 20. After a new mesh it shows 20 if the
    // imported model was kept and the background of 50 if it was cleared and filled again.
    for (int e = 1; e <= 8; ++e)
        a.project.elemConductivity(e) = 1.0 / (10 * e);
    ASSERT_TRUE(writeGlobalMesh(a.project, (dir / "a.vwer").string(), ExportedModel::Resistivity));

    struct Case {
        const char *name;
        std::function<void(Project &, MeshWorkState &)> edit;
        int nx; // x nodes of the new mesh
        bool keepsModel;
    };
    // Inserting 0.5 makes the x axis 0, 0.5, 1, 2, and deleting 1 leaves 0, 2. The edits change
    // the axes alone; makeMesh below turns them into a mesh.
    const std::vector<Case> cases = {
        {"no edit", [](Project &, MeshWorkState &) {}, 3, true},
        {"a node inserted", [](Project &p, MeshWorkState &s) { insertNode(p, s, 1, "0.5"); }, 4, false},
        {"a node deleted", [](Project &p, MeshWorkState &s) { editNode(p, s, 1, 1, "1", ""); }, 2, false},
    };
    for (const Case &c : cases) {
        SmallMesh b;
        b.set(kAdaptGrid, "2");
        b.set(kBackgroundRes, "50");
        ASSERT_EQ(importMesh(b.project, (dir / "a.vwer").string()), ImportMeshResult::Imported) << c.name;
        MeshWorkState state;
        c.edit(b.project, state);
        b.prompt.answer(quarvo::PromptAnswer::Yes); // a mesh is present
        ASSERT_EQ(makeMesh(b.project, state, b.channel), MakeMeshOutcome::Built) << c.name;
        // The y and z axes keep 3 nodes, thus 2 cells each, so 4 x nodes make 12 elements and 2
        // make 4.
        const int elements = (c.nx - 1) * 2 * 2;
        ASSERT_EQ(b.project.elemConductivity.ub(), elements) << c.name;
        EXPECT_EQ(b.project.resModelImported, c.keepsModel) << c.name;
        EXPECT_EQ(
            b.progress.find("Imported resistivity model cleared: made for 3 x 3 x 3, the new mesh has ") ==
                std::string::npos,
            c.keepsModel)
            << c.name << ": " << b.progress;
        EXPECT_DOUBLE_EQ(1 / b.project.elemConductivity(2), c.keepsModel ? 20 : 50) << c.name;

        const fs::path out = dir / (std::string("out-") + std::to_string(c.nx) + ".vwer");
        exportMesh(b.project, b.channel, ExportedModel::Resistivity, out.string(), "out.vwer", b.files);
        EXPECT_EQ(b.prompt.shown().back().text, "Mesh and model correctly exported.") << c.name;
        const Lines l = linesOf(readAll(out));
        EXPECT_EQ(l[15], " " + std::to_string(elements) + " ") << c.name;
        // Importing the export into a fresh project proves that the counts in the file agree with
        // its rows, which matters most where the number of elements has changed.
        SmallMesh again;
        ASSERT_EQ(importMesh(again.project, out.string()), ImportMeshResult::Imported) << c.name;
        EXPECT_EQ(again.project.elemConductivity.ub(), elements) << c.name;
        EXPECT_EQ(writeModelViewerFile(b.project, (dir / "view.vwer").string()), VwerResult::Written)
            << c.name;
        EXPECT_TRUE(b.log.entries().empty()) << c.name << ": " << b.log.texts()[0];
    }
}

TEST(MeshTextFile, AModelThatDoesNotFitTheMeshIsNotWritten) {
    const fs::path dir = freshTestFolder("mesh-text");
    SmallMesh f;
    // Six values for eight elements: the shape a project has when its mesh changed and its model
    // did not. Both writers have to refuse it, because they would read beyond the model.
    f.project.elemConductivity.redimPreserve(6);
    EXPECT_FALSE(writeGlobalMesh(f.project, (dir / "m.vwer").string(), ExportedModel::Resistivity));
    EXPECT_FALSE(fs::exists(dir / "m.vwer"));
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_EQ(f.log.entries()[0].description,
              "the mesh and model do not agree: the resistivity model holds 6 values for the 8 elements of "
              "the mesh; make the mesh again before exporting it");
    EXPECT_NE(writeModelViewerFile(f.project, (dir / "v.vwer").string()), VwerResult::Written);

    // The fill of another caller clears an imported model that no longer fits.
    f.log.clear();
    // With the imported mark set, the fill has to notice that 6 values do not fit 8 elements; it
    // then drops the mark, fills 8 blocks and logs a warning instead of an error.
    f.project.resModelImported = true;
    fillResistivityAndIpBlocks(f.project);
    EXPECT_FALSE(f.project.resModelImported);
    EXPECT_EQ(f.project.elemConductivity.ub(), 8);
    ASSERT_EQ(f.log.entries().size(), 1u);
    EXPECT_TRUE(f.log.entries()[0].warning());
}

TEST(MeshExport, ConfigurationFileNameAndProposedName) {
    // The last extension of the file name is exchanged. A dot in a folder name does not count, nor
    // does the dot that starts a hidden file's name, and a name without extension gets one added.
    const std::vector<std::pair<std::string, std::string>> cases = {{"/a/m.vwer", "/a/m.cnfg"},
                                                                    {"/a/mesh", "/a/mesh.cnfg"},
                                                                    {"/a.b/mesh", "/a.b/mesh.cnfg"},
                                                                    {"/a/m.x.dat", "/a/m.x.cnfg"},
                                                                    {"/a/.hidden", "/a/.hidden.cnfg"}};
    for (const auto &[mesh, config] : cases)
        EXPECT_EQ(exportConfigPath(mesh), config) << mesh;
    MeshForm f;
    EXPECT_EQ(proposedExportName(f.project, "/p/data.data"), "/p/data.vwer");
    // No stem to follow (a cancelled dialog, a folder): no hidden ".vwer" beside a hidden ".cnfg".
    EXPECT_EQ(proposedExportName(f.project, "/p/"), "/p/");
    EXPECT_EQ(proposedExportName(f.project, ""), "");
}

TEST(MeshExport, QuestionsMessagesAndFiles) {
    const fs::path dir = freshTestFolder("mesh-text");
    const std::string path = (dir / "m.vwer").string();
    MeshForm none;
    exportMesh(none.project, none.channel, ExportedModel::Resistivity, path, "m.vwer", none.files);
    ASSERT_EQ(none.prompt.shown().size(), 1u);
    EXPECT_EQ(none.prompt.shown()[0].text, "No mesh or model to export!");

    SmallMesh f;
    // IP is switched off and the blocks are filled again, so that the IP export further down has
    // no model to write.
    f.project.modelIp = false;
    fillResistivityAndIpBlocks(f.project);
    std::ofstream(path) << "old";
    f.prompt.answer(quarvo::PromptAnswer::No);
    exportMesh(f.project, f.channel, ExportedModel::Resistivity, path, "m.vwer", f.files);
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(f.prompt.shown()[0].text, path + " already exists. Do you want to overwrite it?");
    EXPECT_EQ(f.prompt.shown()[0].title, "Save as");

    f.prompt.clear();
    f.prompt.answer(quarvo::PromptAnswer::Yes);
    // The question about overwriting comes before the check for an IP model. Even after a Yes the
    // old file must keep its content when there is nothing to export.
    exportMesh(f.project, f.channel, ExportedModel::IP, path, "m.vwer", f.files);
    ASSERT_EQ(f.prompt.shown().size(), 2u);
    EXPECT_EQ(f.prompt.shown()[1].text, "No IP model to export!");
    EXPECT_EQ(readAll(path), "old");

    f.prompt.clear();
    f.prompt.answer(quarvo::PromptAnswer::Yes);
    exportMesh(f.project, f.channel, ExportedModel::Resistivity, path, "m.vwer", f.files);
    ASSERT_EQ(f.prompt.shown().size(), 2u);
    EXPECT_EQ(f.prompt.shown()[1].text, "Mesh and model correctly exported.");
    // The configuration beside the mesh did not exist, so it is written without a question of its
    // own; the two messages are the overwrite question and the final notice.
    EXPECT_EQ(f.progress, "Dat and Configuration file m.vwer saved\r\n");
    EXPECT_EQ(readAll(path).substr(0, 16), "# version_info\r\n");
    EXPECT_TRUE(fs::exists(dir / "m.cnfg"));
}

// Enter on each question: the mesh file the user named is replaced unless the program opened or saved it;
// the configuration beside it, which the user did not name, is kept, as is any file the program used.
TEST(MeshExport, EnterKeepsTheConfigurationBesideAndAnyFileTheProgramUsed) {
    const fs::path dir = freshTestFolder("mesh-text");
    struct Case {
        const char *name;
        bool meshThere, configThere, meshUsed, configUsed;
        std::size_t questions;
        bool exported;
    };
    // A mesh file of before asks once with Yes as the default and is replaced. The other files in
    // the way default to No, and one No stops the whole export, so neither file is written; with
    // both files used, the mesh question comes first and the second is not reached.
    for (const Case &c : {Case{"a mesh file of before", true, false, false, false, 1, true},
                          Case{"a configuration of before", false, true, false, false, 1, false},
                          Case{"the configuration just saved", false, true, false, true, 1, false},
                          Case{"the mesh file just exported", true, true, true, true, 1, false},
                          Case{"nothing in the way", false, false, false, false, 0, true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "x");
        fs::create_directories(dir / "x");
        const std::string mesh = (dir / "x" / "syscal.vwer").string();
        const std::string config = (dir / "x" / "syscal.cnfg").string();
        if (c.meshThere)
            std::ofstream(mesh) << "kept";
        if (c.configThere)
            std::ofstream(config) << "kept";
        SmallMesh f;
        f.project.modelIp = false;
        fillResistivityAndIpBlocks(f.project);
        if (c.meshUsed)
            f.files.noteFileUsed(mesh);
        if (c.configUsed)
            f.files.noteFileUsed(config);
        // Two presses are prepared because a run may ask about the mesh and about the
        // configuration.
        f.prompt.pressEnter().pressEnter();
        exportMesh(f.project, f.channel, ExportedModel::Resistivity, mesh, "syscal.vwer", f.files);
        // The list also holds notices such as the one after an export, so the questions are
        // counted by their title.
        std::size_t asked = 0;
        for (const auto &shown : f.prompt.shown())
            asked += shown.title == "Save as";
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(readAll(mesh).starts_with("# version_info"), c.exported);
        EXPECT_EQ(fs::exists(config) && readAll(config) != "kept", c.exported);
        if (c.exported) {
            // A finished export notes both files as used, which is what makes a later export to
            // the same name default to No.
            EXPECT_TRUE(f.files.fileUsed(mesh) && f.files.fileUsed(config)) << "both noted as saved";
        }
    }
}

#ifdef QUARVO_ENGINE
// Runs the engine's command script in the folder; its exit code.
int runEngine(const fs::path &dir, const std::string &script) {
    std::ofstream(dir / "script.txt", std::ios::binary) << script;
    ProcessOptions options;
    options.folder = dir.string();
    options.outputPath = (dir / "engine.out").string();
    return runProcess(QUARVO_ENGINE, {"RUNSCRIPT", "script.txt"}, options).exitCode;
}

TEST(MeshExport, TheEngineLoadsTheExportedMesh) {
    const fs::path dir = freshTestFolder("mesh-text");
    MeshForm f;
    ASSERT_EQ(buildMeshAxes(f.project), AxesResult::Built);
    ASSERT_EQ(buildNodeMesh(f.project), NodeMeshResult::Built);
    f.set(kResAnomalyCount, "1");
    // An anomaly row belongs directly below its count row, hence the + 1. The seven numbers are
    // the x, y and z limits and the resistivity, so the model holds two values and a mix-up of
    // elements would show.
    f.grid.insertRow(findSettingRow(f.project, f.project.tables.itemDescription(kResAnomalyCount), 1) + 1,
                     {f.project.tables.itemDescription(kResAnomaly), "2 4 2 4 -2 0 10"});
    fillResistivityAndIpBlocks(f.project);
    ASSERT_TRUE(writeGlobalMesh(f.project, (dir / "mesh.vwer").string(), ExportedModel::Resistivity));

    // The engine loads it and saves it again in the same version; that file imports to the same mesh.
    ASSERT_EQ(runEngine(dir, "LOADMESH \"mesh.vwer\"\r\nSAVEMESH \"again.txt\" TXT\r\n"), 0)
        << readAll(dir / "engine.out");
    EXPECT_NE(readAll(dir / "engine.out").find("Mesh Correctly Loaded"), std::string::npos);
    MeshForm g;
    ASSERT_EQ(importMesh(g.project, (dir / "again.txt").string()), ImportMeshResult::Imported)
        << g.log.texts()[0];
    EXPECT_EQ(g.project.meshStrides, f.project.meshStrides);
    // The axes have 43, 43 and 22 nodes, numbered with their frame as 45 x 45 x 24. The first
    // inner node is therefore 1 + 1 + 45 + 2025 = 2072; 2073 is its neighbour in x and 4097 the
    // node one layer of 2025 further on.
    const int last = static_cast<int>(nodeNumber(43, 43, 43, 43, 22));
    for (int n : {2072, 2073, 4097, last})
        for (int d = 0; d < 3; ++d)
            EXPECT_DOUBLE_EQ(g.project.meshNodes(d, n), f.project.meshNodes(d, n)) << n;
    // 42 x 42 x 21 cells make 37044 elements. The loop below samples one in 97 of them, and the
    // small tolerance allows for the value's way through text and back.
    ASSERT_EQ(g.project.elemConductivity.ub(), 37044);
    for (int e = 1; e <= 37044; e += 97)
        EXPECT_NEAR(g.project.elemConductivity(e), f.project.elemConductivity(e), 1e-12) << e;

    // A file that is not a mesh of this layout is refused by the engine.
    std::string broken = readAll(dir / "mesh.vwer");
    broken.replace(broken.find("\r\n2072\t"), 6, "\r\n2071\t");
    std::ofstream(dir / "broken.vwer", std::ios::binary) << broken;
    EXPECT_NE(runEngine(dir, "LOADMESH \"broken.vwer\"\r\n"), 0);
}
#endif

} // namespace
