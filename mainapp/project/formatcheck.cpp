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
    explicit Claims(int maxColumn) : marks_(static_cast<std::size_t>(maxColumn) + 1, false) {}
    // Columns outside 1..maxColumn are no column a line of the block can have.
    void claim(std::int16_t c) {
        const int maxColumn = static_cast<int>(marks_.size()) - 1;
        if (c < 1 || c > maxColumn)
            throw CheckFailure("Invalid Input column " + std::to_string(c) + " (columns 1 to " +
                               std::to_string(maxColumn) + " allowed)");
        if (marks_[c])
            throw CheckFailure("Duplicated Input for column " + std::to_string(c));
        marks_[c] = true;
    }
    void claimUnlessNone(std::int16_t c) {
        if (c != -1)
            claim(c);
    }

private:
    std::vector<bool> marks_;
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

} // namespace

std::int32_t funCheckFormatCfgForInput(Project &p, ElecFormat &e, DataFormat &d, TopoFormat &t) {
    try {
        Reader read{p};
        {
            Claims claims(MaxElecColumn);
            e.CableSpecified = read.number(item::CableSpecified);
            e.CableCol = read.number(item::ElecCableCol);
            cableRule(e, e.CableCol, claims, "Not specified Input column for cables in Electrodes format.");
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
        {
            Claims claims(MaxDataColumn);
            d.IdCol = read.number(item::DataIdCol);
            claims.claimUnlessNone(d.IdCol);
            struct Pole {
                int k;
                std::int16_t *cable, *elec;
                const char *failure;
            };
            for (const Pole &pole : {Pole{item::ACols, &d.ACableCol, &d.AElecCol,
                                          "Not specified Input column for A cable in Data format."},
                                     Pole{item::BCols, &d.BCableCol, &d.BElecCol,
                                          "Not specified Input column for B cable in Data format."},
                                     Pole{item::MCols, &d.MCableCol, &d.MElecCol,
                                          "Not specified Input column for M cable in Data format."},
                                     Pole{item::NCols, &d.NCableCol, &d.NElecCol,
                                          "Not specified Input column for N cable in Data format."}}) {
                read.pair(pole.k, *pole.cable, *pole.elec);
                cableRule(e, *pole.cable, claims, pole.failure);
                claims.claim(*pole.elec);
            }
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
        {
            Claims claims(MaxTopoColumn);
            for (auto [k, field] : {std::pair{29, &t.XCol}, {30, &t.YCol}, {31, &t.ZCol}}) {
                *field = read.number(k);
                claims.claim(*field);
            }
            t.nCols = highestColumn(t);
        }
        return 0;
    } catch (const std::exception &failure) {
        p.logError(ErrorNumber, CheckSource, failure.what());
        return 1;
    }
}
