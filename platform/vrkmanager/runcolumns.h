// What the batch manager's columns show of a run, in a cell's width: the run's own name rather than its
// whole folder, the log's last message rather than its time stamp, and for a failed run the engine's error
// rather than the closing "Aborted" that the engine writes after any failure, and for a run that went through
// with warnings or errors in its log their count. The full texts are the cells' tool tips.
#pragma once

#include "platform/vrkmanager/enginerun.h"

#include <string>

namespace vrkmanager {

// The run's own name: the last part of its folder ("line 3.ERTprj").
std::string runName(const EngineRun &run);

// "85 warnings, 1 error", "1 warning", "2 errors"; empty when there are none.
std::string noticeCountText(const LogNotices &notices);
// Whether the run went through with warnings or errors in its log: its row is marked, so that it does not
// look like a clean run (the end column keeps the success line).
bool endedWithNotices(const EngineRun &run);

// The last-log-line column: a failed run's error text; for a run that ended with notices the one that
// tells most and the count of the others. A notice that changed the result (changesTheResult; the last of
// them) comes first, led by the stop and the model kept, so that a narrow cell shows them: "The inversion
// stops with the model of iteration 7 (and 53 other warnings): Iteration 8 found no model with a smaller data
// misfit (...)". Without
// one, the count first, then the last error, else the most frequent warning: "85 warnings, 1 error: Error:
// Can not save the file a.vwer". Else the message of the log's last line. Tabs as blanks.
std::string lastLineText(const EngineRun &run);
// Whether a cell too narrow for that text keeps its start: an error says first what failed, where a log
// message ends with its numbers ("Iteration 3 ... d= 12517.56"), whose end a narrow cell keeps.
bool lastLineKeepsStart(const EngineRun &run);
// Its tool tip: the error text; for a run that ended with notices their count, each distinct message with
// the number of its lines (those that changed the result first), then the last line; else the whole last
// line.
std::string lastLineTip(const EngineRun &run);

// The end column: a run that ended with an error line and an exit code shows the exit code first, then the
// error, so that a narrow cell keeps both the code and the start of the error ("Exit code 1: Error: Bad
// Parameter"); any other end as the run gives it.
std::string endColumnText(const EngineRun &run);
// Its tool tip: the whole end text, and under it, one to a line, the lines that name a failed run's cause,
// such as the place of a refused line ("At line 12 of the file DataInput.data").
std::string endColumnTip(const EngineRun &run);

} // namespace vrkmanager
