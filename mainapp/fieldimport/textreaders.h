// The readers of the four text instruments: ARES .uds, Siber-48 .csv, MAE .tsv and PASI .txt. Each reads
// the whole file into a temporary schedule: electrodes on a line at y = z = 0 (numbered from the file's pole
// numbers and one spacing, or, for Siber-48, from the distinct pole positions), one quadrupole per data line
// in file order, and V (mV), I (mA), q and m as the file gives them (0 where it gives none).
//
// A data line whose pole, position, V or I field is no whole finite number, whose pole number is negative or
// whose position lies beyond 1e7 m (a position the file gives, or the place of a pole number at the file's
// spacing) is not imported; a q or m field that is no number reads 0 and the line is kept, with a warning; a
// line shorter than a column that its reader reads takes its last value there, with a warning; a line that is
// neither header nor data after the data began is reported as skipped. Every report carries the line number.
// A spacing of 0, below 0, beyond 1e7 m or no number refuses the file; a file without a spacing line places
// its electrodes at x = 0, with a warning.
#pragma once

#include "mainapp/fieldimport/dispatch.h"
#include "mainapp/fieldimport/tempschedule.h"
#include "mainapp/project/errorlog.h"

#include <cstdint>
#include <string>

namespace fieldimport {

// The largest pole number a numbered file may use: above it the line is refused.
constexpr std::int32_t kMaxTextElectrode = 1000000;
// The physical bound of positions and spacings (m).
constexpr double kMaxTextCoordinate = 1e7;
// Two Siber-48 positions closer than this are one electrode.
constexpr double kSiberTolerance = 1e-6;

// Each reader: Read with the schedule filled (its file set), or Failed after a failure that it logged under
// its own name, the schedule then empty.
InstrumentRead readAresFile(const std::string &path, TempSchedule &schedule, ErrorLog &log);
InstrumentRead readSiberFile(const std::string &path, TempSchedule &schedule, ErrorLog &log);
InstrumentRead readMaeFile(const std::string &path, TempSchedule &schedule, ErrorLog &log);
InstrumentRead readPasiFile(const std::string &path, TempSchedule &schedule, ErrorLog &log);

// The reader of a "File format:" entry ("ARES Uds", "Siber-48 csv", "MAE Tsv", "PASI Txt"); empty for any
// other entry.
TextReader textReaderFor(const std::string &format);

// The distinct positions of a list, walked in order, each kept unless it lies closer than the tolerance to
// one kept before it; `electrodeOf[i]` is the place (from 1) of the kept position that position i joined,
// in the ascending order of the kept positions, which `ascending` lists.
void distinctPositions(const std::vector<double> &positions, double tolerance, std::vector<double> &ascending,
                       std::vector<std::int32_t> &electrodeOf);

} // namespace fieldimport
