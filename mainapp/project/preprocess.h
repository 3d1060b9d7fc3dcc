// Filters that a configuration or data text passes before the reader sees it.
#pragma once

#include "mainapp/project/project.h"

#include <string>

// removeComments: drops everything from a "!" up to (not including) the end of its line;
// line ends stay, so the lines keep their count. Returns 0.
std::int32_t removeComments(Project &project, std::string &text);

// convertRemoteElectrodes: in an instrument export text (one holding "#ITitle",
// any case) every field "000,00" (a whole blank-separated field, never digits inside a longer number) names
// the remote electrode and becomes "Rem,01", and the remote electrode's line is added before the first
// "#elec_end". Returns 0 when done or when there is nothing to do; 1 after a failure logged to the log given,
// which leaves the text as it was.
std::int32_t convertRemoteElectrodes(std::string &text, ErrorLog *log);
