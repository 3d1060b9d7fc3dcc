#include "engine/solver/forwardsolve.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/messages.h"
#include "engine/solver/cg.h"
#include "engine/solver/elements.h"
#include "engine/solver/ssor.h"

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
    BandMatrix band; // scaled
    const IndexVector *pairSecond = nullptr, *pairSign = nullptr, *electrodeNode = nullptr,
                      *pairStart = nullptr, *pairLength = nullptr;
    double omega = 1.6;
    RmsResidualRule rule;
    bool skipUnpaired = false;
    DoubleMatrix *potentials = nullptr;
    double *pairValues = nullptr; // sign x potential of each pair
    NodeVectorStash *stash = nullptr;
};

struct ElectrodeSolveItem {
    std::uint64_t electrode = 0;
    const SolveContext *context = nullptr;
};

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
    const NodeLattice &lattice = c.band.lattice;
    std::unique_ptr<NodeVectors> vectors = c.stash->take(lattice.nodes());
    if (!vectors) {
        return failJob(job, msg::memory);
    }
    // Vectors taken over from an earlier electrode: only r, x and p carry state into the iteration.
    std::fill(vectors->r.begin(), vectors->r.end(), 0.0);
    std::fill(vectors->x.begin(), vectors->x.end(), 0.0);
    std::fill(vectors->p.begin(), vectors->p.end(), 0.0);
    const CgVectors v{vectors->x.data(), vectors->r.data(), vectors->z.data(), vectors->p.data(),
                      vectors->q.data()};
    const auto source = static_cast<std::size_t>((*c.electrodeNode)[w]);
    v.r[source] = c.band.values[10 * source]; // the scaled unit current

    CgResult cg;
    cg.residual = c.rule.startResidual();
    bool ok = job.setTotalSteps(c.rule.maxIterations);
    if (ok) {
        cg = conjugateGradient(lattice, ScaledBandOperator(c.band), SsorPreconditioner(c.band, c.omega),
                               c.rule, v, [&job](std::uint64_t done) {
                                   if (job.isCancelled())
                                       return false;
                                   job.setCurrentStep(done);
                                   return true;
                               });
        if (cg.outcome != CgOutcome::stopped) {
            ok = false;
            if (cg.outcome == CgOutcome::rhoZero || cg.outcome == CgOutcome::curvatureZero) {
                logError(msg::softwareBug);
                logError(cg.outcome == CgOutcome::rhoZero ? "Forward model, PCG, Dot2=0"
                                                          : "Forward model, PCG, PaP=0");
            }
        }
    }
    const std::uint64_t k = cg.iterations;
    const double residual = cg.residual;
    double *x = v.x;
    bool finite = std::isfinite(residual);
    if (ok && finite) {
        // Unscaled, x is the potential for unit current at the electrode.
        lattice.forEach([&](std::size_t i) {
            x[i] *= c.band.values[10 * i];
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
        return failJob(job);
    }
    if (k == c.rule.maxIterations)
        logMessage("Warning: Too much itarations, bad accuracy probable");
    logMessage(WString("Electrode: ") + formatInteger(w + 1, "4", "I64u") +
               WString(" - Number Iterations: ") + formatInteger(k, "4", "I64u") +
               WString(" - Final Residual: ") + formatDouble(residual, "12.8", "g"));
    logCoded("FME", formatInteger(w + 1, "", "I64u") + WString(" ") + formatInteger(k, "", "I64u") +
                        WString(" ") + formatDouble(residual, "12.8", "g"));

    if (!c.skipUnpaired)
        std::copy(x, x + lattice.nodes(), c.potentials->rowData(w));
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

} // namespace

bool solveAllElectrodes(JobContext &job, const ElectrodeSet &electrodes, const Dataset &dataset,
                        const Mesh &mesh, SolverWorkspace &workspace, const DoubleVector &conductivity,
                        const ForwardSolveOptions &options, WorkerLimit *limit) {
    if (!isSolverMesh(mesh)) {
        logError(msg::softwareBug);
        return failJob(job, "Forward model, mesh layout");
    }
    if (!checkConductivities(conductivity, mesh.cx * mesh.cy * mesh.cz)) {
        return failJob(job);
    }
    if (!(std::isfinite(options.tolerance) && options.tolerance > 0)) {
        logError(msg::badParameter);
        return failJob(job, "forw_tolerance is not a finite number above 0");
    }
    PairFields f = pairFields(workspace);
    const std::size_t quads = dataset.count, count = electrodes.count, nodes = mesh.nx * mesh.ny * mesh.nz;
    if (f.electrodeNode.count() != count || f.pairStart.count() != count || f.pairLength.count() != count ||
        f.pairFirst.count() != f.pairCount || f.pairCount != 4 * quads) {
        logError(msg::softwareBug);
        return failJob(job, "Forward model, electrodes not located");
    }
    if (!workspace.calcResistance.allocate(quads)) {
        return failJob(job, msg::memory);
    }
    workspace.calcResistance.fill(0.0);
    if (!workspace.skipTxWithoutRx) {
        if (!workspace.potentials.allocate(nodes, count)) {
            return failJob(job, msg::memory);
        }
        workspace.potentials.fill(0.0);
    }
    if (!assembleBandMatrix(mesh, workspace.elementMatrices, conductivity, workspace.systemMatrix)) {
        return failJob(job);
    }

    SolveContext context;
    context.band = BandMatrix(mesh, workspace.systemMatrix);
    if (!scaleBandMatrix(context.band)) {
        return failJob(job);
    }
    context.pairSecond = &f.pairSecond;
    context.pairSign = &f.pairSign;
    context.electrodeNode = &f.electrodeNode;
    context.pairStart = &f.pairStart;
    context.pairLength = &f.pairLength;
    context.omega = options.ssorOmega;
    context.rule.tolerance = options.tolerance;
    context.rule.maxIterations =
        options.maxIterations > 0 ? static_cast<std::uint64_t>(options.maxIterations) : 0;
    context.rule.count = static_cast<double>(context.band.lattice.realNodes());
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
        return failJob(job, msg::memory);
    }
    context.pairValues = pairValues.data();
    for (std::size_t w = 0; w < count; ++w)
        items[w] = {w, &context};

    WorkerPool<ElectrodeSolveItem> pool;
    pool.itemCount = count;
    pool.items = items.data();
    pool.itemFunction = &solveElectrodePcg;
    pool.attachTo(job);
    std::uint64_t cores = options.coreCount > 0 ? static_cast<std::uint64_t>(options.coreCount) : 1;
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
