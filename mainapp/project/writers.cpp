#include "mainapp/project/writers.h"

#include "mainapp/project/formatcheck.h"
#include "mainapp/project/geomfactor.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"
#include "platform/clock.h"

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

class WriteFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr const char *CrLf = "\r\n";

// Writes the text to the file (replaced, or appended to) and checks that every byte went out.
void writeFile(const std::string &path, const std::string &text, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out)
        throw WriteFailure("Cannot open the file " + path + " for writing.");
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        throw WriteFailure("Cannot write the file " + path + ".");
}

// The item number of each description.
std::unordered_map<std::string, int> itemNumbers(const Project &p) {
    std::unordered_map<std::string, int> out;
    for (int k = 0; k <= p.tables.ItemDescription.ub(); ++k)
        out.emplace(p.tables.ItemDescription(k), k);
    return out;
}

// One block's lines: titles and texts of columns 1..nCols, "No_info" and "-" where no field writes.
class Columns {
public:
    explicit Columns(int nCols) : n_(nCols) {}
    void title(int column, const std::string &text) {
        if (inside(column))
            titles_[static_cast<std::size_t>(column)] = text;
    }
    void text(int column, std::string value) {
        if (inside(column))
            texts_[static_cast<std::size_t>(column)] = std::move(value);
    }
    void resetTexts() { texts_.assign(static_cast<std::size_t>(n_) + 1, "-"); }
    void titleLine(std::string &out) const {
        out += "! ";
        for (int c = 1; c <= n_; ++c)
            out.append("\t").append(titles_[static_cast<std::size_t>(c)]);
        out += CrLf;
    }
    void valueLine(std::string &out) const {
        for (int c = 1; c <= n_; ++c)
            out.append("\t").append(texts_[static_cast<std::size_t>(c)]);
        out += CrLf;
    }

private:
    bool inside(int column) const { return column >= 1 && column <= n_; }
    int n_;
    std::vector<std::string> titles_ = std::vector<std::string>(static_cast<std::size_t>(n_) + 1, "No_info");
    std::vector<std::string> texts_ = std::vector<std::string>(static_cast<std::size_t>(n_) + 1, "-");
};

std::string listText(const Array1<std::int16_t> &list, bool firstOnly) {
    std::string out;
    for (int i = 1; i <= list.ub(); ++i) {
        out += std::to_string(list(i)) + " ";
        if (firstOnly)
            break;
    }
    return out;
}

void formatBlocks(std::string &out, const ElecFormat &e, const DataFormat &d, const TopoFormat &t,
                  bool merging) {
    auto block = [&](const char *title, std::initializer_list<std::pair<const char *, std::string>> keys) {
        out.append(title).append(CrLf).append(CrLf);
        for (const auto &[key, value] : keys)
            out.append(key).append(value).append(CrLf).append(CrLf);
        out += CrLf;
    };
    auto n = [](std::int16_t v) { return std::to_string(v); };
    block("!Electrodes input format", {{"#elec_no_cable= ", n(e.CableSpecified)},
                                       {"#elec_cable_col= ", n(e.CableCol)},
                                       {"#elec_id_col= ", n(e.IdCol)},
                                       {"#elec_x_col= ", n(e.XCol)},
                                       {"#elec_y_col= ", n(e.YCol)},
                                       {"#elec_z_col= ", n(e.ZCol)},
                                       {"#elec_elev_col= ", n(e.ElevCol)},
                                       {"#elec_type_col= ", n(e.TypeCol)}});
    block("!Data input format", {{"#data_id_col= ", n(d.IdCol)},
                                 {"#data_a_cable_col= ", n(d.ACableCol)},
                                 {"#data_a_elec_col= ", n(d.AElecCol)},
                                 {"#data_b_cable_col= ", n(d.BCableCol)},
                                 {"#data_b_elec_col= ", n(d.BElecCol)},
                                 {"#data_m_cable_col= ", n(d.MCableCol)},
                                 {"#data_m_elec_col= ", n(d.MElecCol)},
                                 {"#data_n_cable_col= ", n(d.NCableCol)},
                                 {"#data_n_elec_col= ", n(d.NElecCol)},
                                 {"#data_res_col= ", n(d.ResCol)},
                                 {"#data_ip_wind_col= ", listText(d.IPCols, merging)},
                                 {"#data_i_curr_col= ", n(d.ICol)},
                                 {"#data_skip_col= ", n(d.SkipCol)},
                                 {"#data_std_res_col= ", n(d.StdResCol)},
                                 {"#data_std_ip_col= ", listText(d.StdIPCols, merging)},
                                 {"#data_calc_res_col= ", n(d.CalcResCol)},
                                 {"#data_calc_ip_col= ", n(d.CalcIPCol)},
                                 {"#data_calc_std_res_col= ", n(d.CalcStdResCol)},
                                 {"#data_calc_std_ip_col= ", n(d.CalcStdIPCol)},
                                 {"#data_appres= ", n(d.AppRes)},
                                 {"#data_ip_scale= ", numberText(d.IPScaleFactor)}});
    block("!Topography input format",
          {{"#topo_x_col= ", n(t.XCol)}, {"#topo_y_col= ", n(t.YCol)}, {"#topo_z_col= ", n(t.ZCol)}});
}

// A whole number 5 wide; 0 as "0", so that no field is ever empty.
std::string longText(Project &p, std::int32_t value) {
    return value == 0 ? std::string("0    ") : sfunFormLong(p, value, 5);
}

// A number with fixed decimals; a value that is no finite number is written "-".
std::string fixedText(Project &p, double value, int width, int decimals) {
    return std::isfinite(value) ? sfunFormDouble(p, value, width, decimals) : std::string("-");
}

std::string cableName(const Project &p, std::int32_t cable) {
    if (cable >= 1 && cable <= p.CableNames.ub())
        return p.CableNames(cable);
    return "REM"; // a remote pole without an electrode row
}

void electrodeBlock(Project &p, std::string &out, const ElecFormat &e) {
    Columns cols(e.nCols);
    cols.title(e.CableCol, "Cable");
    cols.title(e.IdCol, "ID");
    cols.title(e.XCol, "X(m)");
    cols.title(e.YCol, "Y(m)");
    cols.title(e.ZCol, "Z(m)");
    cols.title(e.ElevCol, "Terr_Elev(m)");
    cols.title(e.TypeCol, "Elec_Type");
    out.append("#elec_start").append(CrLf);
    cols.titleLine(out);
    for (int i = 1; i <= p.nElec; ++i) {
        cols.resetTexts();
        cols.text(e.CableCol, cableName(p, p.ElecTable(1, i)));
        cols.text(e.IdCol, longText(p, p.ElecTable(2, i)));
        cols.text(e.XCol, fixedText(p, p.ElecXYZ(1, i), 12, 5));
        cols.text(e.YCol, fixedText(p, p.ElecXYZ(2, i), 12, 5));
        cols.text(e.ZCol, fixedText(p, p.ElecXYZ(3, i), 12, 5));
        cols.text(e.ElevCol, fixedText(p, p.ElecXYZ(4, i), 12, 5));
        if (e.TypeCol != -1)
            cols.text(e.TypeCol, std::to_string(p.ElecType(i)));
        cols.valueLine(out);
    }
    out.append("#elec_end").append(CrLf);
}

void dataBlock(Project &p, std::string &out, const DataFormat &d, bool removeSkipped) {
    const bool appRes = d.AppRes == 2;
    const int merge = p.IPWindowsToMerge;
    Array1<double> factors;
    if (appRes)
        factors = funGeomFactor(p, p.nQuad, p.QuadTable, 0);
    const bool held[] = {quantityHeld(p, DataQuantity::VI),        quantityHeld(p, DataQuantity::Current),
                         quantityHeld(p, DataQuantity::Skip),      quantityHeld(p, DataQuantity::IP),
                         quantityHeld(p, DataQuantity::StdVI),     quantityHeld(p, DataQuantity::StdIP),
                         quantityHeld(p, DataQuantity::CalcVI),    quantityHeld(p, DataQuantity::CalcIP),
                         quantityHeld(p, DataQuantity::CalcStdVI), quantityHeld(p, DataQuantity::CalcStdIP)};
    auto has = [&](DataQuantity q) { return held[static_cast<int>(q)]; };
    // A column whose quantity the project lacks keeps "No_info" and "-": never an empty field, which would
    // shift every later column when the line is read back.
    auto column = [&](std::int16_t c, DataQuantity q) { return has(q) ? c : std::int16_t(-1); };
    const std::int16_t res = column(d.ResCol, DataQuantity::VI), cur = column(d.ICol, DataQuantity::Current),
                       skip = column(d.SkipCol, DataQuantity::Skip),
                       stdRes = column(d.StdResCol, DataQuantity::StdVI),
                       calc = column(d.CalcResCol, DataQuantity::CalcVI),
                       calcIP = column(d.CalcIPCol, DataQuantity::CalcIP),
                       calcStd = column(d.CalcStdResCol, DataQuantity::CalcStdVI),
                       calcStdIP = column(d.CalcStdIPCol, DataQuantity::CalcStdIP);
    const bool ip = has(DataQuantity::IP) && d.IPCols.ub() >= 1 && d.IPCols(1) != -1;
    const bool stdIP = has(DataQuantity::StdIP) && d.StdIPCols.ub() >= 1 && d.StdIPCols(1) != -1;
    const int ipCount = ip ? (merge > 0 ? 1 : d.IPCols.ub()) : 0;
    const int stdIPCount = stdIP ? (merge > 0 ? 1 : d.StdIPCols.ub()) : 0;

    Columns cols(d.nCols);
    cols.title(d.IdCol, "ID");
    const char *poleTitles[4][2] = {
        {"Cable_A", "Elec_A"}, {"Cable_B", "Elec_B"}, {"Cable_M", "Elec_M"}, {"Cable_N", "Elec_N"}};
    const std::int16_t poleCols[4][2] = {{d.ACableCol, d.AElecCol},
                                         {d.BCableCol, d.BElecCol},
                                         {d.MCableCol, d.MElecCol},
                                         {d.NCableCol, d.NElecCol}};
    for (int pole = 0; pole < 4; ++pole) {
        cols.title(poleCols[pole][0], poleTitles[pole][0]);
        cols.title(poleCols[pole][1], poleTitles[pole][1]);
    }
    cols.title(res, appRes ? "App_Res(ohm m)" : "V/I(ohm)");
    for (int w = 1; w <= ipCount; ++w)
        cols.title(d.IPCols(w), merge > 0 ? "IP" : "IP" + std::to_string(w));
    cols.title(cur, "I(mA)");
    cols.title(skip, "Skip");
    cols.title(stdRes, "V/I_std_deviation");
    for (int w = 1; w <= stdIPCount; ++w)
        cols.title(d.StdIPCols(w),
                   merge > 0 ? "IP_std_deviation" : "IP" + std::to_string(w) + "_std_deviation");
    cols.title(calc, appRes ? "Calc_App_Res(ohm m)" : "Calc_V/I(ohm)");
    cols.title(calcIP, "Calc_IP");
    cols.title(calcStd, "Calc_V/I_std_deviation");
    cols.title(calcStdIP, "Calc_IP_std_deviation");

    out.append("#data_start").append(CrLf);
    cols.titleLine(out);
    auto value = [&](double v, int decimals = 8, int width = 12) { return fixedText(p, v, width, decimals); };
    for (int q = 1; q <= p.nQuad; ++q) {
        if (removeSkipped && q <= p.SkipFlag.ub() && p.SkipFlag(q) > 0)
            continue;
        const double k = appRes ? factors(q) : 1.0;
        cols.resetTexts();
        cols.text(d.IdCol, longText(p, p.QuadTable(1, q)));
        for (int pole = 0; pole < 4; ++pole) {
            cols.text(poleCols[pole][0], cableName(p, p.QuadTable(2 + 2 * pole, q)));
            cols.text(poleCols[pole][1], longText(p, p.QuadTable(3 + 2 * pole, q)));
        }
        if (res != -1)
            cols.text(res, value(k * p.DataVI(q)));
        const bool live = ip && std::abs(p.DataVI(q)) > 1e-10;
        if (merge > 0) {
            if (ip) {
                double sum = 0;
                for (int w = 1; w <= merge; ++w)
                    sum += live ? p.DataIP(w, q) : 0;
                cols.text(d.IPCols(1), value(sum / merge));
            }
            if (stdIP) {
                double sum = 0;
                for (int w = 1; w <= merge; ++w)
                    sum += p.DataStdIP(w, q);
                cols.text(d.StdIPCols(1), value(sum / merge));
            }
        } else {
            for (int w = 1; w <= ipCount; ++w)
                cols.text(d.IPCols(w), value(live ? p.DataIP(w, q) : 0));
            for (int w = 1; w <= stdIPCount; ++w)
                cols.text(d.StdIPCols(w), value(p.DataStdIP(w, q)));
        }
        if (cur != -1)
            cols.text(cur, value(p.DataI(q), 3, 10));
        if (skip != -1)
            cols.text(skip, std::to_string(p.SkipFlag(q)));
        if (stdRes != -1)
            cols.text(stdRes, value(k * p.DataStdVI(q)));
        if (calc != -1)
            cols.text(calc, value(k * p.DataCalcVI(q)));
        if (calcIP != -1)
            cols.text(calcIP, value(p.DataCalcIP(1, q)));
        if (calcStd != -1)
            cols.text(calcStd, value(k * p.DataCalcStdVI(q)));
        if (calcStdIP != -1)
            cols.text(calcStdIP, value(p.DataCalcStdIP(q)));
        cols.valueLine(out);
    }
    out.append("#data_end").append(CrLf);
}

void topographyBlock(Project &p, std::string &out, const TopoFormat &t) {
    if (p.nTopo <= 0)
        return;
    Columns cols(t.nCols);
    cols.title(t.XCol, "Topog_X(m)");
    cols.title(t.YCol, "Topog_Y(m)");
    cols.title(t.ZCol, "Topog_Z(m)");
    out.append("#topo_start").append(CrLf);
    cols.titleLine(out);
    for (int i = 1; i <= p.nTopo; ++i) {
        cols.resetTexts();
        cols.text(t.XCol, fixedText(p, p.TopoX(i), 12, 5));
        cols.text(t.YCol, fixedText(p, p.TopoY(i), 12, 5));
        cols.text(t.ZCol, fixedText(p, p.TopoZ(i), 12, 5));
        cols.valueLine(out);
    }
    out.append("#topo_end").append(CrLf);
}

} // namespace

std::string shortDate() {
    return quarvo::localTimeText("%d/%m/%Y");
}

std::int32_t funSaveSolverConfig(Project &p, const std::string &path) {
    std::string out;
    try {
        out = std::string("#Quarvo+_Solver") + CrLf + "#version_number= 1.2.0" + CrLf +
              "#date= " + shortDate() + CrLf;
        quarvo::Grid &grid = p.grid();
        const auto numbers = itemNumbers(p);
        const int rows = grid.rows();
        classParseLine &parser = p.SharedParser;
        for (int r = 1; r < rows; ++r) {
            const auto found = numbers.find(grid.text(r, 0));
            if (found == numbers.end())
                continue;
            const int k = found->second;
            const std::string &value = grid.text(r, 1);
            const SettingsItem &it = settingsItem(k);
            std::string line;
            if (isGroupHeader(k)) {
                line = "!" + value;
            } else if (k >= item::ACols && k <= item::NCols) {
                parser.AddLine(value);
                if (parser.Number() == 0)
                    throw WriteFailure(std::string("No column numbers for ") + it.description + ".");
                parser.setIndex(1);
                const std::int16_t cable = toInt16(leadingNumber(parser.view()));
                parser.setIndex(2);
                const std::int16_t elec = toInt16(leadingNumber(parser.view()));
                line = std::string(it.key) + "= " + std::to_string(cable) + CrLf + it.secondKey + "= " +
                       std::to_string(elec);
            } else if ((k == item::IPCols || k == item::StdIPCols) && p.IPWindowsToMerge != 0) {
                parser.AddLine(value);
                parser.setIndex(1);
                line = std::string(it.key) + "= " + parser.Text();
            } else if (*it.key) {
                line = std::string(it.key) + "= " + value;
            }
            if (!line.empty())
                out.append(line).append(CrLf);
        }
        writeFile(path, out, false);
        return 0;
    } catch (const std::exception &failure) {
        p.logError(ErrorNumber, "funSaveSolverConfig", failure.what());
        try {
            writeFile(path, out, false); // what was assembled before the failing row
        } catch (...) {
        }
        return SolverConfigFailure;
    }
}

std::int32_t funSaveSchedule(Project &p, const std::string &path, bool append, const ElecFormat &e,
                             const DataFormat &d, const TopoFormat &t, bool removeSkipped) {
    try {
        std::string out;
        out.reserve(static_cast<std::size_t>(p.nQuad) * 160 + static_cast<std::size_t>(p.nElec) * 80 + 4096);
        if (!append) {
            out.append("#Quarvo+").append(CrLf).append("#version_number= 1.0.0").append(CrLf);
            out.append("#date= ").append(shortDate()).append(CrLf);
            formatBlocks(out, e, d, t, p.IPWindowsToMerge > 0);
        }
        electrodeBlock(p, out, e);
        dataBlock(p, out, d, removeSkipped);
        topographyBlock(p, out, t);
        writeFile(path, out, append);
        return 0;
    } catch (const std::exception &failure) {
        p.logError(ErrorNumber, "funSaveSchedule", failure.what());
        return 1;
    }
}

std::int32_t writeEngineInput(Project &p, const std::string &path) {
    ElecFormat e;
    DataFormat d;
    TopoFormat t;
    if (funCheckFormatCfgForOutput(p, e, d, t) != 0) {
        p.logError(ErrorNumber, "writeEngineInput", "Error: invalid configuration parameters");
        return 1;
    }
    if (funSaveSolverConfig(p, path) != 0 || funSaveSchedule(p, path, true, e, d, t, true) != 0)
        return 1;
    return 0;
}
