// Running a converter program: its import window and, for tests and demonstrations, a scripted run.
#pragma once

#include "converters/review/importform.h"

namespace conv::ui {

// Opens the import window and runs the event loop until the windows are closed.
//
// Options for scripted runs (tests, documentation pictures):
//   --append FILE              choose FILE as the instrument file and append it with the window's options
//   --review electrodes|quadrupoles   then open the review window in that mode
//   --capture PNG              then save a picture of the review window (or of the import window) and end;
//                              the shown table's place in the picture is printed as "table X Y W H"
// A scripted run answers every message box with its default button and prints the box's text on stderr.
int runConverter(review::Program program, int argc, char **argv);

} // namespace conv::ui
