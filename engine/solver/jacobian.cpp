#include "engine/solver/jacobian.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/memory.h"
#include "engine/core/messages.h"
#include "engine/solver/band.h"
#include "engine/solver/cellresidual.h"
#include "engine/solver/elements.h"
#include "engine/solver/forwardsolve.h"
#include "engine/solver/layerimages.h"
#include "engine/solver/locate.h"

namespace {

// Where the weights of a quadrupole's two readings follow the model (locate.h), its value w V_AB + (1 - w)
// V_MN changes with the conductivities around its electrodes through w as well: by (V_AB - V_MN) dw/dsigma_c,
// which is, for each of its electrodes A, B, M and N in turn, coefficient / (cells around it) in each cell
// around it, coefficient the gap V_AB - V_MN times the slope of w for the electrode's dipole.
struct WeightTerm {
    std::size_t datum = 0;
    double coefficient[4]{};
    CellsAround around[4]{};
    CellsAround any{}; // the box of all four

    // The term's change of the quadrupole with the conductivity of cell (i, j, k), over the four in order.
    double at(std::size_t i, std::size_t j, std::size_t k) const {
        double sum = 0;
        for (unsigned e = 0; e < 4; ++e)
            sum += around[e].contains(i, j, k) ? coefficient[e] : 0.0;
        return sum;
    }
};

// What every item of a product reads: the mesh, the fields and pair lists of a forward solve and the
// caller's vectors. Nothing in it changes while a batch runs.
struct Product {
    const Mesh *mesh = nullptr;
    NodeLattice lattice;
    std::size_t cells = 0, electrodes = 0, quads = 0, pairs = 0;
    const DoubleMatrix *potentials = nullptr;
    const DoubleMatrix *adjoints = nullptr; // the fields that read each pair's value (forwardsolve.h)
    const DoubleMatrix *elementMatrices = nullptr;
    const DoubleVector *pairWeight = nullptr;
    const IndexVector *pairSecond = nullptr, *pairDatum = nullptr, *pairSlot = nullptr,
                      *electrodeNode = nullptr, *pairStart = nullptr, *pairLength = nullptr;
    const double *factor = nullptr;
    const double *input = nullptr;    // v (cell vector) or u (data vector)
    const double *weights = nullptr;  // w of the column sums
    std::vector<WeightTerm> terms;    // in quadrupole order
    std::vector<std::int64_t> termOf; // per quadrupole, its term or -1

    // The field of electrode e as the first electrode of a pair (its current) and as the second (where
    // the pair's value is read).
    const double *field(std::size_t e) const { return potentials->rowData(e); }
    const double *readingField(std::size_t e) const { return adjoints->rowData(e); }
    std::size_t start(std::size_t e) const { return static_cast<std::size_t>((*pairStart)[e]); }
    std::size_t length(std::size_t e) const { return static_cast<std::size_t>((*pairLength)[e]); }
    std::size_t second(std::size_t p) const { return static_cast<std::size_t>((*pairSecond)[p]); }
    std::size_t datum(std::size_t p) const { return static_cast<std::size_t>((*pairDatum)[p]); }
    // Its slot in the quadrupole, whichever dipole reads it.
    std::size_t slot(std::size_t p) const { return static_cast<std::size_t>((*pairSlot)[p] % kThroughMN); }
    std::size_t node(std::size_t e) const { return static_cast<std::size_t>((*electrodeNode)[e]); }
    double weight(std::size_t p) const { return (*pairWeight)[p]; }
};

bool softwareBug(const char *what) {
    logError(msg::kSoftwareBug);
    logError(WString("Jacobian, ") + WString(what));
    return false;
}

// The weight terms of the quadrupoles whose weights follow the model: the nodes of their electrodes from
// their pairs (a pair read through A and B has A or B first and M or N second, one read through M and N the
// other way round), so that they depend on the positions alone. Throws std::bad_alloc.
void weightTerms(Product &p, const Mesh &mesh, const ConstPairFields &f, const DoubleVector &gap) {
    p.terms.clear();
    p.termOf.assign(p.quads, -1);
    std::vector<std::size_t> node(4 * p.quads, 0);
    for (std::size_t pair = 0; pair < f.pairCount; ++pair) {
        const auto d = static_cast<std::size_t>(f.pairDatum[pair]),
                   slot = static_cast<std::size_t>(f.pairSlot[pair]);
        const std::size_t s = slot % kThroughMN, first = static_cast<std::size_t>(f.pairFirst[pair]),
                          second = static_cast<std::size_t>(f.pairSecond[pair]);
        const std::size_t source = s < 2 ? 0 : 1, reader = s % 2 == 0 ? 2 : 3; // A or B, M or N
        const bool throughMN = slot >= kThroughMN;
        node[4 * d + source] = static_cast<std::size_t>(f.electrodeNode[throughMN ? second : first]);
        node[4 * d + reader] = static_cast<std::size_t>(f.electrodeNode[throughMN ? first : second]);
    }
    for (std::size_t d = 0; d < p.quads; ++d) {
        const double slopeAB = f.weightSlope[2 * d], slopeMN = f.weightSlope[2 * d + 1];
        if ((slopeAB == 0 && slopeMN == 0) || gap[d] == 0)
            continue;
        WeightTerm term;
        term.datum = d;
        for (unsigned e = 0; e < 4; ++e) {
            term.around[e] = cellsAroundNode(mesh, node[4 * d + e]);
            term.coefficient[e] =
                gap[d] * (e < 2 ? slopeAB : slopeMN) / static_cast<double>(term.around[e].count());
        }
        term.any = term.around[0];
        for (unsigned e = 1; e < 4; ++e) {
            const CellsAround &b = term.around[e];
            term.any = {std::min(term.any.i0, b.i0), std::max(term.any.i1, b.i1),
                        std::min(term.any.j0, b.j0), std::max(term.any.j1, b.j1),
                        std::min(term.any.k0, b.k0), std::max(term.any.k1, b.k1)};
        }
        p.termOf[d] = static_cast<std::int64_t>(p.terms.size());
        p.terms.push_back(term);
    }
}

// Fills the product's view of the workspace after checking that it fits the mesh, the electrode count,
// the quadrupole count and the factor; false (with its ERR lines) when it does not.
bool setUpProduct(Product &p, const Mesh &mesh, std::size_t electrodeCount, std::size_t quadCount,
                  const SolverWorkspace &workspace, const DoubleVector &factor) {
    if (!isSolverMesh(mesh))
        return softwareBug("mesh layout");
    const std::size_t cells = mesh.cx * mesh.cy * mesh.cz, nodes = mesh.nx * mesh.ny * mesh.nz;
    if (factor.count() != cells)
        return softwareBug("factor does not match the cells");
    if (workspace.elementMatrices.rows() != cells || workspace.elementMatrices.columns() != 26)
        return softwareBug("element matrices missing");
    const ConstPairFields f = pairFields(workspace);
    const std::uint64_t pairs = f.pairCount;
    if (!pairCountFits(pairs, quadCount) || f.pairSecond.count() != pairs || f.pairWeight.count() != pairs ||
        f.pairDatum.count() != pairs || f.pairSlot.count() != pairs ||
        f.electrodeNode.count() != electrodeCount || f.pairStart.count() != electrodeCount ||
        f.pairLength.count() != electrodeCount)
        return softwareBug("electrodes not located");
    if (electrodeCount != 0 &&
        (workspace.potentials.rows() != electrodeCount || workspace.potentials.columns() != nodes))
        return softwareBug("potentials missing");
    const DoubleMatrix &adjoints =
        workspace.pointSourceFields ? workspace.potentials : workspace.readingFields;
    if (electrodeCount != 0 && (adjoints.rows() != electrodeCount || adjoints.columns() != nodes))
        return softwareBug("potentials missing");
    for (std::size_t e = 0; e < electrodeCount; ++e)
        if (f.pairStart[e] < 0 || f.pairLength[e] < 0 ||
            static_cast<std::uint64_t>(f.pairStart[e]) + static_cast<std::uint64_t>(f.pairLength[e]) > pairs)
            return softwareBug("pair list out of range");
    for (std::size_t q = 0; q < pairs; ++q)
        if (f.pairSecond[q] < 0 || static_cast<std::uint64_t>(f.pairSecond[q]) >= electrodeCount ||
            f.pairDatum[q] < 0 || static_cast<std::uint64_t>(f.pairDatum[q]) >= quadCount ||
            f.pairSlot[q] < 0 || f.pairSlot[q] >= 2 * kThroughMN || f.pairFirst[q] < 0 ||
            static_cast<std::uint64_t>(f.pairFirst[q]) >= electrodeCount)
            return softwareBug("pair list out of range");
    const bool sloped = f.weightSlope.count() == 2 * quadCount && quadCount != 0;
    if ((!sloped && f.weightSlope.count() != 0) || (sloped && workspace.readingGap.count() != quadCount))
        return softwareBug("reading weights missing");
    p.mesh = &mesh;
    p.lattice = NodeLattice(mesh);
    p.cells = cells;
    p.electrodes = electrodeCount;
    p.quads = quadCount;
    p.pairs = static_cast<std::size_t>(pairs);
    p.potentials = &workspace.potentials;
    p.adjoints = &adjoints;
    p.elementMatrices = &workspace.elementMatrices;
    p.pairSecond = &f.pairSecond;
    p.pairWeight = &f.pairWeight;
    p.pairDatum = &f.pairDatum;
    p.pairSlot = &f.pairSlot;
    p.electrodeNode = &f.electrodeNode;
    p.pairStart = &f.pairStart;
    p.pairLength = &f.pairLength;
    p.factor = factor.data();
    if (sloped && !allocated([&] { weightTerms(p, mesh, f, workspace.readingGap); })) {
        logError(msg::kMemory);
        return false;
    }
    return true;
}

// A vector of n zeros; false when memory runs out.
bool zeros(std::vector<double> &v, std::size_t n) {
    if (allocated([&] { v.assign(n, 0.0); }))
        return true;
    std::vector<double>().swap(v);
    return false;
}

WorkerLimit &workerLimit(const JacobianThreads &threads) {
    return threads.limit ? *threads.limit : processWorkerLimit(std::max<std::uint64_t>(threads.coreCount, 1));
}

// Runs one batch of items under a job tree private to the call, so that the caller's job plays no part.
template <class Item>
bool runProductBatch(std::vector<Item> &items, bool (*itemFunction)(Item &, JobContext &),
                     WorkerLimit &limit) {
    JobContext root;
    WorkerPool<Item> pool;
    pool.itemCount = items.size();
    pool.items = items.data();
    pool.itemFunction = itemFunction;
    pool.attachTo(root);
    const bool ok = runWorkerPool(pool, limit);
    pool.destroy();
    return ok;
}

// The item function of every batch: a cancelled item does nothing; otherwise its progress restarts and
// its body runs.
template <class Item, bool (*Body)(Item &, JobContext &)> bool runItem(Item &item, JobContext &job) {
    if (job.isCancelled())
        return false;
    job.setTotalSteps(0);
    job.setCurrentStep(0);
    job.setStartClock(processClock());
    return Body(item, job);
}

// The element matrix of one cell over its eight corners.
struct CellElement {
    std::size_t node[8];
    double k[64]; // K, row by row

    CellElement(const Product &p, std::size_t i, std::size_t j, std::size_t kk) {
        const Mesh &mesh = *p.mesh;
        for (unsigned c = 0; c < 8; ++c)
            node[c] = mesh.cornerNodeColumn(i, j, kk, c);
        const double *coefficient = p.elementMatrices->rowData(mesh.cellColumn(i, j, kk));
        const CoefficientPairs &pair = coefficientPairs(mesh.nodeParity[node[0]] == 1);
        for (double &v : k)
            v = 0;
        for (std::size_t q = 0; q < 26; ++q) {
            k[8 * pair[q][0] + pair[q][1]] = coefficient[q];
            k[8 * pair[q][1] + pair[q][0]] = coefficient[q];
        }
    }
    void gather(const double *field, double out[8]) const {
        for (unsigned c = 0; c < 8; ++c)
            out[c] = field[node[c]];
    }
    // out = K in.
    void apply(const double in[8], double out[8]) const {
        for (unsigned r = 0; r < 8; ++r) {
            double sum = 0;
            for (unsigned c = 0; c < 8; ++c)
                sum += k[8 * r + c] * in[c];
            out[r] = sum;
        }
    }
};

double dot8(const double a[8], const double b[8]) {
    double s = 0;
    for (unsigned c = 0; c < 8; ++c)
        s += a[c] * b[c];
    return s;
}

// ---- the image weights of a layered ground (layerimages.h) ----

// Electrode a's right-hand side holds sum over the cells c' of w(c') e_c'^a, whose weights follow the
// reflections q_f of the faces of their column, each with the conductivities on its two sides: by
// dq_f/dsigma_c E_f^a for the two cells c beside f, E_f^a = sum over the column's cells c' of
// dw(c')/dq_f e_c'^a (ColumnImageWeights::slope). A pair (a, x) reads that change through phi_x:
// reading[pair][f] = phi_x . E_f^a, so that the pair's value changes with sigma_c by sum over the faces f
// beside c of dq_f/dsigma_c reading[pair][f].
struct LayerColumn {
    std::size_t i = 0, j = 0;
    const std::vector<LayerInterface> *interfaces = nullptr;
    const double *reading = nullptr; // pair by pair, its interfaces in their order
    // quadrupole by quadrupole, its interfaces in their order: the sum of its pairs' weighted readings, in
    // slot order
    const double *quadrupoleReading = nullptr;

    double slopeOf(const LayerInterface &f, bool upperCell) const {
        const double sum = f.upper + f.lower;
        return upperCell ? 2 * f.lower / (sum * sum) : -2 * f.upper / (sum * sum);
    }
};

// The interfaces of the fields' model, when its fields have their closed-form sources on a horizontal
// plane. Throws std::bad_alloc.
LayerImages fieldLayers(const Mesh &mesh, const SolverWorkspace &workspace) {
    if (workspace.pointSourceFields || !workspace.fieldOptions.layerImages ||
        workspace.fieldConductivity.count() != mesh.cx * mesh.cy * mesh.cz)
        return {};
    return layerImages(mesh, groundPlane(mesh), workspace.fieldConductivity);
}

// The scratch of one column's readings.
struct ColumnScratch {
    std::vector<double> residual, slope, atReader;
    ColumnImageWeights weights;
};

// reading[pair][f] of every pair for column (i, j) of `interfaces`, into `reading` (pairs x interfaces);
// pairs whose first electrode is not on the plane read nothing. Throws std::bad_alloc.
void readLayerColumn(const Product &p, const LayerImages &images, std::size_t i, std::size_t j,
                     const std::vector<LayerInterface> &interfaces, ColumnScratch &s, double *reading) {
    const Mesh &mesh = *p.mesh;
    const std::size_t nf = interfaces.size(), cz = mesh.cz;
    std::fill(reading, reading + p.pairs * nf, 0.0);
    s.residual.assign(8 * cz, 0.0);
    s.slope.assign(nf * cz, 0.0);
    s.atReader.assign(cz, 0.0);
    for (std::size_t a = 0; a < p.electrodes; ++a) {
        const std::size_t start = p.start(a), end = start + p.length(a);
        if (start == end)
            continue;
        const HalfSpaceSource primary(mesh, images.plane, p.node(a));
        if (!primary.imageAtSource())
            continue;
        s.weights.evaluate(mesh, images, i, j, primary.source(), true);
        for (std::size_t k = 0; k < cz; ++k) {
            bool needed = false;
            for (std::size_t f = 0; f < nf; ++f) {
                double &slope = s.slope[f * cz + k];
                slope = s.weights.slope(f, k);
                if (!(std::fabs(slope) > kNegligibleImageWeight))
                    slope = 0;
                needed = needed || slope != 0;
            }
            if (needed) {
                const std::array<double, 8> residual = cellResidual(mesh, primary, i, j, k);
                std::copy(residual.begin(), residual.end(), &s.residual[8 * k]);
            } else {
                std::fill(&s.residual[8 * k], &s.residual[8 * k + 8], 0.0);
            }
        }
        for (std::size_t pair = start; pair < end; ++pair) {
            if (pair == start || p.second(pair) != p.second(pair - 1)) {
                const double *phiX = p.readingField(p.second(pair));
                for (std::size_t k = 0; k < cz; ++k) {
                    double sum = 0;
                    for (unsigned corner = 0; corner < 8; ++corner)
                        sum += phiX[mesh.cornerNodeColumn(i, j, k, corner)] * s.residual[8 * k + corner];
                    s.atReader[k] = sum;
                }
            }
            for (std::size_t f = 0; f < nf; ++f) {
                double sum = 0;
                for (std::size_t k = 0; k < cz; ++k)
                    sum += s.slope[f * cz + k] * s.atReader[k];
                reading[pair * nf + f] = sum;
            }
        }
    }
}

// The columns with interfaces in column order, and where each one's readings start: of the pairs and of
// the quadrupoles.
struct LayerColumns {
    std::vector<std::size_t> column;                  // i + cx j
    std::vector<std::size_t> readingStart, quadStart; // one more than the columns
    bool build(const Mesh &mesh, const LayerImages &images, std::size_t pairs, std::size_t quads) {
        return allocated([&] {
            column.clear();
            readingStart.assign(1, 0);
            quadStart.assign(1, 0);
            for (std::size_t c = 0; c < mesh.cx * mesh.cy; ++c)
                if (!images.columns[c].empty()) {
                    column.push_back(c);
                    readingStart.push_back(readingStart.back() + pairs * images.columns[c].size());
                    quadStart.push_back(quadStart.back() + quads * images.columns[c].size());
                }
        });
    }
};

// A run of columns whose readings one item computes.
struct LayerReadingItem {
    std::size_t first = 0, count = 0;
    const Product *product = nullptr;
    const LayerImages *images = nullptr;
    const LayerColumns *columns = nullptr;
    const std::vector<std::size_t> *byQuadrupole = nullptr; // the pairs by quadrupole and slot
    double *readings = nullptr, *quadrupoleReadings = nullptr;
};

bool layerReadingColumns(LayerReadingItem &item, JobContext &job) {
    const Product &p = *item.product;
    const std::size_t cx = p.mesh->cx;
    ColumnScratch scratch;
    return allocated([&] {
               for (std::size_t n = item.first; n < item.first + item.count; ++n) {
                   if (job.isCancelled())
                       return;
                   const std::size_t c = item.columns->column[n], nf = item.images->columns[c].size();
                   double *reading = item.readings + item.columns->readingStart[n],
                          *quadrupole = item.quadrupoleReadings + item.columns->quadStart[n];
                   readLayerColumn(p, *item.images, c % cx, c / cx, item.images->columns[c], scratch,
                                   reading);
                   std::fill(quadrupole, quadrupole + p.quads * nf, 0.0);
                   for (const std::size_t pair : *item.byQuadrupole)
                       for (std::size_t f = 0; f < nf; ++f)
                           quadrupole[p.datum(pair) * nf + f] += p.weight(pair) * reading[pair * nf + f];
               }
           }) ||
           failJob(job, msg::kMemory);
}

// The workspace's readings of every column of `columns`, by pair and by quadrupole, computed on the worker
// pool unless they are current: they follow the fields' model, its pair weights and its reading fields
// alone, so every product of one model shares them. Each column is computed by one item in one order, and
// a quadrupole's pairs are added in slot order, so neither the threads nor the order of the electrodes
// change a bit.
bool keepLayerReadings(const Product &p, const LayerImages &images, const LayerColumns &columns,
                       SolverWorkspace &workspace, WorkerLimit &limit) {
    const std::size_t total = columns.readingStart.back(), quadTotal = columns.quadStart.back();
    if (workspace.layerReadingsCurrent && workspace.layerReadings.count() == total &&
        workspace.layerQuadrupoleReadings.count() == quadTotal)
        return true;
    workspace.layerReadingsCurrent = false;
    std::vector<std::size_t> byQuadrupole;
    if (!workspace.layerReadings.allocate(total) || !workspace.layerQuadrupoleReadings.allocate(quadTotal) ||
        !allocated([&] {
            for (std::size_t pair = 0; pair < p.pairs; ++pair)
                byQuadrupole.push_back(pair);
            std::sort(byQuadrupole.begin(), byQuadrupole.end(), [&](std::size_t a, std::size_t b) {
                return std::pair((*p.pairDatum)[a], (*p.pairSlot)[a]) <
                       std::pair((*p.pairDatum)[b], (*p.pairSlot)[b]);
            });
        }))
        return false;
    const auto workers = static_cast<std::size_t>(std::max<std::ptrdiff_t>(limit.capacity(), 1));
    const std::size_t count = columns.column.size(), itemCount = std::min(count, 4 * workers);
    std::vector<LayerReadingItem> items;
    if (!allocated([&] {
            for (std::size_t it = 0, first = 0; it < itemCount; ++it) {
                const std::size_t length = count / itemCount + (it < count % itemCount ? 1 : 0);
                items.push_back({first, length, &p, &images, &columns, &byQuadrupole,
                                 workspace.layerReadings.data(), workspace.layerQuadrupoleReadings.data()});
                first += length;
            }
        }))
        return false;
    if (!runProductBatch(items, &runItem<LayerReadingItem, layerReadingColumns>, limit))
        return false;
    workspace.layerReadingsCurrent = true;
    return true;
}

// The interfaces of the fields' model and their readings, kept in the workspace.
struct KeptLayers {
    LayerImages images;
    LayerColumns columns;
    const SolverWorkspace *workspace = nullptr;

    std::size_t count() const { return columns.column.size(); }
    // The n-th column with interfaces, its readings filled.
    LayerColumn column(const Mesh &mesh, std::size_t n) const {
        LayerColumn column;
        const std::size_t c = columns.column[n];
        column.i = c % mesh.cx;
        column.j = c / mesh.cx;
        column.interfaces = &images.columns[c];
        column.reading = workspace->layerReadings.data() + columns.readingStart[n];
        column.quadrupoleReading = workspace->layerQuadrupoleReadings.data() + columns.quadStart[n];
        return column;
    }
};

// The fields' interfaces and their readings, computed unless the workspace holds them; no column when the
// fields have no interface. False (with its ERR line) when memory runs out or the readings' batch fails.
bool keptLayers(const Product &p, SolverWorkspace &workspace, WorkerLimit &limit, KeptLayers &kept) {
    const Mesh &mesh = *p.mesh;
    kept.workspace = &workspace;
    if (!allocated([&] { kept.images = fieldLayers(mesh, workspace); }) ||
        (kept.images.any() && !kept.columns.build(mesh, kept.images, p.pairs, p.quads))) {
        logError(msg::kMemory);
        return false;
    }
    if (kept.images.any() && !keepLayerReadings(p, kept.images, kept.columns, workspace, limit)) {
        logError(msg::kMemory);
        return false;
    }
    return true;
}

// One range [first, end) of a batch split by index.
struct RangeItem {
    std::size_t first = 0, end = 0;
    const std::function<void(std::size_t, std::size_t)> *body = nullptr;
};

bool rangeBody(RangeItem &item, JobContext &job) {
    return allocated([&] { (*item.body)(item.first, item.end); }) || failJob(job, msg::kMemory);
}

// body(first, end) over [0, n) in about four ranges per worker, each index in one range: the sums that
// body takes for an index run in its own order, so the split changes no bit. False (with its ERR line)
// when memory runs out.
bool forRanges(std::size_t n, WorkerLimit &limit, const std::function<void(std::size_t, std::size_t)> &body) {
    if (n == 0)
        return true;
    const auto workers = static_cast<std::size_t>(std::max<std::ptrdiff_t>(limit.capacity(), 1));
    const std::size_t itemCount = std::min(n, 4 * workers);
    std::vector<RangeItem> items;
    if (!allocated([&] {
            for (std::size_t it = 0, first = 0; it < itemCount; ++it) {
                const std::size_t length = n / itemCount + (it < n % itemCount ? 1 : 0);
                items.push_back({first, first + length, &body});
                first += length;
            }
        })) {
        logError(msg::kMemory);
        return false;
    }
    return runProductBatch(items, &runItem<RangeItem, rangeBody>, limit);
}

// ---- J v ----

// The distinct second electrodes of each member's pairs, in pair order (the pairs are sorted by their second
// electrode, so consecutive pairs with the same one share a bilinear form), and the form of every pair. A
// second electrode whose pairs all weigh 0 adds nothing to any product: it has no form, and its pairs read 0.
constexpr std::size_t kNoForm = static_cast<std::size_t>(-1);

struct SecondElectrodes {
    std::vector<std::size_t> start;  // of each member's run in `second`, one more than the members
    std::vector<std::size_t> second; // electrode of each form
    std::vector<std::size_t> formOf; // per pair, its form or kNoForm

    bool build(const Product &p, const std::size_t *members, std::size_t count) {
        try {
            start.clear();
            second.clear();
            formOf.assign(p.pairs, kNoForm);
            for (std::size_t m = 0; m < count; ++m) {
                start.push_back(second.size());
                const std::size_t a = members[m], end = p.start(a) + p.length(a);
                for (std::size_t pair = p.start(a); pair < end;) {
                    std::size_t runEnd = pair;
                    bool weighs = false;
                    for (; runEnd < end && p.second(runEnd) == p.second(pair); ++runEnd)
                        weighs = weighs || p.weight(runEnd) != 0;
                    if (weighs)
                        second.push_back(p.second(pair));
                    for (; pair < runEnd; ++pair)
                        formOf[pair] = weighs ? second.size() - 1 : kNoForm;
                }
            }
            start.push_back(second.size());
            return true;
        } catch (const std::bad_alloc &) {
            return false;
        }
    }
};

// Four doubles side by side, the unit of the vector steps: four electrodes, four cells or four nodes. Each
// lane does the operations of the one-lane arithmetic in its order, whether the processor takes two, four or
// eight doubles at a time, so the results are the same bits on every vector unit. Where the processor has
// the 512-bit unit the steps take eight side by side (LanesOf<8>), each lane again as one lane does it:
// that code is compiled without contracting a multiply and an add into one rounding (QUARVO_WIDEST).
constexpr std::size_t kLanes = 4;
template <std::size_t W> struct LaneVector;
template <> struct LaneVector<4> { typedef double Type __attribute__((vector_size(4 * sizeof(double)))); };
template <> struct LaneVector<8> { typedef double Type __attribute__((vector_size(8 * sizeof(double)))); };
template <std::size_t W> using LanesOf = typename LaneVector<W>::Type;
typedef LanesOf<kLanes> Lanes;

template <class V> [[gnu::always_inline]] inline void loadLanes(V &v, const double *from) {
    __builtin_memcpy(&v, from, sizeof v);
}

template <class V> [[gnu::always_inline]] inline void storeLanes(double *to, const V &v) {
    __builtin_memcpy(to, &v, sizeof v);
}

// The steps the caller allows (setJacobianVectorSteps).
std::atomic<int> allowedSteps{static_cast<int>(JacobianVectorSteps::Widest)};

// Whether the eight-lane steps run: they are allowed, the processor has the 512-bit vector unit (checked
// once) and the compiler can be told not to contract a multiply and an add into one rounding there
// (QUARVO_WIDEST).
#if defined(__clang__)
#define QUARVO_WIDEST __attribute__((target("avx512f")))
bool hasWidestVectors() {
    return false;
}
#else
#define QUARVO_WIDEST __attribute__((target("avx512f"), optimize("fp-contract=off")))
bool hasWidestVectors() {
    static const bool kHas = __builtin_cpu_supports("avx512f");
    return kHas &&
           allowedSteps.load(std::memory_order_relaxed) == static_cast<int>(JacobianVectorSteps::Widest);
}
#endif

// Whether the four-lane steps run on the 256-bit unit.
bool wideSteps() {
    return hasWideVectors() &&
           allowedSteps.load(std::memory_order_relaxed) != static_cast<int>(JacobianVectorSteps::Plain);
}

// The node sums of J v run in eight lanes, node i of a row in lane (i - 1) mod 8: two vectors of four, so
// that four forms give eight sums that do not wait for each other.
constexpr std::size_t kNodeLanes = 8;

// The sum of the eight lanes, always in this order.
[[gnu::always_inline]] inline double laneSum(const double *lanes) {
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

// The terms of one band row product (band.h) in the order bandRowProduct adds them: the diagonal, the three
// higher neighbours, the six of an odd node's pattern, the three lower neighbours and the six lower ones of
// an odd node's pattern. An even node's six and six are 0 here: adding them changes no value.
constexpr std::size_t kRowTerms = 19;

// coefficient[t][i] of term t for the real nodes i = 1 .. nx - 2 of the row at `base` (stored from 0),
// and the node offset of each term's input.
void rowCoefficients(const double *b, const std::ptrdiff_t *o, std::size_t base, std::size_t nx,
                     const ByteVector &parity, std::size_t span, double *coefficient,
                     std::ptrdiff_t *offset) {
    offset[0] = 0;
    for (int col = 1; col < kBandColumns; ++col) {
        offset[col] = o[col];
        offset[kBandColumns - 1 + col] = -o[col];
    }
    // The terms are stored in their order of addition: diagonal, +1, +2, +3, +4 .. +9, -1, -2, -3, -4 .. -9.
    for (std::size_t i = 1; i + 1 < nx; ++i) {
        const auto n = static_cast<std::ptrdiff_t>(base + i);
        const bool odd = parity[static_cast<std::size_t>(n)] == 1;
        const std::size_t at = i - 1;
        for (int col = 0; col < kBandColumns; ++col)
            coefficient[span * static_cast<std::size_t>(col) + at] =
                col < 4 || odd ? b[kBandColumns * n + col] : 0.0;
        for (int col = 1; col < kBandColumns; ++col)
            coefficient[span * static_cast<std::size_t>(kBandColumns - 1 + col) + at] =
                col < 4 || odd ? b[kBandColumns * (n - o[col]) + col] : 0.0;
    }
}

// The band row products of the nodes of one row in the lanes of V (Lanes, or one double for the nodes left
// over at the end of a row) for M fields side by side, from their coefficients and their inputs at phi[m]:
// each term as bandRowProduct groups it, every field's sum in that order. The fields share each
// coefficient's load.
template <class V, std::size_t M, class Load>
[[gnu::always_inline]] inline void rowProducts(const double *coefficient, std::size_t span,
                                               const double *const *phi, std::size_t at,
                                               const std::ptrdiff_t *offset, Load load, V (&s)[M]) {
    V c, v, low[M];
    load(c, coefficient);
#pragma GCC unroll 4
    for (std::size_t m = 0; m < M; ++m) {
        load(v, phi[m] + at + offset[0]);
        s[m] = c * v;
    }
    load(c, coefficient + span);
#pragma GCC unroll 4
    for (std::size_t m = 0; m < M; ++m) {
        load(v, phi[m] + at + offset[1]);
        s[m] = s[m] + c * v;
    }
#pragma GCC unroll 8
    for (std::size_t t = 2; t < kBandColumns; ++t) {
        load(c, coefficient + span * t);
#pragma GCC unroll 4
        for (std::size_t m = 0; m < M; ++m) {
            load(v, phi[m] + at + offset[t]);
            s[m] += c * v;
        }
    }
    constexpr std::size_t kLower = kBandColumns;
    load(c, coefficient + span * kLower);
#pragma GCC unroll 4
    for (std::size_t m = 0; m < M; ++m) {
        load(v, phi[m] + at + offset[kLower]);
        low[m] = c * v;
    }
#pragma GCC unroll 2
    for (std::size_t t = kLower + 1; t < kLower + 3; ++t) {
        load(c, coefficient + span * t);
#pragma GCC unroll 4
        for (std::size_t m = 0; m < M; ++m) {
            load(v, phi[m] + at + offset[t]);
            low[m] = low[m] + c * v;
        }
    }
#pragma GCC unroll 4
    for (std::size_t m = 0; m < M; ++m)
        s[m] += low[m];
#pragma GCC unroll 6
    for (std::size_t t = kLower + 3; t < kRowTerms; ++t) {
        load(c, coefficient + span * t);
#pragma GCC unroll 4
        for (std::size_t m = 0; m < M; ++m) {
            load(v, phi[m] + at + offset[t]);
            s[m] += c * v;
        }
    }
}

// B phi of the real nodes of one row for M fields (phi[m] at the row's first real node) into q[m], W nodes at
// a time, then four, then one.
template <std::size_t W, std::size_t M, class VectorLoad, class HalfLoad, class ScalarLoad>
[[gnu::always_inline]] inline void rowBandProducts(const double *coefficient, std::size_t span,
                                                   const double *const *phi, const std::ptrdiff_t *offset,
                                                   std::size_t real, double *const *q, VectorLoad vectorLoad,
                                                   HalfLoad halfLoad, ScalarLoad scalarLoad) {
    std::size_t i = 0;
    for (; i + W <= real; i += W) {
        LanesOf<W> s[M];
        rowProducts(coefficient + i, span, phi, i, offset, vectorLoad, s);
        for (std::size_t m = 0; m < M; ++m)
            storeLanes(q[m] + i, s[m]);
    }
    if constexpr (W > kLanes)
        for (; i + kLanes <= real; i += kLanes) {
            Lanes s[M];
            rowProducts(coefficient + i, span, phi, i, offset, halfLoad, s);
            for (std::size_t m = 0; m < M; ++m)
                storeLanes(q[m] + i, s[m]);
        }
    for (; i < real; ++i) {
        double s[M];
        rowProducts(coefficient + i, span, phi, i, offset, scalarLoad, s);
        for (std::size_t m = 0; m < M; ++m)
            q[m][i] = s[m];
    }
}

// The band of J v, one node plane per item: each node's row gathers the terms of the cells around it in
// cell order, which is the order in which the cell-by-cell assembly (assembleBandMatrix) adds them, so the
// band is the same bits. For corner v of a cell in split pattern q, `count[q][v]` coefficient positions
// `position[q][v][..]` go into columns `column[q][v][..]` of the corner's row.
struct BandTerms {
    unsigned count[2][8] = {}, position[2][8][8] = {}, column[2][8][8] = {};
    BandTerms() {
        for (unsigned q = 0; q < 2; ++q) {
            const CoefficientPairs &pairs = coefficientPairs(q == 1);
            for (unsigned t = 0; t < 26; ++t) {
                const unsigned v = pairs[t][0], n = count[q][v]++;
                position[q][v][n] = t;
                column[q][v][n] = bandColumn(pairs[t][0], pairs[t][1]);
            }
        }
    }
};

struct BandPlane {
    std::size_t plane = 0;
    const Mesh *mesh = nullptr;
    const DoubleMatrix *elementMatrices = nullptr;
    const double *weights = nullptr;
    const BandTerms *terms = nullptr;
    double *band = nullptr;
};

bool bandPlane(BandPlane &item, JobContext &) {
    const Mesh &mesh = *item.mesh;
    const std::size_t nx = mesh.nx, ny = mesh.ny, nk = item.plane;
    double *rows = item.band + kBandColumns * nx * ny * nk;
    std::fill(rows, rows + kBandColumns * nx * ny, 0.0);
    for (std::size_t nj = 0; nj < ny; ++nj)
        for (std::size_t ni = 0; ni < nx; ++ni) {
            double *row = item.band + kBandColumns * mesh.nodeColumn(ni, nj, nk);
            // The cells with this node as corner v = dx + 2 dy + 4 dz, in increasing cell order.
            for (unsigned dz = 2; dz-- > 0;)
                for (unsigned dy = 2; dy-- > 0;)
                    for (unsigned dx = 2; dx-- > 0;) {
                        if (ni < 1 + dx || nj < 1 + dy || nk < 1 + dz)
                            continue;
                        const std::size_t ci = ni - 1 - dx, cj = nj - 1 - dy, ck = nk - 1 - dz;
                        if (ci >= mesh.cx || cj >= mesh.cy || ck >= mesh.cz)
                            continue;
                        const std::size_t cell = mesh.cellColumn(ci, cj, ck);
                        const double w = item.weights[cell], *c = item.elementMatrices->rowData(cell);
                        const unsigned q = mesh.nodeParity[mesh.cornerNodeColumn(ci, cj, ck, 0)] == 1 ? 1 : 0,
                                       v = dx + 2 * dy + 4 * dz;
                        for (unsigned t = 0; t < item.terms->count[q][v]; ++t)
                            row[item.terms->column[q][v][t]] += w * c[item.terms->position[q][v][t]];
                    }
        }
    return true;
}

// Members of J v whose rows B phi_a are taken side by side, sharing each coefficient's load, and the members
// that go over a plane's rows together (their field rows and the plane's reading-field rows fit in a core's
// cache).
constexpr std::size_t kBlock = 4, kGroupMembers = 16;

// One node plane of J v: for every form (a, x), the part of phi_x' B phi_a over the plane's real nodes.
struct TimesVectorPlane {
    std::size_t plane = 0;
    const Product *product = nullptr;
    const DoubleMatrix *band = nullptr; // B, assembled from -t v
    const ByteVector *parity = nullptr;
    const std::size_t *members = nullptr; // the electrodes with forms
    const SecondElectrodes *forms = nullptr;
    double *partial = nullptr; // one per form
};

// R forms of one member side by side over the row's lanes of eight nodes: each form's eight lane sums s go
// on by x q node by node, in vectors of W lanes (8 / W vectors per form), so that R x 8 / W sums are in
// flight at once.
template <std::size_t W, std::size_t R>
[[gnu::always_inline]] inline void formDots(const Product &p, const SecondElectrodes &forms, std::size_t f,
                                            std::size_t base, const double *q, std::size_t chunks,
                                            double *sums) {
    typedef LanesOf<W> V;
    constexpr std::size_t kParts = kNodeLanes / W;
    const double *x[R];
    for (std::size_t r = 0; r < R; ++r)
        x[r] = p.readingField(forms.second[f + r]) + base + 1;
    double *s = sums + kNodeLanes * f;
    V acc[R][kParts];
    for (std::size_t r = 0; r < R; ++r)
        for (std::size_t h = 0; h < kParts; ++h)
            loadLanes(acc[r][h], s + kNodeLanes * r + W * h);
    for (std::size_t n = 0; n < kNodeLanes * chunks; n += kNodeLanes) {
        V qv[kParts];
        for (std::size_t h = 0; h < kParts; ++h)
            loadLanes(qv[h], q + n + W * h);
#pragma GCC unroll 8
        for (std::size_t r = 0; r < R; ++r)
            for (std::size_t h = 0; h < kParts; ++h) {
                V xv;
                loadLanes(xv, x[r] + n + W * h);
                acc[r][h] += xv * qv[h];
            }
    }
    for (std::size_t r = 0; r < R; ++r)
        for (std::size_t h = 0; h < kParts; ++h)
            storeLanes(s + kNodeLanes * r + W * h, acc[r][h]);
}

// Row by row: B phi_a of the row for each member a (kept for the row only), then each of a's forms adds
// phi_x B phi_a node by node into eight lane sums, node i of the row into lane (i - 1) mod 8, which go on
// from row to row; at the end of the plane each form's eight lanes are added in one fixed order. Every
// field row the plane reads is read while the cache holds it, by every member and form that needs it. The
// vector steps take W nodes (or the lanes of W nodes) at a time; each node's arithmetic is the same for
// any W.
template <std::size_t W>
[[gnu::always_inline]] inline bool timesVectorPlaneBody(TimesVectorPlane &item, JobContext &job) {
    typedef LanesOf<W> V;
    const Product &p = *item.product;
    const std::size_t nx = p.lattice.nx, ny = p.lattice.ny, k = item.plane;
    const std::size_t real = nx - 2, full = real / kNodeLanes, span = (full + 1) * kNodeLanes;
    const SecondElectrodes &forms = *item.forms;
    const std::size_t memberCount = forms.start.size() - 1, formCount = forms.second.size();
    std::vector<double> sums, coefficient, q;
    if (!zeros(sums, kNodeLanes * formCount) || !zeros(coefficient, kRowTerms * span) ||
        !zeros(q, kBlock * span))
        return failJob(job, msg::kMemory);
    const double *band = item.band->rowData(0);
    const BandOffsets offsets(nx, ny);
    std::ptrdiff_t offset[kRowTerms];
    const auto vectorLoad = [](V & v, const double *from) __attribute__((always_inline)) {
        loadLanes(v, from);
    };
    const auto halfLoad = [](Lanes & v, const double *from) __attribute__((always_inline)) {
        loadLanes(v, from);
    };
    const auto scalarLoad = [](double &v, const double *from) __attribute__((always_inline)) {
        v = *from;
    };
    // W forms at a time keep eight vectors of sums in flight; fewer for the rest.
    constexpr std::size_t kGroup = W;
    // The members with forms in groups of kGroupMembers, each group over all the rows of the plane: the nine
    // node rows of phi_a that a row's band products read stay in the cache from one row to the next. Each
    // form's sums go on over the rows in row order whatever the group.
    std::vector<std::size_t> withForms;
    if (!allocated([&] {
            for (std::size_t m = 0; m < memberCount; ++m)
                if (forms.start[m] != forms.start[m + 1])
                    withForms.push_back(m);
        }))
        return failJob(job, msg::kMemory);
    for (std::size_t g0 = 0; g0 < withForms.size(); g0 += kGroupMembers)
        for (std::size_t j = 1; j + 1 < ny; ++j) {
            if (job.isCancelled())
                return false;
            const std::size_t base = nx * (j + ny * k), g1 = std::min(withForms.size(), g0 + kGroupMembers);
            rowCoefficients(band, offsets.offset, base, nx, *item.parity, span, coefficient.data(), offset);
            // The members with forms, up to kBlock at a time: B phi_a of each, then each one's forms.
            for (std::size_t m = g0; m < g1;) {
                std::size_t block[kBlock], count = 0;
                for (; m < g1 && count < kBlock; ++m)
                    block[count++] = withForms[m];
                const double *phi[kBlock];
                double *qOf[kBlock];
                for (std::size_t n = 0; n < count; ++n) {
                    phi[n] = p.field(item.members[block[n]]) + base + 1;
                    qOf[n] = q.data() + span * n;
                }
                const double *c = coefficient.data();
                switch (count) {
                case 4:
                    rowBandProducts<W, 4>(c, span, phi, offset, real, qOf, vectorLoad, halfLoad, scalarLoad);
                    break;
                case 3:
                    rowBandProducts<W, 3>(c, span, phi, offset, real, qOf, vectorLoad, halfLoad, scalarLoad);
                    break;
                case 2:
                    rowBandProducts<W, 2>(c, span, phi, offset, real, qOf, vectorLoad, halfLoad, scalarLoad);
                    break;
                default:
                    rowBandProducts<W, 1>(c, span, phi, offset, real, qOf, vectorLoad, halfLoad, scalarLoad);
                }
                for (std::size_t n = 0; n < count; ++n) {
                    const std::size_t first = forms.start[block[n]], end = forms.start[block[n] + 1];
                    const double *qb = qOf[n];
                    // q is 0 past the row's last real node, so the lanes there add nothing.
                    const std::size_t chunks = (real + kNodeLanes - 1) / kNodeLanes;
                    std::size_t f = first;
                    for (; f + kGroup <= end; f += kGroup)
                        formDots<W, kGroup>(p, forms, f, base, qb, chunks, sums.data());
                    if constexpr (kGroup > 4)
                        for (; f + 4 <= end; f += 4)
                            formDots<W, 4>(p, forms, f, base, qb, chunks, sums.data());
                    for (; f + 2 <= end; f += 2)
                        formDots<W, 2>(p, forms, f, base, qb, chunks, sums.data());
                    for (; f < end; ++f)
                        formDots<W, 1>(p, forms, f, base, qb, chunks, sums.data());
                }
            }
        }
    for (std::size_t f = 0; f < formCount; ++f)
        item.partial[f] = laneSum(sums.data() + kNodeLanes * f);
    return true;
}

bool timesVectorPlanePlain(TimesVectorPlane &item, JobContext &job) {
    return timesVectorPlaneBody<kLanes>(item, job);
}

[[gnu::target("avx")]] bool timesVectorPlaneWide(TimesVectorPlane &item, JobContext &job) {
    return timesVectorPlaneBody<kLanes>(item, job);
}

QUARVO_WIDEST bool timesVectorPlaneWidest(TimesVectorPlane &item, JobContext &job) {
    return timesVectorPlaneBody<8>(item, job);
}

bool timesVectorPlane(TimesVectorPlane &item, JobContext &job) {
    return hasWidestVectors() ? timesVectorPlaneWidest(item, job)
           : wideSteps()      ? timesVectorPlaneWide(item, job)
                              : timesVectorPlanePlain(item, job);
}

// ---- J' u ----

// The sums g_a of J' u, W members side by side in the lanes of the vector steps (a block of members), each
// block with its steps: one second electrode x each, with the weight h[x] of every lane whose member has
// the form (a, x) and a flag that the lane takes the step's term. A step takes the lanes whose next form it
// is, and the steps take the forms by the position of their second electrodes, which is the order of every
// member's forms (the pair lists order each electrode's second electrodes by their nodes): so each lane adds
// its own forms, in form order, from 0, and a lane that takes no term keeps its sum as it is.
struct TransposeSteps {
    std::size_t lanes = 0, count = 0, width = 0; // lanes of a block, members, lanes of all the blocks
    std::vector<std::size_t> start;              // per block, its first step; one more than the blocks
    std::vector<const double *> field;           // per step, the reading field of its second electrode
    std::vector<double> weight;                  // per step and lane, h[x] (0 where the lane takes no term)
    std::vector<std::int64_t> take;     // per step and lane, -1 where the lane takes the term, else 0
    std::vector<const double *> member; // per lane, its member's field; nullptr past the members
    std::vector<const double *> read;   // every field the sums read, each once

    // Throws std::bad_alloc.
    void build(const Product &p, const std::size_t *electrodes, const SecondElectrodes &forms,
               const double *formWeight, std::size_t blockLanes) {
        lanes = blockLanes;
        count = forms.start.size() - 1;
        width = (count + lanes - 1) / lanes * lanes;
        // The position of every electrode among the second electrodes: by node, then by number.
        std::vector<std::size_t> byNode(p.electrodes), rank(p.electrodes);
        for (std::size_t e = 0; e < p.electrodes; ++e)
            byNode[e] = e;
        std::stable_sort(byNode.begin(), byNode.end(),
                         [&](std::size_t l, std::size_t r) { return p.node(l) < p.node(r); });
        for (std::size_t n = 0; n < byNode.size(); ++n)
            rank[byNode[n]] = n;
        start.assign(1, 0);
        field.clear();
        weight.clear();
        take.clear();
        member.assign(width, nullptr);
        std::vector<std::size_t> next(lanes), end(lanes);
        for (std::size_t m0 = 0; m0 < width; m0 += lanes) {
            for (std::size_t l = 0; l < lanes; ++l) {
                const bool used = m0 + l < count;
                next[l] = used ? forms.start[m0 + l] : 0;
                end[l] = used ? forms.start[m0 + l + 1] : 0;
                if (used)
                    member[m0 + l] = p.field(electrodes[m0 + l]);
            }
            for (;;) {
                std::size_t x = 0;
                bool any = false;
                for (std::size_t l = 0; l < lanes; ++l)
                    if (next[l] < end[l]) {
                        const std::size_t e = forms.second[next[l]];
                        if (!any || rank[e] < rank[x])
                            x = e;
                        any = true;
                    }
                if (!any)
                    break;
                field.push_back(p.readingField(x));
                for (std::size_t l = 0; l < lanes; ++l) {
                    const bool takes = next[l] < end[l] && forms.second[next[l]] == x;
                    weight.push_back(takes ? formWeight[next[l]] : 0.0);
                    take.push_back(takes ? -1 : 0);
                    if (takes)
                        ++next[l];
                }
            }
            start.push_back(field.size());
        }
        read.clear();
        for (const double *f : member)
            if (f)
                read.push_back(f);
        for (std::size_t e = 0; e < p.electrodes; ++e)
            if (std::find(field.begin(), field.end(), p.readingField(e)) != field.end() &&
                std::find(read.begin(), read.end(), p.readingField(e)) == read.end())
                read.push_back(p.readingField(e));
    }
};

// One tile of J' u: cells [i0, i1) x [j0, j1) x [k0, k1), every member with forms in the blocks of `steps`.
struct TransposeItem {
    std::size_t i0 = 0, i1 = 0, j0 = 0, j1 = 0, k0 = 0, k1 = 0;
    const Product *product = nullptr;
    const TransposeSteps *steps = nullptr;
    double *result = nullptr; // the cell vector; the item writes its own cells only
};

// Position (0 to 25) of the coefficient of corners r and q in a split pattern; -1 where K is 0.
constexpr int coefficientPosition(bool patternA, unsigned r, unsigned q) {
    const CoefficientPairs &pairs = patternA ? kCoefficientPairsA : kCoefficientPairsB;
    const unsigned a = r < q ? r : q, b = r < q ? q : r;
    for (int position = 0; position < 26; ++position)
        if (pairs[position][0] == a && pairs[position][1] == b)
            return position;
    return -1;
}

// out = K in for one split pattern, from the cell's 26 coefficients: each row adds its non-zero terms in
// column order, which gives what the full row gives (its zero terms add nothing).
template <bool PatternA, class V>
[[gnu::always_inline]] inline void applyElement(const double *coefficient, const V (&in)[8], V (&out)[8]) {
    auto row = [&]<unsigned R>() __attribute__((always_inline)) {
        V sum = {};
        auto term = [&]<unsigned Q>() __attribute__((always_inline)) {
            constexpr int kPosition = coefficientPosition(PatternA, R, Q);
            if constexpr (kPosition >= 0)
                sum += coefficient[kPosition] * in[Q];
        };
        [&]<unsigned... Q>(std::integer_sequence<unsigned, Q...>) __attribute__((always_inline)) {
            (term.template operator()<Q>(), ...);
        }
        (std::make_integer_sequence<unsigned, 8>{});
        out[R] = sum;
    };
    [&]<unsigned... R>(std::integer_sequence<unsigned, R...>) __attribute__((always_inline)) {
        (row.template operator()<R>(), ...);
    }
    (std::make_integer_sequence<unsigned, 8>{});
}

// Lane flags of the vector steps: -1 where a lane takes a term.
template <std::size_t W> struct LaneFlags;
template <> struct LaneFlags<4> {
    typedef std::int64_t Type __attribute__((vector_size(4 * sizeof(std::int64_t))));
};
template <> struct LaneFlags<8> {
    typedef std::int64_t Type __attribute__((vector_size(8 * sizeof(std::int64_t))));
};

// The W x W block of lanes turned over: lane c of vector l becomes lane l of vector c. Only moves values.
[[gnu::always_inline]] inline void turnOver(LanesOf<4> (&v)[4]) {
    const LanesOf<4> t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 2, 6),
                     t1 = __builtin_shufflevector(v[0], v[1], 1, 5, 3, 7),
                     t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 2, 6),
                     t3 = __builtin_shufflevector(v[2], v[3], 1, 5, 3, 7);
    v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    v[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

[[gnu::always_inline]] inline void turnOver(LanesOf<8> (&v)[8]) {
    LanesOf<8> t[8], u[8];
    for (unsigned c = 0; c < 8; c += 2) {
        t[c] = __builtin_shufflevector(v[c], v[c + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        t[c + 1] = __builtin_shufflevector(v[c], v[c + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
    for (unsigned h = 0; h < 8; h += 4) {
        u[h] = __builtin_shufflevector(t[h], t[h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[h + 2] = __builtin_shufflevector(t[h], t[h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[h + 1] = __builtin_shufflevector(t[h + 1], t[h + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[h + 3] = __builtin_shufflevector(t[h + 1], t[h + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (unsigned l = 0; l < 4; ++l) {
        v[l] = __builtin_shufflevector(u[l], u[l + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        v[l + 4] = __builtin_shufflevector(u[l], u[l + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// g of one block of members at N neighbouring nodes of a row (`offset` the first node's place in the
// fields), the block's steps in order: each lane that takes a step adds h[x] phi_x at every node, as one
// member alone adds its forms. The nodes' lanes go to `out`, node after node `stride` doubles apart.
template <std::size_t W, std::size_t N>
[[gnu::always_inline]] inline void blockSums(const TransposeSteps &steps, std::size_t block,
                                             std::size_t offset, double *out, std::size_t stride) {
    typedef LanesOf<W> V;
    typedef typename LaneFlags<W>::Type Flags;
    V sum[N];
#pragma GCC unroll 16
    for (std::size_t n = 0; n < N; ++n)
        sum[n] = V{};
    const double *const *field = steps.field.data();
    const double *weight = steps.weight.data();
    const std::int64_t *take = steps.take.data();
    for (std::size_t s = steps.start[block], end = steps.start[block + 1]; s < end; ++s) {
        const double *phi = field[s] + offset;
        // The row's nodes at fixed distances from one address, not each at its own.
        asm("" : "+r"(phi));
        V w;
        Flags takes;
        loadLanes(w, weight + W * s);
        __builtin_memcpy(&takes, take + W * s, sizeof takes);
#pragma GCC unroll 16
        for (std::size_t n = 0; n < N; ++n)
            sum[n] = takes ? sum[n] + w * phi[n] : sum[n];
    }
#pragma GCC unroll 16
    for (std::size_t n = 0; n < N; ++n)
        storeLanes(out + stride * n, sum[n]);
}

// Node columns of a tile's rows whose sums g go side by side, and the cells of a row of a tile: with the two
// node planes of a layer held for its rows, the tile's working set stays near a core's cache.
constexpr std::size_t kTransposeNodes = 16;
constexpr std::size_t kTileColumns = kTransposeNodes - 1;

// For each member a: g_a = sum over the distinct second electrodes x of a's pairs of h[x] phi_x, h[x] the
// signed sum of u over the pairs (a, x); then result[c] = -sum over the members of t[c] phi_a' K_c g_a for
// every cell of the tile. The cells are taken one layer at a time and row by row, and g_a and phi_a are
// only ever held on the tile's nodes of the two node planes of the layer's corners, the members side by
// side (interleaved by member, the lanes of the vector steps), each row of the lower plane summed just
// before the cells above it need it, so that each cell's K_c serves W members per step. Every lane does the
// operations of the one-electrode arithmetic in its order, and each cell subtracts its members' terms in
// member order. A node that two tiles share is summed by both, to the same bits.
template <std::size_t W>
[[gnu::always_inline]] inline bool transposeTileBody(TransposeItem &item, JobContext &job) {
    typedef LanesOf<W> V;
    const Product &p = *item.product;
    const Mesh &mesh = *p.mesh;
    const TransposeSteps &steps = *item.steps;
    const std::size_t count = steps.count, width = steps.width, blocks = width / W;
    const std::size_t columns = item.i1 - item.i0 + 1, rows = item.j1 - item.j0 + 1, plane = columns * rows;
    std::unique_ptr<double[]> gPlanes(new (std::nothrow) double[2 * plane * width]),
        aPlanes(new (std::nothrow) double[2 * plane * width]);
    if (!gPlanes || !aPlanes)
        return failJob(job, msg::kMemory);
    // g_a and phi_a of every member on row r of the tile's nodes of node plane kk, in the slots of the
    // plane's parity: the sums of each block over the row, kTransposeNodes nodes at a time (then fewer),
    // and each member's field set into its lane (a lane past the members holds 0).
    auto rowOffset = [&](std::size_t kk, std::size_t r) {
        return kk * mesh.nx * mesh.ny + mesh.nx * (item.j0 + 1 + r) + item.i0 + 1;
    };
    auto fillRow = [&](std::size_t kk, std::size_t r) __attribute__((always_inline)) {
        double *gRow = gPlanes.get() + (kk & 1u) * plane * width + width * columns * r,
               *aRow = aPlanes.get() + (kk & 1u) * plane * width + width * columns * r;
        const std::size_t offset = rowOffset(kk, r);
        // The fields of the row filled next are asked of memory while this row is summed, a share of them
        // with each block: the tile reads only short pieces of each field's rows.
        const std::size_t ahead = r + 1 < rows ? rowOffset(kk, r + 1) : rowOffset(kk + 1, 0),
                          share = (steps.read.size() + blocks - 1) / blocks;
        for (std::size_t b = 0; b < blocks; ++b) {
            if (kk + 1 < mesh.nz)
                for (std::size_t f = b * share; f < std::min(steps.read.size(), (b + 1) * share); ++f) {
                    const double *first = steps.read[f] + ahead;
                    for (std::size_t n = 0; n < columns + 8; n += 8)
                        __builtin_prefetch(first + n, 0, 2);
                }
            std::size_t n = 0;
            for (; n + kTransposeNodes <= columns; n += kTransposeNodes)
                blockSums<W, kTransposeNodes>(steps, b, offset + n, gRow + width * n + W * b, width);
            for (; n + 4 <= columns; n += 4)
                blockSums<W, 4>(steps, b, offset + n, gRow + width * n + W * b, width);
            for (; n < columns; ++n)
                blockSums<W, 1>(steps, b, offset + n, gRow + width * n + W * b, width);
        }
        for (std::size_t l = 0; l < width; ++l) {
            const double *phi = steps.member[l];
            double *aOut = aRow + l;
            if (phi)
                for (std::size_t n = 0; n < columns; ++n)
                    aOut[width * n] = phi[offset + n];
            else
                for (std::size_t n = 0; n < columns; ++n)
                    aOut[width * n] = 0;
        }
    };
    for (std::size_t k = item.k0; k < item.k1; ++k) {
        if (job.isCancelled())
            return false;
        if (k == item.k0)
            for (std::size_t r = 0; r < rows; ++r)
                fillRow(k + 1, r);
        fillRow(k + 2, 0);
        const double *gUpper = gPlanes.get() + ((k + 1) & 1u) * plane * width,
                     *gLower = gPlanes.get() + ((k + 2) & 1u) * plane * width,
                     *aUpper = aPlanes.get() + ((k + 1) & 1u) * plane * width,
                     *aLower = aPlanes.get() + ((k + 2) & 1u) * plane * width;
        for (std::size_t j = item.j0; j < item.j1; ++j) {
            fillRow(k + 2, j - item.j0 + 1);
            // W cells of the row side by side for their sums over the members: each cell's dots with the
            // members of a block, turned over so that one vector holds one member's dots of the W cells,
            // subtracted from the cells' values in member order. Lanes past the row's end repeat its last
            // cell and are not kept.
            const std::size_t rowCells = item.i1 - item.i0;
            for (std::size_t i0 = 0; i0 < rowCells; i0 += W) {
                std::size_t cell[W], corner[W][4];
                const double *coefficient[W];
                bool patternA[W];
                V t, value = {};
                for (std::size_t lane = 0; lane < W; ++lane) {
                    const std::size_t i = item.i0 + std::min(i0 + lane, rowCells - 1),
                                      at = (i - item.i0) + columns * (j - item.j0);
                    cell[lane] = mesh.cellColumn(i, j, k);
                    coefficient[lane] = p.elementMatrices->rowData(cell[lane]);
                    patternA[lane] = mesh.nodeParity[mesh.cornerNodeColumn(i, j, k, 0)] == 1;
                    t[lane] = p.factor[cell[lane]];
                    corner[lane][0] = width * at;
                    corner[lane][1] = width * (at + 1);
                    corner[lane][2] = width * (at + columns);
                    corner[lane][3] = width * (at + columns + 1);
                }
                for (std::size_t b = 0; b < blocks; ++b) {
                    const std::size_t l = W * b;
                    V dot[W];
                    // The dot of one cell with the block's members, the cell's split pattern known.
                    auto cellDot = [&]<bool PatternA>(std::size_t lane) __attribute__((always_inline)) {
                        V fg[8], fa[8];
#pragma GCC unroll 4
                        for (unsigned q = 0; q < 4; ++q) {
                            loadLanes(fg[q], gUpper + corner[lane][q] + l);
                            loadLanes(fg[q + 4], gLower + corner[lane][q] + l);
                            loadLanes(fa[q], aUpper + corner[lane][q] + l);
                            loadLanes(fa[q + 4], aLower + corner[lane][q] + l);
                        }
                        V kg[8], sum = {};
                        applyElement<PatternA>(coefficient[lane], fg, kg);
#pragma GCC unroll 8
                        for (unsigned r = 0; r < 8; ++r)
                            sum += fa[r] * kg[r];
                        dot[lane] = sum;
                    };
                    // Neighbouring cells of a row mostly have the two patterns in turn: a pair of them
                    // takes one branch.
                    for (std::size_t lane = 0; lane < W; lane += 2) {
                        if (patternA[lane] && !patternA[lane + 1]) {
                            cellDot.template operator()<true>(lane);
                            cellDot.template operator()<false>(lane + 1);
                        } else if (!patternA[lane] && patternA[lane + 1]) {
                            cellDot.template operator()<false>(lane);
                            cellDot.template operator()<true>(lane + 1);
                        } else {
                            for (std::size_t one = lane; one < lane + 2; ++one)
                                if (patternA[one])
                                    cellDot.template operator()<true>(one);
                                else
                                    cellDot.template operator()<false>(one);
                        }
                    }
                    turnOver(dot);
                    for (std::size_t m = 0; m < W && l + m < count; ++m)
                        value -= t * dot[m];
                }
                for (std::size_t lane = 0; lane < W && i0 + lane < rowCells; ++lane)
                    item.result[cell[lane]] = value[lane];
            }
        }
    }
    return true;
}

bool transposeTilePlain(TransposeItem &item, JobContext &job) {
    return transposeTileBody<kLanes>(item, job);
}

[[gnu::target("avx")]] bool transposeTileWide(TransposeItem &item, JobContext &job) {
    return transposeTileBody<kLanes>(item, job);
}

QUARVO_WIDEST bool transposeTileWidest(TransposeItem &item, JobContext &job) {
    return transposeTileBody<8>(item, job);
}

// The tile body of the steps' lanes: eight on the 512-bit unit, else four.
bool transposeTile(TransposeItem &item, JobContext &job) {
    return item.steps->lanes == 8 ? transposeTileWidest(item, job)
           : wideSteps()          ? transposeTileWide(item, job)
                                  : transposeTilePlain(item, job);
}

// The lanes of a block of members: what the steps the caller allows run in.
std::size_t transposeLanes() {
    return hasWidestVectors() ? 8 : kLanes;
}

// The members of the transposed product: the electrodes with pairs, by their nodes, which their positions
// fix, so that the order in which each cell adds their terms does not follow the order of the electrode list.
// Throws std::bad_alloc.
std::vector<std::size_t> transposeMembers(const Product &p) {
    std::vector<std::size_t> byNode;
    for (std::size_t a = 0; a < p.electrodes; ++a)
        if (p.length(a) != 0)
            byNode.push_back(a);
    std::stable_sort(byNode.begin(), byNode.end(),
                     [&](std::size_t l, std::size_t r) { return p.node(l) < p.node(r); });
    return byNode;
}

// The tiles of J' u, {i0, i1, j0, j1, k0, k1} each: kTileColumns cells of a row (the last tile of a row
// the rest), as many rows as keep a tile's two planes of g and phi (16 bytes a lane and node) near 1 MB,
// and the layers split so that there are about four tiles per worker. Each cell is summed by one tile in
// one order, so the tiles change no bit. Throws std::bad_alloc.
std::vector<std::array<std::size_t, 6>> transposeTiles(const Mesh &mesh, std::size_t workers,
                                                       std::size_t width) {
    std::vector<std::array<std::size_t, 6>> tiles;
    if (mesh.cx == 0 || mesh.cy == 0 || mesh.cz == 0)
        return tiles;
    const std::size_t columnTiles = (mesh.cx + kTileColumns - 1) / kTileColumns;
    const std::size_t fitRows = std::max<std::size_t>(
        (std::size_t{1} << 20) / (16 * std::max<std::size_t>(width, 1) * (kTileColumns + 1)), 2);
    const std::size_t rowTiles = (mesh.cy + fitRows - 2) / (fitRows - 1);
    const std::size_t slabs = std::clamp<std::size_t>(
        (4 * workers + columnTiles * rowTiles - 1) / (columnTiles * rowTiles), 1, mesh.cz);
    for (std::size_t s = 0; s < slabs; ++s)
        for (std::size_t r = 0; r < rowTiles; ++r)
            for (std::size_t t = 0; t < columnTiles; ++t)
                tiles.push_back({kTileColumns * t, std::min(mesh.cx, kTileColumns * (t + 1)),
                                 mesh.cy * r / rowTiles, mesh.cy * (r + 1) / rowTiles, mesh.cz * s / slabs,
                                 mesh.cz * (s + 1) / slabs});
    return tiles;
}

// ---- column sums: the diagonal and the absolute sum ----

// Whether cells [i0, i1) of row j of layer k meet the box.
bool touches(const CellsAround &box, std::size_t i0, std::size_t i1, std::size_t j, std::size_t k) {
    return i0 < box.i1 && box.i0 < i1 && j >= box.j0 && j < box.j1 && k >= box.k0 && k < box.k1;
}

enum class ColumnSum { Squares, Absolute };

// Each quadrupole's pairs of non-zero weight by slot, in pair order, each with its form: at a cell, a slot's
// value is the sum over its pairs of weight x the pair's bilinear form, added in pair order from 0 as the
// pairs add into their slots one by one.
struct QuadrupoleForms {
    std::vector<std::uint32_t> slotEnd; // per quadrupole and slot (4 d + slot), the end of its entries
    std::vector<std::uint32_t> form;    // per entry, its form
    std::vector<double> weight;         // per entry, its pair's weight

    // Throws std::bad_alloc.
    void build(const Product &p, const SecondElectrodes &forms) {
        slotEnd.assign(4 * p.quads, 0);
        for (std::size_t pair = 0; pair < p.pairs; ++pair)
            if (p.weight(pair) != 0)
                ++slotEnd[4 * p.datum(pair) + p.slot(pair)];
        std::uint32_t total = 0;
        for (std::uint32_t &end : slotEnd) {
            total += end;
            end = total;
        }
        form.assign(total, 0);
        weight.assign(total, 0.0);
        std::vector<std::uint32_t> next(slotEnd.size(), 0);
        for (std::size_t s = 0; s < slotEnd.size(); ++s)
            next[s] = s == 0 ? 0 : slotEnd[s - 1];
        for (std::size_t pair = 0; pair < p.pairs; ++pair)
            if (p.weight(pair) != 0) {
                const std::uint32_t at = next[4 * p.datum(pair) + p.slot(pair)]++;
                form[at] = static_cast<std::uint32_t>(forms.formOf[pair]);
                weight[at] = p.weight(pair);
            }
    }
};

struct ColumnItem {
    std::size_t layer = 0;
    const Product *product = nullptr;
    ColumnSum kind = ColumnSum::Squares;
    double *result = nullptr;             // the shared cell vector; the item writes its own layer only
    const std::size_t *members = nullptr; // the electrodes with pairs
    const SecondElectrodes *forms = nullptr;
    const QuadrupoleForms *quadrupoleForms = nullptr;
};

// One cell's s[4 d + slot] = sum over the pairs of d's slot of weight x phi_x' K_c phi_l, for cell (i, j, k),
// less weight x change[pair] when `change` is given (the image weights' part: J = -t (s - term)).
void cellSlotSums(const Product &p, std::size_t i, std::size_t j, std::size_t k, const double *change,
                  std::vector<double> &corners, std::vector<double> &readingCorners, std::vector<double> &s) {
    const CellElement cell(p, i, j, k);
    for (std::size_t e = 0; e < p.electrodes; ++e) {
        cell.gather(p.field(e), &corners[8 * e]);
        cell.gather(p.readingField(e), &readingCorners[8 * e]);
    }
    std::fill(s.begin(), s.end(), 0.0);
    for (std::size_t l = 0; l < p.electrodes; ++l) {
        const std::size_t start = p.start(l), end = start + p.length(l);
        if (start == end)
            continue;
        double kl[8];
        cell.apply(&corners[8 * l], kl);
        double e = 0;
        for (std::size_t pair = start; pair < end; ++pair) {
            const std::size_t x = p.second(pair);
            if (pair == start || x != p.second(pair - 1))
                e = dot8(&readingCorners[8 * x], kl);
            s[4 * p.datum(pair) + p.slot(pair)] += p.weight(pair) * (change ? e - change[pair] : e);
        }
    }
}

// The column sum of cell (i, j, k) from its slot sums s.
double cellColumnSum(const Product &p, ColumnSum kind, std::size_t i, std::size_t j, std::size_t k,
                     const std::vector<double> &s) {
    const double t = p.factor[p.mesh->cellColumn(i, j, k)];
    double sum = 0;
    for (std::size_t d = 0; d < p.quads; ++d) {
        double value = sumOfQuadrupole(&s[4 * d]);
        if (!p.terms.empty() && p.termOf[d] >= 0)
            value -= p.terms[static_cast<std::size_t>(p.termOf[d])].at(i, j, k);
        const double ws = p.weights[d] * value;
        sum += kind == ColumnSum::Squares ? ws * ws : std::fabs(ws);
    }
    return kind == ColumnSum::Squares ? t * t * sum : std::fabs(t) * sum;
}

// For each cell of the layer (y outer, x inner): s[d] = sum over the slots of d, in their order in the
// quadrupole, of the sum over the slot's pairs (l, x, weight) of weight x phi_x' K_c phi_l, then result[c] =
// t[c]^2 x sum (w[d] s[d])^2 or |t[c]| x sum |w[d] s[d]|. Four neighbouring cells of a row go side by side in
// the lanes of the vector steps (their corners are neighbouring nodes, so every field is read four cells at a
// time; eight on the 512-bit unit): first every bilinear form phi_x' K_c phi_l, each once, then each
// quadrupole from its slots' pairs; each lane does the operations of the one-cell arithmetic in its order.
// The cells left over at the end of a row go one at a time.
template <std::size_t W>
[[gnu::always_inline]] inline bool columnLayerBody(ColumnItem &item, JobContext &job) {
    const Product &p = *item.product;
    const Mesh &mesh = *p.mesh;
    const SecondElectrodes &forms = *item.forms;
    const QuadrupoleForms &byQuadrupole = *item.quadrupoleForms;
    const std::size_t memberCount = forms.start.size() - 1;
    std::vector<double> s, corners, readingCorners, formLanes;
    if (!zeros(s, 4 * p.quads) || !zeros(corners, 8 * p.electrodes) ||
        !zeros(readingCorners, 8 * p.electrodes) || !zeros(formLanes, W * forms.second.size()))
        return failJob(job, msg::kMemory);
    const std::size_t k = item.layer;
    const std::int64_t *termOf = p.terms.empty() ? nullptr : p.termOf.data();
    const std::uint32_t *slotEnd = byQuadrupole.slotEnd.data(), *formOf = byQuadrupole.form.data();
    const double *weightOf = byQuadrupole.weight.data();
    for (std::size_t j = 0; j < mesh.cy; ++j) {
        if (job.isCancelled())
            return false;
        // Cells side by side in blocks of Width lanes (W, then four where W is wider), their operations as
        // one cell's.
        const auto cellBlock = [&]<std::size_t Width>(std::size_t i) __attribute__((always_inline)) {
            typedef LanesOf<Width> U;
            U kc[64];
            for (std::size_t lane = 0; lane < Width; ++lane) {
                const CellElement cell(p, i + lane, j, k);
                for (unsigned e = 0; e < 64; ++e)
                    kc[e][lane] = cell.k[e];
            }
            std::size_t node[8];
            for (unsigned c = 0; c < 8; ++c)
                node[c] = mesh.cornerNodeColumn(i, j, k, c);
            for (std::size_t m = 0; m < memberCount; ++m) {
                if (forms.start[m] == forms.start[m + 1])
                    continue;
                U fl[8], kl[8];
                const double *phiL = p.field(item.members[m]);
                for (unsigned c = 0; c < 8; ++c)
                    loadLanes(fl[c], phiL + node[c]);
#pragma GCC unroll 8
                for (unsigned r = 0; r < 8; ++r) {
                    U sum = {};
#pragma GCC unroll 8
                    for (unsigned c = 0; c < 8; ++c)
                        sum += kc[8 * r + c] * fl[c];
                    kl[r] = sum;
                }
                for (std::size_t f = forms.start[m]; f < forms.start[m + 1]; ++f) {
                    const double *phiX = p.readingField(forms.second[f]);
                    U e = {};
#pragma GCC unroll 8
                    for (unsigned c = 0; c < 8; ++c) {
                        U fx;
                        loadLanes(fx, phiX + node[c]);
                        e += fx * kl[c];
                    }
                    storeLanes(formLanes.data() + Width * f, e);
                }
            }
            // The four sums side by side, each over the data in order; each datum's slots in their order
            // in the quadrupole.
            U sum = {};
            std::uint32_t entry = 0;
            for (std::size_t d = 0; d < p.quads; ++d) {
                U part[4];
                for (std::size_t q = 0; q < 4; ++q) {
                    part[q] = U{};
                    for (const std::uint32_t end = slotEnd[4 * d + q]; entry < end; ++entry) {
                        U e;
                        loadLanes(e, formLanes.data() + Width * formOf[entry]);
                        part[q] += weightOf[entry] * e;
                    }
                }
                U value = ((part[0] + part[1]) + part[2]) + part[3];
                if (termOf && termOf[d] >= 0) {
                    const WeightTerm &term = p.terms[static_cast<std::size_t>(termOf[d])];
                    if (touches(term.any, i, i + Width, j, k))
                        for (std::size_t lane = 0; lane < Width; ++lane)
                            value[lane] -= term.at(i + lane, j, k);
                }
                const U ws = p.weights[d] * value;
                if (item.kind == ColumnSum::Squares)
                    sum += ws * ws;
                else
                    sum += ws < 0 ? -ws : ws;
            }
            for (std::size_t lane = 0; lane < Width; ++lane) {
                const std::size_t c = mesh.cellColumn(i + lane, j, k);
                const double t = p.factor[c];
                item.result[c] =
                    item.kind == ColumnSum::Squares ? t * t * sum[lane] : std::fabs(t) * sum[lane];
            }
        };
        std::size_t i = 0;
        for (; i + W <= mesh.cx; i += W)
            cellBlock.template operator()<W>(i);
        if constexpr (W > kLanes)
            for (; i + kLanes <= mesh.cx; i += kLanes)
                cellBlock.template operator()<kLanes>(i);
        for (; i < mesh.cx; ++i) {
            cellSlotSums(p, i, j, k, nullptr, corners, readingCorners, s);
            item.result[mesh.cellColumn(i, j, k)] = cellColumnSum(p, item.kind, i, j, k, s);
        }
    }
    return true;
}

bool columnLayerPlain(ColumnItem &item, JobContext &job) {
    return columnLayerBody<kLanes>(item, job);
}

[[gnu::target("avx")]] bool columnLayerWide(ColumnItem &item, JobContext &job) {
    return columnLayerBody<kLanes>(item, job);
}

QUARVO_WIDEST bool columnLayerWidest(ColumnItem &item, JobContext &job) {
    return columnLayerBody<8>(item, job);
}

bool columnLayer(ColumnItem &item, JobContext &job) {
    return hasWidestVectors() ? columnLayerWidest(item, job)
           : wideSteps()      ? columnLayerWide(item, job)
                              : columnLayerPlain(item, job);
}

bool columnSums(ColumnSum kind, const SurveyProblem &problem, const DoubleVector &weights,
                const DoubleVector &factor, DoubleVector &output, const JacobianThreads &threads) {
    if (!solveReadingFields(problem, &workerLimit(threads)))
        return false;
    const Mesh &mesh = problem.mesh;
    const Dataset &dataset = problem.dataset;
    SolverWorkspace &workspace = problem.workspace;
    const ElectrodeSet &electrodes = problem.electrodes;
    Product p;
    if (!setUpProduct(p, mesh, electrodes.count, dataset.count, workspace, factor))
        return false;
    if (weights.count() != dataset.count)
        return softwareBug("weights do not match the data");
    p.weights = weights.data();
    DoubleVector result;
    std::vector<ColumnItem> items;
    std::vector<std::size_t> members;
    SecondElectrodes forms;
    QuadrupoleForms byQuadrupole;
    try {
        if (!result.allocate(p.cells))
            throw std::bad_alloc();
        result.fill(0.0);
        for (std::size_t a = 0; a < p.electrodes; ++a)
            if (p.length(a) != 0)
                members.push_back(a);
        if (!forms.build(p, members.data(), members.size()))
            throw std::bad_alloc();
        byQuadrupole.build(p, forms);
        for (std::size_t k = 0; k < mesh.cz; ++k)
            items.push_back({k, &p, kind, result.data(), members.data(), &forms, &byQuadrupole});
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    }
    if (!runProductBatch(items, &runItem<ColumnItem, columnLayer>, workerLimit(threads)))
        return false;
    // The cells beside an interface again, one at a time, each pair's term with what the image weights add
    // (the columns shared out among the workers; each cell is in one column).
    KeptLayers kept;
    if (!keptLayers(p, workspace, workerLimit(threads), kept))
        return false;
    if (kept.count() != 0 &&
        !forRanges(kept.count(), workerLimit(threads), [&](std::size_t n0, std::size_t n1) {
            std::vector<double> s(4 * p.quads), corners(8 * p.electrodes), readingCorners(8 * p.electrodes),
                change(p.pairs);
            std::vector<std::size_t> beside;
            for (std::size_t n = n0; n < n1; ++n) {
                const LayerColumn column = kept.column(mesh, n);
                const std::vector<LayerInterface> &interfaces = *column.interfaces;
                const std::size_t nf = interfaces.size();
                beside.clear();
                for (const LayerInterface &f : interfaces)
                    for (std::size_t k : {f.k - 1, f.k})
                        if (std::find(beside.begin(), beside.end(), k) == beside.end())
                            beside.push_back(k);
                std::sort(beside.begin(), beside.end());
                for (std::size_t k : beside) {
                    std::fill(change.begin(), change.end(), 0.0);
                    for (std::size_t f = 0; f < nf; ++f) {
                        const bool upper = interfaces[f].k - 1 == k, lower = interfaces[f].k == k;
                        if (!upper && !lower)
                            continue;
                        const double slope = column.slopeOf(interfaces[f], upper);
                        for (std::size_t pair = 0; pair < p.pairs; ++pair)
                            change[pair] += slope * column.reading[pair * nf + f];
                    }
                    cellSlotSums(p, column.i, column.j, k, change.data(), corners, readingCorners, s);
                    result[mesh.cellColumn(column.i, column.j, k)] =
                        cellColumnSum(p, kind, column.i, column.j, k, s);
                }
            }
        }))
        return false;
    output = std::move(result);
    return true;
}

} // namespace

void setJacobianVectorSteps(JacobianVectorSteps steps) {
    allowedSteps.store(static_cast<int>(steps), std::memory_order_relaxed);
}

bool jacobianTimesVector(const SurveyProblem &problem, const DoubleVector &factor, const DoubleVector &input,
                         DoubleVector &output, const JacobianThreads &threads) {
    if (!solveReadingFields(problem, &workerLimit(threads)))
        return false;
    const Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    const ElectrodeSet &electrodes = problem.electrodes;
    const Dataset &dataset = problem.dataset;
    Product p;
    if (!setUpProduct(p, mesh, electrodes.count, dataset.count, workspace, factor))
        return false;
    if (input.count() != p.cells)
        return softwareBug("vector does not match the cells");
    WorkerLimit &limit = workerLimit(threads);
    DoubleVector weights, result;
    std::vector<double> pairValues, bySlot, partial;
    std::vector<std::size_t> members;
    SecondElectrodes forms;
    std::vector<TimesVectorPlane> items;
    const std::size_t planes = p.lattice.nz - 2;
    try {
        if (!weights.allocate(p.cells) || !result.allocate(p.quads) || !zeros(pairValues, p.pairs) ||
            !zeros(bySlot, 4 * p.quads))
            throw std::bad_alloc();
        for (std::size_t a = 0; a < p.electrodes; ++a)
            if (p.length(a) != 0)
                members.push_back(a);
        if (!forms.build(p, members.data(), members.size()) || !zeros(partial, planes * forms.second.size()))
            throw std::bad_alloc();
        // Each node plane is one item: every sum over a plane's nodes runs in one order whichever worker
        // takes it, and the planes are added in plane order.
        for (std::size_t k = 1; k + 1 < p.lattice.nz && !forms.second.empty(); ++k)
            items.push_back({k, &p, &workspace.systemMatrix, &mesh.nodeParity, members.data(), &forms,
                             partial.data() + (k - 1) * forms.second.size()});
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t c = 0; c < p.cells; ++c)
        weights[c] = -(factor[c] * input[c]);
    // The band assembled from -t v, plane by plane on the worker pool.
    static const BandTerms kBandTerms;
    std::vector<BandPlane> bandPlanes;
    if (!workspace.systemMatrix.allocate(kBandColumns, mesh.nx * mesh.ny * mesh.nz) || !allocated([&] {
            for (std::size_t k = 0; k < mesh.nz; ++k)
                bandPlanes.push_back({k, &mesh, &workspace.elementMatrices, weights.data(), &kBandTerms,
                                      workspace.systemMatrix.data()});
        })) {
        logError(msg::kMemory);
        return false;
    }
    if (!runProductBatch(bandPlanes, &runItem<BandPlane, bandPlane>, limit))
        return false;
    if (!runProductBatch(items, &runItem<TimesVectorPlane, timesVectorPlane>, limit))
        return false;
    // Each form's planes in plane order; a pair without a form reads 0.
    const std::size_t formCount = forms.second.size();
    for (std::size_t f = 0; f < formCount; ++f) {
        double value = 0;
        for (std::size_t k = 0; k < planes; ++k)
            value += partial[k * formCount + f];
        partial[f] = value;
    }
    for (std::size_t pair = 0; pair < p.pairs; ++pair)
        if (forms.formOf[pair] != kNoForm)
            pairValues[pair] = partial[forms.formOf[pair]];
    // What the image weights add to each quadrupole: for each interface, its reading times the change of
    // its reflection along t v, column by column (the quadrupoles shared out among the workers).
    std::vector<double> imageChange;
    KeptLayers kept;
    if (!zeros(imageChange, p.quads)) {
        logError(msg::kMemory);
        return false;
    }
    if (!keptLayers(p, workspace, limit, kept))
        return false;
    if (kept.count() != 0 && !forRanges(p.quads, limit, [&](std::size_t q0, std::size_t q1) {
            std::vector<double> along;
            for (std::size_t n = 0; n < kept.count(); ++n) {
                const LayerColumn column = kept.column(mesh, n);
                const std::vector<LayerInterface> &interfaces = *column.interfaces;
                const std::size_t nf = interfaces.size();
                along.assign(nf, 0.0);
                for (std::size_t f = 0; f < nf; ++f) {
                    const std::size_t upper = mesh.cellColumn(column.i, column.j, interfaces[f].k - 1),
                                      lower = mesh.cellColumn(column.i, column.j, interfaces[f].k);
                    along[f] = factor[upper] * input[upper] * column.slopeOf(interfaces[f], true) +
                               factor[lower] * input[lower] * column.slopeOf(interfaces[f], false);
                }
                for (std::size_t q = q0; q < q1; ++q)
                    for (std::size_t f = 0; f < nf; ++f)
                        imageChange[q] += column.quadrupoleReading[q * nf + f] * along[f];
            }
        }))
        return false;
    // Each quadrupole's pairs added in their order in the quadrupole, as its value is, then the images'
    // change and its weight term: the sums of t v around its four electrodes in turn, each over its cells in
    // order.
    if (!allocated([&] {
            quadrupoleValues(pairFields(std::as_const(workspace)), pairValues.data(), bySlot, result.data(),
                             p.quads);
        })) {
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t q = 0; q < p.quads; ++q)
        result[q] += imageChange[q];
    for (const WeightTerm &term : p.terms) {
        double change = 0;
        for (unsigned e = 0; e < 4; ++e) {
            const CellsAround &box = term.around[e];
            double sum = 0;
            for (std::size_t k = box.k0; k < box.k1; ++k)
                for (std::size_t j = box.j0; j < box.j1; ++j)
                    for (std::size_t i = box.i0; i < box.i1; ++i) {
                        const std::size_t c = mesh.cellColumn(i, j, k);
                        sum += factor[c] * input[c];
                    }
            change += term.coefficient[e] * sum;
        }
        result[term.datum] += change;
    }
    output = std::move(result);
    return true;
}

bool jacobianTransposeTimesVector(const SurveyProblem &problem, const DoubleVector &input,
                                  const DoubleVector &factor, DoubleVector &output,
                                  const JacobianThreads &threads) {
    if (!solveReadingFields(problem, &workerLimit(threads)))
        return false;
    const Mesh &mesh = problem.mesh;
    SolverWorkspace &workspace = problem.workspace;
    const ElectrodeSet &electrodes = problem.electrodes;
    Product p;
    if (!setUpProduct(p, mesh, electrodes.count, problem.dataset.count, workspace, factor))
        return false;
    if (input.count() != p.quads)
        return softwareBug("vector does not match the data");
    p.input = input.data();
    DoubleVector result;
    std::vector<std::size_t> members;
    SecondElectrodes forms;
    std::vector<double> h, formWeight;
    TransposeSteps steps;
    std::vector<TransposeItem> items;
    WorkerLimit &limit = workerLimit(threads);
    if (!allocated([&] {
            if (!result.allocate(p.cells))
                throw std::bad_alloc();
            result.fill(0.0);
            // The members without a form of non-zero weight add nothing.
            std::vector<std::size_t> all = transposeMembers(p);
            if (!forms.build(p, all.data(), all.size()))
                throw std::bad_alloc();
            for (std::size_t m = 0; m < all.size(); ++m)
                if (forms.start[m] != forms.start[m + 1])
                    members.push_back(all[m]);
            if (!forms.build(p, members.data(), members.size()))
                throw std::bad_alloc();
            h.assign(p.electrodes, 0.0);
            formWeight.assign(forms.second.size(), 0.0);
            for (std::size_t m = 0; m < members.size(); ++m) {
                const std::size_t a = members[m], start = p.start(a), end = start + p.length(a);
                for (std::size_t pair = start; pair < end; ++pair)
                    h[p.second(pair)] = 0;
                for (std::size_t pair = start; pair < end; ++pair)
                    h[p.second(pair)] += p.weight(pair) * input[p.datum(pair)];
                for (std::size_t f = forms.start[m]; f < forms.start[m + 1]; ++f)
                    formWeight[f] = h[forms.second[f]];
            }
            if (members.empty())
                return;
            steps.build(p, members.data(), forms, formWeight.data(), transposeLanes());
            const auto workers = static_cast<std::size_t>(std::max<std::ptrdiff_t>(limit.capacity(), 1));
            for (const auto &tile : transposeTiles(mesh, workers, steps.width))
                items.push_back(
                    {tile[0], tile[1], tile[2], tile[3], tile[4], tile[5], &p, &steps, result.data()});
        })) {
        logError(msg::kMemory);
        return false;
    }
    if (!runProductBatch(items, &runItem<TransposeItem, transposeTile>, limit))
        return false;
    // The weight terms, quadrupole by quadrupole, each electrode's cells in turn.
    for (const WeightTerm &term : p.terms)
        for (unsigned e = 0; e < 4; ++e) {
            const CellsAround &box = term.around[e];
            const double share = input[term.datum] * term.coefficient[e];
            for (std::size_t k = box.k0; k < box.k1; ++k)
                for (std::size_t j = box.j0; j < box.j1; ++j)
                    for (std::size_t i = box.i0; i < box.i1; ++i) {
                        const std::size_t c = mesh.cellColumn(i, j, k);
                        result[c] += factor[c] * share;
                    }
        }
    // The image weights: each interface's readings summed over the quadrupoles with their data, in
    // quadrupole order, then given to the two cells beside it (the columns shared out among the workers;
    // each cell is in one column).
    KeptLayers kept;
    if (!keptLayers(p, workspace, workerLimit(threads), kept))
        return false;
    if (kept.count() != 0 &&
        !forRanges(kept.count(), workerLimit(threads), [&](std::size_t n0, std::size_t n1) {
            std::vector<double> sum;
            for (std::size_t n = n0; n < n1; ++n) {
                const LayerColumn column = kept.column(mesh, n);
                const std::vector<LayerInterface> &interfaces = *column.interfaces;
                const std::size_t nf = interfaces.size();
                sum.assign(nf, 0.0);
                for (std::size_t q = 0; q < p.quads; ++q)
                    for (std::size_t f = 0; f < nf; ++f)
                        sum[f] += input[q] * column.quadrupoleReading[q * nf + f];
                for (std::size_t f = 0; f < nf; ++f) {
                    const std::size_t upper = mesh.cellColumn(column.i, column.j, interfaces[f].k - 1),
                                      lower = mesh.cellColumn(column.i, column.j, interfaces[f].k);
                    result[upper] += factor[upper] * column.slopeOf(interfaces[f], true) * sum[f];
                    result[lower] += factor[lower] * column.slopeOf(interfaces[f], false) * sum[f];
                }
            }
        }))
        return false;
    output = std::move(result);
    return true;
}

bool jacobianDiagonal(const SurveyProblem &problem, const DoubleVector &weights, const DoubleVector &factor,
                      DoubleVector &output, const JacobianThreads &threads) {
    return columnSums(ColumnSum::Squares, problem, weights, factor, output, threads);
}

bool jacobianAbsoluteSum(const SurveyProblem &problem, const DoubleVector &weights,
                         const DoubleVector &factor, DoubleVector &output, const JacobianThreads &threads) {
    return columnSums(ColumnSum::Absolute, problem, weights, factor, output, threads);
}

bool jacobianWork(const SurveyProblem &problem, JacobianWork &work, const JacobianThreads &threads) {
    const Mesh &mesh = problem.mesh;
    Product p;
    if (!setUpProduct(p, mesh, problem.electrodes.count, problem.dataset.count, problem.workspace,
                      mesh.conductivity))
        return false;
    const NodeLattice &lattice = p.lattice;
    SecondElectrodes weighed;
    std::vector<std::size_t> members;
    if (!allocated([&] {
            for (std::size_t a = 0; a < p.electrodes; ++a)
                if (p.length(a) != 0)
                    members.push_back(a);
        }) ||
        !weighed.build(p, members.data(), members.size())) {
        logError(msg::kMemory);
        return false;
    }
    const auto used = static_cast<double>(members.size());
    const auto nodes = static_cast<double>(lattice.realNodes()), cells = static_cast<double>(p.cells),
               pairs = static_cast<double>(p.pairs), quads = static_cast<double>(p.quads),
               weighedForms = static_cast<double>(weighed.second.size());
    const double fields = 2 * used * nodes * sizeof(double), elements = 26 * cells * sizeof(double),
                 band = kBandColumns * nodes * sizeof(double), cellVector = cells * sizeof(double);
    // J v: the band assembled from -t v; B phi_a of every used electrode at every real node (19 products
    // and 18 sums, an even node's 12 extra terms 0); each weighed form's dot over the rows in lanes of
    // eight nodes.
    const double laneNodes =
        static_cast<double>((lattice.nx - 2 + kNodeLanes - 1) / kNodeLanes * kNodeLanes) *
        static_cast<double>((lattice.ny - 2) * (lattice.nz - 2));
    work.timesVector.flops = (2 + 52) * cells + 37 * used * nodes + 2 * weighedForms * laneNodes + 2 * pairs;
    work.timesVector.bytes = fields + elements + 2 * band + 2 * cellVector + quads * sizeof(double);
    // J' u: at every node of a tile's planes, g_a of each member with forms (one multiply-add per weighed
    // form and node; a node that two tiles share is summed by both), then in every
    // cell K g_a (44 terms) and its dot with phi_a in each lane, and each member's term.
    const auto workers =
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(workerLimit(threads).capacity(), 1));
    double tileNodes = 0, withForms = 0;
    for (std::size_t m = 0; m < members.size(); ++m)
        if (weighed.start[m] != weighed.start[m + 1])
            ++withForms;
    const double blockLanes = static_cast<double>(transposeLanes()),
                 lanes = std::ceil(withForms / blockLanes) * blockLanes;
    if (!allocated([&] {
            for (const auto &tile : transposeTiles(mesh, workers, static_cast<std::size_t>(lanes)))
                tileNodes += static_cast<double>((tile[1] - tile[0] + 1) * (tile[3] - tile[2] + 1) *
                                                 (tile[5] - tile[4] + 1));
        })) {
        logError(msg::kMemory);
        return false;
    }
    work.transposeTimesVector.flops =
        2 * weighedForms * tileNodes + cells * (lanes * (88 + 16) + 2 * withForms);
    work.transposeTimesVector.bytes = fields + elements + 2 * cellVector + quads * sizeof(double);
    // The diagonal: in every cell K phi_l of every used electrode (the full 8 x 8), each weighed form's
    // dot, each weighed pair's term and each quadrupole's sum and square.
    const double weighedPairs = static_cast<double>(
        std::count_if(p.pairWeight->data(), p.pairWeight->data() + p.pairs, [](double w) { return w != 0; }));
    work.diagonal.flops = cells * (used * 128 + weighedForms * 16 + weighedPairs * 2 + quads * 6 + 3);
    work.diagonal.bytes = fields + elements + 2 * cellVector + quads * sizeof(double);
    return true;
}