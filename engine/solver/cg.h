// Preconditioned conjugate gradients for a symmetric positive definite operator, written once for every
// solver of the engine: the forward solve runs it with the scaled band and SSOR, one right-hand side
// at a time; the inversion's inner solve runs it with its normal-equation product and a diagonal
// (Jacobi) preconditioner. The routine writes no line and knows nothing of jobs: it reports each
// iteration to a monitor, which may stop it, and answers the iteration count and the last residual.
//
// The parts it is made of are described by the concepts below. Vectors are plain arrays of doubles;
// an index space says which of their entries take part, and in which order the sums run, so that
// the result does not depend on anything but the inputs.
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

// Called with the number of iterations done before each further one; false stops the routine.
template <class F>
concept IterationMonitor = std::predicate<F &, std::uint64_t>;

// The forward solve's rule: the root mean square of the residual over `count` entries, checked
// against `tolerance`, at most `maxIterations` iterations. The start value 1000 x tolerance lets the
// first iteration run whenever the tolerance is above 0.
struct RmsResidualRule {
    double tolerance = 1e-7;
    std::uint64_t maxIterations = 400;
    double count = 1;

    double startResidual() const { return 1000 * tolerance; }
    double residual(double sumOfSquares) const { return std::sqrt(sumOfSquares / count); }
    bool finished(std::uint64_t iterations, double residual) const {
        return !(iterations < maxIterations && residual > tolerance);
    }
};

// The vectors of one solve, each as long as the operator's vectors. On entry x holds the start, r the
// residual b - A x of that start, and p is 0 on every entry the operator reads; z and q are scratch
// whose inactive entries must hold what the preconditioner and the operator expect there (0 for the
// band). On return x holds the solution and r its residual.
struct CgVectors {
    double *x, *r, *z, *p, *q;
};

enum class CgOutcome {
    stopped,       // the stopping rule ended the iteration
    cancelled,     // the monitor stopped it
    rhoZero,       // r . z of the previous step was exactly 0: no further direction
    curvatureZero, // p . A p was exactly 0
};

struct CgResult {
    CgOutcome outcome = CgOutcome::stopped;
    std::uint64_t iterations = 0;
    double residual = 0; // the stopping rule's measure after the last full iteration
};

template <IndexSpace Space, LinearOperator Operator, Preconditioner Precond, StoppingRule Rule,
          IterationMonitor Monitor>
CgResult conjugateGradient(const Space &space, const Operator &a, const Precond &m, const Rule &rule,
                           const CgVectors &v, Monitor &&monitor) {
    double *const x = v.x, *const r = v.r, *const z = v.z, *const p = v.p, *const q = v.q;
    CgResult result;
    result.residual = rule.startResidual();
    double rhoOld = 1.0;
    while (!rule.finished(result.iterations, result.residual)) {
        if (!monitor(result.iterations)) {
            result.outcome = CgOutcome::cancelled;
            return result;
        }
        ++result.iterations;
        m.apply(r, z);
        double rho = 0;
        space.forEach([&](std::size_t i) { rho += r[i] * z[i]; });
        if (rhoOld == 0) {
            result.outcome = CgOutcome::rhoZero;
            return result;
        }
        const double beta = rho / rhoOld;
        space.forEach([&](std::size_t i) { p[i] = z[i] + beta * p[i]; });
        const double pap = a.apply(p, q);
        if (pap == 0) {
            result.outcome = CgOutcome::curvatureZero;
            return result;
        }
        const double alpha = rho / pap;
        double squares = 0;
        space.forEach([&](std::size_t i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
            squares += r[i] * r[i];
        });
        result.residual = rule.residual(squares);
        rhoOld = rho;
    }
    return result;
}
