#include "engine/solver/forwardsolve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/messages.h"
#include "engine/solver/blockpcg.h"
#include "engine/solver/cg.h"
#include "engine/solver/elements.h"
#include "engine/solver/ssor.h"

bool checkConductivities(const DoubleVector &conductivity, std::size_t cellCount) {
    if (conductivity.count() != cellCount) {
        logError(msg::kBadParameter);
        logError(WString("The model has ") + formatUnsigned(conductivity.count()) +
                 WString(" conductivities for ") + formatUnsigned(cellCount) + WString(" cells"));
        return false;
    }
    for (std::size_t c = 0; c < cellCount; ++c)
        if (!(std::isfinite(conductivity[c]) && conductivity[c] > 0)) {
            logError(msg::kBadParameter);
            logError(WString("Conductivity of cell ") + formatUnsigned(c + 1) +
                     WString(" is not a finite number above 0"));
            return false;
        }
    return true;
}

namespace {

// The node vectors of one running block solve, interleaved by lane; kept between blocks and handed to
// the next one, so a batch allocates only as many sets as ran at the same time.
struct NodeVectors {
    std::vector<double> r, z, p, q, x;
};

class NodeVectorStash {
public:
    // A set of vectors of `length` entries, all 0.
    std::unique_ptr<NodeVectors> take(std::size_t length) {
        std::unique_ptr<NodeVectors> v;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!free_.empty()) {
                v = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (!allocated([&] {
                if (!v)
                    v = std::make_unique<NodeVectors>();
                for (std::vector<double> *vec : {&v->r, &v->z, &v->p, &v->q, &v->x})
                    vec->assign(length, 0.0);
            }))
            return nullptr;
        return v;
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

// What every block's solve shares, read-only except for its electrodes' rows of potentials and their
// ranges of pair values.
struct SolveContext {
    BandMatrix band;        // scaled
    CouplingBand couplings; // its couplings, for blocks of more than one electrode
    const IndexVector *pairSecond = nullptr, *pairSign = nullptr, *electrodeNode = nullptr,
                      *pairStart = nullptr, *pairLength = nullptr;
    double omega = 1.6;
    RmsResidualRule rule;
    bool skipUnpaired = false;
    DoubleMatrix *potentials = nullptr;  // where the fields go; none when null
    const DoubleMatrix *start = nullptr; // the rows to start from; 0 when null
    double *pairValues = nullptr; // sign x potential of each pair
    NodeVectorStash *stash = nullptr;
};

// The electrodes electrodes[0 .. count - 1], solved together.
struct ElectrodeBlockItem {
    const std::size_t *electrodes = nullptr;
    std::size_t count = 0;
    const SolveContext *context = nullptr;
};

// Lane `lane` of a solved block: unscales its x, checks it and writes the electrode's lines, its row of
// potentials and its pair values. False (with its ERR lines) when the electrode has no result: a
// breakdown, a potential that is not finite, or a residual still above the tolerance.
template <std::size_t W>
bool finishElectrode(const SolveContext &c, std::size_t w, const CgResult &cg, double *x, std::size_t lane) {
    if (cg.outcome != CgOutcome::Stopped) {
        if (cg.outcome == CgOutcome::RhoZero || cg.outcome == CgOutcome::CurvatureZero) {
            logError(msg::kSoftwareBug);
            logError(cg.outcome == CgOutcome::RhoZero ? "Forward model, PCG, Dot2=0"
                                                      : "Forward model, PCG, PaP=0");
        }
        return false;
    }
    const NodeLattice &lattice = c.band.lattice;
    const std::uint64_t k = cg.iterations;
    const double residual = cg.residual;
    bool finite = std::isfinite(residual);
    if (finite) {
        // Unscaled, x is the potential for unit current at the electrode.
        lattice.forEach([&](std::size_t i) {
            double &xi = x[W * i + lane];
            xi *= c.band.values[10 * i];
            if (!std::isfinite(xi))
                finite = false;
        });
    }
    if (!finite) {
        logError(WString("Error: Forward model, no finite solution for electrode ") + formatUnsigned(w + 1));
        return false;
    }
    if (k == c.rule.maxIterations)
        logMessage("Warning: Too much itarations, bad accuracy probable");
    logMessage(WString("Electrode: ") + formatInteger(w + 1, "4", "I64u") +
               WString(" - Number Iterations: ") + formatInteger(k, "4", "I64u") +
               WString(" - Final Residual: ") + formatDouble(residual, "12.8", "g"));
    logCoded("FME", formatInteger(w + 1, "", "I64u") + WString(" ") + formatInteger(k, "", "I64u") +
                        WString(" ") + formatDouble(residual, "12.8", "g"));
    // The iteration limit alone is a warning; a field that never met the tolerance is no result.
    if (!(residual <= c.rule.tolerance)) {
        logError(WString("Error: Forward model, tolerance not reached for electrode ") +
                 formatUnsigned(w + 1));
        return false;
    }

    if (c.potentials) {
        double *row = c.potentials->rowData(w);
        for (std::size_t i = 0, n = lattice.nodes(); i < n; ++i)
            row[i] = x[W * i + lane];
    }
    const auto start = static_cast<std::size_t>((*c.pairStart)[w]);
    const auto pairLength = static_cast<std::size_t>((*c.pairLength)[w]);
    for (std::size_t pair = start; pair < start + pairLength; ++pair) {
        auto second = static_cast<std::size_t>((*c.pairSecond)[pair]);
        auto node = static_cast<std::size_t>((*c.electrodeNode)[second]);
        c.pairValues[pair] = static_cast<double>((*c.pairSign)[pair]) * x[W * node + lane];
    }
    return true;
}

// Lane `lane` starts from the electrode's row of start potentials: x is that field scaled, r = b - A x.
// The product runs on the lane alone, so the start does not depend on the block's width.
template <std::size_t W>
void startFromField(const SolveContext &c, std::size_t w, const CgVectors &v, std::size_t lane,
                    std::vector<double> &single, std::vector<double> &product) {
    const NodeLattice &lattice = c.band.lattice;
    const double *row = c.start->rowData(w);
    const double *scale = c.band.values;
    lattice.forEach([&](std::size_t i) { single[i] = row[i] / scale[10 * i]; });
    ScaledBandOperator(c.band).apply(single.data(), product.data());
    lattice.forEach([&](std::size_t i) {
        v.x[W * i + lane] = single[i];
        v.r[W * i + lane] -= product[i];
    });
}

// Solves a block of item.count <= W electrodes in W lanes; the lines follow in electrode order.
template <std::size_t W> bool solveElectrodeBlock(ElectrodeBlockItem &item, JobContext &job) {
    const SolveContext &c = *item.context;
    const NodeLattice &lattice = c.band.lattice;
    std::unique_ptr<NodeVectors> vectors = c.stash->take(W * lattice.nodes());
    if (!vectors) {
        return failJob(job, msg::kMemory);
    }
    const CgVectors v{vectors->x.data(), vectors->r.data(), vectors->z.data(), vectors->p.data(),
                      vectors->q.data()};
    for (std::size_t lane = 0; lane < item.count; ++lane) {
        const auto source = static_cast<std::size_t>((*c.electrodeNode)[item.electrodes[lane]]);
        v.r[W * source + lane] = c.band.values[10 * source]; // the scaled unit current
    }
    if (c.start) {
        std::vector<double> single, product;
        if (!allocated([&] {
                single.assign(lattice.nodes(), 0.0);
                product.assign(lattice.nodes(), 0.0);
            })) {
            c.stash->giveBack(std::move(vectors));
            return failJob(job, msg::kMemory);
        }
        for (std::size_t lane = 0; lane < item.count; ++lane)
            startFromField<W>(c, item.electrodes[lane], v, lane, single, product);
    }

    CgResult results[W];
    bool ok = job.setTotalSteps(c.rule.maxIterations);
    if (ok) {
        auto monitor = [&job](std::uint64_t done) {
            if (job.isCancelled())
                return false;
            job.setCurrentStep(done);
            return true;
        };
        if constexpr (W == 1)
            blockConjugateGradient<1>(lattice, ScaledBandOperator(c.band),
                                      SsorPreconditioner(c.band, c.omega), c.rule, v, item.count, results,
                                      monitor);
        else
            blockPcg<W>(c.couplings, c.omega, c.rule, BlockPcgVectors{v.x, v.r, v.z, v.p, v.q}, item.count,
                        results, monitor);
        for (std::size_t lane = 0; ok && lane < item.count; ++lane)
            ok = finishElectrode<W>(c, item.electrodes[lane], results[lane], v.x, lane);
    }
    c.stash->giveBack(std::move(vectors));
    if (!ok) {
        return failJob(job);
    }
    job.markComplete();
    return !job.isCancelled();
}

bool solveBlock(ElectrodeBlockItem &item, JobContext &job) {
    if (job.isCancelled())
        return false;
    job.setTotalSteps(0);
    if (item.count <= 1)
        return solveElectrodeBlock<1>(item, job);
    if (item.count <= 2)
        return solveElectrodeBlock<2>(item, job);
    if (item.count <= 4)
        return solveElectrodeBlock<4>(item, job);
    if (item.count <= 6)
        return solveElectrodeBlock<6>(item, job);
    if (item.count <= 8)
        return solveElectrodeBlock<8>(item, job);
    if (item.count <= 12)
        return solveElectrodeBlock<12>(item, job);
    return solveElectrodeBlock<16>(item, job);
}

} // namespace

std::size_t forwardBlockWidth(std::int64_t requested, std::size_t electrodes, std::uint64_t workers) {
    if (requested > 0)
        return static_cast<std::size_t>(std::min<std::int64_t>(requested, kMaxForwardBlockWidth));
    if (workers <= 1)
        return kSingleWorkerBlockWidth;
    // An equal share for every worker, in the next width the solve is built for, so that the blocks
    // run in as few rounds as they can and a round leaves as few workers idle as it can.
    const std::size_t share = (electrodes + workers - 1) / workers;
    for (std::size_t width : {1, 2, 4, 8})
        if (share <= width)
            return width;
    return kManyWorkerBlockWidth;
}

namespace {

// The width asked for: the options', else QUARVO_FORWARD_BLOCK from the environment (for
// measurements), else 0.
std::int64_t requestedBlockWidth(const ForwardSolveOptions &options) {
    if (options.blockWidth > 0)
        return options.blockWidth;
    const char *text = std::getenv("QUARVO_FORWARD_BLOCK");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? value : 0;
}

} // namespace

bool solveAllElectrodes(JobContext &job, const SurveyProblem &problem, const DoubleVector &conductivity,
                        const ForwardSolveOptions &options, WorkerLimit *limit, const FieldReuse &reuse) {
    const ElectrodeSet &electrodes = problem.electrodes;
    const Dataset &dataset = problem.dataset;
    const Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    if (!isSolverMesh(mesh)) {
        logError(msg::kSoftwareBug);
        return failJob(job, "Forward model, mesh layout");
    }
    if (!checkConductivities(conductivity, mesh.cx * mesh.cy * mesh.cz)) {
        return failJob(job);
    }
    if (!(std::isfinite(options.tolerance) && options.tolerance > 0)) {
        logError(msg::kBadParameter);
        return failJob(job, "forw_tolerance is not a finite number above 0");
    }
    PairFields f = pairFields(workspace);
    const std::size_t quads = dataset.count, count = electrodes.count, nodes = mesh.nx * mesh.ny * mesh.nz;
    if (f.electrodeNode.count() != count || f.pairStart.count() != count || f.pairLength.count() != count ||
        f.pairFirst.count() != f.pairCount || f.pairCount != 4 * quads) {
        logError(msg::kSoftwareBug);
        return failJob(job, "Forward model, electrodes not located");
    }
    const DoubleMatrix *start = reuse.start && reuse.start->rows() == count && reuse.start->columns() == nodes
                                    ? reuse.start
                                    : nullptr;
    if (!reuse.onlyUnpaired) {
        if (!workspace.calcResistance.allocate(quads)) {
            return failJob(job, msg::kMemory);
        }
        workspace.calcResistance.fill(0.0);
    } else if (workspace.calcResistance.count() != quads) {
        logError(msg::kSoftwareBug);
        return failJob(job, "Forward model, fields to complete missing");
    }
    // The rows written: potentials for a full solve or a completion, the kept rows for a skipping one.
    const bool skipping = workspace.skipTxWithoutRx && !reuse.onlyUnpaired;
    DoubleMatrix *target = skipping ? reuse.keep : &workspace.potentials;
    if (target) {
        if (target->rows() != count || target->columns() != nodes) {
            if (target->allocate(nodes, count)) {
                target->fill(0.0);
            } else if (skipping) {
                // Kept fields only spare a later solve: without the memory for them this solve goes on
                // and keeps none (the matrix is left empty).
                target->clear();
                target = nullptr;
            } else {
                return failJob(job, msg::kMemory);
            }
        } else if (target != start && !skipping && !reuse.onlyUnpaired) {
            target->fill(0.0);
        }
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
    context.skipUnpaired = skipping;
    context.potentials = target;
    context.start = start;
    NodeVectorStash stash;
    context.stash = &stash;

    const std::uint64_t cores = options.coreCount > 0 ? static_cast<std::uint64_t>(options.coreCount) : 1;
    WorkerLimit &workerLimit = limit ? *limit : processWorkerLimit(cores);
    const auto workers = static_cast<std::uint64_t>(workerLimit.capacity());
    std::vector<double> pairValues, partial;
    std::vector<std::size_t> solved;
    std::vector<ElectrodeBlockItem> items;
    try {
        pairValues.assign(f.pairCount, 0.0);
        partial.assign(quads, 0.0);
        for (std::size_t w = 0; w < count; ++w)
            if (reuse.onlyUnpaired ? f.pairLength[w] == 0 : !(context.skipUnpaired && f.pairLength[w] == 0))
                solved.push_back(w);
        const std::size_t width = forwardBlockWidth(requestedBlockWidth(options), solved.size(), workers);
        for (std::size_t first = 0; first < solved.size(); first += width)
            items.push_back({solved.data() + first, std::min(width, solved.size() - first), &context});
        if (width > 1 && !context.couplings.build(context.band))
            return failJob(job, msg::kMemory);
    } catch (const std::bad_alloc &) {
        return failJob(job, msg::kMemory);
    }
    context.pairValues = pairValues.data();

    WorkerPool<ElectrodeBlockItem> pool;
    pool.itemCount = items.size();
    pool.items = items.data();
    pool.itemFunction = &solveBlock;
    pool.attachTo(job);
    bool ok = runWorkerPool(pool, workerLimit);
    pool.destroy();
    if (!ok)
        return false;
    if (reuse.onlyUnpaired)
        return true; // no pairs: the transfer resistances are those held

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
