#include "engine/config/writer.h"
#include "engine/config/textsink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "engine/config/cells.h"
#include "engine/config/checks.h"
#include "engine/config/confignumber.h"
#include "engine/config/keys.h"
#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/core/messages.h"
#include "engine/core/numeric.h"
#include "engine/sequence/geometry.h"

namespace {

using ConfigTextSink = TextLineSink;

bool anyPresent(const DoubleVector &values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return v != -1.0; });
}

// The cable name of each electrode. An electrode whose cable index names no cable (LOADELECTRODES
// can leave such electrodes) gets a generated name of its own per index, unused by any cable, so
// that a reader keeps those electrodes on separate cables.
class CableNamer {
public:
    explicit CableNamer(const ElectrodeSet &electrodes) : electrodes_(electrodes) {}

    const WString &name(std::size_t electrode) {
        std::int64_t cable = elementOr(electrodes_.cableIndex, electrode, -1);
        if (cable >= 0 && static_cast<std::size_t>(cable) < electrodes_.cableNames.count())
            return electrodes_.cableNames[static_cast<std::size_t>(cable)];
        auto found = generated_.find(cable);
        if (found != generated_.end())
            return found->second;
        if (taken_.empty())
            for (const WString &existing : electrodes_.cableNames)
                taken_.insert(existing.units());
        WString candidate;
        do {
            candidate = WString(msg::kCableBase) + formatUnsigned(++counter_);
        } while (taken_.count(candidate.units()) != 0);
        taken_.insert(candidate.units());
        return generated_.emplace(cable, candidate).first->second;
    }

private:
    const ElectrodeSet &electrodes_;
    std::unordered_map<std::int64_t, WString> generated_;
    std::unordered_set<std::u16string> taken_;
    std::uint64_t counter_ = 0;
};

// The presence of each value group, taken once before anything is written.
struct Presence {
    bool resistance, chargeability, current, resistanceStd, chargeabilityStd;
    bool calcResistance, calcIp, calcResistanceStd, calcIpStd;
    bool conductivity, modelChargeability, sensitivity;

    Presence(const Dataset &dataset, const SolverWorkspace &workspace, const Mesh &mesh)
        : resistance(anyPresent(dataset.resistance)), chargeability(anyPresent(dataset.chargeability)),
          current(anyPresent(dataset.current)), resistanceStd(anyPresent(dataset.resistanceStd)),
          chargeabilityStd(anyPresent(dataset.chargeabilityStd)),
          calcResistance(anyPresent(workspace.calcResistance)), calcIp(anyPresent(workspace.calcIpResponse)),
          calcResistanceStd(anyPresent(workspace.calcResistanceInvStd)),
          calcIpStd(anyPresent(workspace.calcIpInvStd)), conductivity(anyPresent(mesh.conductivity)),
          modelChargeability(anyPresent(mesh.chargeability)), sensitivity(anyPresent(mesh.sensitivity)) {}
};

// A quadrupole may only name electrodes of the set, or -1 for a remote pole.
bool quadrupolesConsistent(const Dataset &dataset, const ElectrodeSet &electrodes) {
    if (dataset.count == 0)
        return true;
    if (dataset.quadrupoles.rows() != 4 || dataset.quadrupoles.columns() < dataset.count)
        return false;
    for (std::size_t r = 0; r < 4; ++r) {
        const std::int64_t *row = dataset.quadrupoles.rowData(r);
        for (std::size_t q = 0; q < dataset.count; ++q)
            if (row[q] < -1 || (row[q] >= 0 && static_cast<std::uint64_t>(row[q]) >= electrodes.count))
                return false;
    }
    return true;
}

class ConfigurationWriter {
public:
    ConfigurationWriter(ConfigTextSink &out, bool saveAsV1, const ElectrodeSet &electrodes,
                        const Dataset &dataset, const Topography &topography, const Mesh &mesh,
                        const SolverWorkspace &workspace)
        : out_(out), v1_(saveAsV1), settings_(engineSettings()), electrodes_(electrodes), dataset_(dataset),
          topography_(topography), mesh_(mesh), workspace_(workspace), present_(dataset, workspace, mesh),
          cables_(electrodes) {}

    // False when a line could not be written or the mesh could not be written (see meshBlocks).
    bool write(JobContext &job) {
        return keyLines() && out_.endLine() && electrodeBlock() && dataBlock() && surfaceBlocks() &&
               (v1_ || meshBlocks(job));
    }

private:
    using S = EngineSettings;

    // ---- Key lines ----

    ConfigTextSink &key(const char *name) { return out_ << u'#' << name << "= "; }
    bool title(const char *text) { return (out_ << text).endLine(); }
    bool fixed(const char *line) { return (out_ << line).endLine(); }
    bool flagLine(const char *name, bool value) { return (key(name) << (value ? "1" : "2")).endLine(); }
    bool countLine(const char *name, std::int64_t value) {
        return key(name).unsignedNumber(static_cast<std::uint64_t>(value)).endLine();
    }
    bool columnLine(const char *name, std::int64_t column) {
        return key(name).signedNumber(column).endLine();
    }
    bool realLine(const char *name, double value) { return key(name).real(value).endLine(); }
    bool realListLine(const char *name, const DoubleVector &values) {
        return key(name).realList(values).endLine();
    }
    bool integerListLine(const char *name, const IndexVector &values) {
        return (key(name) << formatIntegerList(values, "DEF", "DEF")).endLine();
    }

    // The title line, then every section with its title and the lines of its keys that the layout
    // writes, in the order of the key table.
    bool keyLines() {
        if (!fixed("#Quarvo_VRK"))
            return false;
        const unsigned layout = v1_ ? LayoutV1 : LayoutV2;
        for (KeySection section : kKeySections) {
            const char *heading = sectionTitle(section);
            if (heading && !title(heading))
                return false;
            for (const ConfigKey &row : configKeys())
                if (row.section == section && (row.layouts & layout) != 0 && !keyLine(row))
                    return false;
        }
        return true;
    }

    bool keyLine(const ConfigKey &row) {
        switch (row.write) {
        case KeyWrite::Never:
        case KeyWrite::WithAnomalyLines:
            return true;
        case KeyWrite::Value:
            return valueLine(row);
        case KeyWrite::Fixed:
            return (key(row.key) << row.fixedText).endLine();
        case KeyWrite::BlockColumn:
            return columnLine(row.key, blockColumn(row));
        case KeyWrite::ValueOrMinusOne: {
            const DoubleVector &list = settings_.*std::get<DoubleVector S::*>(row.member);
            return list.isEmpty() ? columnLine(row.key, -1) : realListLine(row.key, list);
        }
        case KeyWrite::UnlessEmpty: {
            const DoubleVector &list = settings_.*std::get<DoubleVector S::*>(row.member);
            return list.isEmpty() || realListLine(row.key, list);
        }
        case KeyWrite::Version:
            return (key(row.key) << (v1_ ? "1.0.0" : kProgramVersion)).endLine();
        case KeyWrite::Date:
            return dateLine(row.key);
        case KeyWrite::AnomalyLines:
            return anomalyLines();
        case KeyWrite::MeshNodeCount:
            return meshNodeCountLine(row);
        case KeyWrite::EntityColumns:
            return entityColumnsLine(row.key);
        case KeyWrite::EntityNames:
            return settings_.modelEntityCol.isEmpty() ||
                   (key(row.key) << formatTextList(settings_.*std::get<WStringList S::*>(row.member), "DEF",
                                                   "DEF"))
                       .endLine();
        }
        return false;
    }

    // A member's value in the form its type is written: flags 1 or 2, integers unsigned.
    bool valueLine(const ConfigKey &row) {
        return std::visit(
            [&](auto member) {
                using M = decltype(member);
                if constexpr (std::is_same_v<M, bool S::*>)
                    return flagLine(row.key, settings_.*member);
                else if constexpr (std::is_same_v<M, std::int64_t S::*>)
                    return countLine(row.key, settings_.*member);
                else if constexpr (std::is_same_v<M, double S::*>)
                    return realLine(row.key, settings_.*member);
                else if constexpr (std::is_same_v<M, DoubleVector S::*>)
                    return realListLine(row.key, settings_.*member);
                else if constexpr (std::is_same_v<M, IndexVector S::*>)
                    return integerListLine(row.key, settings_.*member);
                else
                    return false;
            },
            row.member);
    }

    bool dateLine(const char *name) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char date[64];
        std::snprintf(date, sizeof date, "%04d/%02d/%02d ", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday);
        return (key(name) << date).endLine();
    }

    bool present(ColumnGroup group) const {
        const Presence &p = present_;
        switch (group) {
        case ColumnGroup::Always:
            return true;
        case ColumnGroup::Resistance:
            return p.resistance;
        case ColumnGroup::Chargeability:
            return p.chargeability;
        case ColumnGroup::Current:
            return p.current;
        case ColumnGroup::ResistanceStd:
            return p.resistanceStd;
        case ColumnGroup::ChargeabilityStd:
            return p.chargeabilityStd;
        case ColumnGroup::CalcResistance:
            return p.calcResistance;
        case ColumnGroup::CalcIp:
            return p.calcIp;
        case ColumnGroup::CalcResistanceStd:
            return p.calcResistanceStd;
        case ColumnGroup::CalcIpStd:
            return p.calcIpStd;
        case ColumnGroup::Conductivity:
            return p.conductivity;
        case ColumnGroup::ModelChargeability:
            return p.modelChargeability;
        case ColumnGroup::Sensitivity:
            return p.sensitivity;
        }
        return false;
    }

    // The next column of the row's block, counted from 1; -1 when the block leaves the row's value
    // group out (the #data block has no columns at all without quadrupoles).
    std::int64_t blockColumn(const ConfigKey &row) {
        const bool filled = row.block != ColumnBlock::Data || dataset_.count > 0;
        if (!filled || !present(row.group))
            return -1;
        return nextColumn_[static_cast<std::size_t>(row.block)]++;
    }

    // The entity columns follow the model block's value columns.
    bool entityColumnsLine(const char *name) {
        const std::size_t entities = settings_.modelEntityCol.count();
        if (entities == 0)
            return true;
        const std::int64_t first = nextColumn_[static_cast<std::size_t>(ColumnBlock::Model)];
        IndexVector columns;
        if (!columns.allocate(entities))
            return false;
        for (std::size_t e = 0; e < entities; ++e)
            columns[e] = first + static_cast<std::int64_t>(e);
        return integerListLine(name, columns);
    }

    // A mesh that holds a model gives the node counts of its own rows, without a blank after "=".
    bool meshNodeCountLine(const ConfigKey &row) {
        if (mesh_.conductivity.isEmpty())
            return countLine(row.key, settings_.*std::get<std::int64_t S::*>(row.member));
        const std::uint64_t sizes[] = {mesh_.nx, mesh_.ny, mesh_.nz};
        const std::uint64_t size = sizes[row.axis];
        return (out_ << u'#' << row.key << "=").unsignedNumber(size >= 2 ? size - 2 : 0).endLine();
    }

    static const char *keyOfKind(KeyKind kind) {
        for (const ConfigKey &row : configKeys())
            if (row.kind == kind)
                return row.key;
        return "";
    }

    // One line per column of a box list: the leading flat-grid flag picks the key and is left out.
    bool boxAnomalies(const DoubleMatrix &boxes, const char *plainKey, const char *flatKey) {
        for (std::size_t c = 0; c < boxes.columns(); ++c) {
            DoubleVector column = matrixColumn(boxes, c);
            double flag = column.isEmpty() ? 0.0 : column[0];
            bool flat = std::isnan(flag) ? false : std::trunc(flag) != 0.0;
            column.removeAt(0);
            if (!realListLine(flat ? flatKey : plainKey, column))
                return false;
        }
        return true;
    }

    // The box lists, then the boreholes (V1 writes them as res_anomaly lines of eight values).
    bool anomalyLines() {
        const char *resKey = keyOfKind(KeyKind::ResAnomaly);
        if (!boxAnomalies(settings_.resAnomalyBoxes, resKey, keyOfKind(KeyKind::ResAnomalyFlat)) ||
            !boxAnomalies(settings_.ipAnomalyBoxes, keyOfKind(KeyKind::IpAnomaly),
                          keyOfKind(KeyKind::IpAnomalyFlat)))
            return false;
        const char *boreholeKey = v1_ ? resKey : keyOfKind(KeyKind::BoreholeAnomaly);
        const DoubleMatrix &boreholes = settings_.boreholeResAnomalies;
        for (std::size_t c = 0; c < boreholes.columns(); ++c)
            if (!realListLine(boreholeKey, matrixColumn(boreholes, c)))
                return false;
        return true;
    }

    // ---- Blocks ----

    bool electrodeBlock() {
        if (!fixed("#elec_start") ||
            !title("! \tCable\tID\tX(m)\tY(m)\tZ(m)\tTerr_Elev(m)\tElec_Type\tTX\tRX\tSkip\tRoll"))
            return false;
        const ElectrodeSet &e = electrodes_;
        auto yesNo = [](const ByteVector &flags, std::size_t i) {
            return elementOr(flags, i, 1) != 0 ? "1" : "2";
        };
        for (std::size_t i = 0; i < e.count; ++i) {
            std::int64_t type = elementOr(e.isBorehole, i, 0) != 0 ? 1 : 2;
            if (elementOr(e.isRemote, i, 0) != 0)
                type = -type;
            out_ << cables_.name(i) << u'\t';
            out_.unsignedNumber(static_cast<std::uint64_t>(elementOr(e.electrodeNumber, i, -1)) + 1) << u'\t';
            out_.real(elementOr(e.x, i, 0.0)) << u'\t';
            out_.real(elementOr(e.y, i, 0.0)) << u'\t';
            out_.real(elementOr(e.z, i, 0.0)) << u'\t';
            out_.real(elementOr(e.terrainElevation, i, 0.0)) << u'\t';
            out_.signedNumber(type) << u'\t' << yesNo(e.canTransmit, i) << u'\t' << yesNo(e.canReceive, i)
                                    << u'\t' << yesNo(e.skip, i) << u'\t' << yesNo(e.roll, i);
            if (!out_.endLine())
                return false;
        }
        return fixed("#elec_end");
    }

    // Pseudo-position of a quadrupole: mean x and y of its electrodes that are neither a remote pole
    // nor a remote electrode, and their mean z lowered by a third of the diagonal of their
    // horizontal extent. A quadrupole without such electrodes uses every electrode it names, and
    // the origin when it names none.
    void pseudoPosition(const std::int64_t (&poles)[4], double &x, double &y, double &z) const {
        for (int pass = 0; pass < 2; ++pass) {
            PolePosition points[4];
            int n = 0;
            for (std::int64_t pole : poles) {
                if (pole < 0)
                    continue;
                std::size_t i = static_cast<std::size_t>(pole);
                if (pass == 0 && elementOr(electrodes_.isRemote, i, 0) != 0)
                    continue;
                points[n++] = {elementOr(electrodes_.x, i, 0.0), elementOr(electrodes_.y, i, 0.0),
                               elementOr(electrodes_.z, i, 0.0)};
            }
            if (n == 0)
                continue;
            meanBelow(points, n, 1.0, x, y, z);
            if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
                return;
            // Positions near the double range overflow the sums and the squares: the same steps on a
            // quarter of every position cannot, and only a depth beyond the range itself stays out of
            // reach, written as the largest finite value.
            meanBelow(points, n, 0.25, x, y, z);
            x = scaledBack(x);
            y = scaledBack(y);
            z = scaledBack(z);
            return;
        }
        x = y = z = 0.0;
    }

    struct PolePosition {
        double x = 0, y = 0, z = 0;
    };

    // The mean of the points, times scale, lowered by a third of the diagonal of their horizontal extent
    // (the scale is a power of two, so that it changes no digit).
    static void meanBelow(const PolePosition (&points)[4], int n, double scale, double &x, double &y,
                          double &z) {
        double sx = 0, sy = 0, sz = 0;
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        for (int k = 0; k < n; ++k) {
            const double px = points[k].x * scale, py = points[k].y * scale;
            sx += px;
            sy += py;
            sz += points[k].z * scale;
            xmin = k == 0 ? px : std::min(xmin, px);
            xmax = k == 0 ? px : std::max(xmax, px);
            ymin = k == 0 ? py : std::min(ymin, py);
            ymax = k == 0 ? py : std::max(ymax, py);
        }
        const double dx = xmax - xmin, dy = ymax - ymin;
        const double d = scale == 1.0 ? std::sqrt(dx * dx + dy * dy) : std::hypot(dx, dy);
        x = sx / n;
        y = sy / n;
        z = sz / n - d / 3.0;
    }

    // A value of meanBelow at a quarter scale, back at full scale.
    static double scaledBack(double quarter) {
        constexpr double kLargest = std::numeric_limits<double>::max();
        return std::clamp(quarter * 4.0, -kLargest, kLargest);
    }

    bool dataBlock() {
        if (dataset_.count == 0)
            return true;
        if (!fixed("#data_start") || !dataTitle())
            return false;
        for (std::size_t q = 0; q < dataset_.count; ++q)
            if (!dataRow(q))
                return false;
        return fixed("#data_end");
    }

    // The column titles: electrodes, position and K, then a title for each value column present.
    bool dataTitle() {
        const Presence &p = present_;
        out_ << "!\tID\tC_A\tE_A\tC_B\tE_B\tC_M\tE_M\tC_N\tE_N"
             << "\tX\tY\tZ\tK";
        if (p.resistance)
            out_ << (settings_.dataAppres ? "\t\tRES" : "\t\tAPPRES");
        if (p.chargeability)
            out_ << "\t\tIP";
        if (p.current)
            out_ << "\t\tI(mA)";
        out_ << "\t\tSkip";
        if (p.resistanceStd)
            out_ << "\t\tStdDev_RES";
        if (p.chargeabilityStd)
            out_ << "\t\tStdDev_IP";
        if (p.calcResistance)
            out_ << "\t\tCalc_RES";
        if (p.calcIp)
            out_ << "\t\tCalc_IP";
        if (p.calcResistanceStd)
            out_ << "\t\tCalc_StdDev_RES";
        if (p.calcIpStd)
            out_ << "\t\tCalc_StdDev_IP";
        return out_.endLine();
    }

    // One quadrupole: its number, electrodes, position and K, measured values, calculated values.
    bool dataRow(std::size_t q) {
        std::int64_t poles[4];
        for (std::size_t r = 0; r < 4; ++r)
            poles[r] = dataset_.quadrupoles(r, q);
        out_.unsignedNumber(q + 1);
        dataRowElectrodes(poles);
        const double k = dataRowPosition(poles);
        dataRowValues(q, k);
        dataRowCalculated(q, k);
        return out_.endLine();
    }

    // Cable and number of each electrode; a remote pole is "REM" 1.
    void dataRowElectrodes(const std::int64_t (&poles)[4]) {
        for (std::int64_t pole : poles) {
            if (pole < 0)
                out_ << "\tREM\t1";
            else
                out_ << u'\t' << cables_.name(static_cast<std::size_t>(pole)) << u'\t';
            if (pole >= 0)
                out_.unsignedNumber(static_cast<std::uint64_t>(elementOr(
                                        electrodes_.electrodeNumber, static_cast<std::size_t>(pole), -1)) +
                                    1);
        }
    }

    // The pseudo-position and the geometric factor K, which is returned for the values.
    double dataRowPosition(const std::int64_t (&poles)[4]) {
        double x = 0, y = 0, z = 0;
        pseudoPosition(poles, x, y, z);
        const double k = geometricFactor(electrodes_, poles[0], poles[1], poles[2], poles[3]);
        out_ << u'\t';
        out_.real(x) << u'\t';
        out_.real(y) << u'\t';
        out_.real(z) << u'\t';
        out_.real(k);
        return k;
    }

    // The measured values and the skip flag.
    void dataRowValues(std::size_t q, double k) {
        const Presence &p = present_;
        const Dataset &d = dataset_;
        // Apparent resistivities are resistances times K; the absent marker -1 stays -1.
        double r = elementOr(d.resistance, q, -1.0);
        double s = elementOr(d.resistanceStd, q, -1.0);
        if (!settings_.dataAppres) {
            if (r != -1.0)
                r *= k;
            if (s >= 0.0)
                s *= k;
        }
        if (p.resistance)
            (out_ << u'\t').real(r);
        if (p.chargeability)
            (out_ << u'\t').real(elementOr(d.chargeability, q, -1.0));
        if (p.current)
            (out_ << u'\t').real(elementOr(d.current, q, -1.0));
        out_ << (elementOr(d.skip, q, 0) != 0 ? "\t1" : "\t0");
        if (p.resistanceStd)
            (out_ << u'\t').real(s);
        if (p.chargeabilityStd)
            (out_ << u'\t').real(elementOr(d.chargeabilityStd, q, -1.0));
    }

    // The values of the last model calculation.
    void dataRowCalculated(std::size_t q, double k) {
        const Presence &p = present_;
        const SolverWorkspace &w = workspace_;
        const bool resistances = settings_.dataAppres;
        // A modelled deviation is stored as its inverse; 0 (none) and the absent marker -1 are
        // written as -1.
        auto deviation = [resistances](double inverse, double factor, ConfigTextSink &out) {
            if (inverse == 0.0 || inverse == -1.0)
                out << "-1";
            else
                out.real(resistances ? 1.0 / inverse : factor / inverse);
        };
        if (p.calcResistance)
            (out_ << u'\t').real(elementOr(w.calcResistance, q, -1.0));
        if (p.calcIp) {
            double response = elementOr(w.calcIpResponse, q, -1.0);
            double resistance = elementOr(w.calcResistance, q, -1.0);
            out_ << u'\t';
            if (response == -1 || resistance == -1)
                out_ << "-1"; // nothing was calculated: stays absent rather than becoming a number
            else if (std::fabs(response) > 1e-10)
                out_.real(-(response / resistance) * settings_.dataIpScale);
            else
                out_ << "0";
        }
        if (p.calcResistanceStd) {
            out_ << u'\t';
            deviation(elementOr(w.calcResistanceInvStd, q, -1.0), k, out_);
        }
        if (p.calcIpStd) {
            out_ << u'\t';
            deviation(elementOr(w.calcIpInvStd, q, -1.0), k, out_);
        }
    }

    bool surfaceRows(std::size_t s) {
        const Topography &t = topography_;
        std::size_t points = t.surfaceX[s].count();
        points = std::min(points, s < t.surfaceY.count() ? t.surfaceY[s].count() : 0);
        points = std::min(points, s < t.surfaceZ.count() ? t.surfaceZ[s].count() : 0);
        for (std::size_t i = 0; i < points; ++i) {
            out_.real(t.surfaceX[s][i]) << u'\t';
            out_.real(t.surfaceY[s][i]) << u'\t';
            out_.real(t.surfaceZ[s][i]);
            if (!out_.endLine())
                return false;
        }
        return true;
    }

    // The ground surfaces as #topo blocks, then every other surface as a #layer block, each group
    // in surface order.
    bool surfaceBlocks() {
        const Topography &t = topography_;
        for (int pass = 0; pass < 2; ++pass) {
            const bool ground = pass == 0;
            for (std::size_t s = 0; s < t.surfaceX.count(); ++s) {
                if ((elementOr(t.isTopography, s, 0) != 0) != ground)
                    continue;
                if (!fixed(ground ? "#topo_start" : "#layer_start") || !title("! X\tY\tZ") ||
                    !surfaceRows(s) || !fixed(ground ? "#topo_end" : "#layer_end"))
                    return false;
            }
        }
        return true;
    }

    // The mesh without its ghost positions and the model of its cells.
    bool meshBlocks(JobContext &job) {
        ModelCellSelection cells;
        if (!extractModelCells(job, mesh_, /*foregroundOnly=*/false, /*dropGhostNodes=*/true, nullptr,
                               /*keepGhostNodes=*/false, cells))
            return false;
        if (!cells.nodeX.isEmpty()) {
            if (!fixed("#mesh_node_start") || !title("!\t\tX\tY\tZ\tType"))
                return false;
            for (std::size_t n = 0; n < cells.nodeX.count(); ++n) {
                out_.real(cells.nodeX[n]) << u'\t';
                out_.real(cells.nodeY[n]) << u'\t';
                out_.real(cells.nodeZ[n]) << u'\t';
                out_.unsignedNumber(static_cast<std::uint64_t>(cells.nodeType[n]));
                if (!out_.endLine())
                    return false;
            }
            if (!fixed("#mesh_node_end"))
                return false;
        }
        if (cells.cellConductivity.isEmpty())
            return true;

        const std::size_t entities = cells.cellEntities.rows();
        if (cells.cellEntities.hasData() && entities != mesh_.entityNames.count())
            return false;
        const Presence &p = present_;
        // The title stays a comment line whatever columns the model has.
        if (!fixed("#model_start"))
            return false;
        out_ << "!";
        if (p.conductivity)
            out_ << "\tRES";
        if (p.modelChargeability)
            out_ << "\tIP";
        if (p.sensitivity)
            out_ << "\tSENSITIVITY";
        if (cells.cellEntities.hasData())
            for (std::size_t e = 0; e < entities; ++e)
                out_ << u'\t' << mesh_.entityNames[e];
        if (!out_.endLine())
            return false;
        const bool ip = p.modelChargeability && !cells.cellChargeability.isEmpty();
        const bool sensitivity = p.sensitivity && !cells.cellSensitivity.isEmpty();
        for (std::size_t c = 0; c < cells.cellConductivity.count(); ++c) {
            if (p.conductivity)
                out_.real(1.0 / cells.cellConductivity[c]);
            if (ip)
                (out_ << u'\t').real(cells.cellChargeability[c] * settings_.dataIpScale);
            if (sensitivity)
                (out_ << u'\t').real(cells.cellSensitivity[c]);
            if (cells.cellEntities.hasData())
                for (std::size_t e = 0; e < entities; ++e)
                    (out_ << u'\t').real(cells.cellEntities(e, c));
            if (!out_.endLine())
                return false;
        }
        return fixed("#model_end");
    }

    ConfigTextSink &out_;
    const bool v1_;
    const EngineSettings &settings_;
    const ElectrodeSet &electrodes_;
    const Dataset &dataset_;
    const Topography &topography_;
    const Mesh &mesh_;
    const SolverWorkspace &workspace_;
    const Presence present_;
    CableNamer cables_;
    // The next column of each block's key lines.
    std::array<std::int64_t, 7> nextColumn_{1, 1, 1, 1, 1, 1, 1};
};

} // namespace

bool writeConfiguration(JobContext &job, const FilePath &path, bool saveAsV1, const ElectrodeSet &electrodes,
                        const Dataset &dataset, const Topography &topography, const Mesh &mesh,
                        const SolverWorkspace &workspace, const InversionState &) {
    if (!job.setTotalSteps(0))
        return false;
    const WString cannotSave = WString(msg::kCannotSave) + path.text();
    if (!quadrupolesConsistent(dataset, electrodes))
        return failJob(job, cannotSave);

    TextOutFile file;
    if (!file.open(path))
        return failJob(job, cannotSave);
    ConfigTextSink sink(file);
    ConfigurationWriter writer(sink, saveAsV1, electrodes, dataset, topography, mesh, workspace);
    bool written = writer.write(job) && sink.flush();
    bool closed = file.close();
    if (!written || !closed)
        return failJob(job, cannotSave);
    return job.markComplete();
}
