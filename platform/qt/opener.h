// Starting documents with the desktop's opener (xdg-open), as the programs start their help files.
#pragma once

#include <QString>

namespace quarvo {

// The path of `fileName` in the folder of the running program. The programs' help is there too: one HTML
// page of the user's guide per program (QuarvoHelp.html, QuarvoViewer.html, ...), which the Help command
// hands to the opener, so that it shows in the desktop's browser.
QString besideProgram(const QString &fileName);

// Starts the desktop's opener on the file, detached, with the path as its one argument (never through a
// shell). False when the file does not exist or the opener cannot be started. The opener's name can be
// replaced for tests through the environment variable QUARVO_OPENER.
bool openDocument(const QString &path);

} // namespace quarvo
