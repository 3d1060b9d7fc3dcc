// A script target that records what a script asks of the viewer, as a scene.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "viewer/script/scriptwriter.h"

namespace viewerscript {

// A test sets the answer fields, runs a script and then compares the records. With the defaults
// executeScript gets past the ready and load checks, so a test changes only the answer it is
// about. Items and settings go into scene, while calls without a place there go into the vectors
// and counters.
class Recorder : public ScriptTarget {
public:
    bool isReady = true;
    bool loadSucceeds = true;
    // Empty stands for a choice that was cancelled, in which case executeScript keeps the file
    // named in the script.
    std::optional<std::string> chosenFile;
    // Each list keeps call order and repeats, so tests can check both sequence and count.
    std::vector<std::string> loaded, messages, reports, captures, tree, titles;
    std::vector<int> sleeps, splashes;
    int exits = 0;
    bool captureSucceeds = true;
    std::optional<std::vector<float>> userValues; // the last values given, accepted or not
    // Empty when the last setAxes gave no size; scene.axisFontSize then keeps its earlier value.
    std::optional<int> fontSize;
    // A flag missing from the map was never set, which differs from one set to false.
    std::map<DisplayFlag, bool> flags;
    ScriptScene scene;
    std::string panel;

    bool ready() override { return isReady; }
    std::optional<std::string> chooseDataFile() override { return chosenFile; }
    bool loadDataFile(const std::string &path) override {
        // The path is recorded before the answer, so failed loads are visible too.
        loaded.push_back(path);
        return loadSucceeds;
    }
    void scriptDataLoaded(const std::string &path) override { titles.push_back(path); }
    void message(const std::string &text) override { messages.push_back(text); }
    ItemResult createSection(const SectionSpec &section) override {
        // A duplicate name is refused and the scene left as it was, which lets a test check that
        // no tree item follows a refusal.
        for (const auto &s : scene.sections)
            if (s.name == section.name)
                return ItemResult::NameInUse;
        scene.sections.push_back(section);
        return ItemResult::Done;
    }
    ItemResult createIsosurface(const std::string &name, float value, int opacity) override {
        // The eleventh isosurface is refused; repeated names are accepted here, unlike for
        // sections.
        if (scene.isosurfaces.size() >= 10)
            return ItemResult::ListFull;
        scene.isosurfaces.push_back({name, value, opacity});
        return ItemResult::Done;
    }
    ItemResult createVolume(const std::string &name, float minimum, float maximum, int opacity) override {
        scene.volumes.push_back({name, minimum, maximum, opacity});
        return ItemResult::Done;
    }
    ItemResult createLabel(const std::string &text, const Vec3f &position, std::uint32_t colour,
                           int size) override {
        scene.labels.push_back({text, position, colour, size});
        return ItemResult::Done;
    }
    void addTreeItem(ItemKind kind, const std::string &name) override {
        // The text is the enumerator's number, a colon and the name, so expected strings depend on
        // the order of ItemKind.
        tree.push_back(std::to_string(static_cast<int>(kind)) + ":" + name);
    }
    void setUserContourValues(const std::vector<float> &values) override {
        userValues = values;
        scene.userContourValues = true;
        // Only 3 to 256 values replace the scene's list, but the user flag goes on regardless. For
        // 257 values userValues holds all of them while scene.contourValues stays unchanged.
        if (values.size() >= 3 && values.size() <= 256)
            scene.contourValues = values;
    }
    void setRange(float minimum, float maximum) override {
        scene.rangeMin = minimum;
        scene.rangeMax = maximum;
    }
    void setShow(DisplayFlag flag, bool on) override {
        // Any flag is kept in the map; only the six tested below also have a field in the scene.
        flags[flag] = on;
        if (flag == DisplayFlag::Electrodes)
            scene.electrodes = on;
        if (flag == DisplayFlag::ScalarBar)
            scene.scalarBar = on;
        if (flag == DisplayFlag::CubeAxes)
            scene.axesShown = on;
        if (flag == DisplayFlag::AxisLabels)
            scene.axisLabels = on;
        if (flag == DisplayFlag::AxisTicks)
            scene.axisTicks = on;
        if (flag == DisplayFlag::AxisTitles)
            scene.axisTitles = on;
    }
    void setAxes(const std::array<int, 3> &labels, int decimals, std::uint32_t colour,
                 std::optional<int> size) override {
        scene.axisLabelCounts = labels;
        scene.axisDecimals = decimals;
        scene.axisColour = colour;
        fontSize = size;
        if (size)
            scene.axisFontSize = *size;
    }
    void saveNamedView(const std::string &name, const Vec3f &p, const Vec3f &f, const Vec3f &u) override {
        scene.views.push_back({name, p, f, u});
    }
    void setPosition(const Vec3f &p) override { scene.position = p; }
    void setFocalPoint(const Vec3f &p) override { scene.focalPoint = p; }
    void setViewUp(const Vec3f &v) override { scene.viewUp = v; }
    void setParallelScale(float s) override { scene.parallelScale = s; }
    // The scene stores the opposite sense, so perspective on means parallel projection off.
    void setPerspective(bool on) override { scene.parallelProjection = !on; }
    void placePanel(bool shown, float fx, float fy) override {
        // std::to_string writes a bool as 1 or 0 and a float with six decimals: (true, 0.5, 0.25)
        // gives "1 0.500000 0.250000".
        panel = std::to_string(shown) + " " + std::to_string(fx) + " " + std::to_string(fy);
    }
    bool captureBmp(const std::string &path) override {
        captures.push_back(path);
        return captureSucceeds;
    }
    void sleep(int ms) override { sleeps.push_back(ms); }
    void splash(int ms) override { splashes.push_back(ms); }
    void exitAfterScript() override { ++exits; }
    void report(const std::string &text) override { reports.push_back(text); }
};

// A scratch folder for script files.
class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("vsk_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clearing first removes what an interrupted run may have left under the same test name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string &name, const std::string &text) {
        const auto path = (dir_ / name).string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Binary mode keeps line endings exactly as the test wrote
        // them.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path dir_;
};

} // namespace viewerscript
