#include "engine/mesh/startmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "engine/core/messages.h"
#include "engine/core/numeric.h"

namespace {

// Sub-cell corner lattice: points (p, q, r), each 0 .. kAnomalySubdivisions - 1, at the parameters
// p / divisions, q / divisions, r / divisions; sub-cell (a, b, c) has the lattice points
// (a or a + 1, b or b + 1, c or c + 1) as its corners.
constexpr std::size_t kSide = kAnomalySubdivisions;
constexpr std::size_t kSampledSide = kAnomalySubdivisions - 1;
constexpr std::size_t kLatticeSize = kSide * kSide * kSide;
constexpr std::size_t kSampledCount = kSampledSide * kSampledSide * kSampledSide;

constexpr std::size_t latticeIndex(std::size_t p, std::size_t q, std::size_t r) {
    return p + kSide * (q + kSide * r);
}

// The one interpolation step of the sub-cell corners; the lattice and subCellCorner both use it so
// that their points agree to the last bit.
inline double lerp(double p, double q, double s) {
    return p + (q - p) * s;
}

inline double trilinear(const CellCornerPoints &c, std::size_t axis, double u, double v, double w) {
    double upper = lerp(lerp(c[0][axis], c[1][axis], u), lerp(c[2][axis], c[3][axis], u), v);
    double lower = lerp(lerp(c[4][axis], c[5][axis], u), lerp(c[6][axis], c[7][axis], u), v);
    return lerp(lower, upper, w);
}

struct Box {
    double lo[3];
    double hi[3];
};

// Per axis the smallest and largest corner coordinate; NaN for both when a corner has NaN there, so
// that every comparison with the range fails as it does for that corner.
struct CornerRange {
    double lo[3];
    double hi[3];
    double tolerance[3]; // bound of the rounding of an interpolated point on the axis

    void compute(const CellCornerPoints &c) {
        for (std::size_t d = 0; d < 3; ++d) {
            double mn = c[0][d], mx = c[0][d];
            bool nan = false;
            for (const MeshPoint &p : c) {
                nan = nan || std::isnan(p[d]);
                mn = std::min(mn, p[d]);
                mx = std::max(mx, p[d]);
            }
            if (nan)
                mn = mx = std::numeric_limits<double>::quiet_NaN();
            // Three nested interpolations stay within a few units of the last place of the largest
            // magnitude; the margin is far wider than that.
            tolerance[d] = 1e-12 * std::max(std::fabs(mn), std::fabs(mx)) + 1e-290;
            lo[d] = mn;
            hi[d] = mx;
        }
    }
};

// The interpolated lattice of one cell, one array per axis.
class Lattice {
public:
    bool allocate() {
        try {
            for (std::vector<double> &axis : coordinates_)
                axis.resize(kLatticeSize);
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    void build(const CellCornerPoints &c, const double *fraction) {
        double edge[4][kSide];
        double upper[kSide * kSide];
        double lower[kSide * kSide];
        for (std::size_t d = 0; d < 3; ++d) {
            for (std::size_t e = 0; e < 4; ++e)
                for (std::size_t p = 0; p < kSide; ++p)
                    edge[e][p] = lerp(c[2 * e][d], c[2 * e + 1][d], fraction[p]);
            for (std::size_t q = 0; q < kSide; ++q)
                for (std::size_t p = 0; p < kSide; ++p) {
                    upper[p + kSide * q] = lerp(edge[0][p], edge[1][p], fraction[q]);
                    lower[p + kSide * q] = lerp(edge[2][p], edge[3][p], fraction[q]);
                }
            double *out = coordinates_[d].data();
            for (std::size_t r = 0; r < kSide; ++r)
                for (std::size_t pq = 0; pq < kSide * kSide; ++pq)
                    out[pq + kSide * kSide * r] = lerp(lower[pq], upper[pq], fraction[r]);
        }
    }

    // held[latticeIndex(a, b, c)] = 1 for the sampled sub-cells whose eight corners all lie in the
    // box (bounds included), else 0.
    void heldSubCells(const Box &box, std::vector<std::uint8_t> &held) const {
        const double *x = coordinates_[0].data();
        const double *y = coordinates_[1].data();
        const double *z = coordinates_[2].data();
        for (std::size_t n = 0; n < kLatticeSize; ++n)
            held[n] = box.lo[0] <= x[n] && x[n] <= box.hi[0] && box.lo[1] <= y[n] && y[n] <= box.hi[1] &&
                      box.lo[2] <= z[n] && z[n] <= box.hi[2];
        // A sub-cell's corners are its lattice point and the next ones along each axis: combine
        // neighbours one axis at a time.
        for (std::size_t n = 0; n + 1 < kLatticeSize; ++n)
            held[n] &= held[n + 1];
        for (std::size_t n = 0; n + kSide < kLatticeSize; ++n)
            held[n] &= held[n + kSide];
        for (std::size_t n = 0; n + kSide * kSide < kLatticeSize; ++n)
            held[n] &= held[n + kSide * kSide];
    }

private:
    std::vector<double> coordinates_[3];
};

bool countsFit(std::size_t cx, std::size_t cy, std::size_t cz, std::size_t &cells) {
    if (cy != 0 && cx > std::numeric_limits<std::size_t>::max() / cy)
        return false;
    std::size_t xy = cx * cy;
    if (cz != 0 && xy > std::numeric_limits<std::size_t>::max() / cz)
        return false;
    cells = xy * cz;
    return true;
}

bool badParameter() {
    logError(WString("Error: Bad Parameter"));
    return false;
}

bool memoryError() {
    logError(WString("Error: Memory"));
    return false;
}

// Every corner row of every cell names a node that exists.
bool cornersValid(const Mesh &mesh, std::size_t cells) {
    if (mesh.cellCorners.rows() != 8 || mesh.cellCorners.columns() != cells || mesh.nodes.rows() < 3)
        return false;
    const auto nodeCount = static_cast<std::uint64_t>(mesh.nodes.columns());
    for (std::size_t r = 0; r < 8; ++r) {
        const std::int64_t *row = mesh.cellCorners.rowData(r);
        for (std::size_t c = 0; c < cells; ++c)
            if (static_cast<std::uint64_t>(row[c]) >= nodeCount)
                return false;
    }
    return true;
}

// The anomaly values of one cell after another: the cell's corners, the anomalies that may hold
// some of its sub-cells, the sub-cells each one takes, and the volume mix of their values.
class AnomalySampler {
public:
    AnomalySampler(const Mesh &mesh, const DoubleVector &xAxis, const DoubleVector &yAxis,
                   const DoubleVector &zAxis, const ByteVector &flatFlags, const DoubleVector &values)
        : mesh_(mesh), xAxis_(xAxis), yAxis_(yAxis), zAxis_(zAxis), flatFlags_(flatFlags), values_(values),
          anomalies_(values.count()) {
        for (std::uint8_t f : flatFlags)
            (f != 0 ? anyFlat_ : anyReal_) = true;
    }

    bool needsRealCorners() const { return anyReal_; }

    // The scratch lists and the boxes. False when memory runs out.
    bool prepare(const DoubleMatrix &boxes) {
        try {
            box_.resize(anomalies_);
            candidates_.reserve(anomalies_);
            counts_.resize(anomalies_ + 1);
            winner_.resize(kLatticeSize);
            held_.resize(kLatticeSize);
        } catch (const std::bad_alloc &) {
            return false;
        }
        if (!lattices_[0].allocate() || !lattices_[1].allocate())
            return false;
        for (std::size_t n = 0; n < anomalies_; ++n)
            for (std::size_t d = 0; d < 3; ++d) {
                box_[n].lo[d] = boxes(2 * d, n);
                box_[n].hi[d] = boxes(2 * d + 1, n);
            }
        for (std::size_t p = 0; p < kSide; ++p)
            fraction_[p] = static_cast<double>(p) / static_cast<double>(kAnomalySubdivisions);
        return true;
    }

    // The value of cell (i, j, k) numbered `cell`, whose own value is `own`.
    double cellValue(std::size_t i, std::size_t j, std::size_t k, std::size_t cell, double own) {
        loadCorners(i, j, k, cell);
        if (outsideEveryAnomaly())
            return own;
        const std::size_t lastEnclosing = findCandidates();
        if (candidates_.empty())
            return own;
        if (lastEnclosing + 1 == candidates_.size())
            return values_[candidates_.back()];
        sampleSubCells(lastEnclosing);
        return mixedValue(own);
    }

private:
    // The cell's own corners and its corners on the flat grid, with their ranges.
    void loadCorners(std::size_t i, std::size_t j, std::size_t k, std::size_t cell) {
        if (anyReal_) {
            for (std::size_t r = 0; r < 8; ++r) {
                auto node = static_cast<std::size_t>(mesh_.cellCorners(r, cell));
                for (std::size_t d = 0; d < 3; ++d)
                    corners_[0][r][d] = mesh_.nodes(d, node);
            }
            range_[0].compute(corners_[0]);
        }
        if (anyFlat_) {
            for (std::size_t r = 0; r < 8; ++r)
                corners_[1][r] = {xAxis_[i + (r & 1u)], yAxis_[j + ((r >> 1) & 1u)],
                                  zAxis_[r < 4 ? k + 1 : k]};
            range_[1].compute(corners_[1]);
        }
    }

    // The cell keeps its value when, on one side, every anomaly's box ends at or before all of the
    // cell's corners.
    bool outsideEveryAnomaly() const {
        bool beyondSide[6] = {true, true, true, true, true, true};
        for (std::size_t n = 0; n < anomalies_; ++n) {
            const CornerRange &c = range_[flatFlags_[n] != 0 ? 1 : 0];
            for (std::size_t d = 0; d < 3; ++d) {
                beyondSide[2 * d] = beyondSide[2 * d] && box_[n].lo[d] >= c.hi[d];
                beyondSide[2 * d + 1] = beyondSide[2 * d + 1] && box_[n].hi[d] <= c.lo[d];
            }
        }
        return std::any_of(std::begin(beyondSide), std::end(beyondSide), [](bool b) { return b; });
    }

    // Anomalies clear of the cell by more than the rounding of an interpolated point hold none of its
    // sub-cells; one that encloses the cell with that margin holds all of them. Gives the position
    // in the candidates of the last enclosing one, or the anomaly count when none encloses the cell.
    std::size_t findCandidates() {
        candidates_.clear();
        std::size_t lastEnclosing = anomalies_;
        for (std::size_t n = 0; n < anomalies_; ++n) {
            const CornerRange &c = range_[flatFlags_[n] != 0 ? 1 : 0];
            bool clear = false, encloses = true;
            for (std::size_t d = 0; d < 3; ++d) {
                const double t = c.tolerance[d];
                clear = clear || c.hi[d] < box_[n].lo[d] - t || c.lo[d] > box_[n].hi[d] + t;
                encloses = encloses && c.lo[d] >= box_[n].lo[d] + t && c.hi[d] <= box_[n].hi[d] - t;
            }
            if (clear)
                continue;
            if (encloses)
                lastEnclosing = candidates_.size();
            candidates_.push_back(n); // capacity reserved for every anomaly
        }
        return lastEnclosing;
    }

    // Every sub-cell takes the last candidate that holds it (the last enclosing one holds all).
    void sampleSubCells(std::size_t lastEnclosing) {
        std::size_t first = 0;
        std::fill(winner_.begin(), winner_.end(), 0);
        if (lastEnclosing < candidates_.size()) {
            std::fill(winner_.begin(), winner_.end(), lastEnclosing + 1);
            first = lastEnclosing + 1;
        }
        bool built[2] = {false, false};
        for (std::size_t m = first; m < candidates_.size(); ++m) {
            const std::size_t n = candidates_[m];
            const std::size_t set = flatFlags_[n] != 0 ? 1 : 0;
            if (!built[set]) {
                lattices_[set].build(corners_[set], fraction_);
                built[set] = true;
            }
            lattices_[set].heldSubCells(box_[n], held_);
            for (std::size_t s = 0; s < kLatticeSize; ++s)
                if (held_[s])
                    winner_[s] = m + 1;
        }
    }

    // Volume mix: each value weighted by the share of the sub-cells that took it; exactly the value
    // when they all took the same one.
    double mixedValue(double own) {
        std::fill(counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(candidates_.size() + 1), 0);
        for (std::size_t c = 0; c < kSampledSide; ++c)
            for (std::size_t b = 0; b < kSampledSide; ++b)
                for (std::size_t a = 0; a < kSampledSide; ++a)
                    ++counts_[winner_[latticeIndex(a, b, c)]];
        auto valueOf = [&](std::size_t w) { return w == 0 ? own : values_[candidates_[w - 1]]; };
        bool uniform = true;
        double firstValue = 0;
        bool seen = false;
        for (std::size_t w = 0; w <= candidates_.size(); ++w) {
            if (counts_[w] == 0)
                continue;
            if (!seen) {
                firstValue = valueOf(w);
                seen = true;
            } else if (!(valueOf(w) == firstValue)) {
                uniform = false;
            }
        }
        if (uniform)
            return firstValue;
        double mix = 0;
        for (std::size_t w = 0; w <= candidates_.size(); ++w)
            if (counts_[w] != 0)
                mix += static_cast<double>(counts_[w]) / static_cast<double>(kSampledCount) * valueOf(w);
        return mix;
    }

    const Mesh &mesh_;
    const DoubleVector &xAxis_, &yAxis_, &zAxis_;
    const ByteVector &flatFlags_;
    const DoubleVector &values_;
    const std::size_t anomalies_;
    bool anyFlat_ = false, anyReal_ = false;
    std::vector<Box> box_;
    std::vector<std::size_t> candidates_; // anomalies that may hold a sub-cell of the current cell
    std::vector<std::size_t> counts_;     // per candidate + 1 (0: the cell's own value)
    std::vector<std::size_t> winner_;     // per sub-cell: 0 or 1 + position in candidates
    std::vector<std::uint8_t> held_;
    Lattice lattices_[2]; // 0: real corners, 1: flat corners
    double fraction_[kSide];
    CellCornerPoints corners_[2];
    CornerRange range_[2];
};

} // namespace

bool subCellCorner(std::size_t a, std::size_t b, std::size_t c, std::size_t divisions, unsigned cornerType,
                   const CellCornerPoints &corners, MeshPoint &out) {
    if (divisions == 0 || cornerType > 7)
        return false;
    const double n = static_cast<double>(divisions);
    const double u = static_cast<double>(a + (cornerType & 1u)) / n;
    const double v = static_cast<double>(b + ((cornerType >> 1) & 1u)) / n;
    const double w = static_cast<double>(c + (cornerType < 4 ? 1u : 0u)) / n;
    for (std::size_t d = 0; d < 3; ++d)
        out[d] = trilinear(corners, d, u, v, w);
    return true;
}

bool assignAnomalyValues(const Mesh &mesh, std::size_t cx, std::size_t cy, std::size_t cz,
                         const DoubleVector &xAxis, const DoubleVector &yAxis, const DoubleVector &zAxis,
                         const ByteVector &flatFlags, const DoubleMatrix &boxes, const DoubleVector &values,
                         DoubleVector &target) {
    const std::size_t anomalies = values.count();
    std::size_t cells = 0;
    if (!countsFit(cx, cy, cz, cells) || target.count() != cells || flatFlags.count() != anomalies)
        return badParameter();
    if (anomalies == 0)
        return true;
    if (boxes.rows() != 6 || boxes.columns() != anomalies)
        return badParameter();
    if (cells == 0)
        return true;
    if (xAxis.count() <= cx || yAxis.count() <= cy || zAxis.count() <= cz)
        return badParameter();
    AnomalySampler sampler(mesh, xAxis, yAxis, zAxis, flatFlags, values);
    if (sampler.needsRealCorners() && !cornersValid(mesh, cells))
        return badParameter();
    if (!sampler.prepare(boxes))
        return memoryError();
    for (std::size_t k = 0; k < cz; ++k)
        for (std::size_t j = 0; j < cy; ++j)
            for (std::size_t i = 0; i < cx; ++i) {
                const std::size_t cell = i + cx * (j + cy * k);
                target[cell] = sampler.cellValue(i, j, k, cell, target[cell]);
            }
    return true;
}

bool buildStartingModel(JobContext &job, Mesh &mesh, const DoubleVector &xAxis, const DoubleVector &yAxis,
                        const DoubleVector &zAxis, const IndexVector &levels, bool topSurfaceAdded,
                        const DoubleMatrix &resistivityAnomalies, const DoubleMatrix &ipAnomalies,
                        const StartModelOptions &options) {
    const std::size_t cx = mesh.cx, cy = mesh.cy, cz = mesh.cz;
    std::size_t cells = 0;
    if (!countsFit(cx, cy, cz, cells) || options.backgroundRes.isEmpty() || options.backgroundIp.isEmpty())
        return failJob(job, msg::kBadParameter);
    auto hasAnomalies = [](const DoubleMatrix &m) { return m.columns() != 0 && m.rows() != 0; };
    for (const DoubleMatrix *m : {&resistivityAnomalies, &ipAnomalies})
        if (hasAnomalies(*m) && m->rows() < 8)
            return failJob(job, msg::kBadParameter);

    // Background of the ground layer everywhere, then each deeper layer from its surface down.
    const double ipScale = options.ipScale;
    if (!mesh.conductivity.allocate(cells) || !mesh.chargeability.allocate(cells) ||
        !mesh.sensitivity.allocate(cells))
        return failJob(job, msg::kMemory);
    mesh.conductivity.fill(1.0 / options.backgroundRes[0]);
    mesh.chargeability.fill(options.backgroundIp[0] / ipScale);
    mesh.sensitivity.fill(-1.0);

    const std::size_t surfaces = levels.count();
    const std::size_t top = topSurfaceAdded ? 1 : 0;
    const std::size_t layerCells = cx * cy;
    // Cells of the layers k <= level, a prefix of the cell order.
    auto cellsUpTo = [&](std::int64_t level) -> std::size_t {
        if (level < 0 || cz == 0)
            return 0;
        return layerCells * (std::min(static_cast<std::size_t>(level), cz - 1) + 1);
    };
    auto fillLayers = [&](const DoubleVector &background, DoubleVector &target, auto value) {
        for (std::size_t r = 0; r < background.count() && r + top < surfaces; ++r) {
            const std::size_t end = cellsUpTo(levels[surfaces - 1 - top - r]);
            std::fill(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(end),
                      value(background[r]));
        }
    };
    fillLayers(options.backgroundRes, mesh.conductivity, [](double res) { return 1.0 / res; });
    fillLayers(options.backgroundIp, mesh.chargeability, [ipScale](double ip) { return ip / ipScale; });

    // Anomalies: flat-grid flags from row 0, boxes from rows 1-6, values from row 7.
    auto applyAnomalies = [&](const DoubleMatrix &table, DoubleVector &target, auto value) {
        if (!hasAnomalies(table))
            return true;
        const std::size_t n = table.columns();
        const std::optional<ByteVector> flags = equalMask(table.row(0), 1);
        DoubleMatrix boxes = table.rowBlock(n - 1, 1, 6);
        DoubleVector values = table.row(7);
        if (!flags || flags->count() != n || boxes.columns() != n || values.count() != n)
            return memoryError();
        for (double &v : values)
            v = value(v);
        return assignAnomalyValues(mesh, cx, cy, cz, xAxis, yAxis, zAxis, *flags, boxes, values, target);
    };
    if (!applyAnomalies(resistivityAnomalies, mesh.conductivity, [](double res) { return 1.0 / res; }) ||
        !applyAnomalies(ipAnomalies, mesh.chargeability, [ipScale](double ip) { return ip / ipScale; }))
        return failJob(job);
    return true;
}
