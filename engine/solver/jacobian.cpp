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

// The first of v's values that starts a cache line of eight doubles: v holds seven more than it uses.
double *lineStart(std::vector<double> &v) {
    return v.data() + (8 - reinterpret_cast<std::uintptr_t>(v.data()) / sizeof(double) % 8) % 8;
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
    // interface by interface, in their order, the reading of each run of pairs (LayerColumns::runOf)
    const double *reading = nullptr;
    std::size_t runs = 0;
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
    std::vector<std::size_t> needed;   // the layers with a slope that is not negligible
    std::vector<double> readerCorners; // per electrode and layer, its reading field's corners in the column
    ColumnImageWeights weights;
};

// reading[pair][f] for column (i, j) of `interfaces`, into `reading` (interfaces x runs): the pairs of one
// electrode with the same second electrode read the same, so each run of them is read once. Pairs whose
// first electrode is not on the plane read nothing. Throws std::bad_alloc.
void readLayerColumn(const Product &p, const LayerImages &images, std::size_t i, std::size_t j,
                     const std::vector<LayerInterface> &interfaces, std::size_t runs,
                     const std::vector<std::uint32_t> &runOf, ColumnScratch &s, double *reading) {
    const Mesh &mesh = *p.mesh;
    const std::size_t nf = interfaces.size(), cz = mesh.cz;
    std::fill(reading, reading + runs * nf, 0.0);
    s.residual.assign(8 * cz, 0.0);
    s.slope.assign(nf * cz, 0.0);
    s.atReader.assign(cz, 0.0);
    // Every reading field's corners down the column, gathered once for all the electrodes that read them.
    s.readerCorners.assign(p.electrodes * cz * 8, 0.0);
    for (std::size_t x = 0; x < p.electrodes; ++x) {
        const double *phiX = p.readingField(x);
        double *corners = &s.readerCorners[x * cz * 8];
        for (std::size_t k = 0; k < cz; ++k)
            for (unsigned corner = 0; corner < 8; ++corner)
                corners[8 * k + corner] = phiX[mesh.cornerNodeColumn(i, j, k, corner)];
    }
    for (std::size_t a = 0; a < p.electrodes; ++a) {
        const std::size_t start = p.start(a), end = start + p.length(a);
        if (start == end)
            continue;
        const HalfSpaceSource primary(mesh, images.plane, p.node(a));
        if (!primary.imageAtSource())
            continue;
        s.weights.evaluate(mesh, images, i, j, primary.source(), true);
        s.needed.clear();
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
                s.needed.push_back(k);
            }
        }
        // A layer without a slope adds +0 or -0 to each reading, which starts from +0 and so never holds -0:
        // the readings take the other layers alone.
        for (std::size_t pair = start; pair < end; ++pair) {
            if (pair != start && p.second(pair) == p.second(pair - 1))
                continue;
            const double *corners = &s.readerCorners[p.second(pair) * cz * 8];
            for (const std::size_t k : s.needed) {
                double sum = 0;
                for (unsigned corner = 0; corner < 8; ++corner)
                    sum += corners[8 * k + corner] * s.residual[8 * k + corner];
                s.atReader[k] = sum;
            }
            for (std::size_t f = 0; f < nf; ++f) {
                double sum = 0;
                for (const std::size_t k : s.needed)
                    sum += s.slope[f * cz + k] * s.atReader[k];
                reading[f * runs + runOf[pair]] = sum;
            }
        }
    }
}

// The columns with interfaces in column order, and where each one's readings start: of the runs of pairs
// and of the quadrupoles. A run is the pairs of one electrode with the same second electrode (they follow
// each other), which read the same.
struct LayerColumns {
    std::vector<std::size_t> column;                  // i + cx j
    std::vector<std::size_t> readingStart, quadStart; // one more than the columns
    std::vector<std::uint32_t> runOf;                 // per pair, its run
    std::size_t runs = 0;
    bool build(const Product &p, const LayerImages &images) {
        const Mesh &mesh = *p.mesh;
        return allocated([&] {
            runOf.assign(p.pairs, 0);
            runs = 0;
            for (std::size_t a = 0; a < p.electrodes; ++a)
                for (std::size_t pair = p.start(a), end = pair + p.length(a); pair < end; ++pair) {
                    if (pair == p.start(a) || p.second(pair) != p.second(pair - 1))
                        ++runs;
                    runOf[pair] = static_cast<std::uint32_t>(runs - 1);
                }
            column.clear();
            readingStart.assign(1, 0);
            quadStart.assign(1, 0);
            for (std::size_t c = 0; c < mesh.cx * mesh.cy; ++c)
                if (!images.columns[c].empty()) {
                    column.push_back(c);
                    readingStart.push_back(readingStart.back() + runs * images.columns[c].size());
                    quadStart.push_back(quadStart.back() + p.quads * images.columns[c].size());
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
                   const std::size_t runs = item.columns->runs;
                   const std::uint32_t *const runOf = item.columns->runOf.data();
                   readLayerColumn(p, *item.images, c % cx, c / cx, item.images->columns[c], runs,
                                   item.columns->runOf, scratch, reading);
                   std::fill(quadrupole, quadrupole + p.quads * nf, 0.0);
                   for (const std::size_t pair : *item.byQuadrupole)
                       for (std::size_t f = 0; f < nf; ++f)
                           quadrupole[p.datum(pair) * nf + f] +=
                               p.weight(pair) * reading[f * runs + runOf[pair]];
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
        column.runs = columns.runs;
        column.quadrupoleReading = workspace->layerQuadrupoleReadings.data() + columns.quadStart[n];
        return column;
    }
};

// The columns of kept.images and their readings, computed unless the workspace holds them; nothing when
// the images have no interface. False (with its ERR line) when memory runs out or the readings' batch fails.
bool keepLayerColumns(const Product &p, SolverWorkspace &workspace, WorkerLimit &limit, KeptLayers &kept) {
    if (!kept.images.any())
        return true;
    if (!kept.columns.build(p, kept.images) ||
        !keepLayerReadings(p, kept.images, kept.columns, workspace, limit)) {
        logError(msg::kMemory);
        return false;
    }
    return true;
}

// The fields' interfaces and their readings, computed unless the workspace holds them; no column when the
// fields have no interface. False (with its ERR line) when memory runs out or the readings' batch fails.
bool keptLayers(const Product &p, SolverWorkspace &workspace, WorkerLimit &limit, KeptLayers &kept) {
    kept.workspace = &workspace;
    if (!allocated([&] { kept.images = fieldLayers(*p.mesh, workspace); })) {
        logError(msg::kMemory);
        return false;
    }
    return keepLayerColumns(p, workspace, limit, kept);
}

// How many columns of two interfaces, the most common, the transposed product's image sums take side by
// side.
constexpr std::size_t kPairedColumns = 4;

// Whether the kept columns n to n + kPairedColumns - 1, all before `end`, have two interfaces each.
bool pairedColumnsAt(const KeptLayers &kept, std::size_t n, std::size_t end) {
    if (n + kPairedColumns > end)
        return false;
    for (std::size_t g = 0; g < kPairedColumns; ++g)
        if (kept.images.columns[kept.columns.column[n + g]].size() != 2)
            return false;
    return true;
}

// The layers of the cells beside a column's interfaces, each once, in the order the interfaces meet them.
// Throws std::bad_alloc.
void besideLayers(const std::vector<LayerInterface> &interfaces, std::vector<std::size_t> &layers) {
    layers.clear();
    for (const LayerInterface &f : interfaces)
        for (const std::size_t k : {f.k - 1, f.k})
            if (std::find(layers.begin(), layers.end(), k) == layers.end())
                layers.push_back(k);
}

// sums[g][f] = the sum over the quadrupoles in order of input[q] x the reading of interface f of kept column
// n + g, for kPairedColumns columns of two interfaces each: eight chains of additions side by side, where
// one column's two would each wait on its own, and four streams of readings that the caches see coming.
void pairedColumnSums(const KeptLayers &kept, const Mesh &mesh, std::size_t n, std::size_t quads,
                      const double *input, double (&sums)[kPairedColumns][2]) {
    const double *reading[kPairedColumns];
    for (std::size_t g = 0; g < kPairedColumns; ++g)
        reading[g] = kept.column(mesh, n + g).quadrupoleReading;
    double s[kPairedColumns][2] = {};
    for (std::size_t q = 0; q < quads; ++q) {
        const double in = input[q];
        for (std::size_t g = 0; g < kPairedColumns; ++g)
            for (std::size_t f = 0; f < 2; ++f)
                s[g][f] += in * reading[g][2 * q + f];
    }
    for (std::size_t g = 0; g < kPairedColumns; ++g)
        for (std::size_t f = 0; f < 2; ++f)
            sums[g][f] = s[g][f];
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

// Members of J v whose rows B phi_a are taken side by side, sharing each coefficient's load; the members
// that go over a plane's rows together (each group reads the plane's reading-field rows once more, so that
// few groups read the fewest bytes; on the 256-bit unit the whole of a line of 96 electrodes takes its
// planes in less time as one group than as two); and the second electrodes whose dots with a block's
// members are taken side by side.
constexpr std::size_t kBlock = 4, kGroupMembers = 96, kTileSeconds = 6;

// The coefficients of term t for the real nodes i = 1 .. nx - 2 of the row at `base`, eight nodes at a time:
// node i's at ((i - 1) / 8 x kRowTerms + t) x 8 + (i - 1) mod 8 (the lanes past the row's last real node
// left as they are), and the node offset of each term's input.
void rowCoefficients(const double *b, const std::ptrdiff_t *o, std::size_t base, std::size_t nx,
                     const ByteVector &parity, double *coefficient, std::ptrdiff_t *offset) {
    offset[0] = 0;
    for (int col = 1; col < kBandColumns; ++col) {
        offset[col] = o[col];
        offset[kBandColumns - 1 + col] = -o[col];
    }
    // The terms are stored in their order of addition: diagonal, +1, +2, +3, +4 .. +9, -1, -2, -3, -4 .. -9;
    // term by term over the row's nodes, an even node's terms beyond the third neighbour 0.
    const std::uint8_t *odd = parity.data() + base;
    const auto first = static_cast<std::ptrdiff_t>(base);
    for (int t = 0; t < static_cast<int>(kRowTerms); ++t) {
        const int col = t < kBandColumns ? t : t - (kBandColumns - 1);
        const double *from = b + kBandColumns * (t < kBandColumns ? first : first - o[col]) + col;
        double *to = coefficient + kNodeLanes * static_cast<std::size_t>(t);
        for (std::size_t i = 1; i + 1 < nx; ++i) {
            const std::size_t at = i - 1, slot = at / kNodeLanes * kNodeLanes * kRowTerms + at % kNodeLanes;
            to[slot] = col < 4 || odd[i] == 1 ? from[kBandColumns * i] : 0.0;
        }
    }
}

// The node offset of each term's input (rowCoefficients) as a row of the band's lattice and a step along
// the row: the first real node's field row delta r and the step dx of term t, with the nine rows at
// 0, +y, +z, +y+z, -y+z, -y, -z, -y-z and +y-z (the band's columns, band.h).
constexpr unsigned kTermRow[kRowTerms] = {0, 0, 1, 2, 1, 2, 3, 4, 2, 1, 0, 5, 6, 5, 6, 7, 8, 6, 5};
constexpr int kTermStep[kRowTerms] = {0, 1, 0, 0, 1, 1, 0, 0, -1, -1, -1, 0, 0, -1, -1, 0, 0, 1, 1};
constexpr std::size_t kTermRows = 9;

// The rows of the terms from their offsets; false when an offset is not the row and step of its term.
bool termRows(const std::ptrdiff_t *offset, std::ptrdiff_t *row) {
    row[0] = 0;
    row[1] = offset[2];
    row[2] = offset[3];
    row[3] = offset[6];
    row[4] = offset[7];
    for (std::size_t r = 5; r < kTermRows; ++r)
        row[r] = -row[r - 4];
    for (std::size_t t = 0; t < kRowTerms; ++t)
        if (offset[t] != row[kTermRow[t]] + kTermStep[t])
            return false;
    return true;
}

// Where Held (the four-lane steps on the 256-bit unit), has the M sums of a row product meet after each of
// its terms: left alone, the compiler takes the fields one after another, each sum then waits on the term
// before it, and the row products go at the pace of one chain of adds. Only the order in which the
// independent sums are taken changes, never the arithmetic. clang refuses a 256-bit register here, so
// there the compiler is left to order them.
template <bool Held, class V, std::size_t M> [[gnu::always_inline]] inline void sumsMeet(V (&s)[M]) {
#if defined(__clang__)
    (void)s;
#else
    if constexpr (Held && M == 1)
        asm("" : "+x"(s[0]));
    else if constexpr (Held && M == 2)
        asm("" : "+x"(s[0]), "+x"(s[1]));
    else if constexpr (Held && M == 3)
        asm("" : "+x"(s[0]), "+x"(s[1]), "+x"(s[2]));
    else if constexpr (Held && M == 4)
        asm("" : "+x"(s[0]), "+x"(s[1]), "+x"(s[2]), "+x"(s[3]));
    else
        (void)s;
#endif
}

// How far ahead of the nodes that a row product reads it asks for their field rows: two chunks of eight.
constexpr std::size_t kRowLookAhead = 2 * kNodeLanes;

// B phi of the nodes of one row, eight at a time in vectors of W lanes, for M fields side by side: each
// term as bandRowProduct groups it, every field's sum in that order, the fields sharing each coefficient's
// load. `rows[r]` is the first field's row r at the row's first real node, `apart[m]` where field m lies
// from the first; node i's product of field m goes to q at ((i - 1) / 8 x kBlock + m) x 8 + (i - 1) mod 8.
// Where Held, the fields' sums meet after each term (sumsMeet).
template <std::size_t W, std::size_t M, bool Held = false>
[[gnu::always_inline]] inline void rowBandProducts(const double *coefficient, const double *const *rows,
                                                   const std::ptrdiff_t *apart, std::size_t chunks,
                                                   double *q) {
    typedef LanesOf<W> V;
    constexpr std::size_t kParts = kNodeLanes / W;
    const double *at[kTermRows];
    for (std::size_t r = 0; r < kTermRows; ++r)
        at[r] = rows[r];
    for (std::size_t n = 0; n < chunks; ++n) {
        const double *c = coefficient + kNodeLanes * kRowTerms * n;
        double *out = q + kNodeLanes * kBlock * n;
        // Where Held, each field row's nodes two chunks on are asked into the first level: the nine rows of
        // every field are more streams than the processor follows by itself. The address is counted past
        // the row as a number, and a request past the matrix's end is only dropped.
        if constexpr (Held) {
#pragma GCC unroll 9
            for (std::size_t r = 0; r < kTermRows; ++r)
#pragma GCC unroll 4
                for (std::size_t m = 0; m < M; ++m)
                    __builtin_prefetch(
                        reinterpret_cast<const void *>(reinterpret_cast<std::uintptr_t>(at[r] + apart[m]) +
                                                       sizeof(double) * kRowLookAhead),
                        0, 3);
        }
        // W of the eight nodes at a time: two vectors of four side by side want more registers than the
        // 256-bit unit has, and their spills cost more than the loop does.
#pragma GCC unroll 1
        for (std::size_t h = 0; h < kParts; ++h) {
            V cv, v, s[M], low[M];
            const auto term = [&](std::size_t t, std::size_t m, V & into) __attribute__((always_inline)) {
                loadLanes(into, at[kTermRow[t]] + apart[m] + kTermStep[t] + W * h);
            };
            loadLanes(cv, c + W * h);
#pragma GCC unroll 4
            for (std::size_t m = 0; m < M; ++m) {
                term(0, m, v);
                s[m] = cv * v;
            }
            sumsMeet<Held>(s);
            loadLanes(cv, c + kNodeLanes + W * h);
#pragma GCC unroll 4
            for (std::size_t m = 0; m < M; ++m) {
                term(1, m, v);
                s[m] = s[m] + cv * v;
            }
            sumsMeet<Held>(s);
#pragma GCC unroll 8
            for (std::size_t t = 2; t < kBandColumns; ++t) {
                loadLanes(cv, c + kNodeLanes * t + W * h);
#pragma GCC unroll 4
                for (std::size_t m = 0; m < M; ++m) {
                    term(t, m, v);
                    s[m] += cv * v;
                }
                sumsMeet<Held>(s);
            }
            constexpr std::size_t kLower = kBandColumns;
            loadLanes(cv, c + kNodeLanes * kLower + W * h);
#pragma GCC unroll 4
            for (std::size_t m = 0; m < M; ++m) {
                term(kLower, m, v);
                low[m] = cv * v;
            }
            sumsMeet<Held>(low);
#pragma GCC unroll 2
            for (std::size_t t = kLower + 1; t < kLower + 3; ++t) {
                loadLanes(cv, c + kNodeLanes * t + W * h);
#pragma GCC unroll 4
                for (std::size_t m = 0; m < M; ++m) {
                    term(t, m, v);
                    low[m] = low[m] + cv * v;
                }
                sumsMeet<Held>(low);
            }
#pragma GCC unroll 4
            for (std::size_t m = 0; m < M; ++m)
                s[m] += low[m];
#pragma GCC unroll 6
            for (std::size_t t = kLower + 3; t < kRowTerms; ++t) {
                loadLanes(cv, c + kNodeLanes * t + W * h);
#pragma GCC unroll 4
                for (std::size_t m = 0; m < M; ++m) {
                    term(t, m, v);
                    s[m] += cv * v;
                }
                sumsMeet<Held>(s);
            }
#pragma GCC unroll 4
            for (std::size_t m = 0; m < M; ++m)
                storeLanes(out + kNodeLanes * m + W * h, s[m]);
        }
#pragma GCC unroll 9
        for (std::size_t r = 0; r < kTermRows; ++r)
            at[r] += kNodeLanes;
    }
}

// rowBandProducts for a row whose last chunk reads past `end`, the end of the fields' matrix: its lanes past
// the row's last real node read up to seven nodes beyond the row, which for the matrix's last row lie
// outside it. The chunks before it read the fields in place; the last reads windows of its ten nodes of
// each row and field (one before the chunk to one after it), copied up to `end` and 0 beyond. Only lanes
// past the row's last real node see the zeros, and the caller sets those lanes of q to 0.
template <std::size_t W, std::size_t M>
void rowBandProductsAtEnd(const double *coefficient, const double *const *rows, const std::ptrdiff_t *apart,
                          std::size_t chunks, double *q, const double *end) {
    if (chunks > 1)
        rowBandProducts<W, M>(coefficient, rows, apart, chunks - 1, q);
    constexpr std::size_t kWindow = kNodeLanes + 2;
    double window[kTermRows][M][kWindow];
    const double *windowRows[kTermRows];
    std::ptrdiff_t windowApart[M];
    const auto endAt = reinterpret_cast<std::uintptr_t>(end);
    for (std::size_t r = 0; r < kTermRows; ++r) {
        for (std::size_t m = 0; m < M; ++m) {
            const double *from = rows[r] + apart[m] + kNodeLanes * (chunks - 1) - 1;
            for (std::size_t i = 0; i < kWindow; ++i)
                window[r][m][i] = reinterpret_cast<std::uintptr_t>(from + i) < endAt ? from[i] : 0.0;
        }
        windowRows[r] = &window[r][0][1];
    }
    for (std::size_t m = 0; m < M; ++m)
        windowApart[m] = static_cast<std::ptrdiff_t>(kWindow * m);
    rowBandProducts<W, M>(coefficient + kNodeLanes * kRowTerms * (chunks - 1), windowRows, windowApart, 1,
                          q + kNodeLanes * kBlock * (chunks - 1));
}

// rowBandProducts, or rowBandProductsAtEnd where the row's last chunk reads past `end` (null when it
// does not).
template <std::size_t W, std::size_t M, bool Held = false>
[[gnu::always_inline]] inline void rowBandProductsWithin(const double *coefficient, const double *const *rows,
                                                         const std::ptrdiff_t *apart, std::size_t chunks,
                                                         double *q, const double *end) {
    if (end == nullptr)
        rowBandProducts<W, M, Held>(coefficient, rows, apart, chunks, q);
    else
        rowBandProductsAtEnd<W, M>(coefficient, rows, apart, chunks, q, end);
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

// The node planes of the band, which the workers take in turn.
struct BandPlanes {
    const Mesh *mesh = nullptr;
    const DoubleMatrix *elementMatrices = nullptr;
    const double *weights = nullptr;
    const BandTerms *terms = nullptr;
    double *band = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
};

// One worker of the band's planes. One of them first finds the interfaces of the fields' model (fieldLayers),
// which follow the mesh and the fields' model alone, while the others assemble the band.
struct BandWorker {
    BandPlanes *planes = nullptr;
    LayerImages *images = nullptr;
    const SolverWorkspace *workspace = nullptr;
};

// The rows of node plane nk. Row by row, the cells around the row's nodes as corner v = dx + 2 dy + 4 dz
// in increasing cell order (dz, dy and dx from 1 down to 0), each of them for every node of the row that
// has one: each node's terms are added in its cells' order. One pass over each cell row gives each cell's
// terms to its two corners of the row: a node's two cells of the row, at dx = 1 and then dx = 0, come in
// that order, and a corner's terms go into distinct columns.
void bandPlane(const BandPlanes &item, std::size_t nk) {
    const Mesh &mesh = *item.mesh;
    const BandTerms &terms = *item.terms;
    const DoubleMatrix &elements = *item.elementMatrices;
    const std::size_t nx = mesh.nx, ny = mesh.ny, cx = mesh.cx, cy = mesh.cy, cz = mesh.cz;
    double *rows = item.band + kBandColumns * nx * ny * nk;
    std::fill(rows, rows + kBandColumns * nx * ny, 0.0);
    for (std::size_t nj = 0; nj < ny; ++nj)
        for (unsigned dz = 2; dz-- > 0;)
            for (unsigned dy = 2; dy-- > 0;) {
                if (nk < 1 + dz || nj < 1 + dy || nk - 1 - dz >= cz || nj - 1 - dy >= cy)
                    continue;
                const std::size_t ck = nk - 1 - dz, cj = nj - 1 - dy, cell0 = mesh.cellColumn(0, cj, ck);
                const std::uint8_t *parity = mesh.nodeParity.data() + mesh.nodeColumn(1, cj + 1, ck + 1);
                const double *weights = item.weights + cell0;
                // The rows of the nodes at each cell's corners dx = 0 and dx = 1.
                double *const low = item.band + kBandColumns * mesh.nodeColumn(1, nj, nk);
                double *const high = low + kBandColumns;
                const unsigned v = 2 * dy + 4 * dz;
                for (std::size_t ci = 0; ci < cx; ++ci) {
                    const unsigned q = parity[ci] == 1 ? 1u : 0u;
                    const double w = weights[ci], *cell = elements.rowData(cell0 + ci);
                    const unsigned *column = terms.column[q][v + 1], *position = terms.position[q][v + 1];
                    double *r = high + kBandColumns * ci;
                    for (unsigned t = 0, n = terms.count[q][v + 1]; t < n; ++t)
                        r[column[t]] += w * cell[position[t]];
                    column = terms.column[q][v];
                    position = terms.position[q][v];
                    r = low + kBandColumns * ci;
                    for (unsigned t = 0, n = terms.count[q][v]; t < n; ++t)
                        r[column[t]] += w * cell[position[t]];
                }
            }
}

bool bandWorker(BandWorker &item, JobContext &job) {
    BandPlanes &planes = *item.planes;
    if (item.images != nullptr &&
        !allocated([&] { *item.images = fieldLayers(*planes.mesh, *item.workspace); }))
        return failJob(job, msg::kMemory);
    for (;;) {
        const std::size_t next = planes.next.fetch_add(1, std::memory_order_relaxed);
        if (next >= planes.count)
            return true;
        bandPlane(planes, next);
    }
}

// The forms of J v in tiles: the members with forms in the order of their nodes, in groups of kGroupMembers
// and each group in blocks of kBlock; the second electrodes of a block's forms (in the order of their nodes)
// in tiles of up to kTileSeconds. A tile takes the dot of every member of its block with every second
// electrode of the tile, so that each loaded vector of B phi_a or phi_x serves several sums; the pairs of
// a tile that are no form are computed and left out.
struct FormTile {
    std::size_t seconds = 0;
    std::size_t second[kTileSeconds] = {};
    std::size_t form[kBlock][kTileSeconds] = {}; // kNoForm where a member has no form with that second
};

struct MemberBlock {
    std::size_t count = 0;
    std::size_t member[kBlock] = {}; // electrodes
    std::size_t firstTile = 0, endTile = 0;
};

struct FormTiles {
    std::vector<FormTile> tiles;
    std::vector<MemberBlock> blocks;
    std::vector<std::size_t> groupStart; // of each group in `blocks`, one more than the groups
    std::vector<std::size_t> groupSeconds, groupSecondStart; // the seconds of each group's tiles, once each

    std::size_t groups() const { return groupStart.size() - 1; }

    // The pairs the tiles compute, forms or not.
    std::size_t computedPairs() const {
        std::size_t n = 0;
        for (const MemberBlock &block : blocks)
            for (std::size_t t = block.firstTile; t < block.endTile; ++t)
                n += block.count * tiles[t].seconds;
        return n;
    }

    // From the forms of `members`. Throws std::bad_alloc.
    void build(const Product &p, const std::size_t *members, const SecondElectrodes &forms) {
        tiles.clear();
        blocks.clear();
        groupStart.clear();
        groupSeconds.clear();
        groupSecondStart.clear();
        const auto byNode = [&](std::size_t a, std::size_t b) {
            return std::pair(p.node(a), a) < std::pair(p.node(b), b);
        };
        std::vector<std::size_t> withForms, seconds;
        for (std::size_t m = 0; m + 1 < forms.start.size(); ++m)
            if (forms.start[m] != forms.start[m + 1])
                withForms.push_back(m);
        std::sort(withForms.begin(), withForms.end(),
                  [&](std::size_t l, std::size_t r) { return byNode(members[l], members[r]); });
        for (std::size_t g0 = 0; g0 < withForms.size(); g0 += kGroupMembers) {
            groupStart.push_back(blocks.size());
            const std::size_t g1 = std::min(withForms.size(), g0 + kGroupMembers);
            for (std::size_t b0 = g0; b0 < g1; b0 += kBlock) {
                MemberBlock block;
                block.count = std::min(kBlock, g1 - b0);
                block.firstTile = tiles.size();
                seconds.clear();
                for (std::size_t n = 0; n < block.count; ++n) {
                    const std::size_t m = withForms[b0 + n];
                    block.member[n] = members[m];
                    for (std::size_t f = forms.start[m]; f < forms.start[m + 1]; ++f)
                        seconds.push_back(forms.second[f]);
                }
                std::sort(seconds.begin(), seconds.end(), byNode);
                seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
                for (std::size_t s0 = 0; s0 < seconds.size(); s0 += kTileSeconds) {
                    FormTile tile;
                    tile.seconds = std::min(kTileSeconds, seconds.size() - s0);
                    for (std::size_t s = 0; s < tile.seconds; ++s)
                        tile.second[s] = seconds[s0 + s];
                    for (auto &row : tile.form)
                        std::fill(std::begin(row), std::end(row), kNoForm);
                    for (std::size_t n = 0; n < block.count; ++n) {
                        const std::size_t m = withForms[b0 + n];
                        for (std::size_t f = forms.start[m]; f < forms.start[m + 1]; ++f)
                            for (std::size_t s = 0; s < tile.seconds; ++s)
                                if (tile.second[s] == forms.second[f])
                                    tile.form[n][s] = f;
                    }
                    tiles.push_back(tile);
                }
                block.endTile = tiles.size();
                blocks.push_back(block);
            }
            groupSecondStart.push_back(groupSeconds.size());
            seconds.clear();
            for (std::size_t b = groupStart.back(); b < blocks.size(); ++b)
                for (std::size_t t = blocks[b].firstTile; t < blocks[b].endTile; ++t)
                    seconds.insert(seconds.end(), tiles[t].second, tiles[t].second + tiles[t].seconds);
            std::sort(seconds.begin(), seconds.end());
            seconds.erase(std::unique(seconds.begin(), seconds.end()), seconds.end());
            groupSeconds.insert(groupSeconds.end(), seconds.begin(), seconds.end());
        }
        groupStart.push_back(blocks.size());
        groupSecondStart.push_back(groupSeconds.size());
    }
};

// The node planes of J v, each one once for each group of members, which the workers take in turn (the
// groups of a plane one after the other, the planes in order): each takes, for every form (a, x) of its
// group, the part of phi_x' B phi_a over the plane's real nodes. Every sum over a plane's nodes runs in one
// order whichever worker takes the plane.
struct TimesVectorPlanes {
    const Product *product = nullptr;
    const DoubleMatrix *band = nullptr; // B, assembled from -t v
    const ByteVector *parity = nullptr;
    const FormTiles *tiles = nullptr;
    double *partial = nullptr; // one per form and plane, plane by plane
    std::size_t formCount = 0, count = 0;
    std::atomic<std::size_t> next{0}; // the next plane and group to take, plane x groups + group
};

// One worker of J v's planes.
struct TimesVectorWorker {
    TimesVectorPlanes *planes = nullptr;
};

// Asks the cache for the n doubles at `from`, into the core's second level, ahead of their use.
[[gnu::always_inline]] inline void prefetchRow(const double *from, std::size_t n) {
    const char *at = reinterpret_cast<const char *>(from), *end = reinterpret_cast<const char *>(from + n);
    for (; at < end; at += 64)
        __builtin_prefetch(at, 0, 2);
    __builtin_prefetch(end - 1, 0, 2);
}

// Where Held (the four-lane steps on the 256-bit unit, one vector to a register), keeps a loaded vector in
// its register for all of its uses: left alone, the compiler folds each use into a load of its own, and the
// dots then wait on twice the loads they need. Only where the value is kept changes, never the arithmetic.
// clang measures the register against the default unit's width and refuses a 256-bit one, so there the
// compiler is left to place the value.
template <bool Held, class V> [[gnu::always_inline]] inline void loadedOnce(V &v) {
#if defined(__clang__)
    (void)v;
#else
    if constexpr (Held)
        asm("" : "+x"(v));
#endif
}

// The sums of eight lanes of one tile: pair (member m, second s) at kNodeLanes (kTileSeconds m + s).
constexpr std::size_t kTileSums = kNodeLanes * kBlock * kTileSeconds;

// body(m, s, h, at) for each of a tile's MR x SR pairs and each of the W-lane parts h of its eight lane sums,
// `at` where that part lies in the tile's sums.
template <std::size_t W, std::size_t MR, std::size_t SR, class Body>
[[gnu::always_inline]] inline void eachTileSum(double *sums, const Body &body) {
#pragma GCC unroll 8
    for (std::size_t m = 0; m < MR; ++m)
#pragma GCC unroll 8
        for (std::size_t s = 0; s < SR; ++s)
#pragma GCC unroll 2
            for (std::size_t h = 0; h < kNodeLanes / W; ++h)
                body(m, s, h, sums + kNodeLanes * (kTileSeconds * m + s) + W * h);
}

// MR members (their rows B phi_a at q[m], eight nodes of each member after eight of the one before) with
// SR second electrodes (their field rows at x[s]) over the row's lanes of eight nodes: each pair's eight lane
// sums go on by x q node by node, in vectors of W lanes, all MR x SR x 8 / W of them in flight, each loaded
// vector serving MR or SR of them.
template <std::size_t W, std::size_t MR, std::size_t SR, bool Held = false>
[[gnu::always_inline]] inline void tileDots(const double *const *q, const double *const *x, double *sums,
                                            std::size_t chunks) {
    typedef LanesOf<W> V;
    constexpr std::size_t kParts = kNodeLanes / W;
    V acc[MR][SR][kParts];
    eachTileSum<W, MR, SR>(
        sums, [&](std::size_t m, std::size_t s, std::size_t h, const double *at)
                  __attribute__((always_inline)) { loadLanes(acc[m][s][h], at); });
    for (std::size_t n = 0; n < kNodeLanes * chunks; n += kNodeLanes)
#pragma GCC unroll 2
        for (std::size_t h = 0; h < kParts; ++h) {
            V qv[MR];
#pragma GCC unroll 8
            for (std::size_t m = 0; m < MR; ++m) {
                V loaded;
                loadLanes(loaded, q[m] + kBlock * n + W * h);
                loadedOnce<Held>(loaded);
                qv[m] = loaded;
            }
#pragma GCC unroll 8
            for (std::size_t s = 0; s < SR; ++s) {
                V xv;
                loadLanes(xv, x[s] + n + W * h);
                loadedOnce<Held>(xv);
#pragma GCC unroll 8
                for (std::size_t m = 0; m < MR; ++m)
                    acc[m][s][h] += xv * qv[m];
            }
        }
    eachTileSum<W, MR, SR>(
        sums, [&](std::size_t m, std::size_t s, std::size_t h, double *at)
                  __attribute__((always_inline)) { storeLanes(at, acc[m][s][h]); });
}

// The last `rest` (< SR + 1) seconds of a tile for MR members.
template <std::size_t W, std::size_t MR, std::size_t SR, bool Held = false>
[[gnu::always_inline]] inline void restDots(std::size_t rest, const double *const *q, const double *const *x,
                                            double *sums, std::size_t chunks) {
    if constexpr (SR > 0) {
        if (rest == SR)
            tileDots<W, MR, SR, Held>(q, x, sums, chunks);
        else
            restDots<W, MR, SR - 1, Held>(rest, q, x, sums, chunks);
    }
}

// MR members with every second of a tile, SR seconds at a time.
template <std::size_t W, std::size_t MR, std::size_t SR, bool Held = false>
[[gnu::always_inline]] inline void memberDots(const double *const *q, const double *const *x,
                                              std::size_t seconds, double *sums, std::size_t chunks) {
    std::size_t s = 0;
    for (; s + SR <= seconds; s += SR)
        tileDots<W, MR, SR, Held>(q, x + s, sums + kNodeLanes * s, chunks);
    restDots<W, MR, SR - 1, Held>(seconds - s, q, x + s, sums + kNodeLanes * s, chunks);
}

// The members of a block with the seconds of a tile, MR x SR pairs at a time.
template <std::size_t W, std::size_t MR, std::size_t SR, bool Held = false>
[[gnu::always_inline]] inline void blockDots(const double *const *q, std::size_t members,
                                             const double *const *x, std::size_t seconds, double *sums,
                                             std::size_t chunks) {
    std::size_t m = 0;
    for (; m + MR <= members; m += MR)
        memberDots<W, MR, SR, Held>(q + m, x, seconds, sums + kNodeLanes * kTileSeconds * m, chunks);
    for (; m < members; ++m)
        memberDots<W, 1, SR, Held>(q + m, x, seconds, sums + kNodeLanes * kTileSeconds * m, chunks);
}

// Row by row: B phi_a of the row for each block of members a (kept for the row only), then each of the
// block's tiles adds phi_x B phi_a node by node into eight lane sums per pair, node i of the row into lane
// (i - 1) mod 8, which go on from row to row; at the end of the plane each form's eight lanes are added in
// one fixed order. The group's field rows stay in the cache from one row to the next, and every
// reading-field row of a row is read while the cache holds it, by every block that needs it. The vector
// steps take W nodes (or the lanes of W nodes) at a time and MR x SR pairs side by side; each node's
// arithmetic is the same for any W, MR and SR.
template <std::size_t W, std::size_t MR, std::size_t SR, bool Held = false>
[[gnu::always_inline]] inline bool timesVectorPlaneGroup(const TimesVectorPlanes &item, std::size_t k,
                                                         std::size_t group, double *sums, double *coefficient,
                                                         double *q, JobContext &job) {
    const Product &p = *item.product;
    const std::size_t nx = p.lattice.nx, ny = p.lattice.ny;
    const std::size_t real = nx - 2, chunks = (real + kNodeLanes - 1) / kNodeLanes;
    const FormTiles &plan = *item.tiles;
    const std::size_t b0 = plan.groupStart[group], b1 = plan.groupStart[group + 1];
    const std::size_t t0 = plan.blocks[b0].firstTile, t1 = plan.blocks[b1 - 1].endTile;
    double *partial = item.partial + (k - 1) * item.formCount;
    std::fill(sums, sums + kTileSums * (t1 - t0), 0.0);
    const double *band = item.band->rowData(0);
    const BandOffsets offsets(nx, ny);
    std::ptrdiff_t offset[kRowTerms], rowOf[kTermRows];
    // The fields' matrix, whose rows the members' fields are, to the end of its last row.
    const DoubleMatrix &fields = *p.potentials;
    const double *const fieldsBegin = fields.rowData(0);
    const std::ptrdiff_t fieldCount =
        fields.rows() == 0 ? 0 : fields.rowData(fields.rows() - 1) + fields.columns() - fieldsBegin;
    for (std::size_t j = 1; j + 1 < ny; ++j) {
        if (job.isCancelled())
            return false;
        const std::size_t base = nx * (j + ny * k);
        rowCoefficients(band, offsets.offset, base, nx, *item.parity, coefficient, offset);
        if (!termRows(offset, rowOf))
            return failJob(job, msg::kSoftwareBug);
        const std::ptrdiff_t lastRow = *std::max_element(rowOf, rowOf + kTermRows);
        // The band rows that the next row's coefficients read first.
        if (j + 2 < ny) {
            prefetchRow(band + kBandColumns * (base + nx), kBandColumns * nx);
            prefetchRow(band + kBandColumns * (nx * (j + 2 + ny * (k - 1))), kBandColumns * nx);
        }
        for (std::size_t b = b0; b < b1; ++b) {
            const MemberBlock &block = plan.blocks[b];
            // A share of the group's reading-field rows of the next row, which it reads first. The block's
            // own field rows are left to the row products' requests two chunks ahead: asked for a whole row
            // ahead, they leave the core's second level before their use and only crowd out the rows in use.
            if (j + 2 < ny) {
                const std::size_t s0 = plan.groupSecondStart[group],
                                  length = plan.groupSecondStart[group + 1] - s0;
                for (std::size_t s = s0 + length * (b - b0) / (b1 - b0);
                     s < s0 + length * (b + 1 - b0) / (b1 - b0); ++s)
                    prefetchRow(p.readingField(plan.groupSeconds[s]) + base + nx, nx);
            }
            const double *first = p.field(block.member[0]) + base + 1, *rows[kTermRows], *qOf[kBlock];
            std::ptrdiff_t apart[kBlock] = {};
            for (std::size_t r = 0; r < kTermRows; ++r)
                rows[r] = first + rowOf[r];
            for (std::size_t n = 0; n < block.count; ++n) {
                apart[n] = p.field(block.member[n]) - p.field(block.member[0]);
                qOf[n] = q + kNodeLanes * n;
            }
            // The farthest node the row's last chunk reads: one past its eighth node, in the field that lies
            // last in the matrix.
            std::ptrdiff_t lastApart = 0;
            for (std::size_t n = 1; n < block.count; ++n)
                lastApart = std::max(lastApart, apart[n]);
            const std::ptrdiff_t farthest = static_cast<std::ptrdiff_t>(first - fieldsBegin) + lastRow +
                                            lastApart + static_cast<std::ptrdiff_t>(kNodeLanes * chunks);
            const double *const end = farthest < fieldCount ? nullptr : fieldsBegin + fieldCount;
            switch (block.count) {
            case 4:
                rowBandProductsWithin<W, 4, Held>(coefficient, rows, apart, chunks, q, end);
                break;
            case 3:
                rowBandProductsWithin<W, 3, Held>(coefficient, rows, apart, chunks, q, end);
                break;
            case 2:
                rowBandProductsWithin<W, 2, Held>(coefficient, rows, apart, chunks, q, end);
                break;
            default:
                rowBandProductsWithin<W, 1, Held>(coefficient, rows, apart, chunks, q, end);
            }
            // q is 0 past the row's last real node, so the lanes there add nothing.
            for (std::size_t at = real; at < kNodeLanes * chunks; ++at)
                for (std::size_t n = 0; n < block.count; ++n)
                    q[(at / kNodeLanes * kBlock + n) * kNodeLanes + at % kNodeLanes] = 0.0;
            for (std::size_t t = block.firstTile; t < block.endTile; ++t) {
                const FormTile &tile = plan.tiles[t];
                const double *x[kTileSeconds];
                for (std::size_t s = 0; s < tile.seconds; ++s)
                    x[s] = p.readingField(tile.second[s]) + base + 1;
                blockDots<W, MR, SR, Held>(qOf, block.count, x, tile.seconds, sums + kTileSums * (t - t0),
                                           chunks);
            }
        }
    }
    for (std::size_t b = b0; b < b1; ++b) {
        const MemberBlock &block = plan.blocks[b];
        for (std::size_t t = block.firstTile; t < block.endTile; ++t)
            for (std::size_t n = 0; n < block.count; ++n)
                for (std::size_t s = 0; s < plan.tiles[t].seconds; ++s)
                    if (plan.tiles[t].form[n][s] != kNoForm)
                        partial[plan.tiles[t].form[n][s]] =
                            laneSum(sums + kTileSums * (t - t0) + kNodeLanes * (kTileSeconds * n + s));
    }
    return true;
}

// A worker takes planes and groups until none is left, with one scratch for all of them.
template <std::size_t W, std::size_t MR, std::size_t SR, bool Held = false>
[[gnu::always_inline]] inline bool timesVectorWorkerBody(TimesVectorWorker &item, JobContext &job) {
    TimesVectorPlanes &planes = *item.planes;
    const FormTiles &plan = *planes.tiles;
    const std::size_t nx = planes.product->lattice.nx,
                      span = (nx - 2 + kNodeLanes - 1) / kNodeLanes * kNodeLanes, groups = plan.groups();
    std::size_t tiles = 0;
    for (std::size_t g = 0; g < groups; ++g)
        tiles = std::max(tiles, plan.blocks[plan.groupStart[g + 1] - 1].endTile -
                                    plan.blocks[plan.groupStart[g]].firstTile);
    // Each scratch starts a cache line, so that no vector of eight nodes' lanes that the row products and
    // the dots load or store straddles two lines.
    std::vector<double> sums, coefficient, q;
    if (!zeros(sums, kTileSums * tiles + kNodeLanes - 1) ||
        !zeros(coefficient, kRowTerms * span + kNodeLanes - 1) || !zeros(q, kBlock * span + kNodeLanes - 1))
        return failJob(job, msg::kMemory);
    double *const sumsAt = lineStart(sums), *const coefficientAt = lineStart(coefficient),
                  *const qAt = lineStart(q);
    for (;;) {
        const std::size_t next = planes.next.fetch_add(1, std::memory_order_relaxed);
        if (next >= planes.count)
            return true;
        if (!timesVectorPlaneGroup<W, MR, SR, Held>(planes, 1 + next / groups, next % groups, sumsAt,
                                                    coefficientAt, qAt, job))
            return false;
    }
}

bool timesVectorWorkerPlain(TimesVectorWorker &item, JobContext &job) {
    return timesVectorWorkerBody<kLanes, 1, 2>(item, job);
}

// Two members by three seconds on the 256-bit unit: twelve lane sums in flight beside two member vectors and
// one second vector, fifteen of its sixteen registers, and five loads for every six products.
[[gnu::target("avx")]] bool timesVectorWorkerWide(TimesVectorWorker &item, JobContext &job) {
    return timesVectorWorkerBody<kLanes, 2, 3, true>(item, job);
}

QUARVO_WIDEST bool timesVectorWorkerWidest(TimesVectorWorker &item, JobContext &job) {
    return timesVectorWorkerBody<8, 4, 6>(item, job);
}

bool timesVectorWorker(TimesVectorWorker &item, JobContext &job) {
    return hasWidestVectors() ? timesVectorWorkerWidest(item, job)
           : wideSteps()      ? timesVectorWorkerWide(item, job)
                              : timesVectorWorkerPlain(item, job);
}

// ---- J' u ----

// The sums g_a of J' u and what they read: the members' forms, member after member and each member's in
// form order (the position of their second electrodes, which is the order of every member's pairs), each
// with the reading field phi_x of its second electrode and its weight h[x]. The members are padded to whole
// blocks of the vector steps' lanes, which the fill takes four at a time, two pairs side by side; a place
// past the members has no form and no field.
struct TransposeSteps {
    std::size_t lanes = 0, count = 0, width = 0; // lanes of a block, members, lanes of all the blocks
    std::vector<std::size_t> start;              // per lane, its first form; one more than the lanes
    std::vector<const double *> field;           // per form, the reading field of its second electrode
    std::vector<double> weight;                  // per form, h[x]
    std::vector<const double *> member;          // per lane, its member's field; nullptr past the members
    std::vector<const double *> read;            // every field the sums read, each once

    // Throws std::bad_alloc.
    void build(const Product &p, const std::size_t *electrodes, const SecondElectrodes &forms,
               const double *formWeight, std::size_t blockLanes) {
        lanes = blockLanes;
        count = forms.start.size() - 1;
        width = (count + lanes - 1) / lanes * lanes;
        start.assign(1, 0);
        field.clear();
        weight.clear();
        member.assign(width, nullptr);
        for (std::size_t m = 0; m < width; ++m) {
            if (m < count) {
                member[m] = p.field(electrodes[m]);
                for (std::size_t f = forms.start[m]; f < forms.start[m + 1]; ++f) {
                    field.push_back(p.readingField(forms.second[f]));
                    weight.push_back(formWeight[f]);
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

// The first corner q of row r of K in a split pattern whose coefficient is not 0 (the diagonal's at the
// latest).
constexpr unsigned firstTerm(bool patternA, unsigned r) {
    unsigned q = 0;
    while (coefficientPosition(patternA, r, q) < 0)
        ++q;
    return q;
}

// dot = the dot of `by` (the vectors read at by[0] to by[7]) with K in for one split pattern, from the
// cells' 26 coefficients: each row of K in adds its non-zero terms in column order, which gives what the full
// row gives (its zero terms add nothing), and the dot adds the rows' terms in row order, each as soon as its
// row is summed, so that the rows' sums are never all held at once. Each sum starts from its first term
// rather than from 0 + that term: the two differ only where the term is -0, in the sign of a zero, and no
// cell's value keeps the sign of a zero (each starts from +0 and subtracts its members' terms). The
// coefficients are one cell's (C a double, the same in every lane) or one per lane (C the vector type), each
// lane's product the same either way.
template <bool PatternA, class C, class V>
[[gnu::always_inline]] inline void elementDot(const C *coefficient, const V (&in)[8],
                                              const double *const (&by)[8], V &dot) {
    auto row = [&]<unsigned R>() __attribute__((always_inline)) {
        V sum;
        auto term = [&]<unsigned Q>() __attribute__((always_inline)) {
            constexpr int kPosition = coefficientPosition(PatternA, R, Q);
            if constexpr (Q == firstTerm(PatternA, R))
                sum = coefficient[kPosition] * in[Q];
            else if constexpr (kPosition >= 0)
                sum += coefficient[kPosition] * in[Q];
        };
        [&]<unsigned... Q>(std::integer_sequence<unsigned, Q...>) __attribute__((always_inline)) {
            (term.template operator()<Q>(), ...);
        }
        (std::make_integer_sequence<unsigned, 8>{});
        V b;
        loadLanes(b, by[R]);
        if constexpr (R == 0)
            dot = b * sum;
        else
            dot += b * sum;
    };
    [&]<unsigned... R>(std::integer_sequence<unsigned, R...>) __attribute__((always_inline)) {
        (row.template operator()<R>(), ...);
    }
    (std::make_integer_sequence<unsigned, 8>{});
}

// g of two members, forms [f0, e0) and [f1, e1) of the steps, at N x V neighbouring nodes of a row
// (`offset` the first node's place in the fields), the nodes side by side in the lanes of V: each adds
// h[x] phi_x over its forms in form order from 0, as one member alone adds them, the one member's sums in
// `a`, the other's in `b`. The two members take their forms in turn, so that their sums do not wait on
// each other.
template <class V, std::size_t N>
[[gnu::always_inline]] inline void pairSums(const TransposeSteps &steps, std::size_t f0, std::size_t e0,
                                            std::size_t f1, std::size_t e1, std::size_t offset, V (&a)[N],
                                            V (&b)[N]) {
    constexpr std::size_t kNodes = sizeof(V) / sizeof(double);
    const double *const *field = steps.field.data();
    const double *weight = steps.weight.data();
    auto add = [&](V(&sum)[N], std::size_t f) __attribute__((always_inline)) {
        const double *phi = field[f] + offset;
        const double h = weight[f];
#pragma GCC unroll 16
        for (std::size_t n = 0; n < N; ++n) {
            V x;
            loadLanes(x, phi + kNodes * n);
            sum[n] += h * x;
        }
    };
#pragma GCC unroll 16
    for (std::size_t n = 0; n < N; ++n)
        a[n] = b[n] = V{};
    for (; f0 < e0 && f1 < e1; ++f0, ++f1) {
        add(a, f0);
        add(b, f1);
    }
    for (; f0 < e0; ++f0)
        add(a, f0);
    for (; f1 < e1; ++f1)
        add(b, f1);
}

// Node columns of a tile's rows whose sums g go side by side, and the cells of a row of a tile: with the two
// node planes of a layer held for its rows, the tile's working set stays near a core's cache.
constexpr std::size_t kTransposeNodes = 16;
constexpr std::size_t kTileColumns = kTransposeNodes - 1;

// For each member a: g_a = sum over the distinct second electrodes x of a's pairs of h[x] phi_x, h[x] the
// signed sum of u over the pairs (a, x); then result[c] = -sum over the members of t[c] phi_a' K_c g_a for
// every cell of the tile. The cells are taken one layer at a time and row by row, and g_a and phi_a are
// only ever held on the tile's nodes of the two node planes of the layer's corners, member after member,
// each member's row of nodes split by the parity of their place in the row (first the even nodes, then the
// odd ones), each row of the lower plane summed just before the cells above it need it. The cells of a row
// go W side by side in the lanes, every other cell, so that the cells of one vector share their split
// pattern and each of their corners is W neighbouring nodes of one parity: a member's g_a and phi_a at a
// corner are one load, and the cells' coefficients are held in lanes for all the members. Every lane does
// the operations of the one-electrode arithmetic in its order, and each cell subtracts its members' terms in
// member order. A node that two tiles share is summed by both, to the same bits.
template <std::size_t W>
[[gnu::always_inline]] inline bool transposeTileBody(TransposeItem &item, JobContext &job) {
    typedef LanesOf<W> V;
    constexpr std::size_t kHalf = kTransposeNodes / 2, kGroups = kTransposeNodes / W;
    const Product &p = *item.product;
    const Mesh &mesh = *p.mesh;
    const TransposeSteps &steps = *item.steps;
    const std::size_t count = steps.count, width = steps.width;
    const std::size_t columns = item.i1 - item.i0 + 1, rows = item.j1 - item.j0 + 1,
                      memberPlane = kTransposeNodes * rows, plane = memberPlane * count;
    // A tile narrower than kTransposeNodes nodes leaves places of its rows unwritten, which only lanes
    // that are not kept read: they start at 0.
    const bool narrow = columns < kTransposeNodes;
    const std::size_t fieldPlaces = p.adjoints->columns();
    std::unique_ptr<double[]> gPlanes(narrow ? new (std::nothrow) double[2 * plane]()
                                             : new (std::nothrow) double[2 * plane]),
        aPlanes(narrow ? new (std::nothrow) double[2 * plane]() : new (std::nothrow) double[2 * plane]);
    if (!gPlanes || !aPlanes)
        return failJob(job, msg::kMemory);
    // g_a and phi_a of every member on row r of the tile's nodes of node plane kk, in the slots of the
    // plane's parity: each member's sums over the row, kTransposeNodes nodes at a time (then fewer), and
    // its field, split into the row's even and odd nodes.
    auto rowOffset = [&](std::size_t kk, std::size_t r) {
        return kk * mesh.nx * mesh.ny + mesh.nx * (item.j0 + 1 + r) + item.i0 + 1;
    };
    // A full row's nodes, held in lanes, into the member's row `to`: node n goes to place n / 2 of its
    // parity's half.
    auto splitLanes = [&](double *to, const Lanes(&v)[kTransposeNodes / kLanes])
        __attribute__((always_inline)) {
        for (std::size_t q = 0; q < kTransposeNodes / kLanes; q += 2) {
            storeLanes(to + kLanes * q / 2, Lanes(__builtin_shufflevector(v[q], v[q + 1], 0, 2, 4, 6)));
            storeLanes(to + kHalf + kLanes * q / 2,
                       Lanes(__builtin_shufflevector(v[q], v[q + 1], 1, 3, 5, 7)));
        }
    };
    // The row's nodes `from` into the member's row `to`, in the same places.
    auto split = [&](double *to, const double *from) __attribute__((always_inline)) {
        if (!narrow) {
            Lanes v[kTransposeNodes / kLanes];
            for (std::size_t q = 0; q < kTransposeNodes / kLanes; ++q)
                loadLanes(v[q], from + kLanes * q);
            splitLanes(to, v);
        } else
            for (std::size_t n = 0; n < columns; ++n)
                to[(n & 1u) * kHalf + n / 2] = from[n];
    };
    auto fillRow = [&](std::size_t kk, std::size_t r) __attribute__((always_inline)) {
        double *gRow = gPlanes.get() + (kk & 1u) * plane + kTransposeNodes * r,
               *aRow = aPlanes.get() + (kk & 1u) * plane + kTransposeNodes * r;
        const std::size_t offset = rowOffset(kk, r);
        // The fields of the row filled next are asked of memory while this row is summed, a share of them
        // with each block: the tile reads only short pieces of each field's rows.
        const std::size_t ahead = r + 1 < rows ? rowOffset(kk, r + 1) : rowOffset(kk + 1, 0);
        const std::size_t groups = width / kLanes, share = (steps.read.size() + groups - 1) / groups;
        for (std::size_t m0 = 0; m0 < width; m0 += kLanes) {
            if (kk + 1 < mesh.nz)
                for (std::size_t f = m0 / kLanes * share;
                     f < std::min(steps.read.size(), (m0 / kLanes + 1) * share); ++f) {
                    const double *first = steps.read[f] + ahead;
                    for (std::size_t n = 0; n < columns + 8; n += 8)
                        __builtin_prefetch(first + n, 0, 2);
                }
            // The sums of four members (lanes l) over the row's nodes, node after node. A tile's row has at
            // most kTransposeNodes nodes: a full row's sums go from the registers straight into the
            // members' split rows, a shorter row's are held in `sums` and split with the fields.
            double sums[kLanes][kTransposeNodes];
            for (std::size_t l = 0; l < kLanes; l += 2) {
                const std::size_t *start = steps.start.data() + m0 + l;
                if (!narrow) {
                    Lanes a[kTransposeNodes / kLanes], b[kTransposeNodes / kLanes];
                    pairSums(steps, start[0], start[1], start[1], start[2], offset, a, b);
                    if (m0 + l < count)
                        splitLanes(gRow + memberPlane * (m0 + l), a);
                    if (m0 + l + 1 < count)
                        splitLanes(gRow + memberPlane * (m0 + l + 1), b);
                    continue;
                }
                // A shorter row's nodes go in one pass over the forms, in as many vectors as cover them
                // where the fields hold that many places from the row's start (the places past the row
                // are the next row's or the plane's padding, and their sums are not kept); else the
                // vectors that fit, then node by node.
                const std::size_t vectors = (columns + kLanes - 1) / kLanes;
                auto narrowSums = [&]<std::size_t N>() __attribute__((always_inline)) {
                    Lanes a[N], b[N];
                    pairSums(steps, start[0], start[1], start[1], start[2], offset, a, b);
                    for (std::size_t q = 0; q < N; ++q) {
                        storeLanes(sums[l] + kLanes * q, a[q]);
                        storeLanes(sums[l + 1] + kLanes * q, b[q]);
                    }
                };
                if (offset + kLanes * vectors <= fieldPlaces) {
                    if (vectors == 1)
                        narrowSums.template operator()<1>();
                    else if (vectors == 2)
                        narrowSums.template operator()<2>();
                    else if (vectors == 3)
                        narrowSums.template operator()<3>();
                    else
                        narrowSums.template operator()<4>();
                    continue;
                }
                std::size_t n = 0;
                for (; n + kLanes <= columns; n += kLanes) {
                    Lanes a[1], b[1];
                    pairSums(steps, start[0], start[1], start[1], start[2], offset + n, a, b);
                    storeLanes(sums[l] + n, a[0]);
                    storeLanes(sums[l + 1] + n, b[0]);
                }
                for (; n < columns; ++n) {
                    double a[1], b[1];
                    pairSums(steps, start[0], start[1], start[1], start[2], offset + n, a, b);
                    sums[l][n] = a[0];
                    sums[l + 1][n] = b[0];
                }
            }
            // The members' fields are read straight from the fields' rows into the split.
            for (std::size_t l = 0; l < kLanes && m0 + l < count; ++l) {
                if (narrow)
                    split(gRow + memberPlane * (m0 + l), sums[l]);
                split(aRow + memberPlane * (m0 + l), steps.member[m0 + l] + offset);
            }
        }
    };
    for (std::size_t k = item.k0; k < item.k1; ++k) {
        if (job.isCancelled())
            return false;
        if (k == item.k0)
            for (std::size_t r = 0; r < rows; ++r)
                fillRow(k + 1, r);
        fillRow(k + 2, 0);
        const double *gUpper = gPlanes.get() + ((k + 1) & 1u) * plane,
                     *gLower = gPlanes.get() + ((k + 2) & 1u) * plane,
                     *aUpper = aPlanes.get() + ((k + 1) & 1u) * plane,
                     *aLower = aPlanes.get() + ((k + 2) & 1u) * plane;
        for (std::size_t j = item.j0; j < item.j1; ++j) {
            fillRow(k + 2, j - item.j0 + 1);
            // The row's cells in groups of W: group (parity, s0) holds cells 2 (s0 + lane) + parity of the
            // row, whose x- corners are the row's nodes of that parity from place s0 and whose x+ corners
            // those of the other parity from place s0 + parity. Lanes past the row's end repeat the group's
            // first cell and are not kept.
            const std::size_t rowCells = item.i1 - item.i0, row = kTransposeNodes * (j - item.j0);
            std::size_t cell[kGroups][W], used = 0;
            V coefficient[kGroups][26], t[kGroups], value[kGroups];
            unsigned pattern[kGroups]; // 1 where all the lanes have split pattern A, 2 where none, else 0
            bool patternA[kGroups][W];
            std::size_t corner[kGroups][4];
            for (unsigned parity = 0; parity < 2; ++parity)
                for (std::size_t s0 = 0; s0 < kHalf && 2 * s0 + parity < rowCells; s0 += W) {
                    const std::size_t g = used++;
                    unsigned withA = 0;
                    for (std::size_t lane = 0; lane < W; ++lane) {
                        const std::size_t at = 2 * (s0 + lane) + parity < rowCells ? 2 * (s0 + lane) + parity
                                                                                   : 2 * s0 + parity,
                                          i = item.i0 + at;
                        cell[g][lane] = mesh.cellColumn(i, j, k);
                        const double *c = p.elementMatrices->rowData(cell[g][lane]);
                        for (std::size_t position = 0; position < 26; ++position)
                            coefficient[g][position][lane] = c[position];
                        patternA[g][lane] = mesh.nodeParity[mesh.cornerNodeColumn(i, j, k, 0)] == 1;
                        withA += patternA[g][lane];
                        t[g][lane] = p.factor[cell[g][lane]];
                    }
                    pattern[g] = withA == W ? 1 : withA == 0 ? 2 : 0;
                    value[g] = V{};
                    const std::size_t minus = parity ? kHalf + s0 : s0, plus = parity ? s0 + 1 : kHalf + s0;
                    corner[g][0] = row + minus;
                    corner[g][1] = row + plus;
                    corner[g][2] = row + kTransposeNodes + minus;
                    corner[g][3] = row + kTransposeNodes + plus;
                }
            // Each group's dots member after member, the group's pattern taken once for all of them: the
            // compiler would otherwise share the two patterns' common products between the branches and
            // hold them all at once, more than the registers take.
            auto members = [&]<unsigned Pattern>(std::size_t g) __attribute__((always_inline)) {
                for (std::size_t m = 0; m < count; ++m) {
                    const std::size_t at = memberPlane * m;
                    V fg[8], dot;
                    const double *fa[8];
#pragma GCC unroll 4
                    for (unsigned q = 0; q < 4; ++q) {
                        loadLanes(fg[q], gUpper + at + corner[g][q]);
                        loadLanes(fg[q + 4], gLower + at + corner[g][q]);
                        fa[q] = aUpper + at + corner[g][q];
                        fa[q + 4] = aLower + at + corner[g][q];
                    }
                    if constexpr (Pattern == 1)
                        elementDot<true>(coefficient[g], fg, fa, dot);
                    else if constexpr (Pattern == 2)
                        elementDot<false>(coefficient[g], fg, fa, dot);
                    else {
                        // Cells of both patterns: each lane takes the dot of its own.
                        V other;
                        elementDot<true>(coefficient[g], fg, fa, dot);
                        elementDot<false>(coefficient[g], fg, fa, other);
                        for (std::size_t lane = 0; lane < W; ++lane)
                            if (!patternA[g][lane])
                                dot[lane] = other[lane];
                    }
                    value[g] -= t[g] * dot;
                }
            };
            for (std::size_t g = 0; g < used; ++g) {
                if (pattern[g] == 1)
                    members.template operator()<1>(g);
                else if (pattern[g] == 2)
                    members.template operator()<2>(g);
                else
                    members.template operator()<0>(g);
            }
            used = 0;
            for (unsigned parity = 0; parity < 2; ++parity)
                for (std::size_t s0 = 0; s0 < kHalf && 2 * s0 + parity < rowCells; s0 += W) {
                    const std::size_t g = used++;
                    for (std::size_t lane = 0; lane < W && 2 * (s0 + lane) + parity < rowCells; ++lane)
                        item.result[cell[g][lane]] = value[g][lane];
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
    std::vector<std::uint32_t> pair;    // per entry, its pair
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
        pair.assign(total, 0);
        weight.assign(total, 0.0);
        std::vector<std::uint32_t> next(slotEnd.size(), 0);
        for (std::size_t s = 0; s < slotEnd.size(); ++s)
            next[s] = s == 0 ? 0 : slotEnd[s - 1];
        for (std::size_t pair = 0; pair < p.pairs; ++pair)
            if (p.weight(pair) != 0) {
                const std::uint32_t at = next[4 * p.datum(pair) + p.slot(pair)]++;
                form[at] = static_cast<std::uint32_t>(forms.formOf[pair]);
                this->pair[at] = static_cast<std::uint32_t>(pair);
                weight[at] = p.weight(pair);
            }
    }
};

// The value of every slot at a cell, each distinct one computed once. A slot's value is the sum in pair order
// of its pairs' weight x form; a slot of the same forms with the same weights has the same value, and one of
// the opposite weights its negative, since rounding to nearest gives a negated product or sum the negated
// result (a zero may change its sign, which no column sum keeps). Each distinct slot is a record, its weights
// taken with the sign that makes the first positive, and each slot reads its record, negated where its first
// weight is negative; every slot without pairs reads record 0, which is +0.
struct SlotRecords {
    std::vector<std::uint32_t> slotRecord; // per slot (4 d + slot): twice its record, plus 1 when negated
    std::vector<std::uint32_t> end;        // per record, the end of its terms (record 0 has none)
    std::vector<std::uint32_t> form;       // per term, its form
    std::vector<double> weight;            // per term, its weight
    bool inTermOrder = false;              // whether every term t reads form t

    // Throws std::bad_alloc.
    void build(const QuadrupoleForms &byQuadrupole) {
        const std::size_t slots = byQuadrupole.slotEnd.size();
        const auto from = [&](std::size_t s) { return s == 0 ? 0 : byQuadrupole.slotEnd[s - 1]; };
        const auto negated = [&](std::size_t s) { return std::signbit(byQuadrupole.weight[from(s)]); };
        const auto bitsOf = [&](std::size_t s, std::uint32_t t) {
            const double w = negated(s) ? -byQuadrupole.weight[t] : byQuadrupole.weight[t];
            std::uint64_t bits;
            __builtin_memcpy(&bits, &w, sizeof bits);
            return bits;
        };
        // The slots with pairs sorted by their terms (then by place), so that equal slots are side by side.
        const auto before = [&](std::uint32_t a, std::uint32_t b) {
            const std::uint32_t na = byQuadrupole.slotEnd[a] - from(a),
                                nb = byQuadrupole.slotEnd[b] - from(b);
            if (na != nb)
                return na < nb;
            for (std::uint32_t t = 0; t < na; ++t) {
                const std::uint32_t fa = byQuadrupole.form[from(a) + t], fb = byQuadrupole.form[from(b) + t];
                if (fa != fb)
                    return fa < fb;
                const std::uint64_t wa = bitsOf(a, from(a) + t), wb = bitsOf(b, from(b) + t);
                if (wa != wb)
                    return wa < wb;
            }
            return false;
        };
        std::vector<std::uint32_t> sorted;
        for (std::size_t s = 0; s < slots; ++s)
            if (byQuadrupole.slotEnd[s] != from(s))
                sorted.push_back(static_cast<std::uint32_t>(s));
        std::stable_sort(sorted.begin(), sorted.end(), before);
        // Each run of equal slots is one record, the records numbered in the order of their first slots.
        std::vector<std::uint32_t> firstOf(slots, 0);
        std::vector<std::uint32_t> firsts;
        for (std::size_t n = 0; n < sorted.size();) {
            std::size_t runEnd = n + 1;
            while (runEnd < sorted.size() && !before(sorted[n], sorted[runEnd]))
                ++runEnd;
            for (std::size_t r = n; r < runEnd; ++r)
                firstOf[sorted[r]] = sorted[n]; // the first in place: the sort is stable
            firsts.push_back(sorted[n]);
            n = runEnd;
        }
        std::sort(firsts.begin(), firsts.end());
        std::vector<std::uint32_t> recordOf(slots, 0);
        slotRecord.assign(slots, 0);
        end.assign(1, 0);
        for (std::uint32_t first : firsts) {
            recordOf[first] = static_cast<std::uint32_t>(end.size());
            for (std::uint32_t t = from(first); t < byQuadrupole.slotEnd[first]; ++t) {
                form.push_back(byQuadrupole.form[t]);
                weight.push_back(negated(first) ? -byQuadrupole.weight[t] : byQuadrupole.weight[t]);
            }
            end.push_back(static_cast<std::uint32_t>(form.size()));
        }
        for (std::uint32_t s : sorted)
            slotRecord[s] = 2 * recordOf[firstOf[s]] + (negated(s) ? 1 : 0);
    }
    std::size_t count() const { return end.size(); }
};

// The order in which each block computes the forms: by second electrode, each one's forms in member
// order, so that a block holds the eight corners of one reading field in registers while it takes the forms
// of that field with the members' K phi_l, several forms side by side. Any order gives each form the same
// bits; this one reads each reading field once a block and every K phi_l from the nearest cache.
struct FormOrder {
    std::vector<std::size_t> seconds;  // the distinct second electrodes of the forms
    std::vector<std::uint32_t> start;  // per second electrode, the start of its steps; one more
    std::vector<std::uint32_t> member; // per step, its member (place in the member list)
    std::vector<std::uint32_t> form;   // per step, its form

    // Throws std::bad_alloc.
    void build(const Product &p, const SecondElectrodes &forms) {
        const std::size_t memberCount = forms.start.size() - 1;
        std::vector<std::uint32_t> place(p.electrodes, UINT32_MAX);
        for (std::size_t f = 0; f < forms.second.size(); ++f) {
            const std::size_t x = forms.second[f];
            if (place[x] == UINT32_MAX) {
                place[x] = static_cast<std::uint32_t>(seconds.size());
                seconds.push_back(x);
            }
        }
        start.assign(seconds.size() + 1, 0);
        for (std::size_t f = 0; f < forms.second.size(); ++f)
            ++start[place[forms.second[f]] + 1];
        for (std::size_t x = 0; x < seconds.size(); ++x)
            start[x + 1] += start[x];
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        member.assign(forms.second.size(), 0);
        form.assign(forms.second.size(), 0);
        for (std::size_t m = 0; m < memberCount; ++m)
            for (std::size_t f = forms.start[m]; f < forms.start[m + 1]; ++f) {
                const std::uint32_t at = next[place[forms.second[f]]]++;
                member[at] = static_cast<std::uint32_t>(m);
                form[at] = static_cast<std::uint32_t>(f);
            }
    }
};

// The forms that one reading field's corners serve side by side, each its own chain of additions.
constexpr unsigned kFormsSideBySide = 4;
// How many fields ahead each block asks for its lines of the field rows.
constexpr std::size_t kFetchFields = 2;

// The cells beside an interface of the fields' model, layer by layer: each one's column (its place among
// the kept columns), in column order, so that each layer's cells come row by row, x inner.
struct ImageCells {
    std::vector<std::uint32_t> start;  // per layer, the start of its cells; one more
    std::vector<std::uint32_t> column; // per cell, its kept column

    // Throws std::bad_alloc.
    void build(const Mesh &mesh, const KeptLayers &kept) {
        std::vector<std::vector<std::uint32_t>> byLayer(mesh.cz);
        std::vector<std::size_t> beside;
        for (std::size_t n = 0; n < kept.count(); ++n) {
            besideLayers(kept.images.columns[kept.columns.column[n]], beside);
            for (std::size_t k : beside)
                byLayer[k].push_back(static_cast<std::uint32_t>(n));
        }
        start.assign(1, 0);
        column.clear();
        for (const std::vector<std::uint32_t> &cells : byLayer) {
            column.insert(column.end(), cells.begin(), cells.end());
            start.push_back(static_cast<std::uint32_t>(column.size()));
        }
    }
};

// change[run] of the cell of `column` in layer k: what the image weights add to the form of each run of
// pairs there (LayerColumns::runOf), the interfaces beside the cell in their order.
void runImageChange(const LayerColumn &column, std::size_t k, double *change, std::size_t stride = 1) {
    const std::vector<LayerInterface> &interfaces = *column.interfaces;
    const std::size_t nf = interfaces.size(), runs = column.runs;
    for (std::size_t run = 0; run < runs; ++run)
        change[run * stride] = 0;
    for (std::size_t f = 0; f < nf; ++f) {
        const bool upper = interfaces[f].k - 1 == k, lower = interfaces[f].k == k;
        if (!upper && !lower)
            continue;
        const double slope = column.slopeOf(interfaces[f], upper);
        const double *const reading = column.reading + f * runs;
        for (std::size_t run = 0; run < runs; ++run)
            change[run * stride] += slope * reading[run];
    }
}

struct ColumnItem {
    std::size_t layer = 0;
    const Product *product = nullptr;
    ColumnSum kind = ColumnSum::Squares;
    double *result = nullptr;             // the shared cell vector; the item writes its own layer only
    const std::size_t *members = nullptr; // the electrodes with pairs
    const SecondElectrodes *forms = nullptr;
    const FormOrder *order = nullptr;
    const SlotRecords *records = nullptr;
    const QuadrupoleForms *byQuadrupole = nullptr; // its forms where the blocks keep them
    const std::uint32_t *entryRun = nullptr;       // per entry of byQuadrupole, its pair's run
    const KeptLayers *kept = nullptr;
    const ImageCells *images = nullptr;
};

// One cell's s[4 d + slot] = sum over the pairs of d's slot of weight x phi_x' K_c phi_l, for cell (i, j, k),
// less weight x change[runOf[pair]] when `change` is given (the image weights' part: J = -t (s - term)).
void cellSlotSums(const Product &p, std::size_t i, std::size_t j, std::size_t k, const double *change,
                  const std::uint32_t *runOf, std::vector<double> &corners,
                  std::vector<double> &readingCorners, std::vector<double> &s) {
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
            s[4 * p.datum(pair) + p.slot(pair)] += p.weight(pair) * (change ? e - change[runOf[pair]] : e);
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

// The sign bits of Width lanes, to negate a record's value where a slot reads it negated.
template <std::size_t W> struct SignBits;
template <> struct SignBits<4> {
    typedef std::int64_t Type __attribute__((vector_size(4 * sizeof(double))));
};
template <> struct SignBits<8> {
    typedef std::int64_t Type __attribute__((vector_size(8 * sizeof(double))));
};

// For each cell of the layer (y outer, x inner): s[d] = sum over the slots of d, in their order in the
// quadrupole, of the sum over the slot's pairs (l, x, weight) of weight x phi_x' K_c phi_l, then result[c] =
// t[c]^2 x sum (w[d] s[d])^2 or |t[c]| x sum |w[d] s[d]|. Four neighbouring cells of a row go side by side in
// the lanes of the vector steps (their corners are neighbouring nodes, so every field is read four cells at a
// time; eight on the 512-bit unit): first every bilinear form phi_x' K_c phi_l, each once (FormOrder), then
// every distinct slot from its pairs (SlotRecords), then each quadrupole from its slots, two blocks' sums
// side by side where the row has them; each lane does the operations of the one-cell arithmetic in its order.
// The cells left over at the end of a row go one at a time.
template <std::size_t W>
[[gnu::always_inline]] inline bool columnLayerBody(ColumnItem &item, JobContext &job) {
    const Product &p = *item.product;
    const Mesh &mesh = *p.mesh;
    const SecondElectrodes &forms = *item.forms;
    const FormOrder &order = *item.order;
    const std::vector<std::size_t> &seconds = order.seconds;
    std::vector<double> s, corners, readingCorners, formStore;
    // The forms' lanes start on a cache line, so that each form's eight lanes are one line.
    if (!zeros(s, 4 * p.quads) || !zeros(corners, 8 * p.electrodes) ||
        !zeros(readingCorners, 8 * p.electrodes) || !zeros(formStore, W * forms.second.size() + 8))
        return failJob(job, msg::kMemory);
    double *const formLanes = lineStart(formStore);
    // Each block's K phi_l of every member, eight corners' lanes each on cache lines: a few kilobytes that
    // stay in the nearest cache while the forms read them.
    std::vector<double> memberStore;
    const std::size_t memberCount = forms.start.size() - 1;
    if (!zeros(memberStore, memberCount * 8 * W + 8))
        return failJob(job, msg::kMemory);
    double *const memberCorners = lineStart(memberStore);
    const std::size_t k = item.layer;
    const std::int64_t *termOf = p.terms.empty() ? nullptr : p.termOf.data();
    const SlotRecords &records = *item.records;
    // The records' lanes on cache lines too, for two blocks side by side; record 0 stays +0. Each record's
    // lanes of the two blocks follow each other, W lanes each (a four-lane block on the 512-bit unit uses
    // half of its), so that a slot reads one line for both blocks. Each slot holds where its record's lanes
    // start, and each quadrupole which of its slots read their records negated (bit q for slot q).
    std::vector<double> recordStore;
    std::vector<std::uint32_t> slotLanes;
    std::vector<std::uint8_t> negatedSlots;
    if (!zeros(recordStore, 2 * W * records.count() + 8) || !allocated([&] {
            slotLanes.assign(4 * p.quads, 0);
            negatedSlots.assign(p.quads, 0);
        }))
        return failJob(job, msg::kMemory);
    double *const recordLanes = lineStart(recordStore);
    double *const blockRecordLanes[2] = {recordLanes, recordLanes + W};
    // The cells of this layer beside an interface, in row order, and their scratch: each run's change for
    // one cell, and the values that replace their block's sums.
    const ImageCells *const images = item.images;
    std::size_t imageAt = images == nullptr ? 0 : images->start[k];
    const std::size_t imageEnd = images == nullptr ? 0 : images->start[k + 1];
    std::vector<double> change, changeStore;
    std::vector<std::pair<std::size_t, double>> imageValues;
    if (imageAt != imageEnd && !allocated([&] {
            change.assign(item.kept->columns.runs, 0.0);
            changeStore.assign(W * item.kept->columns.runs + 8, 0.0);
            imageValues.reserve(2 * W);
        }))
        return failJob(job, msg::kMemory);
    // Each run's change for the block's cells, in lanes.
    double *const changeLanes = changeStore.empty() ? nullptr : lineStart(changeStore);
    for (std::size_t s = 0; s < slotLanes.size(); ++s) {
        slotLanes[s] = static_cast<std::uint32_t>(2 * W * (records.slotRecord[s] >> 1));
        negatedSlots[s / 4] =
            static_cast<std::uint8_t>(negatedSlots[s / 4] | (records.slotRecord[s] & 1) << s % 4);
    }
    for (std::size_t j = 0; j < mesh.cy; ++j) {
        if (job.isCancelled())
            return false;
        // The kept column of the next cell beside an interface, if it is in row j before cell `end`.
        const auto nextImage = [&](std::size_t end, LayerColumn &column) {
            if (imageAt == imageEnd)
                return false;
            column = item.kept->column(mesh, images->column[imageAt]);
            return column.j == j && column.i < end;
        };
        // The column sums of the block's cells beside an interface, from the forms the block has just
        // computed: each slot's pairs in their order, weight x (form - change), which the block's records,
        // shared by the slots of the same pairs, cannot hold; then each quadrupole from its slots, as one
        // cell's cellSlotSums and cellColumnSum do. The block's cells go side by side in the lanes, those
        // without an interface beside them with no change, and only the lanes of the cells beside one are
        // kept, to replace the block's sums when these are written.
        const auto blockImages = [&]<std::size_t Width>(std::size_t i) __attribute__((always_inline)) {
            typedef LanesOf<Width> U;
            typedef typename SignBits<Width>::Type Bits;
            const std::size_t runs = item.kept->columns.runs;
            bool image[Width] = {};
            bool any = false;
            for (LayerColumn column; nextImage(i + Width, column); ++imageAt) {
                const std::size_t lane = column.i - i;
                if (!any)
                    std::fill(changeLanes, changeLanes + Width * runs, 0.0);
                any = image[lane] = true;
                runImageChange(column, k, changeLanes + lane, Width);
            }
            if (!any)
                return;
            const QuadrupoleForms &entries = *item.byQuadrupole;
            const std::uint32_t *const slotEnd = entries.slotEnd.data(),
                                       *const entryForm = entries.form.data(),
                                       *const entryRun = item.entryRun;
            const double *const entryWeight = entries.weight.data();
            Bits magnitude;
            for (std::size_t lane = 0; lane < Width; ++lane)
                magnitude[lane] = INT64_MAX;
            const bool squares = item.kind == ColumnSum::Squares;
            U sum = {};
            for (std::size_t d = 0, t = 0; d < p.quads; ++d) {
                U slot[4];
                for (unsigned q = 0; q < 4; ++q) {
                    U acc = {};
                    for (const std::uint32_t end = slotEnd[4 * d + q]; t < end; ++t) {
                        U form, change;
                        loadLanes(form, formLanes + Width * entryForm[t]);
                        loadLanes(change, changeLanes + Width * entryRun[t]);
                        acc += entryWeight[t] * (form - change);
                    }
                    slot[q] = acc;
                }
                U value = ((slot[0] + slot[1]) + slot[2]) + slot[3];
                if (termOf != nullptr && termOf[d] >= 0) {
                    const WeightTerm &term = p.terms[static_cast<std::size_t>(termOf[d])];
                    for (std::size_t lane = 0; lane < Width; ++lane)
                        value[lane] -= term.at(i + lane, j, k);
                }
                const U ws = p.weights[d] * value;
                sum += squares ? ws * ws : reinterpret_cast<U>(reinterpret_cast<Bits>(ws) & magnitude);
            }
            for (std::size_t lane = 0; lane < Width; ++lane)
                if (image[lane]) {
                    const std::size_t c = mesh.cellColumn(i + lane, j, k);
                    const double t = p.factor[c];
                    imageValues.emplace_back(c, squares ? t * t * sum[lane] : std::fabs(t) * sum[lane]);
                }
        };
        const auto writeImages = [&] {
            for (const auto &[c, value] : imageValues)
                item.result[c] = value;
            imageValues.clear();
        };
        // Cells side by side in blocks of Width lanes (W, then four where W is wider), their operations as
        // one cell's. A sum whose first term is its first operation (the sums below start from +0) differs
        // from 0 + that term at most in the sign of a zero; a sum that starts from +0 never holds -0 (in
        // rounding to nearest), so that adding a zero of either sign to it changes nothing, and the column
        // sum, which adds squares or absolute values to such a sum, keeps no zero's sign. Every sum here
        // therefore starts from its first term.
        // The records of the block of cells i to i + Width - 1, into `lanes`.
        const auto blockRecords = [&]<std::size_t Width>(std::size_t i, double *const lanes)
            __attribute__((always_inline)) {
            typedef LanesOf<Width> U;
            // The block's own views of the steps and the records, which no store of lanes below can change:
            // the compiler would otherwise read each vector's start again after every store of lanes.
            double *const memberRows = memberCorners;
            const std::uint32_t *const stepStart = order.start.data(),
                                       *const stepMember = order.member.data(),
                                       *const stepForm = order.form.data();
            const std::uint32_t *const recordEnd = records.end.data(), *const termForm = records.form.data();
            const double *const termWeight = records.weight.data();
            const std::size_t recordCount = records.count();
            std::size_t node[8];
            for (unsigned c = 0; c < 8; ++c)
                node[c] = mesh.cornerNodeColumn(i, j, k, c);
            // Each field row's line that the next block adds, asked for while this block works on its own.
            const bool fetchAhead = i + 3 * Width <= mesh.cx;
            U kc[64];
            for (std::size_t lane = 0; lane < Width; ++lane) {
                const CellElement cell(p, i + lane, j, k);
                for (unsigned e = 0; e < 64; ++e)
                    kc[e][lane] = cell.k[e];
            }
            // This block's lines of a field row, asked for a few fields ahead of their use.
            const auto fetchBlock = [&](const double *phi) __attribute__((always_inline)) {
                for (unsigned c = 0; c < 8; c += 2) {
                    __builtin_prefetch(phi + node[c]);
                    __builtin_prefetch(phi + node[c] + Width);
                }
            };
            // A field's eight corners of the block, and its lines that the next block adds asked for.
            const auto loadCorners = [&](U corner[8], const double *phi) __attribute__((always_inline)) {
#pragma GCC unroll 8
                for (unsigned c = 0; c < 8; ++c)
                    loadLanes(corner[c], phi + node[c]);
                if (fetchAhead)
                    for (unsigned c = 0; c < 8; c += 2)
                        __builtin_prefetch(phi + node[c] + 2 * Width);
            };
            // K phi_l of every member with forms.
            for (std::size_t m = 0; m < memberCount; ++m) {
                if (m + kFetchFields < memberCount)
                    fetchBlock(p.field(item.members[m + kFetchFields]));
                if (forms.start[m] == forms.start[m + 1])
                    continue;
                U fl[8];
                loadCorners(fl, p.field(item.members[m]));
                double *const kl = memberRows + 8 * Width * m;
#pragma GCC unroll 8
                for (unsigned r = 0; r < 8; ++r) {
                    U sum = kc[8 * r] * fl[0];
#pragma GCC unroll 8
                    for (unsigned c = 1; c < 8; ++c)
                        sum += kc[8 * r + c] * fl[c];
                    storeLanes(kl + Width * r, sum);
                }
            }
            // phi_x' K phi_l of Forms steps from n side by side, phi_x's corners fx in registers.
            const auto formSteps = [&]<unsigned Forms>(const U fx[8], std::uint32_t n)
                __attribute__((always_inline)) {
                const double *kl[Forms];
                U e[Forms];
#pragma GCC unroll 8
                for (unsigned f = 0; f < Forms; ++f) {
                    kl[f] = memberRows + 8 * Width * stepMember[n + f];
                    U l;
                    loadLanes(l, kl[f]);
                    e[f] = fx[0] * l;
                }
#pragma GCC unroll 8
                for (unsigned c = 1; c < 8; ++c)
#pragma GCC unroll 8
                    for (unsigned f = 0; f < Forms; ++f) {
                        U l;
                        loadLanes(l, kl[f] + Width * c);
                        e[f] += fx[c] * l;
                    }
#pragma GCC unroll 8
                for (unsigned f = 0; f < Forms; ++f)
                    storeLanes(formLanes + Width * stepForm[n + f], e[f]);
            };
            for (std::size_t x = 0; x < kFetchFields && x < seconds.size(); ++x)
                fetchBlock(p.readingField(seconds[x]));
            for (std::size_t x = 0; x < seconds.size(); ++x) {
                if (x + kFetchFields < seconds.size())
                    fetchBlock(p.readingField(seconds[x + kFetchFields]));
                U fx[8];
                loadCorners(fx, p.readingField(seconds[x]));
                std::uint32_t n = stepStart[x];
                const std::uint32_t end = stepStart[x + 1];
                for (; n + kFormsSideBySide <= end; n += kFormsSideBySide)
                    formSteps.template operator()<kFormsSideBySide>(fx, n);
                for (; n < end; ++n)
                    formSteps.template operator()<1>(fx, n);
            }
            // Every record's value, then the sums side by side, each over the data in order; each datum's
            // slots in their order in the quadrupole. Most records have two terms.
            // Where each term reads the form of its own place (every form in one term), a two-term record
            // reads the two lanes that follow the last record's.
            const bool inTermOrder = records.inTermOrder;
            for (std::size_t r = 1, t = 0; r < recordCount; ++r) {
                const std::uint32_t end = recordEnd[r];
                U e, value;
                if (inTermOrder && end - t == 2) [[likely]] {
                    loadLanes(e, formLanes + Width * t);
                    value = termWeight[t] * e;
                    loadLanes(e, formLanes + Width * (t + 1));
                    value += termWeight[t + 1] * e;
                } else {
                    loadLanes(e, formLanes + Width * termForm[t]);
                    value = termWeight[t] * e;
                    for (++t; t < end; ++t) {
                        loadLanes(e, formLanes + Width * termForm[t]);
                        value += termWeight[t] * e;
                    }
                }
                storeLanes(lanes + 2 * W * r, value);
                t = end;
            }
        };
        // The column sums of Blocks blocks of Width cells from cell i, from their records: the blocks'
        // sums side by side, so that each waits for its own additions alone.
        const auto blockSums = [&]<std::size_t Width, unsigned Blocks>(std::size_t i)
            __attribute__((always_inline)) {
            typedef LanesOf<Width> U;
            // The same for the quadrupoles.
            const double *const quadrupoleWeight = p.weights;
            const std::uint32_t *const lanesOfSlots = slotLanes.data();
            const std::uint8_t *const negatedOf = negatedSlots.data();
            const std::size_t quadrupoleCount = p.quads;
            typedef typename SignBits<Width>::Type Bits;
            Bits sign[2] = {Bits{}, Bits{}};
            for (std::size_t lane = 0; lane < Width; ++lane)
                sign[1][lane] = INT64_MIN;
            // The quadrupoles' sum, for either kind of column sum. A quadrupole that reads its second and
            // third slots negated and the others not (the signs of A M, A N, B M and B N) subtracts those
            // two, since x + (-y) is x - y to the bit; any other negates its slots' lanes. Without weight
            // terms the loop holds no test of them, and every block reads its lanes from one base, so that
            // its pointers stay in registers.
            const double *const lanesOfRecords = blockRecordLanes[0];
            const auto quadrupoleSum = [&]<bool Squares, bool Terms>(U * sum) __attribute__((always_inline)) {
                const std::uint32_t *at = lanesOfSlots;
                for (std::size_t d = 0; d < quadrupoleCount; ++d, at += 4) {
                    const std::uint8_t negated = negatedOf[d];
                    const double weight = quadrupoleWeight[d];
#pragma GCC unroll 2
                    for (unsigned b = 0; b < Blocks; ++b) {
                        U part[4];
#pragma GCC unroll 4
                        for (unsigned q = 0; q < 4; ++q)
                            loadLanes(part[q], lanesOfRecords + b * Width + at[q]);
                        U value;
                        if (negated == 0x6) [[likely]] {
                            value = ((part[0] - part[1]) - part[2]) + part[3];
                        } else {
#pragma GCC unroll 4
                            for (unsigned q = 0; q < 4; ++q)
                                part[q] = reinterpret_cast<U>(reinterpret_cast<Bits>(part[q]) ^
                                                              sign[negated >> q & 1]);
                            value = ((part[0] + part[1]) + part[2]) + part[3];
                        }
                        if constexpr (Terms)
                            if (termOf[d] >= 0) {
                                const WeightTerm &term = p.terms[static_cast<std::size_t>(termOf[d])];
                                const std::size_t i0 = i + b * Width;
                                if (touches(term.any, i0, i0 + Width, j, k))
                                    for (std::size_t lane = 0; lane < Width; ++lane)
                                        value[lane] -= term.at(i0 + lane, j, k);
                            }
                        const U ws = weight * value;
                        if constexpr (Squares)
                            sum[b] += ws * ws;
                        else
                            sum[b] += ws < 0 ? -ws : ws;
                    }
                }
            };
            U sum[Blocks] = {};
            const bool squares = item.kind == ColumnSum::Squares;
            if (termOf)
                squares ? quadrupoleSum.template operator()<true, true>(sum)
                        : quadrupoleSum.template operator()<false, true>(sum);
            else
                squares ? quadrupoleSum.template operator()<true, false>(sum)
                        : quadrupoleSum.template operator()<false, false>(sum);
            for (unsigned b = 0; b < Blocks; ++b)
                for (std::size_t lane = 0; lane < Width; ++lane) {
                    const std::size_t c = mesh.cellColumn(i + b * Width + lane, j, k);
                    const double t = p.factor[c];
                    item.result[c] =
                        item.kind == ColumnSum::Squares ? t * t * sum[b][lane] : std::fabs(t) * sum[b][lane];
                }
        };
        std::size_t i = 0;
        for (; i + 2 * W <= mesh.cx; i += 2 * W) {
            blockRecords.template operator()<W>(i, blockRecordLanes[0]);
            blockImages.template operator()<W>(i);
            blockRecords.template operator()<W>(i + W, blockRecordLanes[1]);
            blockImages.template operator()<W>(i + W);
            blockSums.template operator()<W, 2>(i);
            writeImages();
        }
        for (; i + W <= mesh.cx; i += W) {
            blockRecords.template operator()<W>(i, blockRecordLanes[0]);
            blockImages.template operator()<W>(i);
            blockSums.template operator()<W, 1>(i);
            writeImages();
        }
        if constexpr (W > kLanes)
            for (; i + kLanes <= mesh.cx; i += kLanes) {
                blockRecords.template operator()<kLanes>(i, blockRecordLanes[0]);
                blockImages.template operator()<kLanes>(i);
                blockSums.template operator()<kLanes, 1>(i);
                writeImages();
            }
        for (; i < mesh.cx; ++i) {
            LayerColumn column;
            const bool image = nextImage(i + 1, column);
            if (image) {
                runImageChange(column, k, change.data());
                ++imageAt;
            }
            cellSlotSums(p, i, j, k, image ? change.data() : nullptr, item.kept->columns.runOf.data(),
                         corners, readingCorners, s);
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
    FormOrder order;
    SlotRecords records;
    // The fields' interfaces and their readings first: the layers' items give the cells beside them their
    // image weights' part.
    KeptLayers kept;
    ImageCells imageCells;
    std::vector<std::uint32_t> entryRun;
    if (!keptLayers(p, workspace, workerLimit(threads), kept))
        return false;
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
        order.build(p, forms);
        records.build(byQuadrupole);
        // Each form's lanes where the records read them in turn, so that computing the records reads them
        // in line order.
        std::vector<std::uint32_t> place(forms.second.size(), UINT32_MAX);
        std::uint32_t next = 0;
        for (std::uint32_t &f : records.form) {
            if (place[f] == UINT32_MAX)
                place[f] = next++;
            f = place[f];
        }
        // Where no form is read by two terms, every term t now reads form t.
        records.inTermOrder = next == records.form.size();
        for (std::uint32_t &at : place)
            if (at == UINT32_MAX)
                at = next++;
        for (std::uint32_t &f : order.form)
            f = place[f];
        for (std::uint32_t &f : byQuadrupole.form)
            f = place[f];
        if (kept.count() != 0) {
            imageCells.build(mesh, kept);
            for (const std::uint32_t pair : byQuadrupole.pair)
                entryRun.push_back(kept.columns.runOf[pair]);
        }
        for (std::size_t k = 0; k < mesh.cz; ++k)
            items.push_back({k, &p, kind, result.data(), members.data(), &forms, &order, &records,
                             &byQuadrupole, entryRun.data(), &kept,
                             kept.count() == 0 ? nullptr : &imageCells});
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    }
    if (!runProductBatch(items, &runItem<ColumnItem, columnLayer>, workerLimit(threads)))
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
    FormTiles tiles;
    TimesVectorPlanes planesOfGroups;
    std::vector<TimesVectorWorker> items;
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
        tiles.build(p, members.data(), forms);
        // The workers take the node planes of the groups of members in turn; the planes are added in plane
        // order.
        planesOfGroups.product = &p;
        planesOfGroups.band = &workspace.systemMatrix;
        planesOfGroups.parity = &mesh.nodeParity;
        planesOfGroups.tiles = &tiles;
        planesOfGroups.partial = partial.data();
        planesOfGroups.formCount = forms.second.size();
        planesOfGroups.count = forms.second.empty() ? 0 : planes * tiles.groups();
        const auto workers = static_cast<std::size_t>(std::max<std::ptrdiff_t>(limit.capacity(), 1));
        items.assign(std::min(workers, planesOfGroups.count), {&planesOfGroups});
    } catch (const std::bad_alloc &) {
        logError(msg::kMemory);
        return false;
    }
    for (std::size_t c = 0; c < p.cells; ++c)
        weights[c] = -(factor[c] * input[c]);
    // The band assembled from -t v, plane by plane on the worker pool, and the interfaces of the fields'
    // model found beside it.
    static const BandTerms kBandTerms;
    KeptLayers kept;
    kept.workspace = &workspace;
    BandPlanes bandPlanes;
    std::vector<BandWorker> bandWorkers;
    if (!workspace.systemMatrix.allocate(kBandColumns, mesh.nx * mesh.ny * mesh.nz) || !allocated([&] {
            bandPlanes.mesh = &mesh;
            bandPlanes.elementMatrices = &workspace.elementMatrices;
            bandPlanes.weights = weights.data();
            bandPlanes.terms = &kBandTerms;
            bandPlanes.band = workspace.systemMatrix.data();
            bandPlanes.count = mesh.nz;
            const auto workers = static_cast<std::size_t>(std::max<std::ptrdiff_t>(limit.capacity(), 1));
            bandWorkers.assign(std::min(workers, bandPlanes.count), {&bandPlanes});
            bandWorkers.back().images = &kept.images;
            bandWorkers.back().workspace = &workspace;
        })) {
        logError(msg::kMemory);
        return false;
    }
    if (!runProductBatch(bandWorkers, &runItem<BandWorker, bandWorker>, limit))
        return false;
    if (!runProductBatch(items, &runItem<TimesVectorWorker, timesVectorWorker>, limit))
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
    // The readings of the interfaces, computed unless the workspace holds them.
    std::vector<double> imageChange;
    if (!zeros(imageChange, p.quads)) {
        logError(msg::kMemory);
        return false;
    }
    if (!keepLayerColumns(p, workspace, limit, kept))
        return false;
    // Each interface's change along t v, column by column, and where each column's changes start.
    std::vector<double> along;
    std::vector<std::size_t> alongStart;
    if (!allocated([&] {
            alongStart.assign(1, 0);
            for (std::size_t n = 0; n < kept.count(); ++n) {
                const LayerColumn column = kept.column(mesh, n);
                const std::vector<LayerInterface> &interfaces = *column.interfaces;
                for (std::size_t f = 0; f < interfaces.size(); ++f) {
                    const std::size_t upper = mesh.cellColumn(column.i, column.j, interfaces[f].k - 1),
                                      lower = mesh.cellColumn(column.i, column.j, interfaces[f].k);
                    along.push_back(factor[upper] * input[upper] * column.slopeOf(interfaces[f], true) +
                                    factor[lower] * input[lower] * column.slopeOf(interfaces[f], false));
                }
                alongStart.push_back(along.size());
            }
        })) {
        logError(msg::kMemory);
        return false;
    }
    if (kept.count() != 0 && !forRanges(p.quads, limit, [&](std::size_t q0, std::size_t q1) {
            for (std::size_t n = 0; n < kept.count();) {
                // Columns of two interfaces, the most common, kPairedColumns at a time: each quadrupole's sum
                // stays in a register over their readings, which come as four streams.
                if (pairedColumnsAt(kept, n, kept.count())) {
                    const double *reading[kPairedColumns];
                    for (std::size_t g = 0; g < kPairedColumns; ++g)
                        reading[g] = kept.column(mesh, n + g).quadrupoleReading;
                    const double *const a = &along[alongStart[n]];
                    for (std::size_t q = q0; q < q1; ++q) {
                        double sum = imageChange[q];
                        for (std::size_t g = 0; g < kPairedColumns; ++g)
                            for (std::size_t f = 0; f < 2; ++f)
                                sum += reading[g][2 * q + f] * a[2 * g + f];
                        imageChange[q] = sum;
                    }
                    n += kPairedColumns;
                    continue;
                }
                const LayerColumn column = kept.column(mesh, n);
                const std::size_t nf = column.interfaces->size();
                const double *const a = &along[alongStart[n]];
                for (std::size_t q = q0; q < q1; ++q)
                    for (std::size_t f = 0; f < nf; ++f)
                        imageChange[q] += column.quadrupoleReading[q * nf + f] * a[f];
                ++n;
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
            double pairedSums[kPairedColumns][2];
            const auto give = [&](const LayerColumn &column, const double *sums) {
                const std::vector<LayerInterface> &interfaces = *column.interfaces;
                for (std::size_t f = 0; f < interfaces.size(); ++f) {
                    const std::size_t upper = mesh.cellColumn(column.i, column.j, interfaces[f].k - 1),
                                      lower = mesh.cellColumn(column.i, column.j, interfaces[f].k);
                    result[upper] += factor[upper] * column.slopeOf(interfaces[f], true) * sums[f];
                    result[lower] += factor[lower] * column.slopeOf(interfaces[f], false) * sums[f];
                }
            };
            for (std::size_t n = n0; n < n1;) {
                if (pairedColumnsAt(kept, n, n1)) {
                    pairedColumnSums(kept, mesh, n, p.quads, input.data(), pairedSums);
                    for (std::size_t g = 0; g < kPairedColumns; ++g)
                        give(kept.column(mesh, n + g), pairedSums[g]);
                    n += kPairedColumns;
                    continue;
                }
                const LayerColumn column = kept.column(mesh, n);
                const std::size_t nf = column.interfaces->size();
                sum.assign(nf, 0.0);
                for (std::size_t q = 0; q < p.quads; ++q)
                    for (std::size_t f = 0; f < nf; ++f)
                        sum[f] += input[q] * column.quadrupoleReading[q * nf + f];
                give(column, sum.data());
                ++n;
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
    // and 18 sums, an even node's 12 extra terms 0); the dot of every pair of its tiles (each weighed form
    // and the pairs beside them that are no form) over the rows in lanes of eight nodes.
    const double laneNodes =
        static_cast<double>((lattice.nx - 2 + kNodeLanes - 1) / kNodeLanes * kNodeLanes) *
        static_cast<double>((lattice.ny - 2) * (lattice.nz - 2));
    FormTiles tiles;
    if (!allocated([&] { tiles.build(p, members.data(), weighed); })) {
        logError(msg::kMemory);
        return false;
    }
    const auto tilePairs = static_cast<double>(tiles.computedPairs());
    work.timesVector.flops = (2 + 52) * cells + 37 * used * nodes + 2 * tilePairs * laneNodes + 2 * pairs;
    work.timesVector.bytes = fields + elements + 2 * band + 2 * cellVector + quads * sizeof(double);
    // J' u: at every node of a tile's planes, g_a of each member with forms (one multiply-add per weighed
    // form and node; a node that two tiles share is summed by both), then in every cell, for each member
    // with forms, K g_a (44 products, 36 sums: each row starts from its first term), its dot with phi_a (8
    // products, 7 sums) and its term.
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
    work.transposeTimesVector.flops = 2 * weighedForms * tileNodes + cells * withForms * (80 + 15 + 2);
    work.transposeTimesVector.bytes = fields + elements + 2 * cellVector + quads * sizeof(double);
    // The diagonal: in every cell K phi_l of every used electrode (the full 8 x 8), each weighed form's
    // dot, each distinct slot's sum of its weighed pairs, and each quadrupole's sum and square; every sum
    // starts from its first term.
    QuadrupoleForms byQuadrupole;
    SlotRecords records;
    if (!allocated([&] {
            byQuadrupole.build(p, weighed);
            records.build(byQuadrupole);
        })) {
        logError(msg::kMemory);
        return false;
    }
    const auto recordTerms = static_cast<double>(records.form.size()),
               recordCount = static_cast<double>(records.count() - 1);
    work.diagonal.flops =
        cells * (used * 120 + weighedForms * 15 + 2 * recordTerms - recordCount + quads * 6 + 3);
    work.diagonal.bytes = fields + elements + 2 * cellVector + quads * sizeof(double);
    // What the interfaces of the fields' model add. J v and J' u read every interface's reading of every
    // quadrupole once (a multiply and an add), with its change along the two cells beside it. The column
    // sums give each cell beside an interface the change of every run of pairs (a multiply and an add per
    // run and interface beside the cell, reading that interface's readings), its slots again (a subtraction,
    // a multiply and an add per weighed pair) and its quadrupoles.
    LayerImages images;
    LayerColumns columns;
    if (!allocated([&] { images = fieldLayers(mesh, problem.workspace); }) ||
        (images.any() && !columns.build(p, images))) {
        logError(msg::kMemory);
        return false;
    }
    double interfaces = 0, beside = 0, touches = 0;
    std::vector<std::size_t> layers;
    for (const std::size_t c : columns.column) {
        const std::vector<LayerInterface> &faces = images.columns[c];
        interfaces += static_cast<double>(faces.size());
        if (!allocated([&] { besideLayers(faces, layers); })) {
            logError(msg::kMemory);
            return false;
        }
        beside += static_cast<double>(layers.size());
        for (const std::size_t k : layers)
            for (const LayerInterface &f : faces)
                touches += f.k - 1 == k || f.k == k ? 1 : 0;
    }
    const double readings = quads * interfaces, runs = static_cast<double>(columns.runs),
                 entries = static_cast<double>(byQuadrupole.form.size());
    work.timesVector.flops += 2 * readings + 8 * interfaces;
    work.timesVector.bytes += readings * sizeof(double);
    work.transposeTimesVector.flops += 2 * readings + 8 * interfaces;
    work.transposeTimesVector.bytes += readings * sizeof(double);
    work.diagonal.flops += 2 * runs * touches + beside * (3 * entries + 6 * quads + 2);
    work.diagonal.bytes += runs * touches * sizeof(double);
    return true;
}