// The open project as the main program's logic sees it: the project data, the settings tables, and the
// objects that the logic works through (settings grid, shared tokenizer, error log, the project window's
// caption and the hooks of other parts of the program). In the program these are the models and interfaces
// that the project session holds (mainapp/shell/session.h); the logic never reaches a widget.
#pragma once

#include "mainapp/project/errorlog.h"
#include "mainapp/project/parseline.h"
#include "mainapp/project/projectdata.h"
#include "platform/grid.h"

#include <cstdint>
#include <string>

// The project types, as the project window's caption names them.
inline constexpr const char *kDataInversionProject = "Data Inversion";
inline constexpr const char *kSurveyDesignProject = "Survey Design";

// An IP check box of a work form ("IP Inversion" on the inversion form, "Model IP data" on the forward form).
// Setting its state from code runs its click handling when the state changes (see ipCheckBoxChanged).
class IPCheckBox {
public:
    virtual ~IPCheckBox() = default;
    virtual bool ticked() const = 0;
    virtual void setTicked(bool ticked) = 0;
};

// Derives default mesh settings from the loaded electrodes and writes them into the settings grid; reports
// its own failures under the source "Default mesh settings". Provided by the mesh workspace.
class MeshDefaults {
public:
    virtual ~MeshDefaults() = default;
    virtual void setDefaultMeshSettings() = 0;
};

struct SettingsTables {
    std::int16_t numSettingItems = 0;
    Array1<std::string> itemDescription; // (0..103), item k at index k
    Array1<std::string> itemDefault;
    Array1<std::string> meshFileHeaders; // (0..10), entries 0..7 used
    std::string crLf;
    std::uint32_t panelBackColor = 0;
};

struct Project : ProjectData {
    SettingsTables tables;

    quarvo::Grid *settingsGrid = nullptr; // the settings grid model that the work form shows
    LineParser sharedParser;
    ErrorLog *logBox = nullptr;
    std::string explorerCaption; // the project type
    IPCheckBox *chkIPInv = nullptr;
    IPCheckBox *chkIPFw = nullptr;
    MeshDefaults *meshDefaults = nullptr;
    std::string txtTopography = "No Topography file loaded\r\n"; // the mesh workspace's topography box

    bool isDataInversion() const { return explorerCaption == kDataInversionProject; }
    // The settings grid; throws std::logic_error when no work form is open.
    quarvo::Grid &grid() const;
    // Logs through logBox when there is one.
    void logError(std::int32_t number, const std::string &source, const std::string &description) const;
};

// The click handling of both IP check boxes: modelIp follows the box and the value cell of settings item 70
// receives 1 (ticked) or 2 (cleared); column 1 stays the current column.
void ipCheckBoxChanged(Project &project, bool ticked);

// An IP check box without a widget: it keeps its state and runs the click handling on a change.
class PlainIPCheckBox : public IPCheckBox {
public:
    explicit PlainIPCheckBox(Project &project) : project_(project) {}
    bool ticked() const override { return ticked_; }
    void setTicked(bool ticked) override {
        if (ticked == ticked_)
            return;
        ticked_ = ticked;
        ipCheckBoxChanged(project_, ticked);
    }

private:
    Project &project_;
    bool ticked_ = false;
};
