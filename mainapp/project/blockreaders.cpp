#include "mainapp/project/blockreaders.h"

#include "mainapp/project/numbers.h"
#include "mainapp/project/vectors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// An error of the reader's own, with its text.
class BlockError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest electrode table (compact cables x compact electrode numbers) that is built.
constexpr std::int64_t MaxLookupCells = 100'000'000;

// The lines of a block: the characters from position 0 to position 1 (1-based), split at every LF (a CR
// before it is dropped); characters after the last line end belong to no line.
std::vector<std::string_view> cutBlock(const std::string &text, const BlockPos &pos) {
    std::vector<std::string_view> lines;
    if (pos[0] < 1 || static_cast<std::size_t>(pos[0]) > text.size() + 1)
        throw BlockError("The block starts outside the text.");
    const std::size_t start = static_cast<std::size_t>(pos[0]) - 1;
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max(pos[1], pos[0] - 1)));
    const std::string_view block = std::string_view(text).substr(start, end - start);
    std::size_t s = 0;
    for (std::size_t lf = block.find('\n'); lf != std::string_view::npos; lf = block.find('\n', s)) {
        std::string_view line = block.substr(s, lf - s);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        s = lf + 1;
    }
    if (lines.empty())
        throw BlockError("The block holds no complete line.");
    return lines;
}

std::string rowTail(const Project &p, const char *marker, int k, std::string_view line) {
    return p.tables.CrLf + "Approximate offset from " + marker + ": " + std::to_string(k) + " rows." +
           p.tables.CrLf + "String found: " + std::string(line);
}

// Tokenises the lines of one block and judges their length.
class LineReader {
public:
    LineReader(Project &p, const char *source, const char *format, const char *marker, int nCols)
        : p_(p), source_(source), format_(format), marker_(marker), nCols_(nCols) {}

    // True when line k is accepted; a line without tokens is passed over silently, a short one with a
    // warning (the 21st ends the reading).
    bool accept(std::string_view line, int k) {
        line_ = line;
        k_ = k;
        p_.SharedParser.AddLine(line);
        const int n = p_.SharedParser.Number();
        if (n == 0)
            return false;
        if (n >= nCols_)
            return true;
        if (++shortLines_ > MaxShortLineWarnings)
            throw BlockError(std::string("Number of columns is less then ") + format_ +
                             "-format definition.");
        warn(std::string("Number of columns is less then ") + format_ + "-format definition (" +
             std::to_string(nCols_) + " cols)." + rowTail(p_, marker_, k, line));
        return false;
    }
    std::string_view text(int column) const { return p_.SharedParser.token(column); }
    double number(int column) const { return leadingNumber(text(column)); }
    std::int32_t whole(int column) const { return toInt32(number(column)); }
    void warn(const std::string &description) const { p_.logError(WarningNumber, source_, description); }
    // The row tail of a message about the current line.
    std::string tail() const { return rowTail(p_, marker_, k_, line_); }

private:
    Project &p_;
    const char *source_, *format_, *marker_;
    int nCols_;
    int shortLines_ = 0;
    std::string_view line_;
    int k_ = 0;
};

template <class Body> std::int32_t guarded(Project &p, const char *source, Body body) {
    try {
        body();
        return 0;
    } catch (const std::exception &failure) {
        p.logError(ErrorNumber, source, failure.what());
        return 1;
    }
}

constexpr const char *ElecSource = "funLoadElectrodes";
constexpr const char *TableSource = "funCreateElecTable";
constexpr const char *ArrangementSource = "funElecElevationAndArrangement";
constexpr const char *DataSource = "funLoadData";
constexpr const char *CheckSource = "funCheckSchedData";
constexpr const char *TopoSource = "funLoadTopography";

// Cable names in order of first appearance, with a hash for the lookups.
class CableList {
public:
    explicit CableList(Array1<std::string> &names) : names_(names) {}
    void restart(const std::string &name) {
        names_.redim(1);
        names_(1) = name;
        numbers_.clear();
        numbers_[name] = 1;
    }
    std::int32_t numberOf(const std::string &name) {
        if (const auto found = numbers_.find(name); found != numbers_.end())
            return found->second;
        const int n = names_.ub() + 1;
        names_.redimPreserve(n);
        names_(n) = name;
        numbers_[name] = n;
        return n;
    }

private:
    Array1<std::string> &names_;
    std::unordered_map<std::string, std::int32_t> numbers_;
};

// The position (1-based) of the first equal name, 0 when none.
class CableLookup {
public:
    explicit CableLookup(const Array1<std::string> &names) {
        for (int i = names.ub(); i >= 1; --i)
            numbers_[names(i)] = i;
    }
    std::int32_t operator()(std::string_view name) const {
        const auto found = numbers_.find(std::string(name));
        return found == numbers_.end() ? 0 : found->second;
    }

private:
    std::unordered_map<std::string, std::int32_t> numbers_;
};

std::int32_t roundHalfEven(double v) {
    return static_cast<std::int32_t>(std::nearbyint(v));
}

// Fills ElecLookup from the retained rows and counts the electrodes of each cable in column 0.
void fillLookup(ProjectData &p) {
    const std::int32_t nc = p.CableIndex.count(), ne = p.ElecNumberIndex.count();
    p.ElecLookup.redim(nc, ne);
    for (int i = 1; i <= p.nElec; ++i)
        p.ElecLookup(p.CableIndex(p.ElecTable(1, i)), p.ElecNumberIndex(p.ElecTable(2, i))) = i;
    for (int c = 1; c <= nc; ++c) {
        std::int32_t n = 0;
        for (int e = 1; e <= ne; ++e)
            n += p.ElecLookup(c, e) != 0;
        p.ElecLookup(c, 0) = n;
    }
}

// Maps each number in use to 1..count in ascending order.
void buildIndex(NumberIndex &index, std::vector<std::int32_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    index.clear();
    std::int32_t compact = 0;
    for (std::int32_t n : numbers)
        index.set(n, ++compact);
}

// The typical spacing of a cable: the sorted spacings 1..n-1 taken at position n / 2 (halves to even).
double typicalSpacing(std::vector<double> spacings) {
    std::sort(spacings.begin(), spacings.end());
    const int n = static_cast<int>(spacings.size()) + 1;
    const int at = std::clamp(roundHalfEven(n / 2.0), 1, n - 1);
    return spacings[static_cast<std::size_t>(at - 1)];
}

} // namespace

std::int32_t funLoadElectrodes(Project &p, const std::string &text, const BlockPos &pos,
                               const ElecFormat &f) {
    return guarded(p, ElecSource, [&] {
        const auto lines = cutBlock(text, pos);
        const int L = static_cast<int>(lines.size());
        p.nElec = L;
        p.ElecTable.redim(2, L);
        p.ElecXYZ.redim(4, L);
        if (f.TypeCol != -1)
            p.ElecType.redim(L);
        LineReader reader(p, ElecSource, "electrodes", "#elec_start", f.nCols);
        CableList cables(p.CableNames);
        int n = 0;
        for (int k = 1; k <= L; ++k) {
            if (!reader.accept(lines[static_cast<std::size_t>(k - 1)], k))
                continue;
            ++n;
            std::int32_t cable = 1;
            if (f.CableSpecified == -1) {
                if (n == 1)
                    cables.restart("1");
            } else {
                const std::string name(reader.text(f.CableCol));
                if (n == 1)
                    cables.restart(name);
                else
                    cable = cables.numberOf(name);
            }
            p.ElecTable(1, n) = cable;
            p.ElecTable(2, n) = reader.whole(f.IdCol);
            p.ElecXYZ(1, n) = reader.number(f.XCol);
            p.ElecXYZ(2, n) = reader.number(f.YCol);
            p.ElecXYZ(3, n) = reader.number(f.ZCol);
            if (f.ElevCol != -1)
                p.ElecXYZ(4, n) = reader.number(f.ElevCol);
            if (f.TypeCol != -1)
                p.ElecType(n) = toInt16(reader.number(f.TypeCol));
            if (cable == 0 || p.ElecTable(2, n) == 0)
                throw BlockError("Invalid cable/electrode number detected." + reader.tail());
            if (f.TypeCol != -1) {
                const int type = p.ElecType(n);
                if (type != -2 && type != -1 && type != 1 && type != 2) {
                    reader.warn("Invalid flag for type of electrode detected: only -/+1 and -/+2 allowed." +
                                reader.tail());
                    --n;
                }
            }
        }
        p.nElec = n;
        p.ElecTable.redimPreserve(n);
        p.ElecXYZ.redimPreserve(n);
        if (f.TypeCol != -1)
            p.ElecType.redimPreserve(n);
    });
}

std::int32_t funCreateElecTable(Project &p) {
    return guarded(p, TableSource, [&] {
        p.CableIndex.clear();
        p.ElecNumberIndex.clear();
        p.ElecLookup.redim(0, 0);
        std::vector<std::int32_t> cableNumbers, elecNumbers;
        cableNumbers.reserve(static_cast<std::size_t>(p.nElec));
        elecNumbers.reserve(static_cast<std::size_t>(p.nElec));
        for (int i = 1; i <= p.nElec; ++i) {
            const std::int32_t c = p.ElecTable(1, i), e = p.ElecTable(2, i);
            if (c < 0 || e < 0)
                throw BlockError("Invalid cable/electrode number: cable " + std::to_string(c) +
                                 ", electrode " + std::to_string(e) + " (numbers start at 1).");
            cableNumbers.push_back(c);
            elecNumbers.push_back(e);
        }
        buildIndex(p.CableIndex, std::move(cableNumbers));
        buildIndex(p.ElecNumberIndex, std::move(elecNumbers));
        const std::int64_t nc = p.CableIndex.count(), ne = p.ElecNumberIndex.count();
        if ((nc + 1) * (ne + 1) > MaxLookupCells)
            throw BlockError("Too many cables (" + std::to_string(nc) + ") and electrode numbers (" +
                             std::to_string(ne) + ") for the electrode table.");
        p.ElecLookup.redim(static_cast<int>(nc), static_cast<int>(ne));
        std::vector<int> retained;
        retained.reserve(static_cast<std::size_t>(p.nElec));
        std::string duplicates;
        for (int i = 1; i <= p.nElec; ++i) {
            const std::int32_t c = p.ElecTable(1, i), e = p.ElecTable(2, i);
            std::int32_t &cell = p.ElecLookup(p.CableIndex(c), p.ElecNumberIndex(e));
            if (cell == 0) {
                cell = i;
                retained.push_back(i);
            } else {
                duplicates +=
                    "Cable " + std::to_string(c) + ", " + "Electrode " + std::to_string(e) + p.tables.CrLf;
            }
        }
        if (static_cast<int>(retained.size()) < p.nElec) {
            const int n = static_cast<int>(retained.size());
            const bool types = p.ElecType.allocated() && p.ElecType.ub() == p.nElec;
            for (int j = 1; j <= n; ++j) {
                const int i = retained[static_cast<std::size_t>(j - 1)];
                for (int c = 0; c <= 2; ++c)
                    p.ElecTable(c, j) = p.ElecTable(c, i);
                for (int c = 0; c <= 4; ++c)
                    p.ElecXYZ(c, j) = p.ElecXYZ(c, i);
                if (types)
                    p.ElecType(j) = p.ElecType(i);
            }
            p.nElec = n;
            p.ElecTable.redimPreserve(n);
            p.ElecXYZ.redimPreserve(n);
            if (types)
                p.ElecType.redimPreserve(n);
        }
        fillLookup(p);
        if (!duplicates.empty())
            p.logError(WarningNumber, TableSource,
                       "Duplicated electrodes detected." + p.tables.CrLf + duplicates +
                           "Only the first occurence will be considered.");
    });
}

std::int32_t funElecElevationAndArrangement(Project &p, const ElecFormat &f) {
    return guarded(p, ArrangementSource, [&] {
        const int nc = p.ElecLookup.ub1(), ne = p.ElecLookup.ub2();
        std::vector<int> rows;
        if (f.ElevCol == -1) {
            for (int c = 1; c <= nc; ++c) {
                rows.clear();
                for (int e = 1; e <= ne; ++e)
                    if (p.ElecLookup(c, e) != 0)
                        rows.push_back(p.ElecLookup(c, e));
                bool borehole = false;
                double top = 0;
                if (rows.size() >= 2) {
                    std::vector<double> horizontal, vertical;
                    top = p.ElecXYZ(3, rows[0]);
                    for (std::size_t j = 1; j < rows.size(); ++j) {
                        const int a = rows[j - 1], b = rows[j];
                        top = std::max(top, p.ElecXYZ(3, b));
                        const double dx = p.ElecXYZ(1, b) - p.ElecXYZ(1, a);
                        const double dy = p.ElecXYZ(2, b) - p.ElecXYZ(2, a);
                        horizontal.push_back(std::sqrt(dx * dx + dy * dy));
                        vertical.push_back(std::abs(p.ElecXYZ(3, b) - p.ElecXYZ(3, a)));
                    }
                    borehole = typicalSpacing(vertical) >= typicalSpacing(horizontal);
                }
                for (int row : rows)
                    p.ElecXYZ(4, row) = borehole ? top : p.ElecXYZ(3, row);
            }
        }
        if (f.TypeCol == -1) {
            p.ElecType.redim(p.nElec);
            for (int c = 1; c <= nc; ++c) {
                const bool remote = p.ElecLookup(c, 0) < 3;
                for (int e = 1; e <= ne; ++e) {
                    const int row = p.ElecLookup(c, e);
                    if (row == 0)
                        continue;
                    const std::int16_t type = p.ElecXYZ(4, row) == p.ElecXYZ(3, row) ? 2 : 1;
                    p.ElecType(row) = remote ? static_cast<std::int16_t>(-type) : type;
                }
            }
        }
    });
}

std::int32_t funLoadData(Project &p, const std::string &text, const BlockPos &pos, const DataFormat &f,
                         const InstrumentInfo &info, quarvo::Prompt &prompt) {
    return guarded(p, DataSource, [&] {
        const auto lines = cutBlock(text, pos);
        const int L = static_cast<int>(lines.size());
        const bool inversion = p.isDataInversion();
        const std::string needVI = "V/I or App. Res. data-set needed to perform a Data Inversion Session.";
        p.nQuad = L;
        p.QuadTable.redim(9, L);
        if (inversion && f.ResCol == -1 && f.CalcResCol == -1)
            throw BlockError(needVI);
        p.DataVI.redim(L);
        p.HasDataVI = true;
        const int W = f.IPCols.ub(), WS = f.StdIPCols.ub();
        if (f.IPCols(1) == -1 && f.CalcIPCol == -1 && inversion) {
            p.DataIP.redim(1, 0);
        } else if (f.IPCols(1) != -1) {
            p.DataIP.redim(W, L);
            p.HasDataIP = true;
        } else {
            // No measured IP in this block: no windows are left over from an earlier load.
            p.DataIP.redim(1, 0);
        }
        p.DataI.redim(L);
        p.SkipFlag.redim(L);
        if (f.StdResCol != -1) {
            p.DataStdVI.redim(L);
            p.HasDataStdVI = true;
        }
        if (f.StdIPCols(1) != -1) {
            p.DataStdIP.redim(WS, L);
            p.HasDataStdIP = true;
        }
        if (f.CalcStdResCol != -1) {
            p.DataCalcStdVI.redim(L);
            p.HasDataCalcStdVI = true;
        }
        if (f.CalcStdIPCol != -1) {
            p.DataCalcStdIP.redim(L);
            p.HasDataCalcStdIP = true;
        }
        const quarvo::PromptStyle question{quarvo::PromptButtons::YesNo, quarvo::PromptIcon::Exclamation};
        bool syntheticVI = false, syntheticIP = false;
        if (f.CalcResCol != -1) {
            if (inversion &&
                prompt.message("Calculated V/I or App. Res. detected. Do you want to invert the synthetic "
                               "data-set?",
                               "Save as", question) == quarvo::PromptAnswer::Yes) {
                p.DataVI.redim(L);
                syntheticVI = true;
            } else if (inversion && f.ResCol == -1) {
                p.DataCalcVI.redim(L);
                p.HasDataCalcVI = true;
                throw BlockError(needVI);
            }
            p.DataCalcVI.redim(L);
            p.HasDataCalcVI = true;
        }
        if (f.CalcIPCol != -1) {
            const int windows = std::max(W, 1);
            if (inversion &&
                prompt.message("Calculated IP detected. Do you want to invert the synthetic data-set?",
                               "Save as", question) == quarvo::PromptAnswer::Yes) {
                p.DataIP.redim(windows, L);
                p.IPScale = f.IPScaleFactor;
                syntheticIP = true;
            }
            p.DataCalcIP.redim(windows, L);
            p.HasDataCalcIP = true;
        }

        LineReader reader(p, DataSource, "data", "#data_start", f.nCols);
        const CableLookup cableNumber(p.CableNames);
        const std::int32_t remoteCable = std::max(p.CableNames.ub(), 0) + 1;
        const std::int16_t cableCols[4] = {f.ACableCol, f.BCableCol, f.MCableCol, f.NCableCol};
        const std::int16_t elecCols[4] = {f.AElecCol, f.BElecCol, f.MElecCol, f.NElecCol};
        int q = 0;
        for (int k = 1; k <= L; ++k) {
            if (!reader.accept(lines[static_cast<std::size_t>(k - 1)], k))
                continue;
            ++q;
            p.QuadTable(1, q) = q;
            for (int pole = 0; pole < 4; ++pole) {
                p.QuadTable(2 + 2 * pole, q) =
                    cableCols[pole] == -1 ? 1 : cableNumber(reader.text(cableCols[pole]));
                p.QuadTable(3 + 2 * pole, q) = reader.whole(elecCols[pole]);
            }
            if (f.ResCol != -1 && !syntheticVI)
                p.DataVI(q) = reader.number(f.ResCol);
            if (f.CalcResCol != -1) {
                p.DataCalcVI(q) = reader.number(f.CalcResCol);
                if (syntheticVI)
                    p.DataVI(q) = p.DataCalcVI(q);
            }
            if (f.IPCols(1) != -1 && !syntheticIP)
                for (int w = 1; w <= W; ++w)
                    p.DataIP(w, q) = reader.number(f.IPCols(w));
            if (f.CalcIPCol != -1) {
                p.DataCalcIP(1, q) = reader.number(f.CalcIPCol);
                if (syntheticIP)
                    p.DataIP(1, q) = p.DataCalcIP(1, q);
            }
            p.DataI(q) = f.ICol != -1 ? reader.number(f.ICol) : 1000;
            bool drop = false;
            if (f.SkipCol == -1) {
                p.SkipFlag(q) = 0;
            } else {
                p.SkipFlag(q) = toInt16(reader.number(f.SkipCol));
                if (p.SkipFlag(q) < 0) {
                    reader.warn("Invalid Skip flag detected." + reader.tail());
                    drop = true;
                }
            }
            if (f.StdResCol != -1)
                p.DataStdVI(q) = reader.number(f.StdResCol);
            if (f.StdIPCols(1) != -1)
                for (int w = 1; w <= WS; ++w)
                    p.DataStdIP(w, q) = reader.number(f.StdIPCols(w));
            if (f.CalcStdResCol != -1)
                p.DataCalcStdVI(q) = reader.number(f.CalcStdResCol);
            if (f.CalcStdIPCol != -1)
                p.DataCalcStdIP(q) = reader.number(f.CalcStdIPCol);
            if (info.MeasurementType.empty()) {
                for (int c = 2; c <= 9; ++c)
                    if (p.QuadTable(c, q) == 0)
                        throw BlockError("Invalid cable/electrode number detected for quadrupole." +
                                         reader.tail());
            } else {
                for (int pole = 0; pole < 4; ++pole) {
                    std::int32_t &cable = p.QuadTable(2 + 2 * pole, q), &elec = p.QuadTable(3 + 2 * pole, q);
                    const bool missing = pole < 2 ? (cable == 0 && elec == 0) : (cable == 0 || elec == 0);
                    if (missing) {
                        cable = remoteCable;
                        elec = pole + 1;
                    }
                }
            }
            if (drop)
                --q;
        }
        p.nQuad = q;
        p.QuadTable.redimPreserve(q);
        for (Array1<double> *values :
             {&p.DataVI, &p.DataI, &p.DataStdVI, &p.DataCalcVI, &p.DataCalcStdVI, &p.DataCalcStdIP})
            if (values->ub() == L)
                values->redimPreserve(q);
        p.SkipFlag.redimPreserve(q);
        for (Array2<double> *values : {&p.DataIP, &p.DataStdIP, &p.DataCalcIP})
            if (values->allocated() && values->ub2() == L)
                values->redimPreserve(q);
    });
}

std::int32_t funCheckSchedData(Project &p) {
    return guarded(p, CheckSource, [&] {
        static const char *const poles = "ABMN";
        for (int q = 1; q <= p.nQuad; ++q)
            for (int pole = 0; pole < 4; ++pole) {
                const std::int32_t c = p.QuadTable(2 + 2 * pole, q), e = p.QuadTable(3 + 2 * pole, q);
                if (p.electrodeRow(c, e) == 0)
                    throw BlockError(std::string("Invalid ") + poles[pole] +
                                     " cable/electrode number detected for quadrupole " + std::to_string(q) +
                                     "." + p.tables.CrLf + "Cable: " + std::to_string(c) +
                                     ", Electrode: " + std::to_string(e));
            }
    });
}

std::int32_t funLoadTopography(Project &p, const std::string &text, const BlockPos &pos,
                               const TopoFormat &f) {
    return guarded(p, TopoSource, [&] {
        const auto lines = cutBlock(text, pos);
        const int L = static_cast<int>(lines.size());
        p.nTopo = L;
        p.TopoX.redim(L);
        p.TopoY.redim(L);
        p.TopoZ.redim(L);
        LineReader reader(p, TopoSource, "topography", "#topo_start", f.nCols);
        int n = 0;
        for (int k = 1; k <= L; ++k) {
            if (!reader.accept(lines[static_cast<std::size_t>(k - 1)], k))
                continue;
            ++n;
            p.TopoX(n) = reader.number(f.XCol);
            p.TopoY(n) = reader.number(f.YCol);
            p.TopoZ(n) = reader.number(f.ZCol);
        }
        p.nTopo = n;
        p.TopoX.redimPreserve(n);
        p.TopoY.redimPreserve(n);
        p.TopoZ.redimPreserve(n);
    });
}
