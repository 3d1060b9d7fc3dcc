// Links that take electrode positions from a second text file instead of the instrument file.
#pragma once

#include "converters/core/report.h"
#include "converters/core/schedule.h"

#include <cstdint>
#include <string>

namespace conv {

// ABEM: the file's electrodes from an electrode coordinates file, "[ElectrodeID; x; y; z]" (all on cable
// cableOffset + 1) or, with takeOut, "[Cable; TakeOut; x; y; z]" (cable cableOffset + Cable). Lines of
// another token count or with a first value of 0 are skipped. Failed: its description in the report,
// which the append shows in its one box; among them, by the file's line, an electrode beyond
// kMaxCoordinate and an identifier, cable or take-out number that is not a whole number from 1 to the
// largest the data set holds.
enum class CoordinatesLink { Linked, NoElectrode, Failed };
CoordinatesLink linkCoordinatesFile(const std::string &path, bool takeOut, std::int32_t cableOffset,
                                    Schedule &schedule, Report &report);

// STG: electrodes and quadrupoles of a sequence text file replace the extracted ones (quadrupole q
// takes the place of measurement q). FewerElectrodes: fewer electrodes than extracted;
// OtherQuadrupoleCount: another quadrupole count; Failed: in the report (among them, by its line number, an
// electrode beyond kMaxCoordinate and a quadrupole line naming an electrode that the sequence's electrode
// table does not list). The schedule changes only when Linked; no message is shown.
enum class SequenceLink { Linked, FewerElectrodes, OtherQuadrupoleCount, Failed };
SequenceLink linkToSequence(const std::string &path, Schedule &schedule, Report &report);

// STG: every extracted electrode found by its exact position in an electrode conversion table takes
// the table's number; the table's rows become the electrode list with their new positions. It fails for an
// electrode missing from the table, a row whose new position lies beyond kMaxCoordinate (by its line) or a
// table without a usable row (its description in the report, which the append shows in its one box). The
// schedule changes only on success.
StepStatus linkToConversionTable(const std::string &path, Schedule &schedule, Report &report);

} // namespace conv
