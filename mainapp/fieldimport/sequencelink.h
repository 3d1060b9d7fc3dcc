// The two links of a binary import: the schedule's electrodes and quadrupoles taken from an Electre II
// sequence text, or its electrodes mapped through an electrode conversion table. Both work on a schedule as
// the extraction leaves it (electrode k has identifier k, poles name those identifiers, 0 remote) and
// replace its electrodes and poles whole; the measured values of quadrupole i stay with quadrupole i.
#pragma once

#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/errorlog.h"
#include "platform/prompt.h"

#include <cstdint>
#include <string>

namespace fieldimport {

inline constexpr const char *kSequenceLinkSource = "FunLinkToSequence";
// The source of errors logged without a procedure's own name.
inline constexpr const char *kProgramErrorSource = "VBTavelcore";

// What a sequence link made of the schedule. Only Linked changes it; the two counts are the user's to mend
// in the sequence file, a failure was logged by the link.
enum class SequenceLinkResult { Linked, FewerElectrodes, OtherQuadrupoleCount, Failed };

// Links the schedule to a sequence file: Linked; FewerElectrodes when the sequence lists fewer electrodes
// than the schedule holds; OtherQuadrupoleCount when its quadrupole count differs from the schedule's; Failed
// after a failure logged under "FunLinkToSequence". The schedule changes only when Linked. Extra electrodes
// of the sequence are kept.
SequenceLinkResult linkToSequence(const std::string &path, TempSchedule &schedule, ErrorLog &log);

// Links the schedule to a conversion table: every electrode takes the identifier of the first table row whose
// stored coordinates are its own, the electrodes become the table's rows (new coordinates) in file order, and
// the poles follow. A stored coordinate is compared at the binary file's single precision, so a table written
// with 0.1 matches the file's 0.1. True when linked; false after a failure shown in a box and logged (the
// schedule then unchanged).
bool linkToConversionTable(const std::string &path, TempSchedule &schedule, ErrorLog &log,
                           quarvo::Prompt &prompt);

} // namespace fieldimport
