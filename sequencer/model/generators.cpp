/*
 * Builds lists of quadrupoles by walking an electrode matrix and offering candidate pole sets A,
 * B, M, N. generateSequence and generateMbsSequence parse the request texts into lists whose slot
 * 0 holds the count, build a matrix, put the header into an empty quadrupole list, run the
 * generators of the ticked types and then build the quadrupole table. The generators differ in how
 * they step through rows and positions. Their candidates go through a Collector, which drops sets
 * with a missing pole or a K outside the limit and appends the rest to the shared list.
 */
#include "sequencer/model/generators.h"

#include "sequencer/model/geometry.h"

#include <cmath>

namespace quarvo::seq {

namespace {

// Offers candidates to the list: K against the limit, then the poles the array type needs.
class Collector {
public:
    // The limit is stored as a magnitude, so its sign does not matter. image picks the geometric
    // factor: the surface walk passes false, the cross-cable and borehole generators pass true.
    // The list and the electrode records are held by reference and must outlive the collector.
    Collector(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes, float limit, bool image)
        : list_(list), electrodes_(electrodes), limit_(std::fabs(limit)), image_(image) {}

    // Electrode numbers start at 1, and 0 or less means no electrode there. needB and needN say
    // which poles the array type has: a pole-dipole passes b = 0 with needB false and is kept,
    // while a dipole-dipole with b = 0 is dropped without any message.
    void offer(int a, int b, int m, int n, bool needB, bool needN) {
        if (a <= 0 || m <= 0 || (needB && b <= 0) || (needN && n <= 0))
            return;
        // All four records are fetched, even for poles the type lacks; record() gives entry 0 for
        // those, so the geometric factor functions can be called with four arguments for any type.
        const ElectrodeRecord &ea = record(a), &eb = record(b), &em = record(m), &en = record(n);
        float k = image_ ? imageGeometricFactor(ea, eb, em, en) : geometricFactor(ea, eb, em, en);
        // A limit of 0 switches the test off. The comparison is strict and negated: with a limit
        // of 500, K = -499 passes, K = 500 does not, and a K that is not a number is rejected too.
        if (limit_ != 0 && !(std::fabs(k) < limit_))
            return;
        appendQuadrupoleLine(list_, electrodes_, a, b, m, n, k);
    }

private:
    // Entry 0 stands in for an absent pole, so it must exist and must not hold a real electrode.
    // Positive numbers are checked against the size before the vector is read.
    const ElectrodeRecord &record(int p) const {
        if (p <= 0)
            return electrodes_[0];
        checkIndex(p, electrodes_.size());
        return electrodes_[static_cast<size_t>(p)];
    }

    QuadrupoleList &list_;
    const std::vector<ElectrodeRecord> &electrodes_;
    float limit_;
    bool image_;
};

// A matrix coordinate: whole offsets add exactly, offsets that depend on n are rounded; 16-bit checked.
long matrixCoordinate(double value) {
    // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, so the same fractional
    // offset can round down from one cell and up from the next.
    double r = roundHalfEven(value);
    // Written as a negated range test so that a value that is not a number raises as well, instead
    // of reaching the cast, where the result would be undefined.
    if (!(r >= -32768.0 && r <= 32767.0))
        raiseRuntime(Overflow);
    return static_cast<long>(r);
}

// Slot 0 holds the count and the entries follow from slot 1, so callers loop from 1 to the result
// inclusive. The count is capped by what is stored: {5, 10, 20} gives 2. A count of 0 or less
// makes those loops do nothing. The index check comes first because an empty list has no slot 0 to
// read.
int listCount(const IntList &list) {
    checkIndex(0, list.size());
    return std::min<int>(list[0], static_cast<int>(list.size()) - 1);
}

// Same rule for the float lists, whose count is itself stored as a float and has to be converted
// before it is compared.
int listCount(const SngList &list) {
    checkIndex(0, list.size());
    return std::min<int>(toInteger(list[0]), static_cast<int>(list.size()) - 1);
}

// A flag string shorter than expected reads as off for the missing places, so an empty string
// turns everything off.
bool flag(const std::string &flags, size_t k) {
    return k < flags.size() && flags[k] == '1';
}

// Row step and column step for each of the four line directions, picked by the character at the
// same place in txFlags: along a row, down a column, and the two diagonals towards higher rows.
// The opposite directions are not walked, so a line is laid out from one end only.
const int kDirections[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};

// Selects the pole layout inside surfaceWalk and decides whether the n list is read.
enum class Surface { DipoleDipole, PoleDipole, PolePole, Wenner, WennerSchlumberger };

// Takes each matrix cell in turn as pole A and places the other poles on a straight line from it,
// for each length a, enabled direction and n. Nothing is clipped at the matrix edge here: inside()
// is asked for the position as it is, and the collector drops the candidate if a needed pole comes
// back as 0 or less. The loop order is also the order in which lines are appended.
void surfaceWalk(Surface type, QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                 const ElectrodeMatrix &em, const GenerationParameters &p) {
    // Pole-pole and Wenner have no n, so their inner loop runs once and nL is not touched. An
    // empty n list therefore does not stop them, while for the other three types listCount would
    // check it and fail.
    bool usesN =
        type == Surface::DipoleDipole || type == Surface::PoleDipole || type == Surface::WennerSchlumberger;
    int aCount = listCount(p.txA);
    int nCount = usesN ? listCount(p.nL) : 1;
    Collector collector(list, electrodes, p.kLimit, /*image=*/false);
    const int rows = em.rowBound(), cols = em.positionBound();
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const int16_t a0 = em.inside(r, c);
            for (int ai = 1; ai <= aCount; ++ai) {
                const double a = p.txA[static_cast<size_t>(ai)];
                for (int k = 0; k < 4; ++k) {
                    if (!flag(p.txFlags, static_cast<size_t>(k)))
                        continue;
                    const int dr = kDirections[k][0], dc = kDirections[k][1];
                    // Gives the electrode at a distance from A along the current direction,
                    // rounding row and column separately. A coordinate beyond 16 bits raises out
                    // of the whole walk, unlike in BoreholeWalk, where only the candidate is lost.
                    auto at = [&](double offset) {
                        return em.inside(matrixCoordinate(r + offset * dr),
                                         matrixCoordinate(c + offset * dc));
                    };
                    for (int ni = 1; ni <= nCount; ++ni) {
                        const double n = usesN ? static_cast<double>(p.nL[static_cast<size_t>(ni)]) : 0.0;
                        switch (type) {
                        case Surface::DipoleDipole: {
                            // With a = 2 and n = 3 the poles lie at A 0, B 2, M 8 and N 10. M is
                            // rounded first and N is counted from the rounded M, so the receiver
                            // dipole keeps its length a when n is fractional: from column 1 with a
                            // = 1 and n = 1.5, M is 3.5 rounded to 4 and N is 5.
                            long mr = matrixCoordinate(r + (a + a * n) * dr),
                                 mc = matrixCoordinate(c + (a + a * n) * dc);
                            collector.offer(
                                a0, at(a), em.inside(mr, mc),
                                em.inside(matrixCoordinate(mr + a * dr), matrixCoordinate(mc + a * dc)),
                                /*needB=*/true,
                                /*needN=*/true);
                            break;
                        }
                        case Surface::PoleDipole: {
                            // M is counted from A, since there is no B: a = 2 and n = 3 put M at 6
                            // and N at 8.
                            long mr = matrixCoordinate(r + a * n * dr), mc = matrixCoordinate(c + a * n * dc);
                            collector.offer(
                                a0, 0, em.inside(mr, mc),
                                em.inside(matrixCoordinate(mr + a * dr), matrixCoordinate(mc + a * dc)),
                                /*needB=*/false, /*needN=*/true);
                            break;
                        }
                        case Surface::PolePole:
                            // Only A and M exist, at distance a; both zeros are accepted because
                            // neither pole is needed.
                            collector.offer(a0, 0, at(a), 0, /*needB=*/false, /*needN=*/false);
                            break;
                        case Surface::Wenner:
                            // The four poles are equally spaced in the order A, M, N, B: a = 2
                            // gives 0, 2, 4 and 6.
                            collector.offer(a0, at(3 * a), at(a), at(2 * a), /*needB=*/true, /*needN=*/true);
                            break;
                        case Surface::WennerSchlumberger: {
                            // M and N sit in the middle with n times a on each side: a = 2 and n =
                            // 3 give A 0, M 6, N 8, B 14. B is rounded on its own while N follows
                            // M, so a fractional n can upset the symmetry: from column 1 with a =
                            // 1 and n = 1.5, M is 2, N is 3 and B is 5.
                            long mr = matrixCoordinate(r + a * n * dr), mc = matrixCoordinate(c + a * n * dc);
                            collector.offer(
                                a0, at((2 * n + 1) * a), em.inside(mr, mc),
                                em.inside(matrixCoordinate(mr + a * dr), matrixCoordinate(mc + a * dc)),
                                /*needB=*/true,
                                /*needN=*/true);
                            break;
                        }
                        }
                    }
                }
            }
        }
    }
}

// Dipole lengths below 1 would put poles at position 0 or below, or a dipole on one electrode: skipped,
// with one warning per run.
bool usableLength(int a, bool &warned, Reporter &reporter, const char *source) {
    if (a >= 1)
        return true;
    // The flag belongs to the caller and is shared by all its loops, so a length that is refused
    // for hundreds of row pairs is still reported once.
    if (!warned) {
        reporter.show({kUserErrorBase + CodeSpacingRefused, source,
                       "Dipole lengths below 1 are not used; the other lengths are."});
        warned = true;
    }
    return false;
}

} // namespace

// The five surface generators differ only in the layout and the source name they pass on. Their
// signature is shared with the cross-cable ones because generateSequence keeps them in tables of
// function pointers, so a change to one signature has to be made to all. Lines appended before a
// walk fails are not taken back here.
void dipoleDipoleSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                          const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter) {
    trapped(reporter, "SequenzaDipoloDipolo",
            [&] { surfaceWalk(Surface::DipoleDipole, list, electrodes, matrix, p); });
}
void poleDipoleSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                        const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter) {
    trapped(reporter, "SequenzaPoloDipolo",
            [&] { surfaceWalk(Surface::PoleDipole, list, electrodes, matrix, p); });
}
void polePoleSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                      const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter) {
    trapped(reporter, "SequenzaPoloPolo",
            [&] { surfaceWalk(Surface::PolePole, list, electrodes, matrix, p); });
}
void wennerSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                    const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter) {
    trapped(reporter, "SequenzaWenner", [&] { surfaceWalk(Surface::Wenner, list, electrodes, matrix, p); });
}
void wennerSchlumbergerSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                                const ElectrodeMatrix &matrix, const GenerationParameters &p,
                                Reporter &reporter) {
    trapped(reporter, "SequenzaWennerSchlumberger",
            [&] { surfaceWalk(Surface::WennerSchlumberger, list, electrodes, matrix, p); });
}

// Handles four combinations of dipole placement. The first flag of txFlags or rxFlags lays that
// dipole within one row, at positions p and p + a; the second lays it across two rows at the same
// position. Enabled combinations run one after the other, and each tries the transmitter positions
// against the receiver positions without any n.
void dipoleDipoleCrossSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                               const ElectrodeMatrix &em, const GenerationParameters &p, Reporter &reporter) {
    const char *source = "SequenzaDipoloDipoloCross";
    trapped(reporter, source, [&] {
        Collector collector(list, electrodes, p.kLimit, /*image=*/true);
        const int rowCount = em.rowBound(), positionCount = em.positionBound();
        bool warned = false;
        const bool tx1 = flag(p.txFlags, 0), tx2 = flag(p.txFlags, 1), rx1 = flag(p.rxFlags, 0),
                   rx2 = flag(p.rxFlags, 1);
        if (tx1 && rx1) {
            // Both dipoles take their length from txA in this block; rxA is not read.
            int aCount = listCount(p.txA);
            // The row of A and B is always below the row of M and N in number, so each pair of
            // rows is used once and its mirror image is not offered.
            for (int i = 1; i <= rowCount - 1; ++i)
                for (int j = i + 1; j <= rowCount; ++j)
                    for (int ai = 1; ai <= aCount; ++ai) {
                        int a = p.txA[static_cast<size_t>(ai)];
                        if (!usableLength(a, warned, reporter, source))
                            continue;
                        // The upper bound keeps p + a inside the row: 24 positions and a = 3 stop
                        // at 21. If a reaches the number of positions, the loop does not run at
                        // all.
                        for (int pp = 1; pp <= positionCount - a; ++pp)
                            for (int q = 1; q <= positionCount - a; ++q)
                                collector.offer(em.inside(i, pp), em.inside(i, pp + a), em.inside(j, q),
                                                em.inside(j, q + a), /*needB=*/true, /*needN=*/true);
                    }
        }
        if (tx1 && rx2) {
            int aCount = listCount(p.txA);
            for (int i = 1; i <= rowCount; ++i)
                for (int j = 1; j <= rowCount; ++j)
                    for (int k = 1; k <= rowCount; ++k) {
                        // j < k stops the same receiver pair from coming back with M and N
                        // swapped. The transmitter row must differ from both, so three rows give
                        // three choices: 1 with 2-3, 2 with 1-3 and 3 with 1-2.
                        if (j == i || k == i || !(j < k))
                            continue;
                        for (int ai = 1; ai <= aCount; ++ai) {
                            int a = p.txA[static_cast<size_t>(ai)];
                            if (!usableLength(a, warned, reporter, source))
                                continue;
                            for (int pp = 1; pp <= positionCount - a; ++pp)
                                for (int q = 1; q <= positionCount; ++q)
                                    collector.offer(em.inside(i, pp), em.inside(i, pp + a), em.inside(j, q),
                                                    em.inside(k, q), /*needB=*/true, /*needN=*/true);
                        }
                    }
        }
        if (tx2 && rx1) {
            // Here the transmitter spans two rows and needs no length, so the length of the
            // receiver dipole comes from rxA.
            int bCount = listCount(p.rxA);
            for (int i = 1; i <= rowCount; ++i)
                for (int j = 1; j <= rowCount; ++j)
                    for (int k = 1; k <= rowCount; ++k) {
                        // i < j fixes the order of A and B, and k has to be a third row. With
                        // fewer than three rows this block offers nothing.
                        if (!(i < j) || k == i || k == j)
                            continue;
                        for (int pp = 1; pp <= positionCount; ++pp)
                            for (int bi = 1; bi <= bCount; ++bi) {
                                int b = p.rxA[static_cast<size_t>(bi)];
                                if (!usableLength(b, warned, reporter, source))
                                    continue;
                                for (int q = 1; q <= positionCount - b; ++q)
                                    collector.offer(em.inside(i, pp), em.inside(j, pp), em.inside(k, q),
                                                    em.inside(k, q + b), /*needB=*/true, /*needN=*/true);
                            }
                    }
        }
        if (tx2 && rx2) {
            for (int i = 1; i <= rowCount; ++i)
                for (int j = 1; j <= rowCount; ++j)
                    for (int k = 1; k <= rowCount; ++k)
                        for (int l = 1; l <= rowCount; ++l) {
                            // All four rows must differ and both dipoles are taken in one order
                            // only. Four rows give six choices, because 1-2 against 3-4 and 3-4
                            // against 1-2 both count; fewer than four give none.
                            if (!(i < j) || !(k < l) || k == i || k == j || l == i || l == j)
                                continue;
                            for (int pp = 1; pp <= positionCount; ++pp)
                                for (int q = 1; q <= positionCount; ++q)
                                    collector.offer(em.inside(i, pp), em.inside(j, pp), em.inside(k, q),
                                                    em.inside(l, q), /*needB=*/true, /*needN=*/true);
                        }
        }
    });
}

// Both blocks need the first transmit flag, and the second transmit flag is not looked at because
// a single pole cannot span two rows. The receiver flags choose whether M and N lie in one row or
// across two.
void poleDipoleCrossSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                             const ElectrodeMatrix &em, const GenerationParameters &p, Reporter &reporter) {
    const char *source = "SequenzaPoloDipoloCross";
    trapped(reporter, source, [&] {
        Collector collector(list, electrodes, p.kLimit, /*image=*/true);
        const int rowCount = em.rowBound(), positionCount = em.positionBound();
        bool warned = false;
        if (flag(p.txFlags, 0) && flag(p.rxFlags, 0)) {
            int bCount = listCount(p.rxA);
            // In this block the pole is only placed in the lower-numbered row of each pair; the
            // block below puts it in any row outside the receiver pair.
            for (int i = 1; i <= rowCount - 1; ++i)
                for (int j = i + 1; j <= rowCount; ++j)
                    for (int bi = 1; bi <= bCount; ++bi) {
                        int b = p.rxA[static_cast<size_t>(bi)];
                        // Position loops run only for lengths of at least 1, which keeps N on a
                        // later position than M.
                        if (!usableLength(b, warned, reporter, source))
                            continue;
                        for (int pp = 1; pp <= positionCount; ++pp)
                            for (int q = 1; q <= positionCount - b; ++q)
                                collector.offer(em.inside(i, pp), 0, em.inside(j, q), em.inside(j, q + b),
                                                /*needB=*/false, /*needN=*/true);
                    }
        }
        if (flag(p.rxFlags, 1) && flag(p.txFlags, 0)) {
            for (int i = 1; i <= rowCount; ++i)
                for (int j = 1; j <= rowCount; ++j)
                    for (int k = 1; k <= rowCount; ++k) {
                        if (j == i || k == i || !(j < k))
                            continue;
                        for (int pp = 1; pp <= positionCount; ++pp)
                            for (int q = 1; q <= positionCount; ++q)
                                collector.offer(em.inside(i, pp), 0, em.inside(j, q), em.inside(k, q),
                                                /*needB=*/false,
                                                /*needN=*/true);
                    }
        }
    });
}

// Offers each electrode of a row against each electrode of every higher-numbered row: two rows of
// 24 positions give 576 candidates before the limit on K. No length or n list is read.
void polePoleCrossSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                           const ElectrodeMatrix &em, const GenerationParameters &p, Reporter &reporter) {
    trapped(reporter, "SequenzaPoloPoloCross", [&] {
        // Leaves only the lambda, so nothing is offered and no message is shown when either flag
        // is off.
        if (!flag(p.txFlags, 0) || !flag(p.rxFlags, 0))
            return;
        Collector collector(list, electrodes, p.kLimit, /*image=*/true);
        const int rowCount = em.rowBound(), positionCount = em.positionBound();
        for (int i = 1; i <= rowCount - 1; ++i)
            for (int j = i + 1; j <= rowCount; ++j)
                for (int pp = 1; pp <= positionCount; ++pp)
                    for (int q = 1; q <= positionCount; ++q)
                        collector.offer(em.inside(i, pp), 0, em.inside(j, q), 0, /*needB=*/false,
                                        /*needN=*/false);
    });
}

namespace {

// Decides which poles BoreholeWalk::offer passes on and which of the walks run() starts.
enum class Borehole { DipoleDipole, PoleDipole, PolePole };

// The multi-borehole walk. A failure of one candidate (a position beyond 16 bits) is reported once and the
// walk goes on; a full list ends it.
class BoreholeWalk {
public:
    // Keeps references to the matrix, the parameters and the reporter, so an object is good for
    // one run while these exist. In the initialisers em means the matrix parameter, not the em()
    // method below.
    BoreholeWalk(Borehole type, QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                 const ElectrodeMatrix &em, const BoreholeParameters &p, Reporter &reporter,
                 const char *source)
        : type_(type), em_(em), p_(p), reporter_(reporter), source_(source),
          collector_(list, electrodes, p.kLimit, /*image=*/true), rowCount_(em.rowBound()),
          positionCount_(em.positionBound()) {}

    // Reads the mode flags and counts, then starts a walk for each combination of vertical and
    // horizontal dipoles that is enabled. A matrix row stands for one borehole and a position for
    // a depth step in it.
    void run() {
        const bool v1 = flag(p_.txMode, 0), h1 = flag(p_.txMode, 1), v2 = flag(p_.rxMode, 0),
                   h2 = flag(p_.rxMode, 1);
        const bool common = flag(p_.cableFlags, 0), cross = flag(p_.cableFlags, 1);
        // With neither cable flag set, the walks combine positions freely instead of using n. With
        // both set, common and cross walks run for the same borehole in turn.
        const bool allPairs = !common && !cross;
        aCount_ = listCount(p_.a);
        // Pole-pole uses only the lengths, so its n lists are not even counted. For the other
        // types a list whose cable flag is off keeps a count of 0.
        if (type_ != Borehole::PolePole) {
            commonCount_ = common ? listCount(p_.commonN) : 0;
            crossCount_ = cross ? listCount(p_.crossN) : 0;
        }
        const bool dd = type_ == Borehole::DipoleDipole;
        if (v1 && v2)
            for (int i = 1; i <= rowCount_; ++i) {
                if (common)
                    verticalCommon(i);
                if (cross)
                    verticalCross(i);
                if (allPairs)
                    verticalAllPairs(i);
            }
        // A horizontal receiver needs both M and N, which rules out pole-pole. With only the
        // common flag set nothing happens here, as the receiver reaches into a second borehole.
        if (v1 && h2 && type_ != Borehole::PolePole)
            for (int i = 1; i <= rowCount_; ++i) {
                if (cross)
                    mixedTxVertical(i, /*allPairs=*/false);
                if (allPairs)
                    mixedTxVertical(i, /*allPairs=*/true);
            }
        // A horizontal transmitter needs both A and B, so only dipole-dipole gets here. All row
        // pairs are passed in; the called method drops those that are not in rising order.
        if (h1 && v2 && dd)
            for (int i = 1; i <= rowCount_; ++i)
                for (int i2 = 1; i2 <= rowCount_; ++i2) {
                    if (cross)
                        mixedTxHorizontal(i, i2, /*allPairs=*/false);
                    if (allPairs)
                        mixedTxHorizontal(i, i2, /*allPairs=*/true);
                }
        if (h1 && h2 && dd)
            for (int i = 1; i <= rowCount_; ++i)
                for (int i2 = 1; i2 <= rowCount_; ++i2) {
                    if (cross)
                        horizontalBoth(i, i2, /*allPairs=*/false);
                    if (allPairs)
                        horizontalBoth(i, i2, /*allPairs=*/true);
                }
        // Reported after the walks, so any number of skipped offsets gives one message. An error
        // raised during a walk leaves run() before this point.
        if (overflowed_)
            reporter_.show({Overflow, source_, runtimeDescription(Overflow)});
    }

private:
    int16_t em(int r, long c) const { return em_.inside(r, c); }

    // s = round(a x n) for n-list entry ni; false (noted once) when it leaves the 16-bit range.
    bool offset(double value, long &s) {
        double r = roundHalfEven(value);
        // The range is the same as in matrixCoordinate, but failure is returned rather than
        // raised, so that one bad n does not end the walk. s stays unset in that case, and callers
        // must skip the candidate.
        if (!(r >= -32768.0 && r <= 32767.0)) {
            overflowed_ = true;
            return false;
        }
        s = static_cast<long>(r);
        return true;
    }

    // ai counts from 1 to aCount_, because slot 0 of the list holds the count.
    int aAt(int ai) { return p_.a[static_cast<size_t>(ai)]; }

    // Candidate with the poles of the type: B and N dropped where the type has none.
    void offer(int a, int b, int m, int n) {
        // Callers may pass all four poles whatever the type, and the ones the type lacks are
        // replaced by 0 here. This lets verticalCross use one call for both dipole-dipole and
        // pole-dipole.
        switch (type_) {
        case Borehole::DipoleDipole:
            collector_.offer(a, b, m, n, /*needB=*/true, /*needN=*/true);
            break;
        case Borehole::PoleDipole:
            collector_.offer(a, 0, m, n, /*needB=*/false, /*needN=*/true);
            break;
        case Borehole::PolePole:
            collector_.offer(a, 0, m, 0, /*needB=*/false, /*needN=*/false);
            break;
        }
    }

    bool usable(int a) { return usableLength(a, warned_, reporter_, source_); }

    // Places all poles in one borehole. Depths beyond the last position go to inside() unclipped,
    // and the collector drops a candidate whose needed pole comes back as 0 or less.
    void verticalCommon(int i) {
        for (int ai = 1; ai <= aCount_; ++ai) {
            int a = aAt(ai);
            if (!usable(a))
                continue;
            for (int p = 1; p <= positionCount_; ++p) {
                // Without an n loop, pole-pole gives one candidate for each position and length,
                // with M at distance a.
                if (type_ == Borehole::PolePole) {
                    offer(em(i, p), 0, em(i, p + a), 0);
                    continue;
                }
                for (int ni = 1; ni <= commonCount_; ++ni) {
                    long s;
                    if (!offset(static_cast<double>(a) * p_.commonN[static_cast<size_t>(ni)], s))
                        continue;
                    // For a dipole-dipole s is the gap between B and M; for a pole-dipole it is
                    // the distance from A to M. With p = 1, a = 2 and n = 3, s is 6: the first
                    // gives B 3, M 9, N 11, the second M 7, N 9.
                    if (type_ == Borehole::DipoleDipole)
                        offer(em(i, p), em(i, p + a), em(i, p + a + s), em(i, p + 2 * a + s));
                    else
                        offer(em(i, p), 0, em(i, p + s), em(i, p + s + a));
                }
            }
        }
    }

    void verticalCross(int i) {
        // Starting at i + 1 uses each pair of boreholes once, with the transmitter in the
        // lower-numbered one. The last borehole has no partner left and adds nothing.
        for (int i2 = i + 1; i2 <= rowCount_; ++i2)
            for (int ai = 1; ai <= aCount_; ++ai) {
                int a = aAt(ai);
                if (!usable(a))
                    continue;
                for (int p = 1; p <= positionCount_; ++p) {
                    if (type_ == Borehole::PolePole) {
                        offer(em(i, p), 0, em(i2, p + a), 0);
                        continue;
                    }
                    for (int ni = 1; ni <= crossCount_; ++ni) {
                        long s;
                        if (!offset(static_cast<double>(a) * p_.crossN[static_cast<size_t>(ni)], s))
                            continue;
                        // The offset is measured from the depth of A, not of B, so n = 0 puts both
                        // dipoles at the same level in the two boreholes.
                        offer(em(i, p), em(i, p + a), em(i2, p + s), em(i2, p + s + a));
                    }
                }
            }
    }

    void verticalAllPairs(int i) {
        for (int i2 = i + 1; i2 <= rowCount_; ++i2)
            for (int ai = 1; ai <= aCount_; ++ai) {
                int a = aAt(ai);
                if (!usable(a))
                    continue;
                // Both loops stop a positions early, so p + a and q + a never pass the last
                // position.
                for (int p = 1; p <= positionCount_ - a; ++p)
                    for (int q = 1; q <= positionCount_ - a; ++q) {
                        // Pole-pole keeps the same loops but puts M at q + a: with 10 positions
                        // and a = 2, A runs over 1 to 8 and M over 3 to 10.
                        if (type_ == Borehole::PolePole)
                            offer(em(i, p), 0, em(i2, q + a), 0);
                        else
                            offer(em(i, p), em(i, p + a), em(i2, q), em(i2, q + a));
                    }
            }
    }

    // Tx vertical, Rx horizontal.
    void mixedTxVertical(int i, bool allPairs) {
        for (int i2 = 1; i2 <= rowCount_; ++i2)
            for (int i3 = 1; i3 <= rowCount_; ++i3) {
                // M's borehole always has the lower number of the two. All-pairs mode keeps the
                // transmitter apart from both; cross mode also accepts i2 == i, where M shares the
                // transmitter's borehole at another depth or the same one.
                if (!(i2 < i3) || i3 == i || (allPairs && i2 == i))
                    continue;
                // Neither pole distance depends on a here: B is absent and M and N lie across two
                // boreholes. Going through the length loop would offer the same set again for each
                // length.
                if (allPairs && type_ == Borehole::PoleDipole) {
                    for (int p = 1; p <= positionCount_; ++p)
                        for (int q = 1; q <= positionCount_; ++q)
                            offer(em(i, p), 0, em(i2, q), em(i3, q));
                    continue;
                }
                for (int ai = 1; ai <= aCount_; ++ai) {
                    int a = aAt(ai);
                    if (!usable(a))
                        continue;
                    for (int p = 1; p <= positionCount_; ++p) {
                        if (allPairs) {
                            for (int q = 1; q <= positionCount_; ++q)
                                offer(em(i, p), em(i, p + a), em(i2, q), em(i3, q));
                            continue;
                        }
                        for (int ni = 1; ni <= crossCount_; ++ni) {
                            long s;
                            if (!offset(static_cast<double>(a) * p_.crossN[static_cast<size_t>(ni)], s))
                                continue;
                            // M and N share one depth, shifted from A by a times n. For a
                            // pole-dipole the length still matters through this shift, although B
                            // is dropped.
                            offer(em(i, p), em(i, p + a), em(i2, p + s), em(i3, p + s));
                        }
                    }
                }
            }
    }

    // Tx horizontal, Rx vertical (dipole-dipole only).
    void mixedTxHorizontal(int i, int i2, bool allPairs) {
        for (int i3 = 1; i3 <= rowCount_; ++i3) {
            // i < i2 does not change inside the loop, so for a pair in the wrong order the whole
            // call does nothing. In cross mode the receiver borehole may be one of the
            // transmitter's two; in all-pairs mode it must be a third.
            if (!(i < i2) || (allPairs && (i3 == i || i3 == i2)))
                continue;
            if (allPairs) {
                // A and B lie across two boreholes, so the length a applies to the receiver dipole
                // only.
                for (int ai = 1; ai <= aCount_; ++ai) {
                    int a = aAt(ai);
                    if (!usable(a))
                        continue;
                    for (int p = 1; p <= positionCount_; ++p)
                        for (int q = 1; q <= positionCount_; ++q)
                            offer(em(i, p), em(i2, p), em(i3, q), em(i3, q + a));
                }
                continue;
            }
            for (int p = 1; p <= positionCount_; ++p)
                for (int ai = 1; ai <= aCount_; ++ai) {
                    int a = aAt(ai);
                    if (!usable(a))
                        continue;
                    for (int ni = 1; ni <= crossCount_; ++ni) {
                        long s;
                        if (!offset(static_cast<double>(a) * p_.crossN[static_cast<size_t>(ni)], s))
                            continue;
                        offer(em(i, p), em(i2, p), em(i3, p + s), em(i3, p + s + a));
                    }
                }
        }
    }

    // Tx horizontal, Rx horizontal (dipole-dipole only); the depth offset is n itself.
    void horizontalBoth(int i, int i2, bool allPairs) {
        for (int i3 = 1; i3 <= rowCount_; ++i3)
            for (int i4 = 1; i4 <= rowCount_; ++i4) {
                // Both dipoles are taken with their boreholes in rising order, so swapping A and B
                // or M and N does not produce a second entry.
                if (!(i < i2) || !(i3 < i4))
                    continue;
                // All-pairs mode needs four separate boreholes. Cross mode does not, so both
                // dipoles may lie in the same two boreholes at different depths.
                if (allPairs && (i3 == i || i3 == i2 || i4 == i || i4 == i2))
                    continue;
                for (int p = 1; p <= positionCount_; ++p) {
                    if (allPairs) {
                        for (int q = 1; q <= positionCount_; ++q)
                            offer(em(i, p), em(i2, p), em(i3, q), em(i4, q));
                        continue;
                    }
                    for (int ni = 1; ni <= crossCount_; ++ni) {
                        long s;
                        // Neither dipole has a length along the borehole, so there is no a to
                        // multiply by: n = 2.5 shifts the receivers by 2 positions, after rounding
                        // to even.
                        if (!offset(p_.crossN[static_cast<size_t>(ni)], s))
                            continue;
                        offer(em(i, p), em(i2, p), em(i3, p + s), em(i4, p + s));
                    }
                }
            }
    }

    Borehole type_;
    const ElectrodeMatrix &em_;
    const BoreholeParameters &p_;
    Reporter &reporter_;
    const char *source_;
    Collector collector_;
    int rowCount_, positionCount_;
    // These stay 0 until run() fills them, and a count left at 0 makes the loops over that list do
    // nothing.
    int aCount_ = 0, commonCount_ = 0, crossCount_ = 0;
    // Both flags live for one run and limit their message to a single appearance, whichever walk
    // meets the condition first.
    bool warned_ = false, overflowed_ = false;
};

// Creates the walk inside the trapped block, so errors from building it and from running it are
// handled alike. The same source name goes to trapped and to the walk's own messages.
void boreholeGenerator(Borehole type, const char *source, QuadrupoleList &list,
                       const std::vector<ElectrodeRecord> &electrodes, const ElectrodeMatrix &em,
                       const BoreholeParameters &p, Reporter &reporter) {
    trapped(reporter, source, [&] { BoreholeWalk(type, list, electrodes, em, p, reporter, source).run(); });
}

} // namespace

void dipoleDipoleMbsSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                             const ElectrodeMatrix &matrix, const BoreholeParameters &p, Reporter &reporter) {
    boreholeGenerator(Borehole::DipoleDipole, "SequenzaDipoloDipoloMBS", list, electrodes, matrix, p,
                      reporter);
}
void poleDipoleMbsSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                           const ElectrodeMatrix &matrix, const BoreholeParameters &p, Reporter &reporter) {
    boreholeGenerator(Borehole::PoleDipole, "SequenzaPoloDipoloMBS", list, electrodes, matrix, p, reporter);
}
void polePoleMbsSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                         const ElectrodeMatrix &matrix, const BoreholeParameters &p, Reporter &reporter) {
    boreholeGenerator(Borehole::PolePole, "SequenzaPoloPoleMBS", list, electrodes, matrix, p, reporter);
}

// Only grid mode uses the grid cells; any other mode builds from the cables. That includes
// MatrixGroups, which generateMbsSequence leaves in the model. The list {0} has a count of 0,
// meaning no groups are named.
ElectrodeMatrix createSurfaceMatrix(const SequencerModel &model, bool commonCable, const GridCells &grid) {
    return model.electrodeMatrixMode == MatrixGrid
               ? createElectrodeMatrix(model, MatrixGrid, {0}, commonCable, grid)
               : createElectrodeMatrix(model, MatrixCables, {0}, commonCable);
}

void generateSequence(SequencerModel &model, const SurfaceRequest &request, SurfaceLists &lists,
                      const GridCells &grid, Reporter &reporter) {
    trapped(reporter, "CreaSequenza", [&] {
        // The electrodes must exist before a matrix or a geometric factor can use them, so they
        // are made here if the model does not have valid ones yet.
        if (model.electrodeArrayValid == 0)
            generateElectrodes(model, reporter);
        GenerationParameters p;
        p.txFlags = request.txFlags;
        p.rxFlags = request.rxFlags;
        p.kLimit = toSingle(readNumber(request.kText));
        // Each text is parsed in its own trapped block, so a bad one is reported and the others
        // are still read. The lists belong to the caller, and after a failure p takes whatever
        // they hold at that point.
        trapped(reporter, "String2ArrayInt",
                [&] { stringToIntArray(trimBlanks(request.txAText), lists.txA); });
        trapped(reporter, "String2ArrayInt",
                [&] { stringToIntArray(trimBlanks(request.rxAText), lists.rxA); });
        trapped(reporter, "String2ArraySng", [&] { stringToFloatArray(request.nLText, lists.nL); });
        p.txA = lists.txA;
        p.rxA = lists.rxA;
        p.nL = lists.nL;
        bool any = false;
        for (bool t : request.types)
            any = any || t;
        // Raised before any matrix is built or line added, but the electrodes and the parsed lists
        // are already updated by then.
        if (!any)
            raiseUser(CodeNoArrayType, "Please select an array type using the buttons.");
        using Generator = void (*)(QuadrupoleList &, const std::vector<ElectrodeRecord> &,
                                   const ElectrodeMatrix &, const GenerationParameters &, Reporter &);
        // The index is the place of the type in request.types, so both tables must keep this
        // order. Places 3 and 6 have no generator.
        const Generator common[7] = {polePoleSequence, poleDipoleSequence, dipoleDipoleSequence,
                                     nullptr,          wennerSequence,     wennerSchlumbergerSequence,
                                     nullptr};
        // The Wenner entries are the same as in the other table: these two types use surfaceWalk,
        // and with it the surface geometric factor, in both cable modes.
        const Generator cross[7] = {polePoleCrossSequence,
                                    poleDipoleCrossSequence,
                                    dipoleDipoleCrossSequence,
                                    nullptr,
                                    wennerSequence,
                                    wennerSchlumbergerSequence,
                                    nullptr};
        for (int type = 0; type < 7; ++type) {
            if (!request.types[type])
                continue;
            // Each type has its own trapped block, so a failure in one does not keep the next from
            // running.
            trapped(reporter, "GeneraSequenza", [&] {
                ElectrodeMatrix matrix = createSurfaceMatrix(model, request.commonCable, grid);
                // The header is added only to an empty list. A list that already has lines is
                // extended, so repeated requests add up.
                if (model.quadrupoleList.empty())
                    model.quadrupoleList.addHeader();
                Generator g = request.commonCable ? common[type] : cross[type];
                if (g)
                    g(model.quadrupoleList, model.electrodeArray, matrix, p, reporter);
            });
        }
        model.quadrupoleArrayValid = 1;
        if (!buildQuadrupoleTable(model, reporter))
            raiseUser(CodeSurfaceCreateProblem, kProblemCreating);
    });
}

void generateMbsSequence(SequencerModel &model, const BoreholeRequest &request, BoreholeLists &lists,
                         Reporter &reporter) {
    // Set outside the trapped block, before anything can fail, and it stays in the model
    // afterwards.
    model.electrodeMatrixMode = MatrixGroups;
    trapped(reporter, "CreaSequenzaMBS", [&] {
        if (model.electrodeArrayValid == 0)
            generateElectrodes(model, reporter);
        trapped(reporter, "String2ArrayInt", [&] { stringToIntArray(request.aText, lists.a); });
        trapped(reporter, "String2ArraySng", [&] { stringToFloatArray(request.commonNText, lists.commonN); });
        trapped(reporter, "String2ArraySng", [&] { stringToFloatArray(request.crossNText, lists.crossN); });
        // The text must match exactly, capitals included, once outer blanks are removed. The list
        // is then written out in count-first form: three cables give {3, 1, 2, 3}, hence the size
        // of one more than the number of cables.
        if (trimBlanks(request.groupText) == "All Cables") {
            IntList all(static_cast<size_t>(model.cableCounts.cables) + 1);
            all[0] = model.cableCounts.cables;
            for (int c = 1; c <= model.cableCounts.cables; ++c)
                all[static_cast<size_t>(c)] = static_cast<int16_t>(c);
            lists.group = std::move(all);
        } else {
            trapped(reporter, "String2ArrayInt", [&] { stringToIntArray(request.groupText, lists.group); });
        }
        BoreholeParameters p;
        p.a = lists.a;
        p.commonN = lists.commonN;
        p.crossN = lists.crossN;
        p.txMode = request.txMode;
        p.rxMode = request.rxMode;
        p.cableFlags = request.cableFlags;
        p.kLimit = static_cast<float>(readNumber(request.kText));
        // A list that never parsed counts as empty.
        if (p.a.empty())
            p.a = {0};
        // {0} is a list with a count of 0. listCount accepts it and returns 0, whereas a list with
        // no slot 0 would fail its index check and end the walk.
        if (p.commonN.empty())
            p.commonN = {0};
        if (p.crossN.empty())
            p.crossN = {0};
        // The order here sets the meaning of type in the loop below; it is not the order of the
        // Borehole enum.
        const bool ticked[3] = {request.polePole, request.poleDipole, request.dipoleDipole};
        if (!ticked[0] && !ticked[1] && !ticked[2])
            raiseUser(CodeNoArrayType, "Please select an array type using the buttons.");
        for (int type = 0; type < 3; ++type) {
            if (!ticked[type])
                continue;
            ElectrodeMatrix matrix;
            // The matrix is declared outside so that the lambda can fill it. If building it fails,
            // this type is skipped before the header is added, and the next type is tried.
            if (!trapped(reporter, "GeneraSequenzaMBS", [&] {
                    matrix = createElectrodeMatrix(model, MatrixGroups, lists.group, /*commonCable=*/false);
                }))
                continue;
            if (model.quadrupoleList.empty())
                model.quadrupoleList.addHeader();
            if (type == 0)
                polePoleMbsSequence(model.quadrupoleList, model.electrodeArray, matrix, p, reporter);
            else if (type == 1)
                poleDipoleMbsSequence(model.quadrupoleList, model.electrodeArray, matrix, p, reporter);
            else
                dipoleDipoleMbsSequence(model.quadrupoleList, model.electrodeArray, matrix, p, reporter);
        }
        // Reached even if a type failed, since each one deals with its own errors. Lines appended
        // before such a failure are still in the list when the table is built.
        model.quadrupoleArrayValid = 1;
        if (!buildQuadrupoleTable(model, reporter))
            raiseUser(CodeBoreholeCreateProblem, kProblemCreating);
    });
}

} // namespace quarvo::seq
