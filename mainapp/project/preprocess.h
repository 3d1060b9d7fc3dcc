// Filters that a configuration or data text passes before the reader sees it.
#pragma once

#include "mainapp/project/project.h"

#include <string>

// removeComments: drops everything from a "!" up to (not including) the end of its line;
// line ends stay, so the lines keep their count.
void removeComments(Project &project, std::string &text);

// convertRemoteElectrodes: in an instrument export text (one holding "#ITitle",
// any case) every field "000,00" (a whole blank-separated field, never digits inside a longer number) names
// the remote electrode and becomes "Rem,01", and the remote electrode's line is added before the first
// "#elec_end". Done when done or when there is nothing to do; Failed after a failure logged to the log given,
// which leaves the text as it was.
enum class RemoteRewrite { Done, Failed };
RemoteRewrite convertRemoteElectrodes(std::string &text, ErrorLog *log);
