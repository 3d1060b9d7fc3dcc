/*
 * Writes the electrodes and quadrupoles to disk in one of two formats. The Electre text is handed
 * to its own writer, while the solver data file is put together here from a fixed head, one row
 * per electrode, a second head, one row per quadrupole and the mesh settings. The heads tell a
 * loader which column holds what, so they and the row builders must change together. Electrode
 * numbers and quadrupole ids are stored from 0 and written from 1.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/messages.h"
#include "engine/sequence/commands/commands.h"
#include "engine/sequence/electre.h"

namespace {

// Pads to 15 characters with six decimals, so 500 becomes five spaces and "500.000000".
WString fixed6(double v) {
    return formatDouble(v, "15.6", "f");
}

// Puts tabs between values and none at the end; an empty list gives empty text, leaving just the
// key on its line.
WString integerList(const IndexVector &values) {
    WString out;
    for (std::size_t i = 0; i < values.count(); ++i) {
        if (i)
            out += WString("\t");
        out += formatUnsigned(static_cast<std::uint64_t>(values[i]));
    }
    return out;
}

// The file writes switches as 1 for on and 2 for off, not as 1 and 0.
WString flagText(bool on) {
    return on ? WString("1") : WString("2");
}

// An index that is negative or past the last name gives an empty name instead of reading outside
// the list.
WString cableName(const ElectrodeSet &e, std::size_t i) {
    std::int64_t c = e.cableIndex[i];
    return c >= 0 && static_cast<std::uint64_t>(c) < e.cableNames.count()
               ? e.cableNames[static_cast<std::size_t>(c)]
               : WString();
}

WString electrodeRow(const ElectrodeSet &e, std::size_t i) {
    // Type 1 is a borehole electrode and 2 any other; the sign turns negative for a remote one, so
    // a remote borehole electrode is -1. A flag list too short to reach this electrode counts as
    // not set.
    std::int64_t type = i < e.isBorehole.count() && e.isBorehole[i] ? 1 : 2;
    if (i < e.isRemote.count() && e.isRemote[i])
        type = -type;
    return cableName(e, i) + "\t" + formatUnsigned(static_cast<std::uint64_t>(e.electrodeNumber[i] + 1)) +
           "\t" + fixed6(e.x[i]) + "\t" + fixed6(e.y[i]) + "\t" + fixed6(e.z[i]) + "\t" +
           fixed6(e.terrainElevation[i]) + "\t" + WString(std::to_string(type)) + "\r\n";
}

// The mean position of the quadrupole's electrodes, raised by a third of the diagonal of their
// horizontal extent. A quadrupole of remote poles alone sits at 0, 0, 0.
void quadrupolePosition(const ElectrodeSet &e, const Dataset &d, std::size_t q, double (&p)[3]) {
    p[0] = p[1] = p[2] = 0.0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::size_t n = 0;
    for (std::size_t r = 0; r < 4; ++r) {
        std::int64_t k = d.quadrupoles(r, q);
        // Remote poles and indices outside the set have no position, so they are left out of both
        // the mean and the extent.
        if (k < 0 || static_cast<std::uint64_t>(k) >= e.count)
            continue;
        std::size_t i = static_cast<std::size_t>(k);
        p[0] += e.x[i];
        p[1] += e.y[i];
        p[2] += e.z[i];
        // The first electrode found sets the limits. Starting from the initial 0 would stretch the
        // extent to the origin for a survey far from it.
        xmin = n ? std::min(xmin, e.x[i]) : e.x[i];
        xmax = n ? std::max(xmax, e.x[i]) : e.x[i];
        ymin = n ? std::min(ymin, e.y[i]) : e.y[i];
        ymax = n ? std::max(ymax, e.y[i]) : e.y[i];
        ++n;
    }
    // Keeps the zero position and avoids dividing by zero below.
    if (n == 0)
        return;
    for (double &v : p)
        v /= static_cast<double>(n);
    // Electrodes at (0, 0, 0) and (3, 4, 0) have the mean (1.5, 2, 0) and a diagonal of 5, so z
    // becomes 1.666667.
    p[2] += std::sqrt((xmax - xmin) * (xmax - xmin) + (ymax - ymin) * (ymax - ymin)) / 3.0;
}

// Fills the 13 columns announced in kDataHeadLines: the id, four pairs of cable and electrode,
// three coordinates and K. A pole without an electrode is written as cable "REM" with number 1, so
// the later columns keep their places.
WString quadrupoleRow(const ElectrodeSet &e, const Dataset &d, std::size_t q) {
    const WString sep(" \t ");
    WString row = formatUnsigned(q + 1) + sep;
    for (std::size_t r = 0; r < 4; ++r) {
        std::int64_t k = d.quadrupoles(r, q);
        if (k < 0 || static_cast<std::uint64_t>(k) >= e.count)
            row += WString("REM") + sep + "1" + sep;
        else
            row += cableName(e, static_cast<std::size_t>(k)) + sep +
                   formatUnsigned(
                       static_cast<std::uint64_t>(e.electrodeNumber[static_cast<std::size_t>(k)] + 1)) +
                   sep;
    }
    double p[3];
    quadrupolePosition(e, d, q, p);
    for (double v : p)
        row += fixed6(v) + sep;
    return row + fixed6(d.geometricFactors[q]) + sep + "\r\n";
}

// The column numbers describe the order in which electrodeRow joins its fields; moving a field
// there means changing its number here.
const char *const kHeadLines[] = {
    "#Quarvo_Solver",    "#version_number= 1.2.0",
    "#date= 01/01/2000", "!Electrodes input/output format",
    "#elec_no_cable= 1", "#elec_cable_col= 1",
    "#elec_id_col= 2",   "#elec_x_col= 3",
    "#elec_y_col= 4",    "#elec_z_col= 5",
    "#elec_elev_col= 6", "#elec_type_col= 7",
    "#elec_start",       "! \tCable\tID\tX(m)\tY(m)\tZ(m)\tTerr_Elev(m)\tElec_Type"};

// "#data_res_col= -1": the positions are no resistances, and without the key a loader would read
// column 10 as one.
const char *const kDataHeadLines[] = {"#elec_end",
                                      "!Quadrupoles",
                                      "#data_id_col= 1",
                                      "#data_a_cable_col= 2",
                                      "#data_a_elec_col= 3",
                                      "#data_b_cable_col= 4",
                                      "#data_b_elec_col= 5",
                                      "#data_m_cable_col= 6",
                                      "#data_m_elec_col= 7",
                                      "#data_n_cable_col= 8",
                                      "#data_n_elec_col= 9",
                                      "#data_res_col= -1",
                                      "#data_quad_x_col= 10",
                                      "#data_quad_y_col= 11",
                                      "#data_quad_z_col= 12",
                                      "#data_geom_fact_col= 13",
                                      "#data_start"};

// Begins with "#data_end", which closes the quadrupole rows, so this block has to come directly
// after them. Lists and grids are written as tab-separated or row text after their key, and each
// line ends in CR LF.
WString meshSettingLines(const EngineSettings &s) {
    struct Line {
        const char *prefix;
        WString value;
    };
    const Line lines[] = {
        {"#data_end", WString()},
        {"!Mesh settings", WString()},
        {"#mesh_type= 0-Standard", WString()},
        {"#dim_grid_x= ", s.dimGridX.toTextRow()},
        {"#dim_grid_y= ", s.dimGridY.toTextRow()},
        {"#dim_grid_z= ", s.dimGridZ.toTextRow()},
        {"#foreground_x_min= ", numberToText(s.foregroundXMin)},
        {"#foreground_x_max= ", s.foregroundXMax.toTextRow()},
        {"#foreground_y_min= ", numberToText(s.foregroundYMin)},
        {"#foreground_y_max= ", s.foregroundYMax.toTextRow()},
        {"#foreground_z_min= ", numberToText(s.foregroundZMin)},
        {"#foreground_z_max= ", s.foregroundZMax.toTextRow()},
        {"#pads_x_min= ", integerList(s.padsXMin)},
        {"#pads_x_max= ", integerList(s.padsXMax)},
        {"#pads_y_min= ", integerList(s.padsYMin)},
        {"#pads_y_max= ", integerList(s.padsYMax)},
        {"#pads_z_min= ", integerList(s.padsZMin)},
        {"#pads_z_max= ", integerList(s.padsZMax)},
        {"#depth_of_investigation= ", s.depthOfInvestigation.toTextRow()},
        {"#flat_grid= ", flagText(s.flatGrid)},
        {"#use_elec_in_topography= ", flagText(s.useElecInTopography)},
        {"#update_z_surface_electrodes= ", flagText(s.updateZSurfaceElectrodes)},
        {"#flat_z_bottom= ", flagText(s.flatZBottom)},
        {"#adapt_grid_to_electrodes= ", flagText(s.adaptGridToElectrodes)},
    };
    WString out;
    for (const Line &line : lines)
        out += WString(line.prefix) + line.value + "\r\n";
    return out;
}

bool saveSolverDataFile(JobContext &job, const FilePath &path, const ElectrodeSet &e, const Dataset &d,
                        const EngineSettings &settings) {
    TextOutFile file;
    // The common way out when the file can't be opened, written or closed: it logs the path,
    // cancels the job and closes the file. A stop caused by cancellation closes the file without
    // this error, since nothing went wrong with the file.
    auto failed = [&]() {
        logError(WString(msg::kCannotSave) + path.text());
        job.cancel();
        file.close();
        return false;
    };
    if (!file.open(path))
        return failed();
    // Electrodes and quadrupoles share one progress scale: with 8 electrodes and 3 quadrupoles
    // there are 11 steps, and the quadrupoles start at step 8.
    if (job.isCancelled() || !job.setTotalSteps(e.count + d.count)) {
        file.close();
        return false;
    }
    WString head;
    for (const char *line : kHeadLines)
        head += WString(line) + "\r\n";
    if (!file.write(head))
        return failed();
    for (std::size_t i = 0; i < e.count; ++i) {
        if (job.isCancelled() || !job.setCurrentStep(i)) {
            file.close();
            return false;
        }
        if (!file.write(electrodeRow(e, i)))
            return failed();
    }
    WString dataHead;
    for (const char *line : kDataHeadLines)
        dataHead += WString(line) + "\r\n";
    if (!file.write(dataHead))
        return failed();
    for (std::size_t q = 0; q < d.count; ++q) {
        if (!job.setCurrentStep(e.count + q)) {
            file.close();
            return false;
        }
        if (!file.write(quadrupoleRow(e, d, q)))
            return failed();
    }
    // The result of closing counts too, so the job is not marked complete if the file could not be
    // finished.
    if (!file.write(meshSettingLines(settings)) || !file.close())
        return failed();
    return job.markComplete();
}

} // namespace

bool saveSequence(JobContext &job, const FilePath &path, const ElectrodeSet &electrodes,
                  const Dataset &dataset, const EngineSettings &settings, std::uint64_t format) {
    if (job.isCancelled() || !job.setTotalSteps(0))
        return false;
    if (format == 0)
        return saveSolverDataFile(job, path, electrodes, dataset, settings);
    // Also catches the huge value that a format of 0 in the command turns into. The job is not
    // cancelled on this path; the false return alone tells the caller.
    if (format != 1) {
        logError("Error Saving: unknown format");
        return false;
    }
    if (!writeElectreText(path, electreSequenceText, electrodes, dataset))
        return false;
    return job.markComplete();
}
