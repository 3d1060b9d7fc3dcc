// Reading a configuration/data file into the engine: key lines go through their value checks into
// the settings as they are read, block rows are collected and turned into the survey objects after
// the last line.
#pragma once

#include "engine/config/blocks.h"
#include "engine/core/files.h"
#include "engine/core/jobs.h"

// Where the rows of the line being read go.
enum class ConfigBlock { None = 0, Elec = 1, Data = 2, Surface = 3, MeshNode = 4, Model = 5 };

// Reads the file into engineSettings() and the survey objects. Header lines (any tag beginning with
// "quarvo" in any letter case), version_number and date are skipped; unknown keys draw a LOG warning
// and the read goes on. A key's value ends at the first '!'; a list key whose value is blank up to a '!'
// ("#pads_x_min= !2 4") is refused, as a scalar so written is, rather than read as an empty list. True when
// every line was read, every check passed, the objects were rebuilt and the job was not cancelled. On false
// the failure has been reported (nothing is written for a cancelled job), an error of one line or row
// followed by its place ("At line 12 of the file <path>"), and the job is cancelled; settings stored from the
// lines before the failing one keep their new values.
bool readConfiguration(JobContext &job, const FilePath &path, const SurveyProblem &survey);
// The same on the process-wide survey.
bool readConfiguration(JobContext &job, const FilePath &path);

// The line pass alone: walks the lines, stores the key lines and collects the block rows. False
// after the ERR lines of the refused line (the job then cancelled) or when the job is cancelled. A
// file name adds a last ERR line with the place of the refused line ("At line 3 of the file ...").
bool readConfigurationLines(JobContext &job, const WStringList &lines, ConfigBlocks &blocks,
                            const WString &file = WString());

// LOADELECTRODES: appends the electrodes of a plain list to the set. Lines that are blank or start
// with '#' are skipped. Every other line is five numbers: cable number, electrode number (both whole
// and counted from 1), x, y, z; a line that is not (a word that is no number, another count of
// numbers, a cable or electrode number below 1, with a fraction or of 1e15 or more, a coordinate that is
// not finite or lies beyond the position bound) is skipped with a LOG warning that names its line. Each
// electrode is a surface electrode at terrain elevation z that may transmit and receive. Cable number c names
// the cable "c": an existing cable of that name, or a new one appended to the cable names in order of first
// appearance. An electrode whose cable and number an earlier line or an electrode already in the set has is
// appended all the same, with a LOG warning (warnRepeatedElectrodes).
bool loadElectrodeList(JobContext &job, const FilePath &path, ElectrodeSet &set);
