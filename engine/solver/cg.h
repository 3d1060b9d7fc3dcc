// Preconditioned conjugate gradients for a symmetric positive definite operator, written once for every
// solver of the engine: the forward solve runs it with the scaled band and SSOR for one electrode at a
// time (blockpcg.h does exactly its steps for blocks of electrodes, in fewer passes); the inversion's inner
// solve runs it with its normal-equation product and a diagonal (Jacobi) preconditioner. The routine writes
// no line and knows nothing of jobs: it reports each iteration to a monitor, which may stop it, and answers
// the iteration count and the last residual of every right-hand side.
//
// Block of right-hand sides: blockConjugateGradient<W> solves up to W systems with the same operator at
// once. Their vectors are interleaved, entry (index i, lane e) at W i + e, so that the operator and the
// preconditioner read each of their own coefficients once for all lanes. Every scalar (rho, alpha,
// beta, the residual, the iteration count) is the lane's own, and each lane's sequence of operations
// is exactly that of a solve of its system alone: the results do not depend on W or on the other
// lanes. A lane that stops (by the rule, or a breakdown) keeps its x, r and p unchanged while the
// others go on; the operator and the preconditioner still run over it.
//
// A block operator has apply<W>(p, q, dots): q = A p for each lane on the active entries, and dots[e]
// the lane's p . q summed in the space's order. A block preconditioner has apply<W>(r, z). With W = 1
// the layout is that of plain vectors; conjugateGradient is the one-lane call for operators and
// preconditioners written for single vectors (apply(p, q) answering p . q, apply(r, z)).
//
// Vectors are plain arrays of doubles; an index space says which of their entries take part, and in
// which order the sums run, so that the result does not depend on anything but the inputs.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>

// Visits the active entries of the vectors: forEach(visit) calls visit(index) once per active index
// in a fixed order. Every sum of the routine runs in that order.
template <class S>
concept IndexSpace = requires(const S &space, void (*visit)(std::size_t)) {
    space.forEach(visit);
};

// A symmetric positive definite operator on the space: apply(p, q) sets q = A p on the active
// entries and answers p . q summed in the space's order (one pass for both).
template <class A>
concept LinearOperator = requires(const A &op, const double *p, double *q) {
    { op.apply(p, q) } -> std::convertible_to<double>;
};

// A symmetric positive definite approximation M of the operator: apply(r, z) sets z = M^-1 r on the
// active entries.
template <class M>
concept Preconditioner = requires(const M &m, const double *r, double *z) {
    m.apply(r, z);
};

// When to stop: startResidual() is the residual reported before the first iteration,
// residual(sumOfSquares) turns the sum of the squared residual entries into the rule's measure, and
// finished(iterations, residual) ends the iteration before the next step.
template <class R>
concept StoppingRule = requires(const R &rule, std::uint64_t iterations, double value) {
    { rule.startResidual() } -> std::convertible_to<double>;
    { rule.residual(value) } -> std::convertible_to<double>;
    { rule.finished(iterations, value) } -> std::convertible_to<bool>;
};

// The block forms: op.apply<W>(p, q, dots) and m.apply<W>(r, z) on interleaved vectors.
template <class A, std::size_t W>
concept BlockOperator = requires(const A &op, const double *p, double *q, double *dots) {
    op.template apply<W>(p, q, dots);
};

template <class M, std::size_t W>
concept BlockPreconditioner = requires(const M &m, const double *r, double *z) {
    m.template apply<W>(r, z);
};

// Called with the number of iterations done before each further one; false stops the routine. For a
// block the count is that of the block's iterations (the most any lane has done).
template <class F>
concept IterationMonitor = std::predicate<F &, std::uint64_t>;

// The forward solve's rule: the root mean square of the residual over `count` entries, checked
// against `tolerance`, at most `maxIterations` iterations. The start value 1000 x tolerance lets the
// first iteration run whenever the tolerance is above 0. Its user sets both from its options (the
// forward solve from forwardoptions.h); until then the rule allows no iteration.
struct RmsResidualRule {
    double tolerance = 0;
    std::uint64_t maxIterations = 0;
    double count = 1;

    double startResidual() const { return 1000 * tolerance; }
    double residual(double sumOfSquares) const { return std::sqrt(sumOfSquares / count); }
    bool finished(std::uint64_t iterations, double residual) const {
        return !(iterations < maxIterations && residual > tolerance);
    }
};

// The vectors of one solve, each as long as the operator's vectors (times W for a block). On entry x holds
// the start, r the residual b - A x of that start, and p is 0 on every entry the operator reads; z and q are
// scratch whose inactive entries must hold what the preconditioner and the operator expect there (0 for the
// band). On return x holds the solution and r its residual.
struct CgVectors {
    double *x, *r, *z, *p, *q;
};

enum class CgOutcome {
    Stopped,       // the stopping rule ended the iteration
    Cancelled,     // the monitor stopped it
    RhoZero,       // r . z of the previous step was exactly 0: no further direction
    CurvatureZero, // p . A p was exactly 0
};

struct CgResult {
    CgOutcome outcome = CgOutcome::Stopped;
    std::uint64_t iterations = 0;
    double residual = 0; // the stopping rule's measure after the last full iteration
};

// The per-entry bodies of the block's vector steps, on the W lanes of one index. All: every lane
// runs (no lane's values to keep).
namespace cgblock {

template <std::size_t W> bool all(const bool (&running)[W]) {
    for (bool lane : running)
        if (!lane)
            return false;
    return true;
}

template <std::size_t W>
[[gnu::always_inline]] inline void dot(const double *__restrict a, const double *__restrict b,
                                       double *__restrict sums) {
    for (std::size_t e = 0; e < W; ++e)
        sums[e] += a[e] * b[e];
}

// p = z + beta p
template <std::size_t W, bool All>
[[gnu::always_inline]] inline void direction(double *__restrict p, const double *__restrict z,
                                             const double *__restrict beta, const bool *__restrict running) {
    for (std::size_t e = 0; e < W; ++e)
        p[e] = All || running[e] ? z[e] + beta[e] * p[e] : p[e];
}

// x += alpha p, r -= alpha q, squares += r r
template <std::size_t W, bool All>
[[gnu::always_inline]] inline void
step(double *__restrict x, double *__restrict r, const double *__restrict p, const double *__restrict q,
     const double *__restrict alpha, const bool *__restrict running, double *__restrict squares) {
    for (std::size_t e = 0; e < W; ++e) {
        x[e] = All || running[e] ? x[e] + alpha[e] * p[e] : x[e];
        const double re = All || running[e] ? r[e] - alpha[e] * q[e] : r[e];
        r[e] = re;
        squares[e] += re * re;
    }
}

} // namespace cgblock

// Solves the systems of lanes 0 .. lanes - 1 (lanes <= W); results[e] is lane e's. The lanes from
// `lanes` to W - 1 are idle: their vectors only have to hold finite values.
template <std::size_t W, IndexSpace Space, class Operator, class Precond, StoppingRule Rule,
          IterationMonitor Monitor>
requires BlockOperator<Operator, W> && BlockPreconditioner<Precond, W>
void blockConjugateGradient(const Space &space, const Operator &a, const Precond &m, const Rule &rule,
                            const CgVectors &v, std::size_t lanes, CgResult (&results)[W],
                            Monitor &&monitor) {
    double *const x = v.x, *const r = v.r, *const z = v.z, *const p = v.p, *const q = v.q;
    double rhoOld[W], rho[W], beta[W], alpha[W], dots[W], squares[W];
    bool running[W];
    for (std::size_t e = 0; e < W; ++e) {
        results[e] = CgResult{};
        results[e].residual = rule.startResidual();
        rhoOld[e] = 1.0;
        beta[e] = alpha[e] = 0;
        running[e] = e < lanes;
    }
    // Marks the lanes that end by the rule before the next step; false when none runs on.
    auto anyRunning = [&]() {
        bool any = false;
        for (std::size_t e = 0; e < W; ++e) {
            if (running[e] && rule.finished(results[e].iterations, results[e].residual))
                running[e] = false;
            any = any || running[e];
        }
        return any;
    };
    auto stopLane = [&](std::size_t e, CgOutcome outcome) {
        results[e].outcome = outcome;
        running[e] = false;
    };
    for (std::uint64_t done = 0; anyRunning(); ++done) {
        if (!monitor(done)) {
            for (std::size_t e = 0; e < W; ++e)
                if (running[e])
                    results[e].outcome = CgOutcome::Cancelled;
            return;
        }
        for (std::size_t e = 0; e < W; ++e)
            results[e].iterations += running[e] ? 1 : 0;
        m.template apply<W>(r, z);
        for (std::size_t e = 0; e < W; ++e)
            rho[e] = 0;
        space.forEach([&](std::size_t i) { cgblock::dot<W>(r + W * i, z + W * i, rho); });
        for (std::size_t e = 0; e < W; ++e)
            if (running[e]) {
                if (rhoOld[e] == 0)
                    stopLane(e, CgOutcome::RhoZero);
                else
                    beta[e] = rho[e] / rhoOld[e];
            }
        if (cgblock::all<W>(running))
            space.forEach(
                [&](std::size_t i) { cgblock::direction<W, true>(p + W * i, z + W * i, beta, running); });
        else
            space.forEach(
                [&](std::size_t i) { cgblock::direction<W, false>(p + W * i, z + W * i, beta, running); });
        a.template apply<W>(p, q, dots);
        for (std::size_t e = 0; e < W; ++e) {
            squares[e] = 0;
            if (running[e]) {
                if (dots[e] == 0)
                    stopLane(e, CgOutcome::CurvatureZero);
                else
                    alpha[e] = rho[e] / dots[e];
            }
        }
        auto step = [&]<bool All>() {
            space.forEach([&](std::size_t i) {
                cgblock::step<W, All>(x + W * i, r + W * i, p + W * i, q + W * i, alpha, running, squares);
            });
        };
        if (cgblock::all<W>(running))
            step.template operator()<true>();
        else
            step.template operator()<false>();
        for (std::size_t e = 0; e < W; ++e)
            if (running[e]) {
                results[e].residual = rule.residual(squares[e]);
                rhoOld[e] = rho[e];
            }
    }
}

// Single-vector operators and preconditioners seen as one-lane blocks.
template <LinearOperator Operator> struct OneLaneOperator {
    const Operator &op;
    template <std::size_t W> void apply(const double *p, double *q, double *dots) const {
        static_assert(W == 1);
        dots[0] = op.apply(p, q);
    }
};

template <Preconditioner Precond> struct OneLanePreconditioner {
    const Precond &m;
    template <std::size_t W> void apply(const double *r, double *z) const {
        static_assert(W == 1);
        m.apply(r, z);
    }
};

template <IndexSpace Space, LinearOperator Operator, Preconditioner Precond, StoppingRule Rule,
          IterationMonitor Monitor>
CgResult conjugateGradient(const Space &space, const Operator &a, const Precond &m, const Rule &rule,
                           const CgVectors &v, Monitor &&monitor) {
    CgResult results[1];
    blockConjugateGradient<1>(space, OneLaneOperator<Operator>{a}, OneLanePreconditioner<Precond>{m}, rule, v,
                              1, results, monitor);
    return results[0];
}
