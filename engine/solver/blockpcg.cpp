/*
 * Advances W conjugate gradient solves together by four passes over one shared band, with the
 * lanes of a node side by side in memory. CouplingBand::build first repacks the band; blockPcg
 * then picks a build of solve by the processor's vector support, and solve repeats the passes
 * until no lane runs. LaneScalars carries the step lengths and sums from pass to pass, with the
 * flags of which lanes run and which still owe x a step. r moves in pass 1 but x only in pass 4,
 * so leaving the loop between them means settling x first.
 */
#include "engine/solver/blockpcg.h"

#include <cstdint>
#include <new>

#include "engine/core/memory.h"

// On false, lattice and offsets already describe the new band while the arrays may not, so the
// object is usable only after another build succeeds.
bool CouplingBand::build(const BandMatrix &scaled) {
    lattice = scaled.lattice;
    offsets = scaled.offsets;
    const std::size_t nodes = lattice.nodes();
    if (!allocated([&] {
            axis.assign(3 * nodes, 0.0);
            // Rounding up gives an unpaired last node its slot: 125 nodes need 63 slots, 378
            // doubles. The zero fill matters: a slot that the loop below leaves alone must read as
            // 0, because the passes also look up the rows of lower neighbours.
            diagonal.assign(6 * ((nodes + 1) / 2), 0.0);
        }))
        return false;
    const double *b = scaled.values;
    for (std::size_t i = 0; i < nodes; ++i)
        for (int col = 1; col < 4; ++col)
            axis[3 * i + col - 1] = b[kBandColumns * i + col];
    // Only odd nodes have diagonal couplings; frame rows hold 0 in every column.
    lattice.forEachWithParity([&]<bool Odd>(std::size_t i) {
        // Node 7, column 5 goes to 6 * 3 + 5 - 4 = 19. An even node must not write here, as it
        // would overwrite the slot of the odd node it is paired with.
        if constexpr (Odd)
            for (int col = 4; col < kBandColumns; ++col)
                diagonal[6 * (i >> 1) + col - 4] = b[kBandColumns * i + col];
    });
    return true;
}

namespace {

// Everything one block solve reads of the band, as raw pointers.
struct Couplings {
    const double *axis, *diagonal;
    const std::ptrdiff_t *o;

    // Column 1 to 3 and 4 to 9 of row j (j odd for the latter).
    [[gnu::always_inline]] double axial(std::ptrdiff_t j, int col) const { return axis[3 * j + col - 1]; }
    [[gnu::always_inline]] double diag(std::ptrdiff_t j, int col) const {
        return diagonal[6 * (j >> 1) + col - 4];
    }
};

// The W lanes of one index as kVectors vectors of kLanes doubles (4 when W is a multiple of 4, else 2). The
// vector operations round each lane as the scalar ones do.
template <std::size_t W> struct Pack {
    // W = 12 gives three vectors of four, W = 6 three vectors of two. The unroll counts of 4 in
    // the loops below cover the widest case, W = 16 with four vectors.
    static constexpr std::size_t kLanes = W % 4 == 0 ? 4 : 2, kVectors = W / kLanes;
    typedef double V __attribute__((vector_size(kLanes * sizeof(double))));
    typedef std::int64_t M __attribute__((vector_size(kLanes * sizeof(double))));
};

template <class V> [[gnu::always_inline]] inline void load(V &v, const double *from) {
    __builtin_memcpy(&v, from, sizeof v);
}
template <class V> [[gnu::always_inline]] inline void store(double *to, const V &v) {
    __builtin_memcpy(to, &v, sizeof v);
}

// t = c1 u1 + c2 u2 + c3 u3 over the axial neighbours of node i: with Up the higher ones and the
// couplings of row i, else the lower ones and the couplings in their rows.
template <bool Up, std::size_t W>
[[gnu::always_inline]] inline void axialTerms(const Couplings &c, std::ptrdiff_t i, const double *v,
                                              typename Pack<W>::V (&t)[Pack<W>::kVectors]) {
    using V = typename Pack<W>::V;
    constexpr std::size_t kLanes = Pack<W>::kLanes, kVectors = Pack<W>::kVectors;
    constexpr auto kWidth = static_cast<std::ptrdiff_t>(W);
    const std::ptrdiff_t *o = c.o;
    // Each coupling is stored once, in the row of its lower node, so the one between i and a lower
    // neighbour j comes from row j. With o[2] = 5, i = 40 and W = 4, the lower case takes column 2
    // of row 35 and the lanes at v[140] to v[143].
    const std::ptrdiff_t j1 = Up ? i + o[1] : i - o[1], j2 = Up ? i + o[2] : i - o[2],
                         j3 = Up ? i + o[3] : i - o[3];
    const double c1 = c.axial(Up ? i : j1, 1), c2 = c.axial(Up ? i : j2, 2), c3 = c.axial(Up ? i : j3, 3);
#pragma GCC unroll 4
    for (std::size_t n = 0; n < kVectors; ++n) {
        V u1, u2, u3;
        load(u1, v + kWidth * j1 + kLanes * n);
        load(u2, v + kWidth * j2 + kLanes * n);
        load(u3, v + kWidth * j3 + kLanes * n);
        t[n] = c1 * u1 + c2 * u2 + c3 * u3;
    }
}

// t += c u for the six diagonal neighbours of the odd node i, column by column, the same way round.
template <bool Up, std::size_t W>
[[gnu::always_inline]] inline void addDiagonalTerms(const Couplings &c, std::ptrdiff_t i, const double *v,
                                                    typename Pack<W>::V (&t)[Pack<W>::kVectors]) {
    using V = typename Pack<W>::V;
    constexpr std::size_t kLanes = Pack<W>::kLanes, kVectors = Pack<W>::kVectors;
    constexpr auto kWidth = static_cast<std::ptrdiff_t>(W);
    // Each product is added to t on its own, in column order; summing the six first and adding the
    // total could change the last bits and break the match with the one-electrode solve.
    for (int col = 4; col < kBandColumns; ++col) {
        const std::ptrdiff_t j = Up ? i + c.o[col] : i - c.o[col];
        const double k = c.diag(Up ? i : j, col);
#pragma GCC unroll 4
        for (std::size_t n = 0; n < kVectors; ++n) {
            V u;
            load(u, v + kWidth * j + kLanes * n);
            t[n] += k * u;
        }
    }
}

// Row i of the scaled band's product for W interleaved vectors, term by term as bandRowProduct<Odd,
// true, W> adds them.
template <bool Odd, std::size_t W>
[[gnu::always_inline]] inline void couplingRowProduct(const Couplings &c, std::ptrdiff_t i, const double *v,
                                                      typename Pack<W>::V (&s)[Pack<W>::kVectors]) {
    using V = typename Pack<W>::V;
    constexpr std::size_t kLanes = Pack<W>::kLanes, kVectors = Pack<W>::kVectors;
    constexpr auto kWidth = static_cast<std::ptrdiff_t>(W);
    const std::ptrdiff_t *o = c.o;
    const double r1 = c.axial(i, 1), r2 = c.axial(i, 2), r3 = c.axial(i, 3);
    const double *vi = v + kWidth * i;
    const double *up1 = v + kWidth * (i + o[1]), *up2 = v + kWidth * (i + o[2]),
                 *up3 = v + kWidth * (i + o[3]);
#pragma GCC unroll 4
    for (std::size_t n = 0; n < kVectors; ++n) {
        V a, u1, u2, u3;
        load(a, vi + kLanes * n);
        load(u1, up1 + kLanes * n);
        load(u2, up2 + kLanes * n);
        load(u3, up3 + kLanes * n);
        // The node's own value enters with factor 1, which is why CouplingBand can leave the
        // diagonal column out.
        s[n] = a + r1 * u1 + r2 * u2 + r3 * u3;
    }
    if constexpr (Odd)
        addDiagonalTerms<true, W>(c, i, v, s);
    // The three lower axial terms are summed apart and added as one value, while the lower
    // diagonal terms go in one by one afterwards. The rounding depends on this grouping.
    V lower[kVectors];
    axialTerms<false, W>(c, i, v, lower);
#pragma GCC unroll 4
    for (std::size_t n = 0; n < kVectors; ++n)
        s[n] += lower[n];
    if constexpr (Odd)
        addDiagonalTerms<false, W>(c, i, v, s);
}

// State of the lanes between passes. Once a lane's running flag is cleared nothing sets it again,
// but its pending flag can outlive it: a lane that has just met the stopping rule still has its
// last step in x to come.
template <std::size_t W> struct LaneScalars {
    // alpha must survive from the end of one round until the pending step is applied in the next.
    // squares has to be 0 when pass 1 begins, because the sum continues from the stored value.
    double rhoOld[W], rho[W], beta[W], alpha[W], dots[W], squares[W];
    bool running[W];
    // The lanes whose x += alpha p is still to come: pass 1 updates r alone, and x takes the step as pass 4
    // reads p before it changes it, or at the end of the solve.
    bool pending[W];

    // Counts unused lanes as well: with 3 electrodes in a block of 4 this is false from the start,
    // and the masked variants of the passes run throughout.
    bool all() const {
        for (bool lane : running)
            if (!lane)
                return false;
        return true;
    }
    bool anyPending() const {
        for (bool lane : pending)
            if (lane)
                return true;
        return false;
    }
    // values[] and the running lanes' mask as packs.
    void pack(const double (&values)[W], typename Pack<W>::V (&packs)[Pack<W>::kVectors]) const {
        for (std::size_t n = 0; n < Pack<W>::kVectors; ++n)
            load(packs[n], values + Pack<W>::kLanes * n);
    }
    void mask(typename Pack<W>::M (&packs)[Pack<W>::kVectors], const bool (&which)[W]) const {
        std::int64_t lanes[W];
        // -1 sets all 64 bits, the form a true lane takes in a vector condition.
        for (std::size_t e = 0; e < W; ++e)
            lanes[e] = which[e] ? -1 : 0;
        __builtin_memcpy(packs, lanes, sizeof lanes);
    }
    void mask(typename Pack<W>::M (&packs)[Pack<W>::kVectors]) const { mask(packs, running); }
};

// Pass 1: with Step, the previous iteration's r -= alpha q and squares += r r (its x += alpha p is left
// pending); then the forward sweep z = r - omega (L z) for the new r.
template <std::size_t W, bool Step, bool All>
[[gnu::always_inline]] inline void stepAndForwardSweep(const NodeLattice &lattice, const Couplings &c,
                                                       double omega, const BlockPcgVectors &v,
                                                       LaneScalars<W> &s) {
    using V = typename Pack<W>::V;
    using M = typename Pack<W>::M;
    constexpr std::size_t kLanes = Pack<W>::kLanes, kVectors = Pack<W>::kVectors;
    constexpr auto kWidth = static_cast<std::ptrdiff_t>(W);
    double *__restrict const r = v.r, *__restrict const z = v.z;
    const double *__restrict const q = v.q;
    V alpha[kVectors], squares[kVectors];
    M running[kVectors];
    s.pack(s.alpha, alpha);
    s.pack(s.squares, squares);
    s.mask(running);
    lattice.forEachWithParity([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        double *__restrict const ri = r + kWidth * i;
        V rn[kVectors];
#pragma GCC unroll 4
        for (std::size_t n = 0; n < kVectors; ++n) {
            load(rn[n], ri + kLanes * n);
            // The sweep needs r only at node i, so the update can be done just ahead of it. q
            // still holds the previous iteration's product, which pass 4 replaces later in the
            // round.
            if constexpr (Step) {
                V qn;
                load(qn, q + kWidth * i + kLanes * n);
                if constexpr (All)
                    rn[n] = rn[n] - alpha[n] * qn;
                else
                    rn[n] = running[n] ? rn[n] - alpha[n] * qn : rn[n];
                store(ri + kLanes * n, rn[n]);
                squares[n] += rn[n] * rn[n];
            }
        }
        // Solves (I + omega L) z = r row by row: the lower neighbours were finished earlier in
        // this pass, so the order must be increasing. With r = 2, omega = 1.5 and t = 0.4, z
        // becomes 2 - 0.6 = 1.4. Stopped lanes get a z as well, which pass 4 does not take into
        // their p.
        V t[kVectors];
        axialTerms<false, W>(c, i, z, t);
        if constexpr (Odd)
            addDiagonalTerms<false, W>(c, i, z, t);
#pragma GCC unroll 4
        for (std::size_t n = 0; n < kVectors; ++n)
            store(z + kWidth * i + kLanes * n, rn[n] - omega * t[n]);
    });
    for (std::size_t n = 0; n < kVectors; ++n)
        store(s.squares + kLanes * n, squares[n]);
    // From here until pendingSteps or pass 4, x of these lanes is one step behind r.
    if constexpr (Step)
        for (std::size_t e = 0; e < W; ++e)
            s.pending[e] = s.running[e];
}

// The pending lanes' x += alpha p over the real nodes, where the solve ends.
template <std::size_t W>
[[gnu::always_inline]] inline void pendingSteps(const NodeLattice &lattice, const BlockPcgVectors &v,
                                                LaneScalars<W> &s) {
    using V = typename Pack<W>::V;
    using M = typename Pack<W>::M;
    constexpr std::size_t kLanes = Pack<W>::kLanes, kVectors = Pack<W>::kVectors;
    if (!s.anyPending())
        return;
    V alpha[kVectors];
    M pending[kVectors];
    s.pack(s.alpha, alpha);
    s.mask(pending, s.pending);
    double *__restrict const x = v.x;
    const double *__restrict const p = v.p;
    lattice.forEach([&](std::size_t i) __attribute__((always_inline)) {
#pragma GCC unroll 4
        for (std::size_t n = 0; n < kVectors; ++n) {
            V xn, pn;
            load(xn, x + W * i + kLanes * n);
            load(pn, p + W * i + kLanes * n);
            // The choice goes by pending, not by running, because lanes that finished in this
            // round no longer run but still lack this step.
            xn = pending[n] ? xn + alpha[n] * pn : xn;
            store(x + W * i + kLanes * n, xn);
        }
    });
    for (std::size_t e = 0; e < W; ++e)
        s.pending[e] = false;
}

// Pass 2: the backward sweep z = z - omega (U z).
template <std::size_t W>
[[gnu::always_inline]] inline void backwardSweep(const NodeLattice &lattice, const Couplings &c, double omega,
                                                 double *z) {
    using V = typename Pack<W>::V;
    constexpr std::size_t kLanes = Pack<W>::kLanes, kVectors = Pack<W>::kVectors;
    constexpr auto kWidth = static_cast<std::ptrdiff_t>(W);
    // Going down, the higher neighbours already hold their final z when node i reads them, which
    // solves (I + omega U) z = y in place, y being the result of pass 1. An increasing order would
    // read values of y instead.
    lattice.forEachWithParityDown([&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
        auto i = static_cast<std::ptrdiff_t>(node);
        V t[kVectors];
        axialTerms<true, W>(c, i, z, t);
        if constexpr (Odd)
            addDiagonalTerms<true, W>(c, i, z, t);
        double *zi = z + kWidth * i;
#pragma GCC unroll 4
        for (std::size_t n = 0; n < kVectors; ++n) {
            V zn;
            load(zn, zi + kLanes * n);
            store(zi + kLanes * n, zn - omega * t[n]);
        }
    });
}

// Pass 3: rho = r . z.
template <std::size_t W>
[[gnu::always_inline]] inline void residualDot(const NodeLattice &lattice, const double *__restrict r,
                                               const double *__restrict z, LaneScalars<W> &s) {
    using V = typename Pack<W>::V;
    constexpr std::size_t kLanes = Pack<W>::kLanes, kVectors = Pack<W>::kVectors;
    V rho[kVectors];
    for (std::size_t n = 0; n < kVectors; ++n)
        rho[n] = V{} * 0.0;
    // The products are not added up during the backward sweep, since that visits the nodes in the
    // opposite order and the sum would round differently from the one-electrode solve's.
    lattice.forEach([&](std::size_t i) __attribute__((always_inline)) {
#pragma GCC unroll 4
        for (std::size_t n = 0; n < kVectors; ++n) {
            V rn, zn;
            load(rn, r + W * i + kLanes * n);
            load(zn, z + W * i + kLanes * n);
            rho[n] += rn * zn;
        }
    });
    for (std::size_t n = 0; n < kVectors; ++n)
        store(s.rho + kLanes * n, rho[n]);
}

// Pass 4: the pending lanes' x += alpha p and then p = z + beta p, on each plane before the product of the
// plane below reads it; dots = p . A p. All: every lane runs, and every lane is pending where any is.
template <std::size_t W, bool All, bool Pending>
[[gnu::always_inline]] inline void directionAndProduct(const NodeLattice &lattice, const Couplings &c,
                                                       const BlockPcgVectors &v, LaneScalars<W> &s) {
    using V = typename Pack<W>::V;
    using M = typename Pack<W>::M;
    constexpr std::size_t kLanes = Pack<W>::kLanes, kVectors = Pack<W>::kVectors;
    // The real planes are 1 to last. nz has to be at least 2, or the unsigned subtraction wraps;
    // at exactly 2, last is 0 and no plane is visited.
    const std::size_t nx = lattice.nx, ny = lattice.ny, last = lattice.nz - 2;
    double *__restrict const x = v.x, *__restrict const p = v.p, *__restrict const q = v.q;
    const double *__restrict const z = v.z;
    V beta[kVectors], alpha[kVectors], dots[kVectors];
    M running[kVectors], pending[kVectors];
    s.pack(s.beta, beta);
    s.pack(s.alpha, alpha);
    s.mask(running);
    s.mask(pending, s.pending);
    for (std::size_t n = 0; n < kVectors; ++n)
        dots[n] = V{} * 0.0;
    auto direction = [&](std::size_t k) __attribute__((always_inline)) {
        for (std::size_t j = 1; j + 1 < ny; ++j) {
            // With nx = 5, ny = 4, j = 1 and k = 1, base is 25 and the loop covers nodes 26 to 28,
            // leaving out the frame at both ends.
            const std::size_t base = nx * (j + ny * k);
            for (std::size_t i = base + 1; i < base + nx - 1; ++i)
#pragma GCC unroll 4
                for (std::size_t n = 0; n < kVectors; ++n) {
                    V pn, zn;
                    load(pn, p + W * i + kLanes * n);
                    load(zn, z + W * i + kLanes * n);
                    // x must take its step while pn is still the old direction, which the store to
                    // p below overwrites.
                    if constexpr (Pending) {
                        V xn;
                        load(xn, x + W * i + kLanes * n);
                        if constexpr (All)
                            xn = xn + alpha[n] * pn;
                        else
                            xn = pending[n] ? xn + alpha[n] * pn : xn;
                        store(x + W * i + kLanes * n, xn);
                    }
                    if constexpr (All)
                        pn = zn + beta[n] * pn;
                    else
                        pn = running[n] ? zn + beta[n] * pn : pn;
                    store(p + W * i + kLanes * n, pn);
                }
        }
    };
    if (last >= 1)
        direction(1);
    // The product on plane k reads p on planes k - 1 to k + 1, so all three must hold the new
    // direction. For nz = 6 the order is direction 1, direction 2, product 1, direction 3, product
    // 2, direction 4, product 3, product 4. The last plane has no real plane above it to prepare.
    for (std::size_t k = 1; k <= last; ++k) {
        if (k + 1 <= last)
            direction(k + 1);
        lattice.forPlaneWithParity(
            k, [&]<bool Odd>(std::size_t node) __attribute__((always_inline)) {
                V qn[kVectors];
                couplingRowProduct<Odd, W>(c, static_cast<std::ptrdiff_t>(node), p, qn);
#pragma GCC unroll 4
                for (std::size_t n = 0; n < kVectors; ++n) {
                    V pn;
                    load(pn, p + W * node + kLanes * n);
                    dots[n] += pn * qn[n];
                    store(q + W * node + kLanes * n, qn[n]);
                }
            });
    }
    for (std::size_t n = 0; n < kVectors; ++n)
        store(s.dots + kLanes * n, dots[n]);
    if constexpr (Pending)
        for (std::size_t e = 0; e < W; ++e)
            s.pending[e] = false;
}

// A round of the loop ends one iteration and begins the next: pass 1 applies the alpha of the
// previous round, the stopping rule is tested on the new residual, and only then does the monitor
// decide whether the rest runs. Inlining into the two callers lets each compile it for its own
// instruction set.
template <std::size_t W>
[[gnu::always_inline]] inline void solve(const CouplingBand &band, double omega, const RmsResidualRule &rule,
                                         const BlockPcgVectors &v, std::size_t lanes, CgResult (&results)[W],
                                         const std::function<bool(std::uint64_t)> &monitor) {
    const NodeLattice &lattice = band.lattice;
    const Couplings c{band.axis.data(), band.diagonal.data(), band.offsets.offset};
    LaneScalars<W> s;
    for (std::size_t e = 0; e < W; ++e) {
        results[e] = CgResult{};
        results[e].residual = rule.startResidual();
        // With p = 0 on entry, the first direction is z for any finite beta; a start of 0 would
        // trip the RhoZero test in the first round.
        s.rhoOld[e] = 1.0;
        s.beta[e] = s.alpha[e] = s.squares[e] = s.rho[e] = s.dots[e] = 0;
        s.running[e] = e < lanes;
        s.pending[e] = false;
    }
    // Besides answering, this clears the running flag of lanes the rule calls finished, so the
    // residuals must be up to date before the call.
    auto anyRunning = [&]() {
        bool any = false;
        for (std::size_t e = 0; e < W; ++e) {
            if (s.running[e] && rule.finished(results[e].iterations, results[e].residual))
                s.running[e] = false;
            any = any || s.running[e];
        }
        return any;
    };
    auto stopLane = [&](std::size_t e, CgOutcome outcome) {
        results[e].outcome = outcome;
        s.running[e] = false;
    };
    if (!anyRunning())
        return;
    for (std::uint64_t done = 0;; ++done) {
        if (done == 0)
            stepAndForwardSweep<W, false, true>(lattice, c, omega, v, s);
        else if (s.all())
            stepAndForwardSweep<W, true, true>(lattice, c, omega, v, s);
        else
            stepAndForwardSweep<W, true, false>(lattice, c, omega, v, s);
        if (done > 0) {
            for (std::size_t e = 0; e < W; ++e)
                if (s.running[e]) {
                    results[e].residual = rule.residual(s.squares[e]);
                    // Saved before residualDot overwrites rho, for this round's beta.
                    s.rhoOld[e] = s.rho[e];
                }
            if (!anyRunning()) {
                pendingSteps<W>(lattice, v, s);
                return;
            }
        }
        if (!monitor(done)) {
            for (std::size_t e = 0; e < W; ++e)
                if (s.running[e])
                    results[e].outcome = CgOutcome::Cancelled;
            // Pass 1 has already moved r, so x must catch up before the return for r to be its
            // residual.
            pendingSteps<W>(lattice, v, s);
            return;
        }
        // Counted before the zero tests, so an iteration that ends in RhoZero or CurvatureZero is
        // included.
        for (std::size_t e = 0; e < W; ++e)
            results[e].iterations += s.running[e] ? 1 : 0;
        backwardSweep<W>(lattice, c, omega, v.z);
        residualDot<W>(lattice, v.r, v.z, s);
        for (std::size_t e = 0; e < W; ++e)
            if (s.running[e]) {
                // Stopping here leaves pending set, so pass 4 still brings x level with r while it
                // keeps p.
                if (s.rhoOld[e] == 0)
                    stopLane(e, CgOutcome::RhoZero);
                else
                    s.beta[e] = s.rho[e] / s.rhoOld[e];
            }
        // Only the first round finds nothing pending: a later one gets this far only if some lane
        // ran through pass 1, which marked it. If all lanes run now, they all ran then too, so the
        // variants with All can skip both masks.
        if (!s.anyPending())
            s.all() ? directionAndProduct<W, true, false>(lattice, c, v, s)
                    : directionAndProduct<W, false, false>(lattice, c, v, s);
        else if (s.all())
            directionAndProduct<W, true, true>(lattice, c, v, s);
        else
            directionAndProduct<W, false, true>(lattice, c, v, s);
        for (std::size_t e = 0; e < W; ++e) {
            s.squares[e] = 0;
            if (s.running[e]) {
                // alpha may be replaced only now that pass 4 has applied the old one. A lane with
                // zero curvature stops with x and r level, as neither has moved along the new p.
                if (s.dots[e] == 0)
                    stopLane(e, CgOutcome::CurvatureZero);
                else
                    s.alpha[e] = s.rho[e] / s.dots[e];
            }
        }
    }
}

template <std::size_t W>
void solvePlain(const CouplingBand &band, double omega, const RmsResidualRule &rule, const BlockPcgVectors &v,
                std::size_t lanes, CgResult (&results)[W],
                const std::function<bool(std::uint64_t)> &monitor) {
    solve<W>(band, omega, rule, v, lanes, results, monitor);
}

// Without fused multiply-add (not enabled here) the 256-bit instructions round every operation as
// the 128-bit ones do.
template <std::size_t W>
[[gnu::target("avx")]] void solveWide(const CouplingBand &band, double omega, const RmsResidualRule &rule,
                                      const BlockPcgVectors &v, std::size_t lanes, CgResult (&results)[W],
                                      const std::function<bool(std::uint64_t)> &monitor) {
    solve<W>(band, omega, rule, v, lanes, results, monitor);
}

} // namespace

template <std::size_t W>
void blockPcg(const CouplingBand &band, double omega, const RmsResidualRule &rule, const BlockPcgVectors &v,
              std::size_t lanes, CgResult (&results)[W], const std::function<bool(std::uint64_t)> &monitor) {
    if (hasWideVectors())
        solveWide<W>(band, omega, rule, v, lanes, results, monitor);
    else
        solvePlain<W>(band, omega, rule, v, lanes, results, monitor);
}

// The template is defined in this source file, so callers rely on these explicit instantiations; a
// width without a line below would compile against the header and then fail to link.
#define QUARVO_BLOCK_PCG(W)                                                                                  \
    template void blockPcg<W>(const CouplingBand &, double, const RmsResidualRule &,                         \
                              const BlockPcgVectors &, std::size_t, CgResult(&)[W],                          \
                              const std::function<bool(std::uint64_t)> &);
QUARVO_BLOCK_PCG(2)
QUARVO_BLOCK_PCG(4)
QUARVO_BLOCK_PCG(6)
QUARVO_BLOCK_PCG(8)
QUARVO_BLOCK_PCG(12)
QUARVO_BLOCK_PCG(16)
