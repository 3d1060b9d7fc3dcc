// Default mesh settings from the electrode layout of the loaded project: cell sizes, foreground box, depth
// of investigation, terrain and flat-bottom flags, plot bounds, and longer pad lists where remote
// electrodes lie outside the mesh. The values go into the settings grid as texts.
#pragma once

#include "mainapp/mesh/meshcommon.h"

// The middle position of u sorted spacings: u/2 + 1 for even u, u/2 rounded half to even for odd u.
int middleSpacingPosition(int u);

// Derives the default mesh settings from the electrodes: rewrites items 34 to 42,
// 52, 51, 99 and, where they apply, 48 and 43 to 46; meshX, meshY, meshZ are left cleared. A failure (no
// electrodes, no cable of two electrodes) is logged under "Default mesh settings"; the items written before
// it keep their new texts. Remote electrodes set neither the box nor the cell sizes (unless every electrode
// is remote); a cell wider than the electrodes' spread along X or Y is named in a warning.
void setDefaultMeshSettings(Project &project);

// The project hook through which the loaders derive default mesh settings.
class PlainMeshDefaults : public MeshDefaults {
public:
    explicit PlainMeshDefaults(Project &project) : project_(project) {}
    void setDefaultMeshSettings() override { ::setDefaultMeshSettings(project_); }

private:
    Project &project_;
};
