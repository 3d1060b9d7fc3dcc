/*
 * Writes a converter data set as the solver's text file and supplies the number texts for its
 * columns. saveSchedule lets writeBody stream into a temporary file and renames that over the
 * target once the stream has proved good. writeBody emits the header keys, the electrode table and
 * the quadrupole table in that order, and checks names and numbers as it goes. A failed check
 * throws StepError, which unwinds to saveSchedule, where the temporary file is removed and the
 * failure goes into the report.
 */
#include "converters/core/writer.h"

#include "converters/core/bound.h"
#include "converters/core/text.h"
#include "platform/clock.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace conv {

std::string formDouble(double value, int length, int decimals) {
    // The largest double has 309 digits before the point, so with sign, point and the 3 to 6
    // decimals used here it fits well within 400.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // If the conversion does not fit, the text starts empty and ends up as blanks only.
    std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
    // A value that rounds to zero carries no sign.
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    if (static_cast<int>(text.size()) < length)
        text.append(static_cast<std::size_t>(length) - text.size(), ' ');
    return text;
}

std::string formExactDouble(double value, int length, int decimals) {
    std::string text = formDouble(value, 0, decimals);
    double back = 0;
    // Reading the fixed text back decides the form. For -6.03e-7 six decimals give -0.000001,
    // which reads back as another number, so the shortest form -6.03e-07 is taken; 12.5 reads back
    // exactly and stays 12.500000.
    const auto read = std::from_chars(text.data(), text.data() + text.size(), back);
    if (std::isfinite(value) && (read.ec != std::errc() || back != value)) {
        // Without a format or precision, to_chars gives the shortest text that reads back as the
        // same double, at most 24 characters.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        if (result.ec == std::errc())
            text.assign(buffer, result.ptr);
    }
    if (static_cast<int>(text.size()) < length)
        text.append(static_cast<std::size_t>(length) - text.size(), ' ');
    return text;
}

std::string formLong(std::int64_t value, int length) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < length)
        text.append(static_cast<std::size_t>(length) - text.size(), ' ');
    return text;
}

std::string stripFileType(const std::string &fileName) {
    // With the point as the sole separator, points in front make no token, so "..hidden.data"
    // gives "hidden". A point in a folder name splits as well: "/home/u/data.old/x.stg" gives
    // "/home/u/data".
    ParseLine p;
    p.deleteAllParseChars();
    p.addParseChar('.');
    try {
        p.addLine(fileName);
    } catch (const StepError &) {
        // A name with too many characters or pieces gives the same empty result as one made of
        // points alone.
        return {};
    }
    return p.text(1);
}

namespace {

std::string today() {
    return quarvo::localTimeText("%Y/%m/%d");
}

const char *const kEol = "\r\n";

void section(std::ostream &out, const char *title, std::initializer_list<const char *> keys) {
    // Each entry is followed by an empty line, and the section by one more.
    out << title << kEol << kEol;
    for (const char *key : keys)
        out << key << kEol << kEol;
    out << kEol;
}

const std::string &nameOf(const ConverterDataset &data, std::int32_t cable) {
    // Cables are numbered from 1 and index cableNames directly, so slot 0 is never used. The test
    // for values below 1 comes first because a negative number cast to size_t would turn huge. The
    // returned reference points into data.
    if (cable < 1 || static_cast<std::size_t>(cable) >= data.cableNames.size() ||
        data.cableNames[static_cast<std::size_t>(cable)].empty())
        throw StepError("Cable " + std::to_string(cable) + " has no name.");
    return data.cableNames[static_cast<std::size_t>(cable)];
}

// The engine reads no "inf" or "nan": a value that is not finite fails the save before its file replaces
// anything.
// `what` names the value, asked only on a failure.
template <class What> double finiteValue(double value, const What &what) {
    if (!std::isfinite(value))
        throw StepError(what() + " is not a finite number.");
    return value;
}

// Nor does it read a position beyond the bound, whichever road put it into the data set.
template <class What> double boundedPosition(double value, const What &what) {
    // The finite check runs first, so NaN or infinity is reported as such and not as a position
    // beyond the bound.
    if (!withinBound(finiteValue(value, what)))
        throw StepError(what() + " lies " + beyondBound());
    return value;
}

void writeBody(std::ostream &out, const ConverterDataset &data, const SaveOptions &options) {
    // The factor applies to positions and terrain; resistance, current and IP are written
    // unscaled.
    const double f = options.feetToMeters ? 0.3048 : 1.0;
    out << (options.kind == ConverterKind::Abem ? "#Quarvo_Solver - AMP to Data file converter"
                                                : "#Quarvo_Solver - STG to Data file converter")
        << kEol;
    out << "#version_number= 1.0.0" << kEol;
    out << "#date= " << (options.date.empty() ? today() : options.date) << kEol;
    section(out, "!Electrodes input format",
            {"#elec_no_cable= 1", "#elec_cable_col= 1", "#elec_id_col= 2", "#elec_x_col= 3", "#elec_y_col= 4",
             "#elec_z_col= 5", "#elec_elev_col= 6", "#elec_type_col= 7"});
    // These numbers must match the order in which the rows below write their cells: current is
    // cell 11 and IP cell 12, although their keys stand the other way round here. The keys with -1
    // have no cell in the table.
    section(out, "!Data input format",
            {"#data_id_col= 1",           "#data_a_cable_col= 2",  "#data_a_elec_col= 3",
             "#data_b_cable_col= 4",      "#data_b_elec_col= 5",   "#data_m_cable_col= 6",
             "#data_m_elec_col= 7",       "#data_n_cable_col= 8",  "#data_n_elec_col= 9",
             "#data_res_col= 10",         "#data_ip_wind_col= 12", "#data_i_curr_col= 11",
             "#data_skip_col= 13",        "#data_std_res_col= -1", "#data_std_ip_col= -1",
             "#data_calc_res_col= -1",    "#data_calc_ip_col= -1", "#data_calc_std_res_col= -1",
             "#data_calc_std_ip_col= -1", "#data_appres= 1",       "#data_ip_scale= 1000"});
    section(out, "!Topography input format", {"#topo_x_col= 1", "#topo_y_col= 2", "#topo_z_col= 3"});

    out << "#elec_start" << kEol << "! ";
    for (const char *h : {"Cable", "ID", "X(m)", "Y(m)", "Z(m)", "Terr. Elev.(m)", "Elec. Type"})
        out << '\t' << h;
    out << kEol;
    for (const Electrode &e : data.electrodes) {
        // The name lookup comes before the positions, so the message built by `what` can use the
        // same name without failing itself.
        out << '\t' << nameOf(data, e.cable) << '\t' << formLong(e.number, 5);
        const auto what = [&] {
            return "A position of electrode " + std::to_string(e.number) + " of cable " +
                   nameOf(data, e.cable);
        };
        // Scaling comes before the check, so the bound holds for the value as written: 3.5e7 feet
        // become 10668000 m and are refused.
        for (double v : {e.xyz[0], e.xyz[1], e.xyz[2], e.terrain})
            out << '\t' << formDouble(boundedPosition(f * v, what), 12, 5);
        out << '\t' << e.type << kEol;
    }
    out << "#elec_end" << kEol;

    out << "#data_start" << kEol << "! ";
    for (const char *h : {"ID", "Cable_A", "Elec_A", "Cable_B", "Elec_B", "Cable_M", "Elec_M", "Cable_N",
                          "Elec_N", "V/I (ohm)", "I (mA)", "IP", "Skip"})
        out << '\t' << h;
    out << kEol;
    for (const Quadrupole &q : data.quads) {
        out << '\t' << formLong(q.id, 5);
        for (int role = 0; role < 4; ++role)
            out << '\t' << nameOf(data, q.cable[role]) << '\t' << formLong(q.electrode[role], 5);
        const auto what = [&] { return "A value of quadrupole " + std::to_string(q.id); };
        // V/I takes the exact form because six decimals would turn a small resistance such as
        // 1e-11 into zero.
        out << '\t' << formExactDouble(finiteValue(q.vi, what), 10, 6) << '\t'
            << formDouble(finiteValue(q.i, what), 10, 3) << '\t'
            << formDouble(finiteValue(std::fabs(q.vi) > 1e-10 ? q.ip : 0.0, what), 10, 6) << '\t' << q.skip
            << kEol;
    }
    out << "#data_end" << kEol;
}

} // namespace

StepStatus saveSchedule(const ConverterDataset &data, const std::string &path, const SaveOptions &options,
                        Report &report) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path temporary = target;
    // The temporary file lies in the target's folder, so the rename stays within one file system.
    // The process id keeps two processes that save to the same target from sharing it.
    temporary += ".part" + std::to_string(::getpid());
    try {
        {
            // Binary mode passes the CR LF of kEol through unchanged.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                throw StepError("Cannot write " + temporary.string());
            writeBody(out, data, options);
            // Buffered text may fail to reach the disk only at this point, so the stream is
            // flushed and tested again before the rename. The block then closes the file.
            out.flush();
            if (!out)
                throw StepError("Cannot write " + temporary.string());
        }
        std::error_code ec;
        fs::rename(temporary, target, ec);
        if (ec)
            throw StepError("Cannot write " + path + ": " + ec.message());
    } catch (const std::exception &e) {
        std::error_code ignored;
        // The error of the removal is dropped so that the report keeps the cause of the failed
        // save.
        fs::remove(temporary, ignored);
        return reportFailure(report, "funSaveSchedule", e);
    }
    return StepStatus::Done;
}

} // namespace conv
