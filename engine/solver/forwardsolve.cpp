#include "engine/solver/forwardsolve.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/config/settings.h"
#include "engine/core/messages.h"
#include "engine/solver/elements.h"

BandOffsets::BandOffsets(std::size_t nx, std::size_t ny) {
    auto x = static_cast<std::ptrdiff_t>(1), y = static_cast<std::ptrdiff_t>(nx),
         z = static_cast<std::ptrdiff_t>(nx * ny);
    offset[0] = 0;
    offset[1] = x;
    offset[2] = y;
    offset[3] = z;
    offset[4] = x + y;
    offset[5] = x + z;
    offset[6] = y + z;
    offset[7] = -y + z;
    offset[8] = -x + z;
    offset[9] = -x + y;
}

bool assembleBandMatrix(const Mesh &mesh, const DoubleMatrix &elementMatrices, const DoubleVector &weights,
                        DoubleMatrix &band) {
    const std::size_t nodes = mesh.nx * mesh.ny * mesh.nz, cells = mesh.cx * mesh.cy * mesh.cz;
    if (!isSolverMesh(mesh) || weights.count() != cells || elementMatrices.rows() != cells ||
        elementMatrices.columns() != 26) {
        logError(msg::softwareBug);
        logError("Band matrix, cell arrays do not match the mesh");
        return false;
    }
    if (!band.allocate(10, nodes)) {
        logError(msg::memory);
        return false;
    }
    band.fill(0.0);
    // Band entry of each coefficient position, per split pattern: corner row and column.
    unsigned corner[2][26], column[2][26];
    for (int pattern = 0; pattern < 2; ++pattern) {
        const CoefficientPairs &pairs = coefficientPairs(pattern == 1);
        for (std::size_t p = 0; p < 26; ++p) {
            corner[pattern][p] = pairs[p][0];
            column[pattern][p] = bandColumn(pairs[p][0], pairs[p][1]);
        }
    }
    double *b = band.data();
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                std::size_t cell = mesh.cellColumn(i, j, k);
                double w = weights[cell];
                const double *c = elementMatrices.rowData(cell);
                std::size_t cornerNodes[8];
                for (unsigned v = 0; v < 8; ++v)
                    cornerNodes[v] = mesh.cornerNodeColumn(i, j, k, v);
                int pattern = mesh.nodeParity[cornerNodes[0]] == 1 ? 1 : 0;
                for (std::size_t p = 0; p < 26; ++p)
                    b[10 * cornerNodes[corner[pattern][p]] + column[pattern][p]] += w * c[p];
            }
    return true;
}

bool checkConductivities(const DoubleVector &conductivity, std::size_t cellCount) {
    if (conductivity.count() != cellCount) {
        logError(msg::badParameter);
        logError(WString("The model has ") + formatUnsigned(conductivity.count()) +
                 WString(" conductivities for ") + formatUnsigned(cellCount) + WString(" cells"));
        return false;
    }
    for (std::size_t c = 0; c < cellCount; ++c)
        if (!(std::isfinite(conductivity[c]) && conductivity[c] > 0)) {
            logError(msg::badParameter);
            logError(WString("Conductivity of cell ") + formatUnsigned(c + 1) +
                     WString(" is not a finite number above 0"));
            return false;
        }
    return true;
}

namespace {

// The node vectors of one running solve; kept between electrodes and handed to the next one, so a
// batch allocates only as many sets as ran at the same time.
struct NodeVectors {
    std::vector<double> r, z, p, q, x;
};

class NodeVectorStash {
public:
    std::unique_ptr<NodeVectors> take(std::size_t nodes) {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!free_.empty()) {
                std::unique_ptr<NodeVectors> v = std::move(free_.back());
                free_.pop_back();
                return v;
            }
        }
        try {
            auto v = std::make_unique<NodeVectors>();
            for (std::vector<double> *vec : {&v->r, &v->z, &v->p, &v->q, &v->x})
                vec->assign(nodes, 0.0);
            return v;
        } catch (const std::bad_alloc &) {
            return nullptr;
        } catch (const std::length_error &) {
            return nullptr;
        }
    }
    void giveBack(std::unique_ptr<NodeVectors> v) {
        std::lock_guard<std::mutex> guard(mutex_);
        try {
            free_.push_back(std::move(v));
        } catch (const std::bad_alloc &) {
            // dropped: the next solve allocates its own
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<NodeVectors>> free_;
};

// What every electrode's solve shares, read-only except for its own row of potentials and its own
// range of pair values.
struct SolveContext {
    std::size_t nx = 0, ny = 0, nz = 0, nodes = 0, realNodes = 0;
    const double *band = nullptr;
    BandOffsets offsets{0, 0};
    const IndexVector *pairSecond = nullptr, *pairSign = nullptr, *electrodeNode = nullptr,
                      *pairStart = nullptr, *pairLength = nullptr;
    double omega = 1.6, tolerance = 1e-7;
    std::uint64_t maxIterations = 400;
    bool skipUnpaired = false;
    DoubleMatrix *potentials = nullptr;
    double *pairValues = nullptr; // sign x potential of each pair
    NodeVectorStash *stash = nullptr;
};

struct ElectrodeSolveItem {
    std::uint64_t electrode = 0;
    const SolveContext *context = nullptr;
};

// Visits the real nodes of the mesh in increasing index order, calling visit.operator()<odd>(node)
// with the node's parity known at compile time (parities alternate along x).
template <class Visit> inline void forRealNodesUp(const SolveContext &c, Visit &&visit) {
    const std::size_t end = c.nx - 1;
    for (std::size_t k = 1; k + 1 < c.nz; ++k)
        for (std::size_t j = 1; j + 1 < c.ny; ++j) {
            const std::size_t base = c.nx * (j + c.ny * k);
            std::size_t i = 1;
            if (((1 + j + k) & 1u) != 0) {
                for (; i + 1 < end; i += 2) {
                    visit.template operator()<true>(base + i);
                    visit.template operator()<false>(base + i + 1);
                }
                if (i < end)
                    visit.template operator()<true>(base + i);
            } else {
                for (; i + 1 < end; i += 2) {
                    visit.template operator()<false>(base + i);
                    visit.template operator()<true>(base + i + 1);
                }
                if (i < end)
                    visit.template operator()<false>(base + i);
            }
        }
}

// The same in decreasing index order.
template <class Visit> inline void forRealNodesDown(const SolveContext &c, Visit &&visit) {
    for (std::size_t k = c.nz - 2; k >= 1; --k)
        for (std::size_t j = c.ny - 2; j >= 1; --j) {
            const std::size_t base = c.nx * (j + c.ny * k);
            std::size_t i = c.nx - 2;
            if (((i + j + k) & 1u) != 0) {
                for (; i >= 2; i -= 2) {
                    visit.template operator()<true>(base + i);
                    visit.template operator()<false>(base + i - 1);
                }
                if (i == 1)
                    visit.template operator()<true>(base + i);
            } else {
                for (; i >= 2; i -= 2) {
                    visit.template operator()<false>(base + i);
                    visit.template operator()<true>(base + i - 1);
                }
                if (i == 1)
                    visit.template operator()<false>(base + i);
            }
        }
}

// z = M^-1 r: forward sweep with the lower neighbours, then backward sweep with the higher ones.
void ssorPrecondition(const SolveContext &c, const double *r, double *z) {
    const double *b = c.band;
    const std::ptrdiff_t *o = c.offsets.offset;
    const double omega = c.omega;
    forRealNodesUp(
        c, [&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
            auto i = static_cast<std::ptrdiff_t>(node);
            double s = b[10 * (i - o[1]) + 1] * z[i - o[1]] + b[10 * (i - o[2]) + 2] * z[i - o[2]] +
                       b[10 * (i - o[3]) + 3] * z[i - o[3]];
            if constexpr (Odd)
                for (int col = 4; col < 10; ++col)
                    s += b[10 * (i - o[col]) + col] * z[i - o[col]];
            z[i] = r[i] - omega * s;
        });
    forRealNodesDown(
        c, [&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
            auto i = static_cast<std::ptrdiff_t>(node);
            const double *row = b + 10 * i;
            double s = row[1] * z[i + o[1]] + row[2] * z[i + o[2]] + row[3] * z[i + o[3]];
            if constexpr (Odd)
                for (int col = 4; col < 10; ++col)
                    s += row[col] * z[i + o[col]];
            z[i] = z[i] - omega * s;
        });
}

// q = A p with the scaled matrix (unit diagonal); answers p . q.
double multiplyScaled(const SolveContext &c, const double *p, double *q) {
    const double *b = c.band;
    const std::ptrdiff_t *o = c.offsets.offset;
    double dot = 0;
    forRealNodesUp(
        c, [&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
            auto i = static_cast<std::ptrdiff_t>(node);
            const double *row = b + 10 * i;
            double s = p[i] + row[1] * p[i + o[1]] + row[2] * p[i + o[2]] + row[3] * p[i + o[3]];
            if constexpr (Odd)
                for (int col = 4; col < 10; ++col)
                    s += row[col] * p[i + o[col]];
            s += b[10 * (i - o[1]) + 1] * p[i - o[1]] + b[10 * (i - o[2]) + 2] * p[i - o[2]] +
                 b[10 * (i - o[3]) + 3] * p[i - o[3]];
            if constexpr (Odd)
                for (int col = 4; col < 10; ++col)
                    s += b[10 * (i - o[col]) + col] * p[i - o[col]];
            q[i] = s;
            dot += p[i] * s;
        });
    return dot;
}

bool solveElectrodePcg(ElectrodeSolveItem &item, JobContext &job) {
    if (job.isCancelled())
        return false;
    job.setTotalSteps(0);
    const SolveContext &c = *item.context;
    const std::size_t w = item.electrode;
    const auto pairLength = static_cast<std::size_t>((*c.pairLength)[w]);
    if (c.skipUnpaired && pairLength == 0) {
        job.markComplete();
        return !job.isCancelled();
    }
    std::unique_ptr<NodeVectors> vectors = c.stash->take(c.nodes);
    if (!vectors) {
        logError(msg::memory);
        job.cancel();
        return false;
    }
    double *r = vectors->r.data(), *z = vectors->z.data(), *p = vectors->p.data(), *q = vectors->q.data(),
           *x = vectors->x.data();
    // Vectors taken over from an earlier electrode: only r, x and p carry state into the iteration.
    std::fill(vectors->r.begin(), vectors->r.end(), 0.0);
    std::fill(vectors->x.begin(), vectors->x.end(), 0.0);
    std::fill(vectors->p.begin(), vectors->p.end(), 0.0);
    const auto source = static_cast<std::size_t>((*c.electrodeNode)[w]);
    r[source] = c.band[10 * source]; // the scaled unit current

    double rhoOld = 1.0, residual = 1000 * c.tolerance;
    std::uint64_t k = 0;
    const auto realNodes = static_cast<double>(c.realNodes);
    bool ok = job.setTotalSteps(c.maxIterations);
    while (ok && k < c.maxIterations && residual > c.tolerance) {
        if (job.isCancelled()) {
            ok = false;
            break;
        }
        job.setCurrentStep(k);
        ++k;
        ssorPrecondition(c, r, z);
        double rho = 0;
        forRealNodesUp(c, [&]<bool>(std::size_t i) { rho += r[i] * z[i]; });
        if (rhoOld == 0) {
            logError(msg::softwareBug);
            logError("Forward model, PCG, Dot2=0");
            ok = false;
            break;
        }
        const double beta = rho / rhoOld;
        forRealNodesUp(c, [&]<bool>(std::size_t i) { p[i] = z[i] + beta * p[i]; });
        const double pap = multiplyScaled(c, p, q);
        if (pap == 0) {
            logError(msg::softwareBug);
            logError("Forward model, PCG, PaP=0");
            ok = false;
            break;
        }
        const double alpha = rho / pap;
        double squares = 0;
        forRealNodesUp(c, [&]<bool>(std::size_t i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
            squares += r[i] * r[i];
        });
        residual = std::sqrt(squares / realNodes);
        rhoOld = rho;
    }
    bool finite = std::isfinite(residual);
    if (ok && finite) {
        // Unscaled, x is the potential for unit current at the electrode.
        forRealNodesUp(c, [&]<bool>(std::size_t i) {
            x[i] *= c.band[10 * i];
            if (!std::isfinite(x[i]))
                finite = false;
        });
    }
    if (ok && !finite) {
        logError(WString("Error: Forward model, no finite solution for electrode ") + formatUnsigned(w + 1));
        ok = false;
    }
    if (!ok) {
        c.stash->giveBack(std::move(vectors));
        job.cancel();
        return false;
    }
    if (k == c.maxIterations)
        logMessage("Warning: Too much itarations, bad accuracy probable");
    logMessage(WString("Electrode: ") + formatInteger(w + 1, "4", "I64u") +
               WString(" - Number Iterations: ") + formatInteger(k, "4", "I64u") +
               WString(" - Final Residual: ") + formatDouble(residual, "12.8", "g"));
    logCoded("FME", formatInteger(w + 1, "", "I64u") + WString(" ") + formatInteger(k, "", "I64u") +
                        WString(" ") + formatDouble(residual, "12.8", "g"));

    if (!c.skipUnpaired)
        std::copy(x, x + c.nodes, c.potentials->rowData(w));
    const auto start = static_cast<std::size_t>((*c.pairStart)[w]);
    for (std::size_t pair = start; pair < start + pairLength; ++pair) {
        auto second = static_cast<std::size_t>((*c.pairSecond)[pair]);
        auto node = static_cast<std::size_t>((*c.electrodeNode)[second]);
        c.pairValues[pair] = static_cast<double>((*c.pairSign)[pair]) * x[node];
    }
    c.stash->giveBack(std::move(vectors));
    job.markComplete();
    return !job.isCancelled();
}

// D A D with a unit diagonal; column 0 becomes D. False when a diagonal entry is not above 0.
bool scaleBand(const SolveContext &c, double *b) {
    bool positive = true;
    forRealNodesUp(c, [&]<bool>(std::size_t i) {
        double a = b[10 * i];
        if (!(a > 0))
            positive = false;
        b[10 * i] = 1 / std::sqrt(a);
    });
    if (!positive) {
        logError(msg::softwareBug);
        logError("Forward model, diagonal not above 0");
        return false;
    }
    const std::ptrdiff_t *o = c.offsets.offset;
    forRealNodesUp(
        c, [&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
            auto i = static_cast<std::ptrdiff_t>(node);
            const double di = b[10 * i];
            for (int col = 1; col < (Odd ? 10 : 4); ++col)
                b[10 * i + col] *= di * b[10 * (i + o[col])];
        });
    return true;
}

} // namespace

bool solveAllElectrodes(JobContext &job, const ElectrodeSet &electrodes, const Dataset &dataset,
                        const Mesh &mesh, SolverWorkspace &workspace, const DoubleVector &conductivity,
                        WorkerLimit *limit) {
    const EngineSettings &settings = engineSettings();
    if (!isSolverMesh(mesh)) {
        logError(msg::softwareBug);
        logError("Forward model, mesh layout");
        job.cancel();
        return false;
    }
    if (!checkConductivities(conductivity, mesh.cx * mesh.cy * mesh.cz)) {
        job.cancel();
        return false;
    }
    if (!(std::isfinite(settings.forw_tolerance) && settings.forw_tolerance > 0)) {
        logError(msg::badParameter);
        logError("forw_tolerance is not a finite number above 0");
        job.cancel();
        return false;
    }
    PairFields f = pairFields(workspace);
    const std::size_t quads = dataset.count, count = electrodes.count, nodes = mesh.nx * mesh.ny * mesh.nz;
    if (f.electrodeNode.count() != count || f.pairStart.count() != count || f.pairLength.count() != count ||
        f.pairFirst.count() != f.pairCount || f.pairCount != 4 * quads) {
        logError(msg::softwareBug);
        logError("Forward model, electrodes not located");
        job.cancel();
        return false;
    }
    if (!workspace.calcResistance.allocate(quads)) {
        logError(msg::memory);
        job.cancel();
        return false;
    }
    workspace.calcResistance.fill(0.0);
    if (!workspace.skipTxWithoutRx) {
        if (!workspace.potentials.allocate(nodes, count)) {
            logError(msg::memory);
            job.cancel();
            return false;
        }
        workspace.potentials.fill(0.0);
    }
    if (!assembleBandMatrix(mesh, workspace.elementMatrices, conductivity, workspace.systemMatrix)) {
        job.cancel();
        return false;
    }

    SolveContext context;
    context.nx = mesh.nx;
    context.ny = mesh.ny;
    context.nz = mesh.nz;
    context.nodes = nodes;
    context.realNodes = (mesh.nx - 2) * (mesh.ny - 2) * (mesh.nz - 2);
    context.offsets = BandOffsets(mesh.nx, mesh.ny);
    double *band = workspace.systemMatrix.data();
    if (!scaleBand(context, band)) {
        job.cancel();
        return false;
    }
    context.band = band;
    context.pairSecond = &f.pairSecond;
    context.pairSign = &f.pairSign;
    context.electrodeNode = &f.electrodeNode;
    context.pairStart = &f.pairStart;
    context.pairLength = &f.pairLength;
    context.omega = settings.forw_ssor_omega;
    context.tolerance = settings.forw_tolerance;
    context.maxIterations =
        settings.forw_max_iterations > 0 ? static_cast<std::uint64_t>(settings.forw_max_iterations) : 0;
    context.skipUnpaired = workspace.skipTxWithoutRx;
    context.potentials = &workspace.potentials;
    NodeVectorStash stash;
    context.stash = &stash;

    std::vector<double> pairValues, partial;
    std::vector<ElectrodeSolveItem> items;
    try {
        pairValues.assign(f.pairCount, 0.0);
        partial.assign(quads, 0.0);
        items.resize(count);
    } catch (const std::bad_alloc &) {
        logError(msg::memory);
        job.cancel();
        return false;
    }
    context.pairValues = pairValues.data();
    for (std::size_t w = 0; w < count; ++w)
        items[w] = {w, &context};

    WorkerPool<ElectrodeSolveItem> pool;
    pool.itemCount = count;
    pool.items = items.data();
    pool.itemFunction = &solveElectrodePcg;
    pool.attachTo(job);
    std::uint64_t cores = settings.pc_num_core > 0 ? static_cast<std::uint64_t>(settings.pc_num_core) : 1;
    bool ok = limit ? runWorkerPool(pool, *limit) : runWorkerPool(pool, cores);
    pool.destroy();
    if (!ok)
        return false;

    // Each electrode's share of a quadrupole is summed over its own pairs first; the shares are then
    // added in electrode order.
    for (std::size_t w = 0; w < count; ++w) {
        const auto start = static_cast<std::size_t>(f.pairStart[w]);
        const auto end = start + static_cast<std::size_t>(f.pairLength[w]);
        for (std::size_t p = start; p < end; ++p)
            partial[static_cast<std::size_t>(f.pairDatum[p])] += pairValues[p];
        for (std::size_t p = start; p < end; ++p) {
            auto q = static_cast<std::size_t>(f.pairDatum[p]);
            workspace.calcResistance[q] += partial[q];
            partial[q] = 0;
        }
    }
    return true;
}

void multiplyBand(const Mesh &mesh, const DoubleMatrix &band, const double *v, double *y) {
    SolveContext c;
    c.nx = mesh.nx;
    c.ny = mesh.ny;
    c.nz = mesh.nz;
    c.offsets = BandOffsets(mesh.nx, mesh.ny);
    const double *b = band.rowData(0);
    const std::ptrdiff_t *o = c.offsets.offset;
    forRealNodesUp(
        c, [&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
            auto i = static_cast<std::ptrdiff_t>(node);
            const double *row = b + 10 * i;
            double s = row[0] * v[i] + row[1] * v[i + o[1]] + row[2] * v[i + o[2]] + row[3] * v[i + o[3]];
            if constexpr (Odd)
                for (int col = 4; col < 10; ++col)
                    s += row[col] * v[i + o[col]];
            s += b[10 * (i - o[1]) + 1] * v[i - o[1]] + b[10 * (i - o[2]) + 2] * v[i - o[2]] +
                 b[10 * (i - o[3]) + 3] * v[i - o[3]];
            if constexpr (Odd)
                for (int col = 4; col < 10; ++col)
                    s += b[10 * (i - o[col]) + col] * v[i - o[col]];
            y[i] = s;
        });
}
