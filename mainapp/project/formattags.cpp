// The column-format tags and the reconciliation of the three records with the settings table.
#include "mainapp/project/settings.h"
#include "mainapp/project/tagline.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace {

enum class Rule { S, C, P, L, A, F };

struct FormatTag {
    Rule rule;
    std::int16_t ElecFormat::*elec = nullptr;
    std::int16_t DataFormat::*data = nullptr;
    std::int16_t TopoFormat::*topo = nullptr;
    Array1<std::int16_t> DataFormat::*list = nullptr;
};

const std::unordered_map<std::string, FormatTag> &formatTags() {
    using E = ElecFormat;
    using D = DataFormat;
    using T = TopoFormat;
    static const std::unordered_map<std::string, FormatTag> tags = {
        {"#elec_no_cable", {Rule::S, &E::CableSpecified}},
        {"#elec_cable_col", {Rule::C, &E::CableCol}},
        {"#elec_id_col", {Rule::P, &E::IdCol}},
        {"#elec_x_col", {Rule::P, &E::XCol}},
        {"#elec_y_col", {Rule::P, &E::YCol}},
        {"#elec_z_col", {Rule::P, &E::ZCol}},
        {"#elec_elev_col", {Rule::C, &E::ElevCol}},
        {"#elec_type_col", {Rule::C, &E::TypeCol}},
        {"#data_id_col", {Rule::C, nullptr, &D::IdCol}},
        {"#data_a_cable_col", {Rule::C, nullptr, &D::ACableCol}},
        {"#data_a_elec_col", {Rule::P, nullptr, &D::AElecCol}},
        {"#data_b_cable_col", {Rule::C, nullptr, &D::BCableCol}},
        {"#data_b_elec_col", {Rule::P, nullptr, &D::BElecCol}},
        {"#data_m_cable_col", {Rule::C, nullptr, &D::MCableCol}},
        {"#data_m_elec_col", {Rule::P, nullptr, &D::MElecCol}},
        {"#data_n_cable_col", {Rule::C, nullptr, &D::NCableCol}},
        {"#data_n_elec_col", {Rule::P, nullptr, &D::NElecCol}},
        {"#data_res_col", {Rule::C, nullptr, &D::ResCol}},
        {"#data_ip_wind_col", {Rule::L, nullptr, nullptr, nullptr, &D::IPCols}},
        {"#data_i_curr_col", {Rule::C, nullptr, &D::ICol}},
        {"#data_skip_col", {Rule::C, nullptr, &D::SkipCol}},
        {"#data_std_res_col", {Rule::C, nullptr, &D::StdResCol}},
        {"#data_std_ip_col", {Rule::L, nullptr, nullptr, nullptr, &D::StdIPCols}},
        {"#data_calc_res_col", {Rule::C, nullptr, &D::CalcResCol}},
        {"#data_calc_ip_col", {Rule::C, nullptr, &D::CalcIPCol}},
        {"#data_calc_std_res_col", {Rule::C, nullptr, &D::CalcStdResCol}},
        {"#data_calc_std_ip_col", {Rule::C, nullptr, &D::CalcStdIPCol}},
        {"#data_appres", {Rule::A, nullptr, &D::AppRes}},
        {"#data_ip_scale", {Rule::F}},
        {"#topo_x_col", {Rule::P, nullptr, nullptr, &T::XCol}},
        {"#topo_y_col", {Rule::P, nullptr, nullptr, &T::YCol}},
        {"#topo_z_col", {Rule::P, nullptr, nullptr, &T::ZCol}},
    };
    return tags;
}

bool ignoredFormatTag(const std::string &tag) {
    static const std::vector<std::string> ignored = {
        "#elec_cable_id_col",  "#elec_count", "#elec_tx_col",     "#elec_rx_col",     "#elec_skip_col",
        "#elec_roll_col",      "#data_count", "#data_quad_x_col", "#data_quad_y_col", "#data_quad_z_col",
        "#data_geom_fact_col", "#topo_id",    "#topo_count"};
    return std::find(ignored.begin(), ignored.end(), tag) != ignored.end();
}

} // namespace

bool handleFormatTag(const TagLine &line, ElecFormat &elec, DataFormat &data, TopoFormat &topo) {
    if (ignoredFormatTag(line.tag))
        return true;
    const auto found = formatTags().find(line.tag);
    if (found == formatTags().end())
        return false;
    const FormatTag &t = found->second;
    const double v = line.value(2);
    std::int16_t *field = t.elec   ? &(elec.*t.elec)
                          : t.data ? &(data.*t.data)
                          : t.topo ? &(topo.*t.topo)
                                   : nullptr;
    switch (t.rule) {
    case Rule::S:
        if (std::abs(v) != 1)
            return line.refuse("Only +/-1 values allowed for "), true;
        *field = truncToInt16(v);
        break;
    case Rule::C:
        if (!(v >= -1 && v != 0))
            return line.refuse("Only positive (or -1 if not used) values allowed for "), true;
        *field = truncToInt16(v);
        break;
    case Rule::P:
        if (!(v > 0))
            return line.refuse("Only positive values allowed for "), true;
        *field = truncToInt16(v);
        break;
    case Rule::L: {
        if (!(v >= -1 && v != 0))
            return line.refuse("Only positive (or -1 if not used) values allowed for "), true;
        const int n = line.count();
        Array1<std::int16_t> list(n - 1);
        for (int t2 = 2; t2 <= n; ++t2)
            list(t2 - 1) = truncToInt16(line.value(t2));
        data.*t.list = std::move(list);
        break;
    }
    case Rule::A:
        if (v != 1 && v != 2)
            return line.refuse("Only 1 and 2 values allowed for "), true;
        *field = static_cast<std::int16_t>(v);
        break;
    case Rule::F:
        data.IPScaleFactor = v;
        break;
    }
    return true;
}

// ---- Reconciliation ----

namespace {

constexpr const char *TableUsed = " tag not found. Configuration table settings used.";

// The mark table of one record and the findings of its tests.
class Marks {
public:
    Marks(Project &project, int nCols)
        : project_(&project), marks_(static_cast<std::size_t>(std::max(nCols, 0)) + 1, false) {}

    bool good = true;

    void finding(const std::string &text) {
        project_->logError(WarningNumber, ReaderSource, text);
        good = false;
    }
    void mark(std::int16_t c, const char *tag) {
        // A column outside the table is no column a line can have: the reading stops.
        if (c < 1 || static_cast<std::size_t>(c) >= marks_.size())
            throw ReadFailure("Invalid column number " + std::to_string(c) + " for " + tag + " tag.");
        if (marks_[c])
            finding(std::string("Duplicated input column for ") + tag +
                    " tag. Configuration table settings used.");
        else
            marks_[c] = true;
    }
    void required(std::int16_t c, const char *tag) {
        if (c > 0)
            mark(c, tag);
        else
            finding(std::string(tag) + TableUsed);
    }
    void cable(std::int16_t c, const char *tag) {
        if (c == -1)
            return;
        if (c == 0)
            finding(std::string(tag) + TableUsed);
        else
            mark(c, tag);
    }
    void optional(std::int16_t &c, const char *tag) {
        if (c == -1)
            return;
        if (c == 0)
            c = -1;
        else
            mark(c, tag);
    }

private:
    Project *project_ = nullptr;
    std::vector<bool> marks_;
};

std::int16_t readInt(Project &p, int k) {
    return toInt16(leadingNumber(settingValue(p, k)));
}

void readPair(Project &p, int k, std::int16_t &cable, std::int16_t &elec) {
    classParseLine &parser = p.SharedParser;
    parser.AddLine(settingValue(p, k));
    parser.setIndex(1);
    cable = toInt16(leadingNumber(parser.view()));
    parser.setIndex(2);
    elec = toInt16(leadingNumber(parser.view()));
}

std::string listText(const Array1<std::int16_t> &list) {
    std::string text;
    for (int i = 1; i <= list.ub(); ++i)
        text += " " + std::to_string(list(i));
    return text;
}

void writeInt(Project &p, int k, std::int16_t v) {
    setSettingValue(p, k, std::to_string(v));
}

// Items first.. of whole-number fields: taken from the table when the record failed, then written back.
void syncItems(Project &p, int first, std::initializer_list<std::int16_t *> fields, bool good) {
    int k = first;
    for (std::int16_t *field : fields) {
        if (!good)
            *field = readInt(p, k);
        writeInt(p, k++, *field);
    }
}
void writePair(Project &p, int k, std::int16_t cable, std::int16_t elec) {
    setSettingValue(p, k, std::to_string(cable) + "," + std::to_string(elec));
}

} // namespace

void reconcileFormats(Project &p, ElecFormat &e, DataFormat &d, TopoFormat &t) {
    p.grid().setCol(1);

    // Electrode record.
    e.nCols = highestColumn(e);
    bool good = false;
    {
        Marks m(p, e.nCols);
        if (e.nCols > 0) {
            if (e.CableSpecified == 0)
                m.finding(std::string("#elec_no_cable") + TableUsed);
            m.cable(e.CableCol, "#elec_cable_col");
            m.required(e.IdCol, "#elec_id_col");
            m.required(e.XCol, "#elec_x_col");
            m.required(e.YCol, "#elec_y_col");
            m.required(e.ZCol, "#elec_z_col");
            m.optional(e.ElevCol, "#elec_elev_col");
            m.optional(e.TypeCol, "#elec_type_col");
            good = m.good;
        }
    }
    syncItems(p, item::CableSpecified,
              {&e.CableSpecified, &e.CableCol, &e.IdCol, &e.XCol, &e.YCol, &e.ZCol, &e.ElevCol, &e.TypeCol},
              good);
    if (!good)
        e.nCols = highestColumn(e);

    // Data record, tested only when the electrode record passed.
    if (good) {
        d.nCols = highestColumn(d);
        Marks m(p, d.nCols);
        m.cable(d.ACableCol, "#data_a_cable_col");
        m.required(d.AElecCol, "#data_a_elec_col");
        m.cable(d.BCableCol, "#data_b_cable_col");
        m.required(d.BElecCol, "#data_b_elec_col");
        m.cable(d.MCableCol, "#data_m_cable_col");
        m.required(d.MElecCol, "#data_m_elec_col");
        m.cable(d.NCableCol, "#data_n_cable_col");
        m.required(d.NElecCol, "#data_n_elec_col");
        m.optional(d.IdCol, "#data_id_col");
        m.optional(d.ResCol, "#data_res_col");
        for (int i = 1; i <= d.IPCols.ub(); ++i)
            m.optional(d.IPCols(i), "#data_ip_wind_col");
        m.optional(d.ICol, "#data_i_curr_col");
        m.optional(d.SkipCol, "#data_skip_col");
        m.optional(d.StdResCol, "#data_std_res_col");
        for (int i = 1; i <= d.StdIPCols.ub(); ++i)
            m.optional(d.StdIPCols(i), "#data_std_ip_col");
        m.optional(d.CalcResCol, "#data_calc_res_col");
        m.optional(d.CalcIPCol, "#data_calc_ip_col");
        m.optional(d.CalcStdResCol, "#data_calc_std_res_col");
        m.optional(d.CalcStdIPCol, "#data_calc_std_ip_col");
        if (d.ResCol > 0 && d.AppRes == 0)
            m.finding(std::string("#data_appres") + TableUsed);
        if (d.IPCols.ub() >= 1 && d.IPCols(1) > 0 && d.IPScaleFactor == 0)
            m.finding(std::string("#data_ip_scale") + TableUsed);
        good = m.good;
    }
    if (!good) {
        d.IdCol = readInt(p, item::DataIdCol);
        readPair(p, item::ACols, d.ACableCol, d.AElecCol);
        readPair(p, item::BCols, d.BCableCol, d.BElecCol);
        readPair(p, item::MCols, d.MCableCol, d.MElecCol);
        readPair(p, item::NCols, d.NCableCol, d.NElecCol);
        d.ResCol = readInt(p, item::ResCol);
        d.ICol = readInt(p, item::ICol);
        d.SkipCol = readInt(p, item::SkipCol);
        d.StdResCol = readInt(p, item::StdResCol);
        d.CalcResCol = readInt(p, 22);
        d.CalcIPCol = readInt(p, 23);
        d.CalcStdResCol = readInt(p, 24);
        d.CalcStdIPCol = readInt(p, 25);
        d.AppRes = readInt(p, item::AppRes);
        d.IPScaleFactor = leadingNumber(settingValue(p, item::IPScale));
    }
    writeInt(p, item::DataIdCol, d.IdCol);
    writePair(p, item::ACols, d.ACableCol, d.AElecCol);
    writePair(p, item::BCols, d.BCableCol, d.BElecCol);
    writePair(p, item::MCols, d.MCableCol, d.MElecCol);
    writePair(p, item::NCols, d.NCableCol, d.NElecCol);
    writeInt(p, item::ResCol, d.ResCol);
    setSettingValue(p, item::IPCols, listText(d.IPCols));
    writeInt(p, item::ICol, d.ICol);
    writeInt(p, item::SkipCol, d.SkipCol);
    writeInt(p, item::StdResCol, d.StdResCol);
    setSettingValue(p, item::StdIPCols, listText(d.StdIPCols));
    writeInt(p, 22, d.CalcResCol);
    writeInt(p, 23, d.CalcIPCol);
    writeInt(p, 24, d.CalcStdResCol);
    writeInt(p, 25, d.CalcStdIPCol);
    if (d.AppRes == 0)
        d.AppRes = 1;
    writeInt(p, item::AppRes, d.AppRes);
    if (d.IPScaleFactor == 0)
        d.IPScaleFactor = 1000;
    setSettingValue(p, item::IPScale, numberText(d.IPScaleFactor));
    if (!good)
        d.nCols = highestColumn(d);

    // Topography record.
    t.nCols = highestColumn(t);
    good = false;
    if (t.nCols > 0) {
        Marks m(p, t.nCols);
        m.required(t.XCol, "#topo_x_col");
        m.required(t.YCol, "#topo_y_col");
        m.required(t.ZCol, "#topo_z_col");
        good = m.good;
    }
    syncItems(p, item::TopoXCol, {&t.XCol, &t.YCol, &t.ZCol}, good);
    if (!good)
        t.nCols = highestColumn(t);
}
