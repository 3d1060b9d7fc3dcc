#include "mainapp/qc/reciprocals.h"

#include <array>
#include <cmath>
#include <exception>
#include <utility>

namespace qc {

namespace {

// The two dipoles of a quadrupole, each by its first and second pole.
constexpr std::array<std::pair<int, int>, 2> kDipoles{{{kPoleA, kPoleB}, {kPoleM, kPoleN}}};
// The pole that takes each pole's place in the reciprocal (M, N, A, B) of a quadrupole (A, B, M, N).
constexpr std::array<int, kPoleCount> kReciprocalPoles{kPoleM, kPoleN, kPoleA, kPoleB};
// The order of the rows the pair search looks through.
constexpr PoleOrder kElectrodeOrder{kPoleA, kPoleB, kPoleM, kPoleN};

struct Check {
    Project &project;
    ReciprocalResults &res;
    Array1<char> open;

    void log(const char *source, const std::exception &e) {
        project.logError(kRuntimeErrorNumber, source, e.what());
    }

    // Copies each quadrupole with its poles as electrode-table rows and its value (V/I; IP window 1 for IP).
    void translate() {
        const int n = res.n;
        res.recQuad.redim(n);
        res.recValue.redim(n);
        res.orderSign.redim(n);
        open.redim(n);
        const bool haveIP = project.ipWindows() >= 1;
        for (int i = 1; i <= n; ++i) {
            open(i) = true;
            res.orderSign(i) = 1;
            if (res.ip)
                res.recValue(i) = haveIP ? project.dataIp(1, i) : 0.0;
            else
                res.recValue(i) = project.dataVi.ub() >= i ? project.dataVi(i) : 0.0;
            res.recQuad.copyQuadrupole(project, i, i);
        }
    }

    // Puts each dipole's lower electrode first; a swap changes the sign of a V/I value.
    void standardOrder() {
        for (int i = 1; i <= res.n; ++i) {
            for (const auto &[first, second] : kDipoles) {
                std::int32_t &a = res.recQuad.electrodeRow(i, first),
                             &b = res.recQuad.electrodeRow(i, second);
                if (a > b) {
                    std::swap(a, b);
                    if (!res.ip) {
                        res.recValue(i) = -res.recValue(i);
                        res.orderSign(i) = -res.orderSign(i);
                    }
                }
            }
        }
    }

    // Compares row m's (A, B, M, N) with the key (M, N, A, B) of row i: -1 less, 0 equal, 1 greater.
    int compareWithKey(int m, int i) const {
        const std::int32_t *rowM = res.recQuad.poleRows(m), *rowI = res.recQuad.poleRows(i);
        for (std::size_t pole = kPoleA; pole <= kPoleN; ++pole) {
            const std::int32_t a = rowM[pole], b = rowI[kReciprocalPoles[pole]];
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    }
    bool sameElectrodes(int a, int b) const {
        const std::int32_t *rowA = res.recQuad.poleRows(a), *rowB = res.recQuad.poleRows(b);
        for (std::size_t pole = kPoleA; pole <= kPoleN; ++pole)
            if (rowA[pole] != rowB[pole])
                return false;
        return true;
    }

    void makePair(int rowP, int rowQ) {
        const std::int32_t p = res.recQuad.id(rowP), q = res.recQuad.id(rowQ);
        ++res.nRecPairs;
        project.reciprocalId(p) = q;
        project.reciprocalId(q) = p;
        const double vp = res.recValue(p), vq = res.recValue(q);
        const double mean = (vp + vq) / 2;
        const double abs = std::fabs(vp - vq);
        double perc = kNoPercentDifference;
        if (std::fabs(mean) > 1e-20) {
            perc = abs * 100 / std::fabs(mean);
            if (perc < 0.001)
                perc = 0.001;
        }
        res.absRecDiff(p) = res.absRecDiff(q) = abs;
        res.percRecDiff(p) = res.percRecDiff(q) = perc;
        open(p) = open(q) = false;
    }

    // The pair search over the sorted rows.
    void pairSearch() {
        const int n = res.n;
        for (int i = 1; i <= n - 1; ++i) {
            if (!open(res.recQuad.id(i)))
                continue;
            int lo = i + 1, hi = n, w = n - i - 1;
            int m;
            if (compareWithKey(n, i) == 0)
                m = n;
            else if (compareWithKey(i + 1, i) == 0)
                m = i + 1;
            else
                m = lo + w / 2;
            int candidate = 0;
            for (;;) {
                const int cmp = compareWithKey(m, i);
                if (cmp == 0) {
                    candidate = m;
                    break;
                }
                if (cmp < 0) {
                    lo = m;
                    w = hi - m;
                    m = m + w / 2;
                } else {
                    hi = m;
                    w = m - lo;
                    m = lo + w / 2;
                }
                if (w < 2)
                    break;
            }
            if (candidate == 0)
                continue;
            if (!open(res.recQuad.id(candidate))) {
                // The copy found is taken: a repeated reciprocal may still be open. Identical rows stand
                // together, so look through the candidate's run, last first, after row i.
                int last = candidate;
                while (last < n && sameElectrodes(last + 1, candidate))
                    ++last;
                candidate = 0;
                for (int r = last; r > i && sameElectrodes(r, last); --r) {
                    if (open(res.recQuad.id(r))) {
                        candidate = r;
                        break;
                    }
                }
                if (candidate == 0)
                    continue;
            }
            makePair(i, candidate);
        }
    }

    // Marks each row whose electrodes repeat those of the row before as its duplicate.
    void markDuplicates() {
        for (int k = 2; k <= res.n; ++k)
            if (sameElectrodes(k, k - 1))
                project.duplicateOf(res.recQuad.id(k)) = res.recQuad.id(k - 1);
    }

    // Keeps the sorted order in txRxOrder and puts the rows back in identifier order.
    void restore() {
        const int n = res.n;
        res.txRxOrder.redim(n);
        for (int k = 1; k <= n; ++k)
            res.txRxOrder(k) = res.recQuad.id(k);
        QuadElectrodeRows byId(n);
        for (int k = 1; k <= n; ++k)
            byId.copyRow(res.recQuad, k, res.recQuad.id(k));
        res.recQuad = std::move(byId);
    }
};

} // namespace

double measuredValue(const ReciprocalResults &results, std::int32_t t) {
    return results.orderSign(t) * results.recValue(t);
}

double partnerValueInOrderOf(const ReciprocalResults &results, std::int32_t t, std::int32_t partner) {
    return results.orderSign(t) * results.recValue(partner);
}

ReciprocalResults doReciprocalCheck(Project &project, bool ip) {
    ReciprocalResults res;
    res.ip = ip;
    res.n = project.nQuad;
    Check check{project, res, {}};
    const int n = res.n;
    try {
        check.translate();
    } catch (const std::exception &e) {
        check.log("Translate to Globals", e);
    }
    try {
        check.standardOrder();
    } catch (const std::exception &e) {
        check.log("Standard Order", e);
    }
    try {
        res.recQuad.sortByPoles(n, kElectrodeOrder);
    } catch (const std::exception &e) {
        check.log("SortABMN", e);
    }
    res.absRecDiff.redim(n);
    res.percRecDiff.redim(n);
    project.reciprocalId.redim(n);
    try {
        check.pairSearch();
    } catch (const std::exception &e) {
        check.log("Do reciprocal check", e);
        project.duplicateOf.redim(n);
        return res;
    }
    project.duplicateOf.redim(n);
    try {
        check.markDuplicates();
    } catch (const std::exception &e) {
        check.log("Mark Duplicates", e);
    }
    try {
        check.restore();
    } catch (const std::exception &e) {
        check.log("Restore Original Ordering", e);
    }
    return res;
}

} // namespace qc
