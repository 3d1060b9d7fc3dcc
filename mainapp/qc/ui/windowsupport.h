// What the quality-control windows share: closing a project window through its own close box asks the main
// window to close the project (with its question), and the width a box needs for its text in its font. The
// link labels of the command panels are the shell's (mainapp/shell/ui/linklabel.h).
#pragma once

class QCloseEvent;
class QLineEdit;
class QString;

namespace qcui {

class QcContext;

// Accepts the close when the project is already closing; otherwise asks the main window to close the
// project and keeps the window open (the main window closes it on Yes); without a main window it stays open.
void closeThroughProject(QcContext &context, QCloseEvent *event);

// The width that a line edit needs to show the text whole in its own font: the text, the gap that it keeps
// on each side inside its frame, and the frame.
int lineEditWidthFor(const QLineEdit &box, const QString &text);

} // namespace qcui
