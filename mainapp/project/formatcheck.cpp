#include "mainapp/project/formatcheck.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

constexpr const char *CheckSource = "funCheckFormatCfgForInput";

class CheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Claims {
public:
    // `word` is "Input" or "Output", as the check's texts name it.
    Claims(int maxColumn, const char *word = "Input")
        : marks_(static_cast<std::size_t>(maxColumn) + 1, false), word_(word) {}
    // Columns outside 1..maxColumn are no column a line of the block can have.
    void claim(std::int16_t c) {
        const int maxColumn = static_cast<int>(marks_.size()) - 1;
        if (c < 1 || c > maxColumn)
            throw CheckFailure(std::string("Invalid ") + word_ + " column " + std::to_string(c) +
                               " (columns 1 to " + std::to_string(maxColumn) + " allowed)");
        if (marks_[c])
            throw CheckFailure(std::string("Duplicated ") + word_ + " for column " + std::to_string(c));
        marks_[c] = true;
    }
    void claimUnlessNone(std::int16_t c) {
        if (c != -1)
            claim(c);
    }

private:
    std::vector<bool> marks_;
    const char *word_;
};

struct Reader {
    Project &p;
    std::string text(int k) {
        const int col = p.grid().col();
        const int row = funFindSettingRow(p, p.tables.ItemDescription(k), col);
        p.grid().setRow(row);
        return p.grid().text(row, col);
    }
    std::int16_t number(int k) { return toInt16(leadingNumber(text(k))); }
    void pair(int k, std::int16_t &cable, std::int16_t &elec) {
        p.SharedParser.AddLine(text(k));
        p.SharedParser.setIndex(1);
        cable = toInt16(leadingNumber(p.SharedParser.view()));
        p.SharedParser.setIndex(2);
        elec = toInt16(leadingNumber(p.SharedParser.view()));
    }
    // An item without any column reads as the single element -1 (no columns), which the block readers expect.
    void list(int k, Array1<std::int16_t> &out) {
        p.SharedParser.AddLine(text(k));
        const int n = p.SharedParser.Number();
        if (n == 0)
            return setNoColumns(out);
        out.redim(n);
        for (int i = 1; i <= n; ++i)
            out(i) = toInt16(leadingNumber(p.SharedParser.token(i)));
    }
};

void cableRule(const ElecFormat &e, std::int16_t &cable, Claims &claims, const char *failure) {
    if (e.CableSpecified == -1)
        cable = -1;
    if (cable != -1)
        claims.claim(cable);
    else if (e.CableSpecified == 1)
        throw CheckFailure(failure);
}

// The electrode pass: the cable rule, the four required columns and the two optional ones.
void electrodePass(Reader &read, ElecFormat &e, const char *word) {
    Claims claims(MaxElecColumn, word);
    e.CableSpecified = read.number(item::CableSpecified);
    e.CableCol = read.number(item::ElecCableCol);
    cableRule(e, e.CableCol, claims,
              (std::string("Not specified ") + word + " column for cables in Electrodes format.").c_str());
    for (auto [k, field] : {std::pair{4, &e.IdCol}, {5, &e.XCol}, {6, &e.YCol}, {7, &e.ZCol}}) {
        *field = read.number(k);
        claims.claim(*field);
    }
    for (auto [k, field] : {std::pair{8, &e.ElevCol}, {9, &e.TypeCol}}) {
        *field = read.number(k);
        claims.claimUnlessNone(*field);
    }
    e.nCols = highestColumn(e);
}

// The identifier and the four pole pairs of the data pass.
void polePass(Reader &read, const ElecFormat &e, DataFormat &d, Claims &claims, const char *word) {
    d.IdCol = read.number(item::DataIdCol);
    claims.claimUnlessNone(d.IdCol);
    struct Pole {
        int k;
        std::int16_t *cable, *elec;
        char name;
    };
    for (const Pole &pole : {Pole{item::ACols, &d.ACableCol, &d.AElecCol, 'A'},
                             Pole{item::BCols, &d.BCableCol, &d.BElecCol, 'B'},
                             Pole{item::MCols, &d.MCableCol, &d.MElecCol, 'M'},
                             Pole{item::NCols, &d.NCableCol, &d.NElecCol, 'N'}}) {
        read.pair(pole.k, *pole.cable, *pole.elec);
        cableRule(
            e, *pole.cable, claims,
            (std::string("Not specified ") + word + " column for " + pole.name + " cable in Data format.")
                .c_str());
        claims.claim(*pole.elec);
    }
}

void topoPass(Reader &read, TopoFormat &t, int maxColumn, const char *word) {
    Claims claims(maxColumn, word);
    for (auto [k, field] : {std::pair{29, &t.XCol}, {30, &t.YCol}, {31, &t.ZCol}}) {
        *field = read.number(k);
        claims.claim(*field);
    }
    t.nCols = highestColumn(t);
}

} // namespace

std::int32_t funCheckFormatCfgForInput(Project &p, ElecFormat &e, DataFormat &d, TopoFormat &t) {
    try {
        Reader read{p};
        electrodePass(read, e, "Input");
        {
            Claims claims(MaxDataColumn);
            polePass(read, e, d, claims, "Input");
            d.ResCol = read.number(item::ResCol);
            claims.claimUnlessNone(d.ResCol);
            read.list(item::IPCols, d.IPCols);
            for (int i = 1; i <= d.IPCols.ub(); ++i)
                claims.claimUnlessNone(d.IPCols(i));
            d.StdResCol = read.number(item::StdResCol);
            claims.claimUnlessNone(d.StdResCol);
            read.list(item::StdIPCols, d.StdIPCols);
            for (int i = 1; i <= d.StdIPCols.ub(); ++i)
                claims.claimUnlessNone(d.StdIPCols(i));
            for (auto [k, field] : {std::pair{22, &d.CalcResCol},
                                    {23, &d.CalcIPCol},
                                    {24, &d.CalcStdResCol},
                                    {25, &d.CalcStdIPCol}}) {
                *field = read.number(k);
                claims.claimUnlessNone(*field);
            }
            // The current and skip columns are columns like the others: a line must hold them, and no other
            // field may share them.
            d.ICol = read.number(item::ICol);
            claims.claimUnlessNone(d.ICol);
            d.SkipCol = read.number(item::SkipCol);
            claims.claimUnlessNone(d.SkipCol);
            d.AppRes = read.number(item::AppRes);
            d.IPScaleFactor = leadingNumber(read.text(item::IPScale));
            d.nCols = highestColumn(d);
        }
        topoPass(read, t, MaxTopoColumn, "Input");
        return 0;
    } catch (const std::exception &failure) {
        p.logError(ErrorNumber, CheckSource, failure.what());
        return 1;
    }
}

bool quantityHeld(const ProjectData &p, DataQuantity q) {
    switch (q) {
    case DataQuantity::VI:
    case DataQuantity::Current:
        return p.HasDataVI;
    case DataQuantity::Skip:
        return p.HasDataVI || p.HasDataCalcVI;
    case DataQuantity::IP:
        return p.HasDataIP;
    case DataQuantity::StdVI:
        return p.HasDataStdVI;
    case DataQuantity::StdIP:
        return p.HasDataIP && p.HasDataStdIP;
    case DataQuantity::CalcVI:
        return p.HasDataCalcVI;
    case DataQuantity::CalcIP:
        return p.HasDataCalcIP;
    case DataQuantity::CalcStdVI:
        return p.HasDataCalcStdVI;
    case DataQuantity::CalcStdIP:
        return p.HasDataCalcStdIP;
    }
    return false;
}

std::int32_t funCheckFormatCfgForOutput(Project &p, ElecFormat &e, DataFormat &d, TopoFormat &t) {
    constexpr const char *Source = "funCheckFormatCfgForOutput";
    try {
        p.grid().setCol(1); // the value column, whatever cell the user left current
        Reader read{p};
        electrodePass(read, e, "Output");
        {
            Claims claims(MaxOutputDataColumn, "Output");
            polePass(read, e, d, claims, "Output");
            // A column is written only when the project holds its quantity; otherwise it is dropped with a
            // warning. The writer uses the same rule, so no kept column is ever written empty.
            auto keep = [&](std::int16_t &column, bool held, const char *tail) {
                if (column == -1)
                    return;
                if (held) {
                    claims.claim(column);
                    return;
                }
                p.logError(WarningNumber, Source, "Data Output column " + std::to_string(column) + tail);
                column = -1;
            };
            const char *noIP = " not saved. No IP field data found.";
            d.ResCol = read.number(item::ResCol);
            keep(d.ResCol, quantityHeld(p, DataQuantity::VI),
                 " not saved. No V/I (or App.Res) field data found.");
            d.ICol = read.number(item::ICol);
            keep(d.ICol, quantityHeld(p, DataQuantity::Current), " not saved. No I field data found.");
            d.SkipCol = read.number(item::SkipCol);
            keep(d.SkipCol, quantityHeld(p, DataQuantity::Skip), " not saved. No data found.");
            read.list(item::IPCols, d.IPCols);
            for (int i = 1; i <= d.IPCols.ub(); ++i)
                keep(d.IPCols(i), quantityHeld(p, DataQuantity::IP), noIP);
            d.StdResCol = read.number(item::StdResCol);
            keep(d.StdResCol, quantityHeld(p, DataQuantity::StdVI),
                 " not saved. No V/I standard deviation for field data found.");
            read.list(item::StdIPCols, d.StdIPCols);
            for (int i = 1; i <= d.StdIPCols.ub(); ++i)
                keep(d.StdIPCols(i), quantityHeld(p, DataQuantity::StdIP),
                     p.HasDataIP ? " not saved. No IP standard deviation for field data found." : noIP);
            d.CalcResCol = read.number(item::CalcResCol);
            keep(d.CalcResCol, quantityHeld(p, DataQuantity::CalcVI),
                 " not saved. No calculated V/I data found.");
            d.CalcIPCol = read.number(23);
            keep(d.CalcIPCol, quantityHeld(p, DataQuantity::CalcIP),
                 " not saved. No calculatd IP data found.");
            d.CalcStdResCol = read.number(24);
            keep(d.CalcStdResCol, quantityHeld(p, DataQuantity::CalcStdVI),
                 " not saved. No calculated V/I standard deviation found.");
            d.CalcStdIPCol = read.number(item::CalcStdIPCol);
            keep(d.CalcStdIPCol, quantityHeld(p, DataQuantity::CalcStdIP),
                 " not saved. No calculated IP standard deviation found.");
            d.AppRes = read.number(item::AppRes);
            d.IPScaleFactor = leadingNumber(read.text(item::IPScale));
            d.nCols = highestColumn(d);
        }
        topoPass(read, t, MaxOutputTopoColumn, "Output");
        return 0;
    } catch (const std::exception &failure) {
        p.logError(ErrorNumber, Source, failure.what());
        return 1;
    }
}
