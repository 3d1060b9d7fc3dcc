// The commands of the import workspace's electrode manager: removing duplicated electrodes and rotating or
// shifting the layout. They work on the project and the workspace's tables; the window collects the boxes and
// answers and shows the result.
#pragma once

#include "mainapp/fieldimport/duplicates.h"
#include "mainapp/fieldimport/workspace.h"

#include <functional>
#include <string>

namespace fieldimport {

// The tolerance box's number (0 when blank), the duplicate removal, and the workspace's tables
// reloaded from the project; `tell` (after a removal) lets the data set's other views follow. The measured V
// and q shown before stay with their quadrupoles.
DuplicateResult removeDuplicatesCommand(ImportWorkspaceModel &workspace, const std::string &toleranceText,
                                        quarvo::Prompt &prompt, const DuplicateQuestion &ask,
                                        const std::function<void()> &tell = {});

// The boxes of "Rototraslation".
struct RotationBoxes {
    std::string x = "0", y = "0", z = "0", angle = "0";
    bool radians = false;
};

inline constexpr const char *kPadListText = " 1 2 4 8 16 24 32 40 48 56 64";

// The layout's move and turn: nothing when the shift and the angle are all 0 (false); otherwise the layout
// turns and moves, the electrode table is refilled, and the question whether to compute new mesh settings is
// asked; on Yes the pad lists restart and the default mesh settings follow the new places. True when it
// moved. `tell` lets the data set's other views follow before the question.
bool rotateCommand(ImportWorkspaceModel &workspace, const RotationBoxes &boxes, quarvo::Prompt &prompt,
                   const std::function<void()> &tell = {});

} // namespace fieldimport
