// Test fixture of the mesh units: an open work form with the built-in settings, a scripted prompt, the
// progress text, and electrodes given as plain rows.
#pragma once

#include "mainapp/mesh/meshcommon.h"
#include "mainapp/project/blockreaders.h"
#include "mainapp/testsupport/testform.h"
#include "platform/filedialog.h"
#include "platform/scriptedprompt.h"

#include <string>
#include <vector>

// One row for MeshForm::setElectrodes. Cables count from 1, because the cable names are created
// for 1 up to the highest cable used.
struct TestElectrode {
    int cable, number;
    double x, y, z, elevation;
    int type; // 1 borehole, 2 surface, negative remote
};

// The constructor connects the channel to the form's own prompt and progress text, so code under
// test speaks to members that a test can inspect afterwards. The channel keeps the address of
// prompt and the lambda keeps this, so the form must stay where it was constructed.
struct MeshForm : TestForm {
    quarvo::ScriptedPrompt prompt;
    quarvo::ScriptedFileDialog files; // the record of files opened and saved
    std::string progress;
    MeshChannel channel;

    MeshForm() {
        // With this scale an elemIp of 0.005 stands as 5 in an exported IP file.
        project.ipScale = 1000;
        channel.prompt = &prompt;
        channel.progress = [this](const std::string &text) { progress += text; };
    }
    void set(int k, const std::string &text) { setSettingValue(project, k, text); }
    // Settings of a mesh of unit cells without pads, from (0, 0) at the top 0 to (xMax, yMax, zMin).
    void unitCells(const char *xMax, const char *yMax, const char *zMin) {
        using namespace meshitem;
        // kXMin, kYMin and kZMax are not set here: the origin and the top keep whatever the form's
        // settings hold, so a test that changes them gets a different extent.
        for (const auto &[k, text] : std::vector<std::pair<int, const char *>>{{kCellX, "1"},
                                                                               {kCellY, "1"},
                                                                               {kCellZ, "1"},
                                                                               {kXMax, xMax},
                                                                               {kYMax, yMax},
                                                                               {kZMin, zMin},
                                                                               {kPadsXMin, ""},
                                                                               {kPadsXMax, ""},
                                                                               {kPadsYMin, ""},
                                                                               {kPadsYMax, ""},
                                                                               {kPadsZMin, ""}})
            set(k, text);
    }

    // Replaces the electrodes of the project with the rows and rebuilds the lookup table from
    // them, so it can be called again with another layout.
    void setElectrodes(const std::vector<TestElectrode> &rows) {
        Project &p = project;
        const int n = static_cast<int>(rows.size());
        p.nElec = n;
        p.electrodes.redim(n);
        p.elecType.redim(n);
        int cables = 0;
        // The highest cable number decides the count, not the number of different cables: rows on
        // cables 1 and 3 give the names C1, C2 and C3.
        for (const auto &r : rows)
            cables = std::max(cables, r.cable);
        p.cableNames.redim(cables);
        for (int c = 1; c <= cables; ++c)
            p.cableNames(c) = "C" + std::to_string(c);
        for (int i = 1; i <= n; ++i) {
            // Rows count from 0 and the project's arrays from 1.
            const TestElectrode &r = rows[static_cast<std::size_t>(i - 1)];
            p.electrodes.cable(i) = r.cable;
            p.electrodes.number(i) = r.number;
            p.electrodes.x(i) = r.x;
            p.electrodes.y(i) = r.y;
            p.electrodes.z(i) = r.z;
            p.electrodes.elevation(i) = r.elevation;
            p.elecType(i) = static_cast<std::int16_t>(r.type);
        }
        p.elecLoaded = true;
        // The table is built last because it needs the filled arrays. A failure throws, so a test
        // cannot go on with electrodes that have no table.
        if (buildElectrodeTable(p, &log) != BlockResult::Done)
            throw std::logic_error("electrode table not built");
    }
    std::vector<std::string> errors() const { return loggedErrors(log); }
};

// Elements 1..ub of a vector.
inline std::vector<double> values(const Array1<double> &v) {
    // Entry 0 is left out, so element 1 of the array becomes out[0]; an upper bound below 1 gives
    // an empty vector.
    std::vector<double> out;
    for (int i = 1; i <= v.ub(); ++i)
        out.push_back(v(i));
    return out;
}
