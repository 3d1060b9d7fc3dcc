/*
 * Turns the project's settings and survey arrays into CR LF text and puts it on disk. A text is
 * first assembled in one string; the row blocks go through Columns, which holds a title and a text
 * per output column and prints them as a line. For the data block, writtenColumns settles which
 * columns get values, titleDataColumns names them and QuadrupoleWriter fills them row by row.
 * Problems travel as exceptions up to saveSolverConfig and saveSchedule, which log them and return
 * Failed. writeEngineInput joins both: the configuration replaces the file, then the data is
 * appended, so that order must stay.
 */
#include "mainapp/project/writers.h"
#include "mainapp/project/enginerules.h"

#include "mainapp/project/formatcheck.h"
#include "mainapp/project/geomfactor.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// Its message is the text that ends up in the log: the public writers catch it as std::exception
// and pass what() to logError.
class WriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Works together with the binary open mode in writeFile; in text mode Windows would turn the LF
// into a second CR LF and give CR CR LF.
constexpr const char *kCrLf = "\r\n";

// Writes the text to the file (replaced, or appended to) and checks that every byte went out.
void writeFile(const std::string &path, const std::string &text, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out)
        throw WriteFailure("Cannot open the file " + path + " for writing.");
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the stream's buffer, so a full disk may show only here. The state is
    // therefore tested after the close and not straight after write.
    out.close();
    if (!out)
        throw WriteFailure("Cannot write the file " + path + ".");
}

// The item number of each description.
std::unordered_map<std::string, int> itemNumbers(const Project &p) {
    // emplace keeps the first entry, so if two items share a description the lower item number
    // wins.
    std::unordered_map<std::string, int> out;
    for (int k = 0; k <= p.tables.itemDescription.ub(); ++k)
        out.emplace(p.tables.itemDescription(k), k);
    return out;
}

// One block's lines: titles and texts of columns 1..nCols, "No_info" and "-" where no field writes.
class Columns {
public:
    // n_ must stay declared before the two vectors: members are initialised in declaration order,
    // and both vectors take their size from n_. They hold n_ + 1 entries so that column numbers
    // index them directly; slot 0 is not used.
    explicit Columns(int nCols) : n_(nCols) {}
    // A column outside 1..n_ is dropped without an error. Callers rely on this and pass the -1 of
    // an unwanted column straight through.
    void title(int column, const std::string &text) {
        if (inside(column))
            titles_[static_cast<std::size_t>(column)] = text;
    }
    void text(int column, std::string value) {
        if (inside(column))
            texts_[static_cast<std::size_t>(column)] = std::move(value);
    }
    // Must run before a row is filled; otherwise a column that the new row leaves alone would
    // repeat the text of the row before.
    void resetTexts() { texts_.assign(static_cast<std::size_t>(n_) + 1, "-"); }
    // The line begins with "! " and each title has a tab before it, so columns 1 and 2 titled
    // Cable and ID give "! ", tab, Cable, tab, ID.
    void titleLine(std::string &out) const {
        out += "! ";
        for (int c = 1; c <= n_; ++c)
            out.append("\t").append(titles_[static_cast<std::size_t>(c)]);
        out += kCrLf;
    }
    // Begins with a tab too, so values stand under their titles. The texts stay in place
    // afterwards; resetTexts clears them.
    void valueLine(std::string &out) const {
        for (int c = 1; c <= n_; ++c)
            out.append("\t").append(texts_[static_cast<std::size_t>(c)]);
        out += kCrLf;
    }

private:
    bool inside(int column) const { return column >= 1 && column <= n_; }
    int n_;
    std::vector<std::string> titles_ = std::vector<std::string>(static_cast<std::size_t>(n_) + 1, "No_info");
    std::vector<std::string> texts_ = std::vector<std::string>(static_cast<std::size_t>(n_) + 1, "-");
};

// Each number is followed by a space, the last one included: 11 and 12 give "11 12 ", or "11 "
// with firstOnly. An empty list gives an empty text.
std::string spaceEndedListText(const Array1<std::int16_t> &list, bool firstOnly) {
    std::string out;
    for (int i = 1; i <= list.ub(); ++i) {
        out += std::to_string(list(i)) + " ";
        if (firstOnly)
            break;
    }
    return out;
}

// Writes the column numbers as the three formats hold them. With merging, the IP lists name their
// first column alone, which is where QuadrupoleWriter puts the mean.
void formatBlocks(std::string &out, const ElecFormat &e, const DataFormat &d, const TopoFormat &t,
                  bool merging) {
    // A blank line follows the title and each key line, and one more closes the block, so two
    // blank lines separate a block from what comes after it.
    auto block = [&](const char *title, std::initializer_list<std::pair<const char *, std::string>> keys) {
        out.append(title).append(kCrLf).append(kCrLf);
        for (const auto &[key, value] : keys)
            out.append(key).append(value).append(kCrLf).append(kCrLf);
        out += kCrLf;
    };
    auto n = [](std::int16_t v) { return std::to_string(v); };
    block("!Electrodes input format", {{"#elec_no_cable= ", n(e.cableSpecified)},
                                       {"#elec_cable_col= ", n(e.cableCol)},
                                       {"#elec_id_col= ", n(e.idCol)},
                                       {"#elec_x_col= ", n(e.xCol)},
                                       {"#elec_y_col= ", n(e.yCol)},
                                       {"#elec_z_col= ", n(e.zCol)},
                                       {"#elec_elev_col= ", n(e.elevCol)},
                                       {"#elec_type_col= ", n(e.typeCol)}});
    // These numbers come from the format itself, not from DataColumns. A column still named here
    // whose quantity the project lacks therefore appears in the rows as "-".
    block("!Data input format", {{"#data_id_col= ", n(d.idCol)},
                                 {"#data_a_cable_col= ", n(d.aCableCol)},
                                 {"#data_a_elec_col= ", n(d.aElecCol)},
                                 {"#data_b_cable_col= ", n(d.bCableCol)},
                                 {"#data_b_elec_col= ", n(d.bElecCol)},
                                 {"#data_m_cable_col= ", n(d.mCableCol)},
                                 {"#data_m_elec_col= ", n(d.mElecCol)},
                                 {"#data_n_cable_col= ", n(d.nCableCol)},
                                 {"#data_n_elec_col= ", n(d.nElecCol)},
                                 {"#data_res_col= ", n(d.resCol)},
                                 {"#data_ip_wind_col= ", spaceEndedListText(d.ipCols, merging)},
                                 {"#data_i_curr_col= ", n(d.iCol)},
                                 {"#data_skip_col= ", n(d.skipCol)},
                                 {"#data_std_res_col= ", n(d.stdResCol)},
                                 {"#data_std_ip_col= ", spaceEndedListText(d.stdIpCols, merging)},
                                 {"#data_calc_res_col= ", n(d.calcResCol)},
                                 {"#data_calc_ip_col= ", n(d.calcIpCol)},
                                 {"#data_calc_std_res_col= ", n(d.calcStdResCol)},
                                 {"#data_calc_std_ip_col= ", n(d.calcStdIpCol)},
                                 {"#data_appres= ", n(d.appRes)},
                                 {"#data_ip_scale= ", numberText(d.ipScaleFactor)}});
    block("!Topography input format",
          {{"#topo_x_col= ", n(t.xCol)}, {"#topo_y_col= ", n(t.yCol)}, {"#topo_z_col= ", n(t.zCol)}});
}

// A whole number 5 wide; 0 as "0", so that no field is ever empty.
std::string longText(Project &p, std::int32_t value) {
    return value == 0 ? std::string("0    ") : fixedWidthLong(p, value, 5);
}

// A number with fixed decimals; a value that is no finite number is written "-".
std::string fixedText(Project &p, double value, int width, int decimals) {
    return std::isfinite(value) ? fixedWidthDouble(p, value, width, decimals) : std::string("-");
}

// Any number outside 1..ub, 0 and negatives included, gives the remote name instead of an array
// access.
std::string cableName(const Project &p, std::int32_t cable) {
    if (cable >= 1 && cable <= p.cableNames.ub())
        return p.cableNames(cable);
    return "REM"; // a remote pole without an electrode row
}

// Titles are set once, before the loop, and texts are reset per electrode. Columns set to -1 in
// the format fall away inside Columns, so no test is needed for them here.
void electrodeBlock(Project &p, std::string &out, const ElecFormat &e) {
    Columns cols(e.nCols);
    cols.title(e.cableCol, "Cable");
    cols.title(e.idCol, "ID");
    cols.title(e.xCol, "X(m)");
    cols.title(e.yCol, "Y(m)");
    cols.title(e.zCol, "Z(m)");
    cols.title(e.elevCol, "Terr_Elev(m)");
    cols.title(e.typeCol, "Elec_Type");
    out.append("#elec_start").append(kCrLf);
    cols.titleLine(out);
    for (int i = 1; i <= p.nElec; ++i) {
        cols.resetTexts();
        cols.text(e.cableCol, cableName(p, p.electrodes.cable(i)));
        cols.text(e.idCol, longText(p, p.electrodes.number(i)));
        // Coordinates are kept to 5 decimals in a field 12 wide, left-aligned: 1.5 becomes
        // "1.50000" followed by five spaces. Finer digits are lost in the file.
        cols.text(e.xCol, fixedText(p, p.electrodes.x(i), 12, 5));
        cols.text(e.yCol, fixedText(p, p.electrodes.y(i), 12, 5));
        cols.text(e.zCol, fixedText(p, p.electrodes.z(i), 12, 5));
        cols.text(e.elevCol, fixedText(p, p.electrodes.elevation(i), 12, 5));
        // Columns would drop the -1 anyway; the test keeps elecType from being read when no type
        // column is wanted.
        if (e.typeCol != -1)
            cols.text(e.typeCol, std::to_string(p.elecType(i)));
        cols.valueLine(out);
    }
    out.append("#elec_end").append(kCrLf);
}

// The columns a data block writes. A column whose quantity the project lacks is -1: it keeps "No_info" and
// "-", never an empty field, which would shift every later column when the line is read back.
struct DataColumns {
    // True when the format's appRes is 2: V/I values are then multiplied by the geometric factor
    // and titled as apparent resistivity.
    bool appRes = false;
    int merge = 0; // IP windows written as their mean, 0 for every window
    std::int16_t res = -1, cur = -1, skip = -1, stdRes = -1, calc = -1, calcIP = -1, calcStd = -1,
                 calcStdIP = -1;
    bool ip = false, stdIP = false;
    // How many entries of the format's IP lists are written, counted from entry 1.
    int ipCount = 0, stdIPCount = 0;
    // First index is the pole in the order A, B, M, N; second is 0 for the cable column and 1 for
    // the electrode column.
    std::int16_t poles[4][2] = {};
};

// Combines what the format asks for with what the project holds. The rest of the data block then
// looks at -1 and the ip flags and does not ask quantityHeld again for each row.
DataColumns writtenColumns(const Project &p, const DataFormat &d, const IpColumnLayout &layout) {
    DataColumns c;
    c.appRes = d.appRes == 2;
    c.merge = layout.ipWindowsToMerge;
    // has() indexes this array with the enumerator's value, so the entries must stand in the order
    // of DataQuantity. A new or moved enumerator needs the same change here, or columns would
    // follow the presence of another quantity.
    const bool held[] = {quantityHeld(p, DataQuantity::VI),        quantityHeld(p, DataQuantity::Current),
                         quantityHeld(p, DataQuantity::Skip),      quantityHeld(p, DataQuantity::IP),
                         quantityHeld(p, DataQuantity::StdVI),     quantityHeld(p, DataQuantity::StdIP),
                         quantityHeld(p, DataQuantity::CalcVI),    quantityHeld(p, DataQuantity::CalcIP),
                         quantityHeld(p, DataQuantity::CalcStdVI), quantityHeld(p, DataQuantity::CalcStdIP)};
    auto has = [&](DataQuantity q) { return held[static_cast<int>(q)]; };
    auto column = [&](std::int16_t col, DataQuantity q) { return has(q) ? col : std::int16_t(-1); };
    c.res = column(d.resCol, DataQuantity::VI);
    c.cur = column(d.iCol, DataQuantity::Current);
    c.skip = column(d.skipCol, DataQuantity::Skip);
    c.stdRes = column(d.stdResCol, DataQuantity::StdVI);
    c.calc = column(d.calcResCol, DataQuantity::CalcVI);
    c.calcIP = column(d.calcIpCol, DataQuantity::CalcIP);
    c.calcStd = column(d.calcStdResCol, DataQuantity::CalcStdVI);
    c.calcStdIP = column(d.calcStdIpCol, DataQuantity::CalcStdIP);
    // The first entry decides for the whole list: -1 there means that no IP column is written. The
    // bound is tested first, so an empty list is not indexed.
    c.ip = has(DataQuantity::IP) && d.ipCols.ub() >= 1 && d.ipCols(1) != -1;
    c.stdIP = has(DataQuantity::StdIP) && d.stdIpCols.ub() >= 1 && d.stdIpCols(1) != -1;
    // With columns 11 and 12 the count is 2, or 1 when windows are merged, since the mean goes
    // into column 11 alone.
    c.ipCount = c.ip ? (c.merge > 0 ? 1 : d.ipCols.ub()) : 0;
    c.stdIPCount = c.stdIP ? (c.merge > 0 ? 1 : d.stdIpCols.ub()) : 0;
    const std::int16_t poles[4][2] = {{d.aCableCol, d.aElecCol},
                                      {d.bCableCol, d.bElecCol},
                                      {d.mCableCol, d.mElecCol},
                                      {d.nCableCol, d.nElecCol}};
    // Built-in arrays cannot be assigned, so the 4 x 2 numbers are copied as 8 values in a row.
    std::copy(&poles[0][0], &poles[0][0] + 8, &c.poles[0][0]);
    return c;
}

// Must use the same DataColumns as the rows. A column left at -1 gets no title here and no value
// later, so if it lies within the block it shows "No_info" above "-".
void titleDataColumns(Columns &cols, const DataFormat &d, const DataColumns &c) {
    cols.title(d.idCol, "ID");
    // Same pole order as DataColumns::poles; both are indexed with the same loop variable.
    const char *poleTitles[4][2] = {
        {"Cable_A", "Elec_A"}, {"Cable_B", "Elec_B"}, {"Cable_M", "Elec_M"}, {"Cable_N", "Elec_N"}};
    for (int pole = 0; pole < 4; ++pole) {
        cols.title(c.poles[pole][0], poleTitles[pole][0]);
        cols.title(c.poles[pole][1], poleTitles[pole][1]);
    }
    cols.title(c.res, c.appRes ? "App_Res(ohm m)" : "V/I(ohm)");
    // When merging, a second listed column such as 12 is passed over and keeps "No_info", while
    // the columns after it stay at their numbers.
    for (int w = 1; w <= c.ipCount; ++w)
        cols.title(d.ipCols(w), c.merge > 0 ? "IP" : "IP" + std::to_string(w));
    cols.title(c.cur, "I(mA)");
    cols.title(c.skip, "Skip");
    cols.title(c.stdRes, "V/I_std_deviation");
    for (int w = 1; w <= c.stdIPCount; ++w)
        cols.title(d.stdIpCols(w),
                   c.merge > 0 ? "IP_std_deviation" : "IP" + std::to_string(w) + "_std_deviation");
    cols.title(c.calc, c.appRes ? "Calc_App_Res(ohm m)" : "Calc_V/I(ohm)");
    cols.title(c.calcIP, "Calc_IP");
    cols.title(c.calcStd, "Calc_V/I_std_deviation");
    cols.title(c.calcStdIP, "Calc_IP_std_deviation");
}

// Writes quadrupole rows into the columns of a data block; apparent resistivities are V/I times `factors`.
class QuadrupoleWriter {
public:
    // Keeps references only, so the project, format, column choice, factors and columns must
    // outlive the writer. dataBlock holds them as parameters or as locals declared before it.
    QuadrupoleWriter(Project &p, const DataFormat &d, const DataColumns &c, const Array1<double> &factors,
                     Columns &cols)
        : p_(p), d_(d), c_(c), factors_(factors), cols_(cols) {}

    // Fills the columns but prints nothing; the caller prints with valueLine before the next call,
    // which resets the texts.
    void write(int q) {
        // The factors array is filled only for apparent resistivity, so it is indexed only then. A
        // factor of 1.0 leaves V/I unchanged.
        const double k = c_.appRes ? factors_(q) : 1.0;
        cols_.resetTexts();
        writePoles(q);
        // The -1 tests here and below stand before the array reads, so the array of a quantity the
        // project lacks is not touched.
        if (c_.res != -1)
            cols_.text(c_.res, value(k * p_.dataVi(q)));
        writeIpWindows(q);
        // The arguments are 3 decimals and a width of 10: a current of 100 becomes "100.000" and
        // three spaces.
        if (c_.cur != -1)
            cols_.text(c_.cur, value(p_.dataI(q), 3, 10));
        if (c_.skip != -1)
            cols_.text(c_.skip, std::to_string(p_.skipFlag(q)));
        writeDeviationsAndCalculated(q, k);
    }

private:
    // Takes decimals before width, the reverse of fixedText, because decimals is the argument that
    // callers change more readily. Swapping them compiles without complaint.
    std::string value(double v, int decimals = 8, int width = 12) {
        return fixedText(p_, v, width, decimals);
    }

    void writePoles(int q) {
        cols_.text(d_.idCol, longText(p_, p_.quadrupoles.id(q)));
        for (int pole = 0; pole < 4; ++pole) {
            cols_.text(c_.poles[pole][0], cableName(p_, p_.quadrupoles.cable(q, pole)));
            cols_.text(c_.poles[pole][1], longText(p_, p_.quadrupoles.electrode(q, pole)));
        }
    }

    // The IP windows and their deviations, or their means over the merged windows.
    void writeIpWindows(int q) {
        // A V/I of at most 1e-10 in size counts as zero and its IP windows are written as 0. A V/I
        // of -1e-12 with windows 3 and 4 thus gives 0 and 0.
        const bool live = c_.ip && std::abs(p_.dataVi(q)) > 1e-10;
        if (c_.merge > 0) {
            if (c_.ip) {
                double sum = 0;
                // A plain mean over windows 1 to merge: 1.25 and 2.5 give 3.75 / 2 = 1.875. For a
                // V/I near zero each term is 0, and so is the mean.
                for (int w = 1; w <= c_.merge; ++w)
                    sum += live ? p_.dataIp(w, q) : 0;
                cols_.text(d_.ipCols(1), value(sum / c_.merge));
            }
            // Deviations are averaged the same way, but do not depend on V/I being away from zero.
            if (c_.stdIP) {
                double sum = 0;
                for (int w = 1; w <= c_.merge; ++w)
                    sum += p_.dataStdIp(w, q);
                cols_.text(d_.stdIpCols(1), value(sum / c_.merge));
            }
        } else {
            for (int w = 1; w <= c_.ipCount; ++w)
                cols_.text(d_.ipCols(w), value(live ? p_.dataIp(w, q) : 0));
            for (int w = 1; w <= c_.stdIPCount; ++w)
                cols_.text(d_.stdIpCols(w), value(p_.dataStdIp(w, q)));
        }
    }

    // k scales the quantities that have the unit of V/I: the deviation, the calculated value and
    // its deviation. IP values are written unscaled, and the calculated IP is taken from window 1.
    void writeDeviationsAndCalculated(int q, double k) {
        if (c_.stdRes != -1)
            cols_.text(c_.stdRes, value(k * p_.dataStdVi(q)));
        if (c_.calc != -1)
            cols_.text(c_.calc, value(k * p_.dataCalcVi(q)));
        if (c_.calcIP != -1)
            cols_.text(c_.calcIP, value(p_.dataCalcIp(1, q)));
        if (c_.calcStd != -1)
            cols_.text(c_.calcStd, value(k * p_.dataCalcStdVi(q)));
        if (c_.calcStdIP != -1)
            cols_.text(c_.calcStdIP, value(p_.dataCalcStdIp(q)));
    }

    Project &p_;
    const DataFormat &d_;
    const DataColumns &c_;
    const Array1<double> &factors_;
    Columns &cols_;
};

void dataBlock(Project &p, std::string &out, const DataFormat &d, bool removeSkipped,
               const IpColumnLayout &layout) {
    // Stays empty unless the format asks for apparent resistivity; QuadrupoleWriter::write indexes
    // it under that same condition.
    Array1<double> factors;
    if (d.appRes == 2)
        factors = computeGeometricFactors(p, p.nQuad, p.quadrupoles, p.appResFactorFlag);
    const DataColumns c = writtenColumns(p, d, layout);
    Columns cols(d.nCols);
    titleDataColumns(cols, d, c);
    out.append("#data_start").append(kCrLf);
    cols.titleLine(out);
    QuadrupoleWriter writer(p, d, c, factors, cols);
    for (int q = 1; q <= p.nQuad; ++q) {
        // The bound comes before the read, so quadrupoles beyond a shorter flag array count as not
        // skipped. Only flags above 0 remove a row; a negative flag leaves it in.
        if (removeSkipped && q <= p.skipFlag.ub() && p.skipFlag(q) > 0)
            continue;
        writer.write(q);
        cols.valueLine(out);
    }
    out.append("#data_end").append(kCrLf);
}

void topographyBlock(Project &p, std::string &out, const TopoFormat &t) {
    // Without points the block is left out entirely, its start and end tags included.
    if (p.nTopo <= 0)
        return;
    Columns cols(t.nCols);
    cols.title(t.xCol, "Topog_X(m)");
    cols.title(t.yCol, "Topog_Y(m)");
    cols.title(t.zCol, "Topog_Z(m)");
    out.append("#topo_start").append(kCrLf);
    cols.titleLine(out);
    for (int i = 1; i <= p.nTopo; ++i) {
        cols.resetTexts();
        cols.text(t.xCol, fixedText(p, p.topoX(i), 12, 5));
        cols.text(t.yCol, fixedText(p, p.topoY(i), 12, 5));
        cols.text(t.zCol, fixedText(p, p.topoZ(i), 12, 5));
        cols.valueLine(out);
    }
    out.append("#topo_end").append(kCrLf);
}

} // namespace

std::string shortDate() {
    return quarvo::localTimeText("%d/%m/%Y");
}

namespace {

// The engine stops its reading at a value that it refuses or reads as other numbers than the main program
// does; the configuration is refused first, by the key, so that no run starts on such a file.
void refuseWhatTheEngineRefuses(int k, const char *key, const std::string &value) {
    // Anomaly rows hold several numbers that must fit together, so they are judged as a whole by
    // anomalyRefusal instead of by the single-key reading below.
    if (k == item::kResAnomaly || k == item::kIpAnomaly) {
        LineParser words;
        words.addLine(value);
        std::vector<double> numbers;
        for (int t = 1; t <= words.tokenCount(); ++t) {
            // Tested before conversion, so that leadingNumber does not accept a token such as
            // "16abc" for its leading digits.
            if (!numberReadAlike(words.token(t)))
                throw WriteFailure(keyrules::refusalWords(keyrules::Refusal::NoNumericValue).engine +
                                   std::string(key) + " setting: " + value);
            numbers.push_back(leadingNumber(words.token(t)));
        }
        // The engine's anomaly rule: the counts, the limits in order, the value, a radius only for a
        // borehole.
        if (const std::optional<keyrules::Refusal> refusal =
                keyrules::anomalyRefusal(numbers, /*radiusAllowed=*/k == item::kResAnomaly))
            throw WriteFailure(keyrules::refusalWords(*refusal).engine + std::string(key) +
                               " setting: " + value);
        return;
    }
    // The log text is the refusal's own words, the key and the value, as in "Only positive values
    // allowed for #data_ip_scale setting: -1000".
    if (const EngineVerdict verdict = engineReadingOfText(key, value); verdict.refusal)
        throw WriteFailure(keyrules::refusalWords(*verdict.refusal).engine + std::string(key) +
                           " setting: " + value);
}

} // namespace

WriteResult saveSolverConfig(Project &p, const std::string &path, const IpColumnLayout &layout) {
    // Declared outside the try so that the handler can still write the lines assembled before a
    // failure.
    std::string out;
    try {
        out = std::string("#Quarvo+_Solver") + kCrLf + "#version_number= 1.2.0" + kCrLf +
              "#date= " + shortDate() + kCrLf;
        quarvo::Grid &grid = p.grid();
        const auto numbers = itemNumbers(p);
        const int rows = grid.rows();
        LineParser &parser = p.sharedParser;
        // Starts at 1, so row 0 is not read as a setting. The item is found by the description in
        // column 0, and the value is taken from column 1, which lets rows such as repeated
        // anomalies appear more than once.
        for (int r = 1; r < rows; ++r) {
            const auto found = numbers.find(grid.text(r, 0));
            if (found == numbers.end())
                continue;
            const int k = found->second;
            const std::string &value = grid.text(r, 1);
            const SettingsItem &it = settingsItem(k);
            std::string line;
            // Group headers are written as "!" lines. The branches below test the special items
            // before the general key line, so their order matters.
            if (isGroupHeader(k)) {
                line = "!" + value;
            } else if (k >= item::kACols && k <= item::kNCols) {
                // One grid row holds both columns of a pole but the file has a key for each: 2 and
                // 3 for pole A become "#data_a_cable_col= 2" and "#data_a_elec_col= 3".
                parser.addLine(value);
                if (parser.tokenCount() == 0)
                    throw WriteFailure(std::string("No column numbers for ") + it.description + ".");
                parser.setIndex(1);
                const std::int16_t cable = toInt16(leadingNumber(parser.view()));
                parser.setIndex(2);
                const std::int16_t elec = toInt16(leadingNumber(parser.view()));
                line = std::string(it.key) + "= " + std::to_string(cable) + kCrLf + it.secondKey + "= " +
                       std::to_string(elec);
            } else if ((k == item::kIpCols || k == item::kStdIpCols) && layout.ipWindowsToMerge != 0) {
                // Names the first column alone, matching the single mean column in the data rows:
                // "12, 13, 14" becomes 12.
                parser.addLine(value);
                parser.setIndex(1);
                line = std::string(it.key) + "= " + parser.text();
            } else if (*it.key) {
                // Runs before the line is appended, so a refused value does not reach the partial
                // file. An accepted value is written as the grid holds it, spaces included.
                refuseWhatTheEngineRefuses(k, it.key, value);
                line = std::string(it.key) + "= " + value;
            }
            // An item with neither header nor key leaves the line empty and adds nothing, not even
            // a line end.
            if (!line.empty())
                out.append(line).append(kCrLf);
        }
        writeFile(path, out, /*append=*/false);
        return WriteResult::Written;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "funSaveSolverConfig", failure.what());
        // The cause is already logged and the result is Failed either way, so a second failure
        // here is swallowed without another log entry.
        try {
            writeFile(path, out, /*append=*/false); // what was assembled before the failing row
        } catch (...) {
        }
        return WriteResult::Failed;
    }
}

WriteResult saveSchedule(Project &p, const std::string &path, bool append, const ElecFormat &e,
                         const DataFormat &d, const TopoFormat &t, bool removeSkipped,
                         const IpColumnLayout &layout) {
    try {
        // The whole text is built before the file is opened, so an exception while building leaves
        // an existing file as it was.
        std::string out;
        // A size estimate to save reallocations, not a limit: 100 quadrupoles and 20 electrodes
        // reserve 16000 + 1600 + 4096 = 21696 bytes.
        out.reserve(static_cast<std::size_t>(p.nQuad) * 160 + static_cast<std::size_t>(p.nElec) * 80 + 4096);
        // Appended data gets no header or format keys of its own; the text already in the file has
        // to name the same columns.
        if (!append) {
            out.append("#Quarvo+").append(kCrLf).append("#version_number= 1.0.0").append(kCrLf);
            out.append("#date= ").append(shortDate()).append(kCrLf);
            formatBlocks(out, e, d, t, layout.ipWindowsToMerge > 0);
        }
        electrodeBlock(p, out, e);
        dataBlock(p, out, d, removeSkipped, layout);
        topographyBlock(p, out, t);
        writeFile(path, out, append);
        return WriteResult::Written;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "funSaveSchedule", failure.what());
        return WriteResult::Failed;
    }
}

void keepSkipColumn(Project &p, DataFormat &d) {
    // A format that already has a skip column needs no change, and without held flags there is
    // nothing to keep.
    if (d.skipCol != -1 || !quantityHeld(p, DataQuantity::Skip))
        return;
    const int top = std::min(p.nQuad, p.skipFlag.ub());
    bool removed = false;
    // Stops at the first flag that is not 0. Negative flags count here too, although dataBlock
    // leaves out only those above 0.
    for (int q = 1; q <= top && !removed; ++q)
        removed = p.skipFlag(q) != 0;
    // With the last permitted column in use there is no room for one more, and the format stays as
    // it is.
    if (!removed || d.nCols >= kMaxOutputDataColumn)
        return;
    // With 13 columns the flags go to column 14 and nCols becomes 14. Columns drops what lies
    // beyond nCols, so both must change together.
    d.skipCol = static_cast<std::int16_t>(d.nCols + 1);
    d.nCols = d.skipCol;
    setSettingValue(p, item::kSkipCol, std::to_string(d.skipCol));
    p.logError(kWarningNumber, "funSaveSchedule",
               "Skip flags saved in data column " + std::to_string(d.skipCol) +
                   ": the output format had no skip column.");
}

WriteResult writeEngineInput(Project &p, const std::string &path, const IpColumnLayout &layout) {
    ElecFormat e;
    DataFormat d;
    TopoFormat t;
    // Also fills e, d and t from the settings, so it has to come before saveSchedule uses them.
    if (checkOutputFormats(p, e, d, t) != FormatCheck::Valid) {
        p.logError(kErrorNumber, "writeEngineInput", "Error: invalid configuration parameters");
        return WriteResult::Failed;
    }
    // Replaces the file, so it must precede the append. After a failure the data is not added to a
    // partial configuration.
    if (saveSolverConfig(p, path, layout) != WriteResult::Written)
        return WriteResult::Failed;
    return saveSchedule(p, path, /*append=*/true, e, d, t, /*removeSkipped=*/true, layout);
}
