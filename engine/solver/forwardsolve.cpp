#include "engine/solver/forwardsolve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/messages.h"
#include "engine/solver/blockpcg.h"
#include "engine/solver/cg.h"
#include "engine/solver/elements.h"
#include "engine/solver/layerimages.h"
#include "engine/solver/locate.h"
#include "engine/solver/primary.h"
#include "engine/solver/ssor.h"
#include "engine/solver/terrain.h"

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
    BandMatrix band;           // scaled
    std::vector<double> scale; // its D, node by node (column 0 of its rows)
    CouplingBand couplings;    // its couplings, for blocks of more than one electrode
    const DoubleVector *pairWeight = nullptr;
    const IndexVector *pairSecond = nullptr, *electrodeNode = nullptr, *pairStart = nullptr,
                      *pairLength = nullptr;
    double omega = 0;     // the options' SSOR factor
    RmsResidualRule rule; // the options' stopping rule, over the band's real nodes
    bool skipUnpaired = false;
    DoubleMatrix *potentials = nullptr;  // where the fields go; none when null
    const DoubleMatrix *start = nullptr; // each electrode's earlier field to try as its start; none when null
    const DoubleMatrix *correction = nullptr; // with start, each row's correction (FieldReuse)
    double *pairValues = nullptr;             // the potential each pair reads; null for the reading fields
    NodeVectorStash *stash = nullptr;
    bool quiet = false; // no LOG or FME line (the reading fields)
    // The fields start from the closed-form half-space field of each electrode (primary.h): of the
    // ground plane when there is one, else of the plane at the electrode's column with the flux through
    // the terrain taken off (terrain.h). The reading fields are point sources at their nodes.
    const Mesh *mesh = nullptr;
    const DoubleMatrix *unitBand = nullptr; // the band of unit conductivity, unscaled
    GroundPlane plane;
    std::unique_ptr<GroundSurface> terrain; // the ground surface when it is not one plane
    LayerImages layers;                     // the model's interfaces under a horizontal plane (layerimages.h)
    bool closedForm() const { return plane.found || terrain; }
};

// Node vectors of one block's starts, kept for the block's call. The lanes of the block's vectors lie W
// doubles apart, so that a pass over one lane reads or writes every line of a vector: each start is worked
// out here, and its lanes of x and r are written once, or not at all where the start is the result.
struct StartScratch {
    std::vector<double> field, unitProduct, product, earlier, earlierProduct;
};

// What an electrode starts from: 0 for a point source, s P for a half-space source, or an earlier field;
// its x and r are held in the scratch until they go into the electrode's lane.
struct Start {
    enum class From { Zero, HalfSpace, Earlier } from = From::Zero;
    double residual = 0, fit = 0;
};

// Works out the start of electrode w (x and r, scaled) and the root mean square of its residual. The
// right-hand side b is the electrode's scaled unit current (a reading field), or K1 P for its half-space
// field P (primary.h), less P's flux through the surface on terrain (terrain.h), with the residual of a
// layered ground's images under a plane (layerimages.h). A point source starts from 0, a half-space source
// from s P, s the Galerkin fit of the cells' conductivities, (P . b) / (P . K P): on a uniform planar ground
// this is the solution itself, and on any ground it is the best multiple of P in the energy norm. With
// c.start the electrode's row there (an earlier model's field) is tried too, and the start with the smaller
// residual is taken: after a large step of the model the earlier field can be much further off than the
// plain start. The products run on the electrode alone, so the start does not depend on the block's width.
Start startElectrode(const SolveContext &c, std::size_t w, StartScratch &s) {
    const NodeLattice &lattice = c.band.lattice;
    const double *scale = c.scale.data();
    const auto source = static_cast<std::size_t>((*c.electrodeNode)[w]);
    Start start;
    double squares = 0;
    // b, scaled: a point source's at its node alone, a half-space source's at every node (in unitProduct
    // once its energy is taken).
    const double sourceValue = scale[source];
    if (!c.closedForm()) {
        squares = sourceValue * sourceValue;
    } else {
        const Mesh &mesh = *c.mesh;
        const HalfSpaceSource primary =
            c.plane.found ? HalfSpaceSource(mesh, c.plane, source) : terrainSource(mesh, source);
        primary.fill(s.field.data());
        multiplyBand(mesh, *c.unitBand, s.field.data(), s.unitProduct.data());
        if (c.terrain)
            c.terrain->subtractFlux(primary, s.unitProduct.data());
        else
            addLayerImageResidual(mesh, c.layers, primary, s.field.data(), s.unitProduct);
        // In the scaled system (D K D, x = D^-1 u) the right-hand side is D K1 P; y = D^-1 P and
        // q = D K D y = D K P.
        double unitEnergy = 0;
        lattice.forEach([&](std::size_t i) {
            unitEnergy += s.field[i] * s.unitProduct[i];
            s.unitProduct[i] = scale[i] * s.unitProduct[i];
            s.field[i] /= scale[i];
        });
        const double energy = ScaledBandOperator(c.band).apply(s.field.data(), s.product.data());
        start.from = Start::From::HalfSpace;
        start.fit = energy > 0 ? unitEnergy / energy : 0.0;
        // r = b - s q, into product.
        lattice.forEach([&](std::size_t i) {
            const double r = s.unitProduct[i] - start.fit * s.product[i];
            s.product[i] = r;
            squares += r * r;
        });
    }
    if (c.start) {
        const double *row = c.start->rowData(w);
        lattice.forEach([&](std::size_t i) { s.earlier[i] = row[i] / scale[i]; });
        if (c.correction) {
            const double *correction = c.correction->rowData(w);
            lattice.forEach([&](std::size_t i) { s.earlier[i] += correction[i] / scale[i]; });
        }
        ScaledBandOperator(c.band).apply(s.earlier.data(), s.earlierProduct.data());
        // The earlier field's residual, into earlierProduct.
        double earlierSquares = 0;
        auto residual = [&](std::size_t i, double b) __attribute__((always_inline)) {
            const double r = b - s.earlierProduct[i];
            s.earlierProduct[i] = r;
            earlierSquares += r * r;
        };
        if (c.closedForm())
            lattice.forEach([&](std::size_t i) { residual(i, s.unitProduct[i]); });
        else
            lattice.forEach([&](std::size_t i) { residual(i, i == source ? sourceValue : 0.0); });
        if (earlierSquares <= squares) {
            start.from = Start::From::Earlier;
            start.residual = c.rule.residual(earlierSquares);
            return start;
        }
    }
    start.residual = c.closedForm() ? c.rule.residual(squares) : c.rule.startResidual();
    return start;
}

// Writes the start of electrode w into lane `lane` (x and r; both 0 elsewhere in the lane, as they come).
template <std::size_t W>
void writeStart(const SolveContext &c, std::size_t w, const Start &start, const StartScratch &s,
                const CgVectors &v, std::size_t lane) {
    const NodeLattice &lattice = c.band.lattice;
    switch (start.from) {
    case Start::From::Zero: {
        const auto source = static_cast<std::size_t>((*c.electrodeNode)[w]);
        v.r[W * source + lane] = c.scale[source];
        break;
    }
    case Start::From::HalfSpace:
        lattice.forEach([&](std::size_t i) {
            v.x[W * i + lane] = start.fit * s.field[i];
            v.r[W * i + lane] = s.product[i];
        });
        break;
    case Start::From::Earlier:
        lattice.forEach([&](std::size_t i) {
            v.x[W * i + lane] = s.earlier[i];
            v.r[W * i + lane] = s.earlierProduct[i];
        });
        break;
    }
}

// The electrodes electrodes[0 .. count - 1], solved together.
struct ElectrodeBlockItem {
    const std::size_t *electrodes = nullptr;
    std::size_t count = 0;
    const SolveContext *context = nullptr;
};

// The electrode's lines: its iteration count and final residual (none for a reading field).
void logElectrode(const SolveContext &c, std::size_t w, std::uint64_t iterations, double residual) {
    if (c.quiet)
        return;
    if (iterations == c.rule.maxIterations)
        logMessage("Warning: Too much itarations, bad accuracy probable");
    logMessage(WString("Electrode: ") + formatInteger(w + 1, "4", "I64u") +
               WString(" - Number Iterations: ") + formatInteger(iterations, "4", "I64u") +
               WString(" - Final Residual: ") + formatDouble(residual, "12.8", "g"));
    logCoded("FME", formatInteger(w + 1, "", "I64u") + WString(" ") + formatInteger(iterations, "", "I64u") +
                        WString(" ") + formatDouble(residual, "12.8", "g"));
}

// Writes the pair values of electrode w from lane `lane` of the unscaled x.
template <std::size_t W>
void keepPairValues(const SolveContext &c, std::size_t w, const double *x, std::size_t lane) {
    if (!c.pairValues)
        return;
    const auto start = static_cast<std::size_t>((*c.pairStart)[w]);
    const auto pairLength = static_cast<std::size_t>((*c.pairLength)[w]);
    for (std::size_t pair = start; pair < start + pairLength; ++pair) {
        auto second = static_cast<std::size_t>((*c.pairSecond)[pair]);
        auto node = static_cast<std::size_t>((*c.electrodeNode)[second]);
        c.pairValues[pair] = x[W * node + lane];
    }
}

// Writes the unscaled field of electrode w (every node) into its row of potentials and its pair values.
void keepField(const SolveContext &c, std::size_t w, const double *field) {
    if (c.potentials)
        std::copy(field, field + c.band.lattice.nodes(), c.potentials->rowData(w));
    keepPairValues<1>(c, w, field, 0);
}

// Unscales lanes [0, lanes) of x in place, all of them in one pass: false in finite[lane] where a potential
// is not finite.
template <std::size_t W>
void unscaleLanes(const SolveContext &c, double *x, std::size_t lanes, bool (&finite)[W]) {
    for (std::size_t l = 0; l < W; ++l)
        finite[l] = true;
    if (lanes == 0)
        return;
    c.band.lattice.forEach([&](std::size_t i) {
        const double d = c.scale[i];
        for (std::size_t l = 0; l < lanes; ++l) {
            double &xi = x[W * i + l];
            xi *= d;
            if (!std::isfinite(xi))
                finite[l] = false;
        }
    });
}

// Writes lane lane[e] of the unscaled x into the row of potentials of electrode electrodes[e] for every e
// below `count` with a lane, a few hundred nodes at a time: each piece of x is read from memory once for
// all the lanes, where a lane alone would read all of x's lines.
template <std::size_t W>
void keepRows(const SolveContext &c, const std::size_t *electrodes, const std::size_t *lane,
              std::size_t count, const double *x) {
    if (!c.potentials)
        return;
    constexpr std::size_t kPiece = 256;
    double *row[W];
    std::size_t rowLane[W], rows = 0;
    for (std::size_t e = 0; e < count; ++e)
        if (lane[e] < W) {
            row[rows] = c.potentials->rowData(electrodes[e]);
            rowLane[rows++] = lane[e];
        }
    for (std::size_t i0 = 0, n = c.band.lattice.nodes(); i0 < n; i0 += kPiece) {
        const std::size_t i1 = std::min(n, i0 + kPiece);
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t i = i0; i < i1; ++i)
                row[r][i] = x[W * i + rowLane[r]];
    }
}

// Whether lane `lane` of a solved block has a result: its iteration ended by the stopping rule and its
// potentials are finite. A solve that ends at its iteration limit above the tolerance is used with the
// limit's warning, however far above and however many iterations it had: its last iterate is a field, and
// more iterations only bring it closer.
bool hasResult(const CgResult &cg, bool finite) {
    return cg.outcome == CgOutcome::Stopped && std::isfinite(cg.residual) && finite;
}

// Lane `lane` of a solved block, unscaled: writes the electrode's lines and its pair values (its row of
// potentials is written beforehand). False (with its ERR lines) only when the electrode has no result: a
// breakdown of the iteration or a potential that is not finite; its row is then left as it was.
template <std::size_t W>
bool finishElectrode(const SolveContext &c, std::size_t w, const CgResult &cg, bool finite, const double *x,
                     std::size_t lane) {
    if (cg.outcome != CgOutcome::Stopped) {
        if (cg.outcome == CgOutcome::RhoZero || cg.outcome == CgOutcome::CurvatureZero) {
            logError(msg::kSoftwareBug);
            logError(cg.outcome == CgOutcome::RhoZero ? "Forward model, PCG, Dot2=0"
                                                      : "Forward model, PCG, PaP=0");
        }
        return false;
    }
    if (!hasResult(cg, finite)) {
        logError(WString("Error: Forward model, no finite solution for electrode ") + formatUnsigned(w + 1));
        return false;
    }
    logElectrode(c, w, cg.iterations, cg.residual);
    keepPairValues<W>(c, w, x, lane);
    return true;
}

// Solves a block of item.count <= W electrodes in W lanes; the lines follow in electrode order. An
// electrode whose closed-form start already meets the tolerance (a uniform ground) takes no lane: its
// start is unscaled and kept at once, and only its lines wait for their turn.
template <std::size_t W> bool solveElectrodeBlock(ElectrodeBlockItem &item, JobContext &job) {
    const SolveContext &c = *item.context;
    const NodeLattice &lattice = c.band.lattice;
    const std::size_t nodes = lattice.nodes();
    std::unique_ptr<NodeVectors> vectors = c.stash->take(W * nodes);
    StartScratch scratch;
    if (!vectors || !allocated([&] {
            if (c.closedForm())
                for (std::vector<double> *vector : {&scratch.field, &scratch.unitProduct, &scratch.product})
                    vector->assign(nodes, 0.0);
            if (c.start)
                for (std::vector<double> *vector : {&scratch.earlier, &scratch.earlierProduct})
                    vector->assign(nodes, 0.0);
        })) {
        if (vectors)
            c.stash->giveBack(std::move(vectors));
        return failJob(job, msg::kMemory);
    }
    const CgVectors v{vectors->x.data(), vectors->r.data(), vectors->z.data(), vectors->p.data(),
                      vectors->q.data()};
    // lane[e]: the lane of the block's electrode e, or W when its start is its result.
    std::size_t lane[W]{}, lanes = 0;
    CgResult results[W];
    double startResidual[W]{};
    for (std::size_t e = 0; e < item.count; ++e) {
        const Start start = startElectrode(c, item.electrodes[e], scratch);
        // A start from earlier fields always iterates, as a point source does.
        if (c.start || start.from != Start::From::HalfSpace || !(start.residual <= c.rule.tolerance)) {
            writeStart<W>(c, item.electrodes[e], start, scratch, v, lanes);
            lane[e] = lanes++;
            continue;
        }
        // The start is the field: unscaled, into unitProduct, which the start no longer needs.
        lane[e] = W;
        startResidual[e] = start.residual;
        std::vector<double> &field = scratch.unitProduct;
        std::fill(field.begin(), field.end(), 0.0);
        lattice.forEach([&](std::size_t i) { field[i] = start.fit * scratch.field[i] * c.scale[i]; });
        keepField(c, item.electrodes[e], field.data());
    }
    bool ok = job.setTotalSteps(c.rule.maxIterations);
    if (ok && lanes > 0) {
        auto monitor = [&job](std::uint64_t done) {
            if (job.isCancelled())
                return false;
            job.setCurrentStep(done);
            return true;
        };
        if constexpr (W == 1)
            blockConjugateGradient<1>(lattice, ScaledBandOperator(c.band),
                                      SsorPreconditioner(c.band, c.omega), c.rule, v, lanes, results,
                                      monitor);
        else
            blockPcg<W>(c.couplings, c.omega, c.rule, BlockPcgVectors{v.x, v.r, v.z, v.p, v.q}, lanes,
                        results, monitor);
    }
    bool finite[W]{};
    if (ok) {
        // The fields are kept up to the first electrode without a result; the lines follow in order.
        unscaleLanes<W>(c, v.x, lanes, finite);
        std::size_t kept = 0;
        while (kept < item.count && (lane[kept] == W || hasResult(results[lane[kept]], finite[lane[kept]])))
            ++kept;
        keepRows<W>(c, item.electrodes, lane, kept, v.x);
    }
    for (std::size_t e = 0; ok && e < item.count; ++e) {
        if (lane[e] < W)
            ok = finishElectrode<W>(c, item.electrodes[e], results[lane[e]], finite[lane[e]], v.x, lane[e]);
        else
            logElectrode(c, item.electrodes[e], 0, startResidual[e]);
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

namespace {

// The checks before a solve: the mesh layout, the conductivities, the tolerance, the pair lists and,
// for a completion, the transfer resistances it completes.
bool checkForwardInputs(JobContext &job, const SurveyProblem &problem, const DoubleVector &conductivity,
                        const ForwardSolveOptions &options, const PairFields &f, const FieldReuse &reuse,
                        bool readingFields) {
    const Mesh &mesh = problem.mesh;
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
    const std::size_t quads = problem.dataset.count, count = problem.electrodes.count;
    if (f.electrodeNode.count() != count || f.pairStart.count() != count || f.pairLength.count() != count ||
        f.pairFirst.count() != f.pairCount || !pairCountFits(f.pairCount, quads)) {
        logError(msg::kSoftwareBug);
        return failJob(job, "Forward model, electrodes not located");
    }
    if (!readingFields && reuse.onlyUnpaired && problem.workspace.calcResistance.count() != quads) {
        logError(msg::kSoftwareBug);
        return failJob(job, "Forward model, fields to complete missing");
    }
    return true;
}

// Where a solve starts from and writes to.
struct FieldTargets {
    const DoubleMatrix *start = nullptr; // each electrode's earlier field to try as its start; none when null
    const DoubleMatrix *correction = nullptr; // the start's corrections (FieldReuse); none when null
    DoubleMatrix *rows = nullptr;             // where the fields go; none when null
    bool skipping = false;                    // electrodes without pairs are left out
};

// A full solve of the forward fields adds its transfer resistances to zeros.
bool clearTransferResistances(JobContext &job, const SurveyProblem &problem, const FieldReuse &reuse,
                              bool readingFields) {
    if (readingFields || reuse.onlyUnpaired)
        return true;
    SolverWorkspace &workspace = problem.workspace;
    if (!workspace.calcResistance.allocate(problem.dataset.count)) {
        return failJob(job, msg::kMemory);
    }
    workspace.calcResistance.fill(0.0);
    return true;
}

// The rows written: potentials for a full solve or a completion, the kept rows for a skipping one,
// readingFields for the reading fields.
bool prepareFieldRows(JobContext &job, const SurveyProblem &problem, const FieldReuse &reuse,
                      bool readingFields, FieldTargets &t) {
    SolverWorkspace &workspace = problem.workspace;
    const Mesh &mesh = problem.mesh;
    const std::size_t count = problem.electrodes.count, nodes = mesh.nx * mesh.ny * mesh.nz;
    t.start = reuse.start && reuse.start->rows() == count && reuse.start->columns() == nodes ? reuse.start
                                                                                             : nullptr;
    t.correction = t.start && reuse.correction && reuse.correction->rows() == count &&
                           reuse.correction->columns() == nodes
                       ? reuse.correction
                       : nullptr;
    t.skipping = !readingFields && workspace.skipTxWithoutRx && !reuse.onlyUnpaired;
    DoubleMatrix *target = readingFields ? &workspace.readingFields
                           : t.skipping  ? reuse.keep
                                         : &workspace.potentials;
    if (target) {
        if (target->rows() != count || target->columns() != nodes) {
            if (target->allocate(nodes, count)) {
                target->fill(0.0);
            } else if (t.skipping) {
                // Kept fields only spare a later solve: without the memory for them this solve goes on
                // and keeps none (the matrix is left empty).
                target->clear();
                target = nullptr;
            } else {
                return failJob(job, msg::kMemory);
            }
        } else if (target != t.start && target != t.correction && !t.skipping && !reuse.onlyUnpaired) {
            target->fill(0.0);
        }
    }
    t.rows = target;
    return true;
}

// The scaled band matrix of the model and what every block shares; on a planar ground also the band of
// unit conductivity for the closed-form right-hand sides.
bool buildSolveContext(JobContext &job, const SurveyProblem &problem, const DoubleVector &conductivity,
                       const ForwardSolveOptions &options, const PairFields &f, const FieldTargets &t,
                       bool readingFields, SolveContext &context) {
    const Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    if (!assembleBandMatrix(mesh, workspace.elementMatrices, conductivity, workspace.systemMatrix)) {
        return failJob(job);
    }
    context.band = BandMatrix(mesh, workspace.systemMatrix);
    if (!scaleBandMatrix(context.band)) {
        return failJob(job);
    }
    if (!allocated([&] {
            const std::size_t nodes = context.band.lattice.nodes();
            context.scale.resize(nodes);
            for (std::size_t i = 0; i < nodes; ++i)
                context.scale[i] = context.band.values[kBandColumns * i];
        }))
        return failJob(job, msg::kMemory);
    context.pairSecond = &f.pairSecond;
    context.pairWeight = &f.pairWeight;
    context.electrodeNode = &f.electrodeNode;
    context.pairStart = &f.pairStart;
    context.pairLength = &f.pairLength;
    context.omega = options.ssorOmega;
    context.rule.tolerance = options.tolerance;
    context.rule.maxIterations =
        options.maxIterations > 0 ? static_cast<std::uint64_t>(options.maxIterations) : 0;
    context.rule.count = static_cast<double>(context.band.lattice.realNodes());
    context.skipUnpaired = t.skipping;
    context.potentials = t.rows;
    context.start = t.start;
    context.correction = t.correction;
    context.quiet = readingFields;
    context.mesh = &mesh;
    if (!readingFields) {
        context.plane = groundPlane(mesh);
        if (options.layerImages &&
            !allocated([&] { context.layers = layerImages(mesh, context.plane, conductivity); }))
            return failJob(job, msg::kMemory);
        if (!context.plane.found) {
            try {
                context.terrain = std::make_unique<GroundSurface>(mesh);
            } catch (const std::bad_alloc &) {
                return failJob(job, msg::kMemory);
            }
        }
    }
    if (context.plane.found || context.terrain) {
        DoubleVector unit;
        if (!unit.allocate(conductivity.count()))
            return failJob(job, msg::kMemory);
        unit.fill(1.0);
        if (!assembleBandMatrix(mesh, workspace.elementMatrices, unit, workspace.unitBand))
            return failJob(job);
        context.unitBand = &workspace.unitBand;
    }
    return true;
}

// The electrodes solved, in blocks as wide as the workers make best, and the pair values they write.
struct BlockPlan {
    std::vector<double> pairValues, partial; // partial: the pair values of each quadrupole, by slot
    std::vector<std::size_t> solved;
    std::vector<ElectrodeBlockItem> items;
};

bool planBlocks(JobContext &job, const SurveyProblem &problem, const ForwardSolveOptions &options,
                const PairFields &f, const FieldReuse &reuse, bool readingFields, std::uint64_t workers,
                SolveContext &context, BlockPlan &plan) {
    const std::size_t quads = problem.dataset.count, count = problem.electrodes.count;
    try {
        if (!readingFields) {
            plan.pairValues.assign(f.pairCount, 0.0);
            plan.partial.assign(4 * quads, 0.0);
        }
        std::vector<std::size_t> &solved = plan.solved;
        for (std::size_t w = 0; w < count; ++w)
            if (reuse.onlyUnpaired ? !readsAnyPair(f, w) : !(context.skipUnpaired && !readsAnyPair(f, w)))
                solved.push_back(w);
        const std::size_t width = forwardBlockWidth(requestedBlockWidth(options), solved.size(), workers);
        for (std::size_t first = 0; first < solved.size(); first += width)
            plan.items.push_back({solved.data() + first, std::min(width, solved.size() - first), &context});
        if (width > 1 && !context.couplings.build(context.band))
            return failJob(job, msg::kMemory);
    } catch (const std::bad_alloc &) {
        return failJob(job, msg::kMemory);
    }
    context.pairValues = readingFields ? nullptr : plan.pairValues.data();
    return true;
}

bool runBlocks(JobContext &job, std::vector<ElectrodeBlockItem> &items, WorkerLimit &workerLimit) {
    WorkerPool<ElectrodeBlockItem> pool;
    pool.itemCount = items.size();
    pool.items = items.data();
    pool.itemFunction = &solveBlock;
    pool.attachTo(job);
    bool ok = runWorkerPool(pool, workerLimit);
    pool.destroy();
    return ok;
}

// A quadrupole's four slots are added in their order in the quadrupole (A M, A N, B M, B N), whichever
// fields read them, so that the order of the electrodes changes no bit of its value (locate.h). Where the
// weights of the two readings follow the model, their difference is kept for the sensitivities.
bool addTransferResistances(JobContext &job, BlockPlan &plan, SolverWorkspace &workspace) {
    const ConstPairFields f = pairFields(std::as_const(workspace));
    const std::size_t quads = workspace.calcResistance.count();
    const bool gaps = f.weightSlope.count() == 2 * quads && quads != 0;
    if (!gaps)
        workspace.readingGap.clear();
    else if (!workspace.readingGap.allocate(quads))
        return failJob(job, msg::kMemory);
    if (!allocated([&] {
            quadrupoleValues(f, plan.pairValues.data(), plan.partial, workspace.calcResistance.data(), quads,
                             gaps ? workspace.readingGap.data() : nullptr);
        }))
        return failJob(job, msg::kMemory);
    return true;
}

// The fields of every electrode: the forward's (closed-form right-hand sides on a planar ground, their
// lines, the transfer resistances) or, with readingFields, the point-source fields into readingFields,
// quietly.
bool solveFields(JobContext &job, const SurveyProblem &problem, const DoubleVector &conductivity,
                 const ForwardSolveOptions &options, WorkerLimit *limit, const FieldReuse &reuse,
                 bool readingFields) {
    SolverWorkspace &workspace = problem.workspace;
    PairFields f = pairFields(workspace);
    if (!checkForwardInputs(job, problem, conductivity, options, f, reuse, readingFields))
        return false;
    FieldTargets targets;
    if (!clearTransferResistances(job, problem, reuse, readingFields) ||
        !prepareFieldRows(job, problem, reuse, readingFields, targets))
        return false;
    SolveContext context;
    if (!buildSolveContext(job, problem, conductivity, options, f, targets, readingFields, context))
        return false;
    NodeVectorStash stash;
    context.stash = &stash;

    const std::uint64_t cores = options.coreCount > 0 ? static_cast<std::uint64_t>(options.coreCount) : 1;
    WorkerLimit &workerLimit = limit ? *limit : processWorkerLimit(cores);
    const auto workers = static_cast<std::uint64_t>(workerLimit.capacity());
    BlockPlan plan;
    if (!planBlocks(job, problem, options, f, reuse, readingFields, workers, context, plan))
        return false;
    // A solve into the potentials makes them the fields of this model: the reading fields of an earlier
    // one are stale, and are kept as what they add to its fields. A solve that keeps no fields (a trial
    // of the inversion) leaves both as they are.
    if (!readingFields && !targets.skipping) {
        holdReadingCorrections(problem);
        if (!noteFieldsOfModel(problem, conductivity, options))
            return failJob(job, msg::kMemory);
    }

    if (!runBlocks(job, plan.items, workerLimit))
        return false;
    if (readingFields) {
        workspace.readingFieldsCurrent = true;
        return true;
    }
    if (reuse.onlyUnpaired)
        return true; // no pairs: the transfer resistances are those held
    return addTransferResistances(job, plan, workspace);
}

} // namespace

bool solveAllElectrodes(JobContext &job, const SurveyProblem &problem, const DoubleVector &conductivity,
                        const ForwardSolveOptions &options, WorkerLimit *limit, const FieldReuse &reuse) {
    return solveFields(job, problem, conductivity, options, limit, reuse, /*readingFields=*/false);
}

bool noteFieldsOfModel(const SurveyProblem &problem, const DoubleVector &conductivity,
                       const ForwardSolveOptions &options) {
    SolverWorkspace &workspace = problem.workspace;
    workspace.readingFieldsCurrent = false;
    workspace.layerReadingsCurrent = false;
    workspace.pointSourceFields = false; // every field has its closed-form source
    workspace.fieldOptions = options;
    return workspace.fieldConductivity.assign(conductivity);
}

bool readGapsOfFields(const SurveyProblem &problem) {
    SolverWorkspace &workspace = problem.workspace;
    const ConstPairFields f = pairFields(std::as_const(workspace));
    const std::size_t quads = workspace.calcResistance.count(), count = problem.electrodes.count,
                      nodes = problem.mesh.nx * problem.mesh.ny * problem.mesh.nz;
    if (!(f.weightSlope.count() == 2 * quads && quads != 0)) {
        workspace.readingGap.clear();
        return true;
    }
    const DoubleMatrix &fields = workspace.potentials;
    if (fields.rows() != count || fields.columns() != nodes || f.electrodeNode.count() != count ||
        f.pairFirst.count() != f.pairCount || f.pairSecond.count() != f.pairCount) {
        logError(msg::kSoftwareBug);
        logError("Forward model, fields to read missing");
        return false;
    }
    std::vector<double> pairValues, bySlot, values;
    if (!workspace.readingGap.allocate(quads) || !allocated([&] {
            pairValues.resize(f.pairCount);
            values.resize(quads);
            for (std::size_t p = 0; p < f.pairCount; ++p) {
                const auto first = static_cast<std::size_t>(f.pairFirst[p]),
                           second = static_cast<std::size_t>(f.pairSecond[p]);
                pairValues[p] = fields.rowData(first)[static_cast<std::size_t>(f.electrodeNode[second])];
            }
            quadrupoleValues(f, pairValues.data(), bySlot, values.data(), quads, workspace.readingGap.data());
        })) {
        logError(msg::kMemory);
        return false;
    }
    return true;
}

void holdReadingCorrections(const SurveyProblem &problem) {
    SolverWorkspace &workspace = problem.workspace;
    DoubleMatrix &reading = workspace.readingFields;
    const DoubleMatrix &fields = workspace.potentials;
    if (!workspace.readingFieldsCurrent || workspace.pointSourceFields || reading.rows() != fields.rows() ||
        reading.columns() != fields.columns())
        return;
    for (std::size_t w = 0; w < reading.rows(); ++w) {
        double *row = reading.rowData(w);
        const double *field = fields.rowData(w);
        for (std::size_t i = 0; i < reading.columns(); ++i)
            row[i] -= field[i];
    }
    workspace.readingFieldsCurrent = false;
    workspace.layerReadingsCurrent = false;
    workspace.readingCorrections = true;
}

bool solveReadingFields(const SurveyProblem &problem, WorkerLimit *limit) {
    SolverWorkspace &workspace = problem.workspace;
    if (workspace.pointSourceFields || workspace.readingFieldsCurrent)
        return true;
    workspace.layerReadingsCurrent = false; // they read these fields
    const ForwardSolveOptions options = workspace.fieldOptions;
    // Each reading field starts from the electrode's field of this model, which holds the far field
    // already. When the model before left its reading fields less its fields (an inversion's), that
    // difference is added: it holds what the point source adds near the electrode, which the step
    // changed little. This takes a third fewer iterations than the reading field of the model before.
    const std::size_t count = problem.electrodes.count,
                      nodes = problem.mesh.nx * problem.mesh.ny * problem.mesh.nz;
    const bool held = workspace.readingFields.rows() == count && workspace.readingFields.columns() == nodes;
    FieldReuse reuse;
    reuse.start = held && !workspace.readingCorrections ? &workspace.readingFields : &workspace.potentials;
    if (held && workspace.readingCorrections)
        reuse.correction = &workspace.readingFields;
    workspace.readingCorrections = false; // the rows become fields as they are solved
    JobContext job;
    return solveFields(job, problem, workspace.fieldConductivity, options, limit, reuse,
                       /*readingFields=*/true);
}
