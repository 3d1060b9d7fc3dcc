/*
 * Solves the regularised normal equations by handing a generic conjugate gradient loop three
 * parts: an operator that multiplies by the matrix, a diagonal preconditioner and a stopping rule
 * that also logs. The loop works through raw pointers into x, b, z, p and s, while operator and
 * rule hold references to some of the same vectors, so none may be resized while it runs. A failed
 * product is remembered in the operator and turned into a zero step; the solver asks for that
 * failure once the loop has returned. The second overload wraps the Jacobian routines as callbacks
 * and calls the first.
 */
#include "engine/inversion/innercg.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/messages.h"
#include "engine/core/wstring.h"
#include "engine/inversion/dataweights.h"
#include "engine/inversion/lognumbers.h"
#include "engine/inversion/roughness.h"
#include "engine/solver/cg.h"

namespace {

// The cells 0 .. n - 1 in order: every sum of the iteration runs in that order.
struct CellRange {
    std::size_t n;
    template <class Visit> void forEach(Visit &&visit) const {
        for (std::size_t i = 0; i < n; ++i)
            visit(i);
    }
};

// The LOG row and the coded IPT row of iteration k (from 1).
void logIterationRow(std::uint64_t k, double rel, const DoubleVector &x) {
    const double norm = std::sqrt(dotProduct(x, x));
    const WString number = formatInteger(k, "", "I64u");
    logMessage(WString("  ") + number + WString("  ") + fixed15(rel) + WString("  ") + fixed15(norm));
    logCoded("IPT", number + WString(" ") + fixed15(rel) + WString(" ") + fixed15(norm));
}

// The residual measure and the stopping test of the inner solve; each finished iteration's rows are
// written when the test is made.
struct InnerRule {
    std::uint64_t limit;
    double tolerance;
    double rho0;
    const DoubleVector &x;

    // No tolerance is greater than infinity, so before the first iteration only the limit can end
    // the solve: limit 0 stops at once, with x = 0.
    double startResidual() const { return std::numeric_limits<double>::infinity(); }
    // rho0 is a norm and is not squared, so rel is not |r| / |b|: with r . r = 0.04 and rho0 = 4
    // it is sqrt(0.01) = 0.1, where |r| / |b| would be 0.05.
    double residual(double sumOfSquares) const { return std::sqrt(sumOfSquares / rho0); }
    bool finished(std::uint64_t iterations, double rel) const {
        if (iterations > 0)
            logIterationRow(iterations, rel, x);
        // With tolerance 0 the second test is never true, so the limit decides.
        return iterations >= limit || tolerance > rel;
    }
};

struct JacobiPreconditioner {
    const double *m;
    std::size_t n;
    // m is a factor, not a divisor, so it has to hold the inverse of the approximate diagonal
    // already.
    void apply(const double *r, double *z) const {
        for (std::size_t i = 0; i < n; ++i)
            z[i] = r[i] * m[i];
    }
};

// s = J^T (W^2 J p) + lambda R^T W_R R p, answering p . s. The routine passes the data of `p` and
// `s`; the products work on those vectors. A product that fails cancels the job and leaves s = 0
// with p . s = 0, which ends the iteration without a step.
class NormalOperator {
public:
    NormalOperator(JobContext &job, const JacobianProducts &products, const Mesh &mesh,
                   const InversionState &roughness, double lambda, const DoubleVector &weights,
                   const DoubleVector &p, const DoubleVector &zero, DoubleVector &s)
        : job_(job), products_(products), mesh_(mesh), roughness_(roughness), lambda_(lambda),
          weights_(weights), p_(p), zero_(zero), s_(s) {}

    double apply(const double *p, double *s) const {
        const std::size_t n = p_.count();
        if (!failed_ && !product(p, s)) {
            failed_ = true;
            job_.cancel();
        }
        if (failed_) {
            std::fill(s, s + n, 0.0);
            return 0;
        }
        // s is written from gradient_ after the whole product has succeeded, so a failure halfway
        // leaves no partial sum in it.
        std::copy(gradient_.data(), gradient_.data() + n, s);
        double dot = 0;
        for (std::size_t i = 0; i < n; ++i)
            dot += p[i] * s[i];
        return dot;
    }

    bool failed() const { return failed_; }

private:
    // gradient_ = J^T (w^2 J p) + lambda R^T W_R (p - 0); false after a failure, its ERR lines written.
    bool product(const double *p, const double *s) const {
        // The products take whole vectors, not pointers, so other pointers than those of p_ and s_
        // would be answered with the product of the wrong data.
        if (p != p_.data() || s != s_.data())
            return softwareBug();
        if (!products_.timesVector(p_, data_))
            return false;
        if (data_.count() > weights_.count())
            return softwareBug();
        // The weight enters squared, since W stands on both sides of J: a weight of 0.5 turns an
        // entry 4 of J p into 0.25 * 4 = 1.
        for (std::size_t d = 0; d < data_.count(); ++d)
            data_[d] = weights_[d] * weights_[d] * data_[d];
        if (!products_.transposeTimesVector(data_, gradient_))
            return false;
        // apply copies and sums p_.count() entries of gradient_, so a shorter result must not get
        // through.
        if (gradient_.count() != p_.count())
            return softwareBug();
        // gradient_ is both the sum so far and the output, so the roughness part is added to the
        // data part.
        return addRoughnessGradient(lambda_, p_, gradient_, zero_, roughness_, mesh_, gradient_);
    }
    static bool softwareBug() {
        logError(msg::kSoftwareBug);
        return false;
    }

    JobContext &job_;
    const JacobianProducts &products_;
    const Mesh &mesh_;
    const InversionState &roughness_;
    const double lambda_;
    const DoubleVector &weights_;
    const DoubleVector &p_;
    const DoubleVector &zero_;
    DoubleVector &s_;
    mutable DoubleVector data_;
    mutable DoubleVector gradient_;
    mutable bool failed_ = false;
};

} // namespace

bool solveNormalEquationsPcg(JobContext &job, const JacobianProducts &products, const Mesh &mesh,
                             const InversionState &roughness, std::uint64_t iterationLimit, double tolerance,
                             double lambda, DoubleVector &b, const DoubleVector &preconditioner,
                             const DoubleVector &weights, DoubleVector &x) {
    const std::size_t n = b.count();
    if (preconditioner.count() < n)
        return failJob(job, msg::kSoftwareBug);
    DoubleVector zero, z, p, s;
    if (!x.allocate(n) || !zero.allocate(n) || !z.allocate(n) || !p.allocate(n) || !s.allocate(n))
        return failJob(job, msg::kMemory);
    x.fill(0.0);
    zero.fill(0.0);
    p.fill(0.0);

    // Started from x = 0, the residual is b itself, so b can serve as the running residual without
    // a first product.
    double rho0 = std::sqrt(dotProduct(b, b));
    // The floor keeps residual() from dividing 0 by 0 when b = 0: 0 / 1e-20 gives rel = 0, not
    // NaN.
    if (rho0 < 1e-20)
        rho0 = 1e-20;
    logMessage(WString("Started PCG with initial residual= ") + fixed15(rho0));
    logMessage(" Inner   Rel Residual      Abs Roughness");
    if (job.isCancelled())
        return false;
    job.setTotalSteps(iterationLimit);

    NormalOperator op(job, products, mesh, roughness, lambda, weights, p, zero, s);
    const InnerRule rule{iterationLimit, tolerance, rho0, x};
    const CgResult result = conjugateGradient(
        CellRange{n}, op, JacobiPreconditioner{preconditioner.data(), n}, rule,
        CgVectors{x.data(), b.data(), z.data(), p.data(), s.data()}, [&](std::uint64_t done) {
            if (job.isCancelled())
                return false;
            job.setCurrentStep(done);
            return true;
        });
    // A failed product reaches the loop as p . s = 0, which looks like a solve that cannot go on,
    // so the outcome alone would not tell the failure from success.
    if (op.failed() || result.outcome == CgOutcome::Cancelled)
        return false;
    if (result.outcome != CgOutcome::Stopped) // no further step: the iteration ends where it stands
        logIterationRow(result.iterations, rule.residual(dotProduct(b, b)), x);
    return true;
}

bool solveNormalEquationsPcg(JobContext &job, const SurveyProblem &problem, const InversionState &roughness,
                             const DoubleVector &factor, std::uint64_t iterationLimit, double tolerance,
                             double lambda, DoubleVector &b, const DoubleVector &preconditioner,
                             const DoubleVector &weights, DoubleVector &x, const JacobianThreads &threads) {
    // The lambdas capture by reference, which is enough because products is used within this call.
    // The argument order differs: the factor comes before the vector in J v and after it in J^T u.
    const JacobianProducts products{[&](const DoubleVector &v, DoubleVector &out) {
                                        return jacobianTimesVector(problem, factor, v, out, threads);
                                    },
                                    [&](const DoubleVector &u, DoubleVector &out) {
                                        return jacobianTransposeTimesVector(problem, u, factor, out, threads);
                                    }};
    return solveNormalEquationsPcg(job, products, problem.mesh, roughness, iterationLimit, tolerance, lambda,
                                   b, preconditioner, weights, x);
}
