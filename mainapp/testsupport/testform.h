// Test fixture: an open work form with the built-in settings grid and an error log that keeps its entries.
#pragma once

#include "mainapp/project/configreader.h"
#include "mainapp/project/settings.h"

struct TestForm {
    Project project;
    quarvo::Grid grid;
    MemoryErrorLog log;
    ElecFormat elec;
    DataFormat data;
    TopoFormat topo;
    InstrumentInfo info;
    BlockPos elecPos{}, dataPos{}, topoPos{};

    TestForm() {
        initSettingsTables(project);
        buildSettingsGrid(project, grid);
        project.logBox = &log;
        project.explorerCaption = kDataInversionProject;
    }
    ConfigReadResult load(const std::string &text) {
        return readProjectConfiguration(project, text, elecPos, dataPos, topoPos, elec, data, topo, info,
                                        &log);
    }
    std::string value(int k) { return settingValue(project, k); }
    int row(const std::string &description) { return findSettingRow(project, description, 1); }
};

// Elements 1..n of a column list.
inline std::vector<int> columns(const Array1<std::int16_t> &list) {
    std::vector<int> out;
    for (int i = 1; i <= list.ub(); ++i)
        out.push_back(list(i));
    return out;
}

// The descriptions of the logged errors (warnings left out), in order.
inline std::vector<std::string> loggedErrors(const MemoryErrorLog &log) {
    std::vector<std::string> out;
    for (const auto &e : log.entries())
        if (!e.warning())
            out.push_back(e.description);
    return out;
}
