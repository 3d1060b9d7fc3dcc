// The column-format tags and the reconciliation of the three records with the settings table.
#include "mainapp/project/enginerules.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/tagline.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace {

// How a format tag is checked and stored: S the cable flag and A the data kind, by the engine's rule of the
// key; C a column that may be absent, P one that may not, L a list of columns; F the IP scale factor.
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
    static const std::unordered_map<std::string, FormatTag> kTags = {
        {"#elec_no_cable", {Rule::S, &E::cableSpecified}},
        {"#elec_cable_col", {Rule::C, &E::cableCol}},
        {"#elec_id_col", {Rule::P, &E::idCol}},
        {"#elec_x_col", {Rule::P, &E::xCol}},
        {"#elec_y_col", {Rule::P, &E::yCol}},
        {"#elec_z_col", {Rule::P, &E::zCol}},
        {"#elec_elev_col", {Rule::C, &E::elevCol}},
        {"#elec_type_col", {Rule::C, &E::typeCol}},
        {"#data_id_col", {Rule::C, nullptr, &D::idCol}},
        {"#data_a_cable_col", {Rule::C, nullptr, &D::aCableCol}},
        {"#data_a_elec_col", {Rule::P, nullptr, &D::aElecCol}},
        {"#data_b_cable_col", {Rule::C, nullptr, &D::bCableCol}},
        {"#data_b_elec_col", {Rule::P, nullptr, &D::bElecCol}},
        {"#data_m_cable_col", {Rule::C, nullptr, &D::mCableCol}},
        {"#data_m_elec_col", {Rule::P, nullptr, &D::mElecCol}},
        {"#data_n_cable_col", {Rule::C, nullptr, &D::nCableCol}},
        {"#data_n_elec_col", {Rule::P, nullptr, &D::nElecCol}},
        {"#data_res_col", {Rule::C, nullptr, &D::resCol}},
        {"#data_ip_wind_col", {Rule::L, nullptr, nullptr, nullptr, &D::ipCols}},
        {"#data_i_curr_col", {Rule::C, nullptr, &D::iCol}},
        {"#data_skip_col", {Rule::C, nullptr, &D::skipCol}},
        {"#data_std_res_col", {Rule::C, nullptr, &D::stdResCol}},
        {"#data_std_ip_col", {Rule::L, nullptr, nullptr, nullptr, &D::stdIpCols}},
        {"#data_calc_res_col", {Rule::C, nullptr, &D::calcResCol}},
        {"#data_calc_ip_col", {Rule::C, nullptr, &D::calcIpCol}},
        {"#data_calc_std_res_col", {Rule::C, nullptr, &D::calcStdResCol}},
        {"#data_calc_std_ip_col", {Rule::C, nullptr, &D::calcStdIpCol}},
        {"#data_appres", {Rule::A, nullptr, &D::appRes}},
        {"#data_ip_scale", {Rule::F}},
        {"#topo_x_col", {Rule::P, nullptr, nullptr, &T::xCol}},
        {"#topo_y_col", {Rule::P, nullptr, nullptr, &T::yCol}},
        {"#topo_z_col", {Rule::P, nullptr, nullptr, &T::zCol}},
    };
    return kTags;
}

bool ignoredFormatTag(const std::string &tag) {
    static const std::vector<std::string> kIgnored = {
        "#elec_cable_id_col",  "#elec_count", "#elec_tx_col",     "#elec_rx_col",     "#elec_skip_col",
        "#elec_roll_col",      "#data_count", "#data_quad_x_col", "#data_quad_y_col", "#data_quad_z_col",
        "#data_geom_fact_col", "#topo_id",    "#topo_count"};
    return std::find(kIgnored.begin(), kIgnored.end(), tag) != kIgnored.end();
}

} // namespace

bool handleFormatTag(const TagLine &line, ElecFormat &elec, DataFormat &data, TopoFormat &topo) {
    if (ignoredFormatTag(line.tag))
        return true;
    const auto found = formatTags().find(line.tag);
    if (found == formatTags().end())
        return false;
    const FormatTag &t = found->second;
    if (!finiteLeadingNumber(line.token(2)))
        return line.refuse("No numeric value specified for "), true;
    const double v = line.value(2);
    std::int16_t *field = t.elec   ? &(elec.*t.elec)
                          : t.data ? &(data.*t.data)
                          : t.topo ? &(topo.*t.topo)
                                   : nullptr;
    switch (t.rule) {
    case Rule::S:
        if (!withinRuleOfKey(line.tag, v))
            return line.refuse("Only +/-1 values allowed for "), true;
        if (line.refuseUnlessEngineReads(2, 2, "Only +/-1 values allowed for "))
            return true;
        *field = truncToInt16(v);
        break;
    case Rule::C:
        if (!(v >= -1 && v != 0))
            return line.refuse("Only positive (or -1 if not used) values allowed for "), true;
        if (line.refuseUnlessEngineReads(2, 2, "Only positive (or -1 if not used) values allowed for "))
            return true;
        *field = truncToInt16(v);
        break;
    case Rule::P:
        if (!(v > 0))
            return line.refuse("Only positive values allowed for "), true;
        if (line.refuseUnlessEngineReads(2, 2, "Only positive values allowed for "))
            return true;
        *field = truncToInt16(v);
        break;
    case Rule::L: {
        if (!(v >= -1 && v != 0))
            return line.refuse("Only positive (or -1 if not used) values allowed for "), true;
        const int n = line.count();
        // The engine reads the first column; the main program every one, each a whole number.
        if (line.refuseUnlessEngineReads(2, 2, "Only positive (or -1 if not used) values allowed for ") ||
            line.refuseUnlessNumbersReadAlike(3, n))
            return true;
        for (int t2 = 3; t2 <= n; ++t2)
            if (!isWholeCount(line.value(t2)))
                return line.refuse("Only whole values allowed for "), true;
        Array1<std::int16_t> list(n - 1);
        for (int t2 = 2; t2 <= n; ++t2)
            list(t2 - 1) = truncToInt16(line.value(t2));
        data.*t.list = std::move(list);
        break;
    }
    case Rule::A:
        if (!withinRuleOfKey(line.tag, v))
            return line.refuse("Only 1 and 2 values allowed for "), true;
        if (line.refuseUnlessEngineReads(2, 2, "Only 1 and 2 values allowed for "))
            return true;
        *field = static_cast<std::int16_t>(v);
        break;
    case Rule::F:
        // The engine divides by the scale and refuses one of 0 or less.
        if (line.refuseUnlessEngineReads(2, 2, "Only positive values allowed for "))
            return true;
        data.ipScaleFactor = v;
        break;
    }
    return true;
}

// ---- Reconciliation ----

namespace {

constexpr const char *kTableUsed = " tag not found. Configuration table settings used.";

// The mark table of one record and the findings of its tests.
class Marks {
public:
    Marks(ErrorLog *log, int nCols)
        : log_(log), marks_(static_cast<std::size_t>(std::max(nCols, 0)) + 1, false) {}

    bool good = true;
    std::vector<std::string> duplicated; // tags whose column another field of the record held first

    void finding(const std::string &text) {
        logTo(log_, kWarningNumber, kReaderSource, text);
        good = false;
    }
    void mark(std::int16_t c, const char *tag) {
        // A column outside the table is no column a line can have: the reading stops.
        if (c < 1 || static_cast<std::size_t>(c) >= marks_.size())
            throw ReadFailure("Invalid column number " + std::to_string(c) + " for " + tag + " tag.");
        if (marks_[c]) {
            finding(std::string("Duplicated input column for ") + tag +
                    " tag. Configuration table settings used.");
            duplicated.emplace_back(tag);
        } else
            marks_[c] = true;
    }
    void required(std::int16_t c, const char *tag) {
        if (c > 0)
            mark(c, tag);
        else
            finding(std::string(tag) + kTableUsed);
    }
    void cable(std::int16_t c, const char *tag) {
        if (c == -1)
            return;
        if (c == 0)
            finding(std::string(tag) + kTableUsed);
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
    ErrorLog *log_ = nullptr;
    std::vector<bool> marks_;
};

std::int16_t readInt(Project &p, int k) {
    return toInt16(leadingNumber(settingValue(p, k)));
}

void readPair(Project &p, int k, std::int16_t &cable, std::int16_t &elec) {
    LineParser &parser = p.sharedParser;
    parser.addLine(settingValue(p, k));
    parser.setIndex(1);
    cable = toInt16(leadingNumber(parser.view()));
    parser.setIndex(2);
    elec = toInt16(leadingNumber(parser.view()));
}

std::string spaceLedListText(const Array1<std::int16_t> &list) {
    std::string text;
    for (int i = 1; i <= list.ub(); ++i)
        text += " " + std::to_string(list(i));
    return text;
}

void writeInt(Project &p, int k, std::int16_t v) {
    setSettingValue(p, k, std::to_string(v));
}

// Items first.. of whole-number fields: taken from the table when the record failed, and written back.
void readItems(Project &p, int first, std::initializer_list<std::int16_t *> fields) {
    int k = first;
    for (std::int16_t *field : fields)
        *field = readInt(p, k++);
}
void writeItems(Project &p, int first, std::initializer_list<std::int16_t *> fields) {
    int k = first;
    for (std::int16_t *field : fields)
        writeInt(p, k++, *field);
}
void writePair(Project &p, int k, std::int16_t cable, std::int16_t elec) {
    setSettingValue(p, k, std::to_string(cable) + "," + std::to_string(elec));
}

// A column field of a record and the value the text's own tag gave it (0: no tag).
struct StatedColumn {
    const char *tag;
    std::int16_t *field;
    std::int16_t stated;
};

// A record taken from the table still keeps the optional columns that the text states with their own tags
// (a skip column holds the user's removals, a type column the remote electrodes): each stated column
// replaces the table's value, in the order of the tests, unless another field of the record already holds
// it; such a column is reported and keeps the table's value. A column found duplicated among the text's own
// tags has had its finding and stays with the table.
void keepStatedColumns(ErrorLog *log, const std::vector<StatedColumn> &optional,
                       const std::vector<const std::int16_t *> &fixed,
                       const std::vector<std::string> &duplicated) {
    std::vector<const StatedColumn *> pending;
    std::vector<std::int16_t> tableValue;
    for (const StatedColumn &c : optional) {
        if (c.stated == 0 || c.stated == *c.field ||
            std::find(duplicated.begin(), duplicated.end(), c.tag) != duplicated.end())
            continue;
        pending.push_back(&c);
        tableValue.push_back(*c.field);
        *c.field = 0; // the table's column is given up until its field is placed again
    }
    const auto held = [&](std::int16_t column) {
        int count = 0;
        for (const std::int16_t *f : fixed)
            count += *f == column;
        for (const StatedColumn &c : optional)
            count += *c.field == column;
        return count > 0;
    };
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const StatedColumn &c = *pending[i];
        if (c.stated > 0 && held(c.stated)) {
            logTo(log, kWarningNumber, kReaderSource,
                  std::string("Duplicated input column for ") + c.tag +
                      " tag. Configuration table settings used.");
            *c.field = tableValue[i];
        } else {
            *c.field = c.stated;
        }
    }
}

void keepStatedDataColumns(ErrorLog *log, DataFormat &d, const DataFormat &text,
                           const std::vector<std::string> &duplicated) {
    std::vector<const std::int16_t *> fixed = {&d.aCableCol, &d.aElecCol, &d.bCableCol, &d.bElecCol,
                                               &d.mCableCol, &d.mElecCol, &d.nCableCol, &d.nElecCol};
    for (const Array1<std::int16_t> *list : {&d.ipCols, &d.stdIpCols})
        for (int i = 1; i <= list->ub(); ++i)
            fixed.push_back(&(*list)(i));
    keepStatedColumns(log,
                      {{"#data_id_col", &d.idCol, text.idCol},
                       {"#data_res_col", &d.resCol, text.resCol},
                       {"#data_i_curr_col", &d.iCol, text.iCol},
                       {"#data_skip_col", &d.skipCol, text.skipCol},
                       {"#data_std_res_col", &d.stdResCol, text.stdResCol},
                       {"#data_calc_res_col", &d.calcResCol, text.calcResCol},
                       {"#data_calc_ip_col", &d.calcIpCol, text.calcIpCol},
                       {"#data_calc_std_res_col", &d.calcStdResCol, text.calcStdResCol},
                       {"#data_calc_std_ip_col", &d.calcStdIpCol, text.calcStdIpCol}},
                      fixed, duplicated);
    // What the file says of its values stays as well: apparent resistivities read as resistances, or the
    // other way round, would change every datum.
    if (text.appRes != 0)
        d.appRes = text.appRes;
    if (text.ipScaleFactor != 0)
        d.ipScaleFactor = text.ipScaleFactor;
}

// Electrode record: the stated columns when they pass, else the table's; true when they passed.
bool reconcileElectrodeFormat(Project &p, ErrorLog *log, ElecFormat &e) {
    const ElecFormat elecText = e;
    std::vector<std::string> duplicated;
    e.nCols = highestColumn(e);
    bool good = false;
    if (e.nCols > 0) {
        Marks m(log, e.nCols);
        if (e.cableSpecified == 0)
            m.finding(std::string("#elec_no_cable") + kTableUsed);
        m.cable(e.cableCol, "#elec_cable_col");
        m.required(e.idCol, "#elec_id_col");
        m.required(e.xCol, "#elec_x_col");
        m.required(e.yCol, "#elec_y_col");
        m.required(e.zCol, "#elec_z_col");
        m.optional(e.elevCol, "#elec_elev_col");
        m.optional(e.typeCol, "#elec_type_col");
        good = m.good;
        duplicated = m.duplicated;
    }
    const std::initializer_list<std::int16_t *> elecFields = {
        &e.cableSpecified, &e.cableCol, &e.idCol, &e.xCol, &e.yCol, &e.zCol, &e.elevCol, &e.typeCol};
    if (!good) {
        readItems(p, item::kCableSpecified, elecFields);
        keepStatedColumns(log,
                          {{"#elec_elev_col", &e.elevCol, elecText.elevCol},
                           {"#elec_type_col", &e.typeCol, elecText.typeCol}},
                          {&e.cableCol, &e.idCol, &e.xCol, &e.yCol, &e.zCol}, duplicated);
    }
    writeItems(p, item::kCableSpecified, elecFields);
    if (!good)
        e.nCols = highestColumn(e);
    return good;
}

// True when the data record's stated columns pass; the tags of duplicated columns are listed.
bool dataColumnsGood(ErrorLog *log, DataFormat &d, std::vector<std::string> &duplicated) {
    d.nCols = highestColumn(d);
    Marks m(log, d.nCols);
    m.cable(d.aCableCol, "#data_a_cable_col");
    m.required(d.aElecCol, "#data_a_elec_col");
    m.cable(d.bCableCol, "#data_b_cable_col");
    m.required(d.bElecCol, "#data_b_elec_col");
    m.cable(d.mCableCol, "#data_m_cable_col");
    m.required(d.mElecCol, "#data_m_elec_col");
    m.cable(d.nCableCol, "#data_n_cable_col");
    m.required(d.nElecCol, "#data_n_elec_col");
    m.optional(d.idCol, "#data_id_col");
    m.optional(d.resCol, "#data_res_col");
    for (int i = 1; i <= d.ipCols.ub(); ++i)
        m.optional(d.ipCols(i), "#data_ip_wind_col");
    m.optional(d.iCol, "#data_i_curr_col");
    m.optional(d.skipCol, "#data_skip_col");
    m.optional(d.stdResCol, "#data_std_res_col");
    for (int i = 1; i <= d.stdIpCols.ub(); ++i)
        m.optional(d.stdIpCols(i), "#data_std_ip_col");
    m.optional(d.calcResCol, "#data_calc_res_col");
    m.optional(d.calcIpCol, "#data_calc_ip_col");
    m.optional(d.calcStdResCol, "#data_calc_std_res_col");
    m.optional(d.calcStdIpCol, "#data_calc_std_ip_col");
    if (d.resCol > 0 && d.appRes == 0)
        m.finding(std::string("#data_appres") + kTableUsed);
    if (d.ipCols.ub() >= 1 && d.ipCols(1) > 0 && d.ipScaleFactor == 0)
        m.finding(std::string("#data_ip_scale") + kTableUsed);
    duplicated = m.duplicated;
    return m.good;
}

// The data record from the configuration table, keeping what the file stated where it may.
void readDataItems(Project &p, ErrorLog *log, DataFormat &d, const DataFormat &dataText,
                   const std::vector<std::string> &duplicated) {
    d.idCol = readInt(p, item::kDataIdCol);
    readPair(p, item::kACols, d.aCableCol, d.aElecCol);
    readPair(p, item::kBCols, d.bCableCol, d.bElecCol);
    readPair(p, item::kMCols, d.mCableCol, d.mElecCol);
    readPair(p, item::kNCols, d.nCableCol, d.nElecCol);
    d.resCol = readInt(p, item::kResCol);
    d.iCol = readInt(p, item::kICol);
    d.skipCol = readInt(p, item::kSkipCol);
    d.stdResCol = readInt(p, item::kStdResCol);
    d.calcResCol = readInt(p, 22);
    d.calcIpCol = readInt(p, 23);
    d.calcStdResCol = readInt(p, 24);
    d.calcStdIpCol = readInt(p, 25);
    d.appRes = readInt(p, item::kAppRes);
    d.ipScaleFactor = leadingNumber(settingValue(p, item::kIpScale));
    keepStatedDataColumns(log, d, dataText, duplicated);
}

// The data record into the configuration table; an unstated value kind and IP scale take their defaults.
void writeDataItems(Project &p, DataFormat &d) {
    writeInt(p, item::kDataIdCol, d.idCol);
    writePair(p, item::kACols, d.aCableCol, d.aElecCol);
    writePair(p, item::kBCols, d.bCableCol, d.bElecCol);
    writePair(p, item::kMCols, d.mCableCol, d.mElecCol);
    writePair(p, item::kNCols, d.nCableCol, d.nElecCol);
    writeInt(p, item::kResCol, d.resCol);
    setSettingValue(p, item::kIpCols, spaceLedListText(d.ipCols));
    writeInt(p, item::kICol, d.iCol);
    writeInt(p, item::kSkipCol, d.skipCol);
    writeInt(p, item::kStdResCol, d.stdResCol);
    setSettingValue(p, item::kStdIpCols, spaceLedListText(d.stdIpCols));
    writeInt(p, 22, d.calcResCol);
    writeInt(p, 23, d.calcIpCol);
    writeInt(p, 24, d.calcStdResCol);
    writeInt(p, 25, d.calcStdIpCol);
    if (d.appRes == 0)
        d.appRes = 1;
    writeInt(p, item::kAppRes, d.appRes);
    if (d.ipScaleFactor == 0)
        d.ipScaleFactor = 1000;
    setSettingValue(p, item::kIpScale, numberText(d.ipScaleFactor));
}

// Data record, tested only when the electrode record passed.
void reconcileDataFormat(Project &p, ErrorLog *log, DataFormat &d, bool electrodesGood) {
    const DataFormat dataText = d;
    std::vector<std::string> duplicated;
    const bool good = electrodesGood && dataColumnsGood(log, d, duplicated);
    if (!good)
        readDataItems(p, log, d, dataText, duplicated);
    writeDataItems(p, d);
    if (!good)
        d.nCols = highestColumn(d);
}

// Topography record.
void reconcileTopoFormat(Project &p, ErrorLog *log, TopoFormat &t) {
    t.nCols = highestColumn(t);
    bool good = false;
    if (t.nCols > 0) {
        Marks m(log, t.nCols);
        m.required(t.xCol, "#topo_x_col");
        m.required(t.yCol, "#topo_y_col");
        m.required(t.zCol, "#topo_z_col");
        good = m.good;
    }
    const std::initializer_list<std::int16_t *> topoFields = {&t.xCol, &t.yCol, &t.zCol};
    if (!good)
        readItems(p, item::kTopoXCol, topoFields);
    writeItems(p, item::kTopoXCol, topoFields);
    if (!good)
        t.nCols = highestColumn(t);
}

} // namespace

void reconcileFormats(Project &p, ElecFormat &e, DataFormat &d, TopoFormat &t, ErrorLog *log) {
    p.grid().setCol(1);
    const bool electrodesGood = reconcileElectrodeFormat(p, log, e);
    reconcileDataFormat(p, log, d, electrodesGood);
    reconcileTopoFormat(p, log, t);
}
