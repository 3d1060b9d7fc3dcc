// Whole RUNINVERSION runs, timed against a forward model of the same survey in the same process.
//
// The line survey (the default): 96 surface electrodes 5 m apart on one line, about 3,500 dipole-dipole,
// Wenner and gradient quadrupoles, the mesh, starting model and plot settings from UPDATESETTINGS MESH,
// MODEL and INVERSION as a new user gets them; the data are the engine's forward model of a layered
// ground with a conductive lens, with 3 % of noise (and the noise model set to 3 %). `--half` takes 48
// electrodes and the quadrupoles that fit on them.
//
// The two-layer line survey (`--survey layered`): the same line with about 3,400 dipole-dipole and
// Wenner-Schlumberger quadrupoles of several spacings over a conductive top (5 to 10 ohm-m) on 30 to
// 40 ohm-m, 3 % of noise, the settings as for the line survey; its first iteration tries two roughness
// factors and goes back to the first. The table adds, per outer iteration, each forward solve with its
// electrode solves, their mean PCG iterations and their share of a forward model's, and the inner
// iterations.
//
// The grid survey (`--survey grid`): eight lines of 32 surface electrodes 2 m apart and 4 m apart, about
// 5,000 dipole-dipole and Wenner quadrupoles along the lines and dipole-dipole across them, on a mesh of
// about 100,000 cells of 1 m (default pads), a conductive block in a uniform ground with 2 % of noise;
// `--small` is a quarter of it.
//
// Each thread count runs in a process of its own (the worker limit is fixed by a process's first batch):
// the child times one forward model (the median of three), then inverts and prints, per outer iteration,
// where the time went (forward models, the J v and J^T u products, the diagonal of J^T W^2 J, the inner
// solves without their products); the parent adds the child's peak memory, the electrode solves and
// their mean iteration count (from the FME lines), the load average of the machine, and compares each run
// with the forward model measured in it and with the run on the fewest threads.
//
//   inversion_bench [--survey line|grid|layered] [--half] [--small] [--threads 1,4,8] [--models <folder>]
//                   [--tolerance <forw_tolerance>]
//   inversion_bench --run <threads> ...      (one child run)
//   inversion_bench --run <threads> --products [--half] [--repeats <n>] [--true-model]   (the Jacobian
//                   products alone, the median and the best of n runs, five unless told,
//                   with each one's work and rates against the streaming read of the kept fields and the
//                   multiply-add peak, both measured on the same threads in the same run; on the starting
//                   model, or on the line's true model, as a later iteration's: a ground that is not
//                   uniform has interfaces, whose images the products then take too)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/config/settings.h"
#include "engine/config/updaters.h"
#include "engine/core/messagepaths.h"
#include "engine/inversion/commands/commands.h"
#include "engine/inversion/prepare.h"
#include "engine/mesh/commands/generate.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/forward.h"
#include "engine/solver/jacobian.h"
#include "engine/solver/workspace.h"
#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

enum class BenchSurvey { Line, Grid, Layered };

struct BenchOptions {
    BenchSurvey survey = BenchSurvey::Line;
    bool line = true;       // a line survey (line or layered), else the grid survey
    bool reduced = false;   // --half (line) or --small (grid)
    bool products = false;  // --products: the three Jacobian products alone, on the starting model
    bool trueModel = false; // --true-model: the products on the line's true model, with its interfaces
    int repeats = 5;        // --repeats <n>: the runs of each product in --products (the median and the best)
    std::string models;     // --models <folder>: each run writes its final model there, to compare builds
    std::string tolerance;  // --tolerance <forw_tolerance>: another tolerance of the forward solves
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CPU seconds of the whole process, all its threads: less disturbed by other work on the machine than
// the wall time.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void addElectrode(ElectrodeSet &set, double x, double y, std::int64_t cable, std::int64_t number) {
    const std::uint8_t one = 1, zero = 0;
    const double z = 0;
    set.addElectrode(x, y, z, z, one, one, zero, zero, cable, number, zero, zero);
}

void addQuadrupole(Dataset &data, std::int64_t a, std::int64_t b, std::int64_t m, std::int64_t n,
                   double k = 1) {
    const double absent = -1;
    const std::uint8_t used = 0;
    data.addQuadrupole(a, b, m, n, k, used, absent, absent, absent, absent, absent);
}

// ---- the grid survey ----

// The survey and the settings of the mesh; `small` is a quarter of it for a quick look.
void buildGridSurvey(bool small) {
    const int lines = small ? 4 : 8, perLine = small ? 16 : 32;
    EngineSettings &s = engineSettings();
    s.flatGrid = true;
    s.dimGridX = s.dimGridY = s.dimGridZ = {1.0};
    s.foregroundXMin = 0;
    s.foregroundXMax = {2.0 * (perLine - 1)};
    s.foregroundYMin = 0;
    s.foregroundYMax = {4.0 * (lines - 1)};
    s.foregroundZMin = small ? -6 : -12;
    s.foregroundZMax = {0.0};
    s.depthOfInvestigation = {small ? 6.0 : 12.0};
    ElectrodeSet &electrodes = globalElectrodes();
    for (int l = 0; l < lines; ++l) {
        electrodes.cableNames.append(WString(("L" + std::to_string(l + 1)).c_str()));
        for (int e = 0; e < perLine; ++e)
            addElectrode(electrodes, 2.0 * e, 4.0 * l, l, e);
    }
    Dataset &data = globalDataset();
    for (int l = 0; l < lines; ++l) {
        const int o = l * perLine;
        for (int a = 1; a <= 3; ++a) // dipole-dipole, dipoles of 1 to 3 steps
            for (int n = 1; n <= (a == 3 ? 4 : 6); ++n)
                for (int e = 0; e + a * (n + 2) < perLine; ++e)
                    addQuadrupole(data, o + e, o + e + a, o + e + a * (n + 1), o + e + a * (n + 2));
        for (int w = 1; w <= 8; ++w) // Wenner
            for (int e = 0; e + 3 * w < perLine; ++e)
                addQuadrupole(data, o + e, o + e + 3 * w, o + e + w, o + e + 2 * w);
        if (l + 1 < lines) // dipole-dipole across to the next line
            for (int k = 0; k <= 3; ++k)
                for (int e = 0; e + k + 1 < perLine; ++e)
                    addQuadrupole(data, o + e, o + e + 1, o + perLine + e + k, o + perLine + e + k + 1);
    }
    // A conductive block under the middle of the survey.
    const double xm = perLine - 1.0, ym = 2.0 * (lines - 1);
    s.resAnomalyBoxes.appendColumn({0, xm - 4, xm + 4, ym - 4, ym + 4, -5, -2, 10});
    s.backgroundRes = {100.0};
}

// ---- the line survey ----

constexpr double kLineSpacing = 5.0;

// Geometric factor of surface electrodes at positions a, b, m, n along the line.
double lineFactor(int a, int b, int m, int n) {
    auto inv = [](int p, int q) { return 1.0 / (kLineSpacing * std::abs(p - q)); };
    return 2 * std::numbers::pi / (inv(a, m) - inv(a, n) - inv(b, m) + inv(b, n));
}

// A quadrupole with a positive geometric factor (M and N swapped where it would be negative).
void addLineQuadrupole(Dataset &data, int a, int b, int m, int n) {
    double k = lineFactor(a, b, m, n);
    if (k < 0) {
        std::swap(m, n);
        k = -k;
    }
    addQuadrupole(data, a, b, m, n, k);
}

// The electrodes and quadrupoles; the noise model of the data (3 %). Both line surveys have
// dipole-dipole quadrupoles of dipoles of 1 to 4 steps, n = 1 to 6; the line survey adds Wenner and
// gradient quadrupoles, the two-layer one Wenner-Schlumberger quadrupoles (a = 1 to 3 steps, n = 1 to 6:
// A, M = A + n a, N = M + a, B = N + n a).
void buildLineSurvey(bool half, bool layered) {
    const int count = half ? 48 : 96;
    ElectrodeSet &electrodes = globalElectrodes();
    electrodes.cableNames.append(WString("L1"));
    for (int e = 0; e < count; ++e)
        addElectrode(electrodes, kLineSpacing * e, 0, 0, e);
    Dataset &data = globalDataset();
    for (int a = 1; a <= 4; ++a)
        for (int n = 1; n <= 6; ++n)
            for (int e = 0; e + a * (n + 2) < count; ++e)
                addLineQuadrupole(data, e, e + a, e + a * (n + 1), e + a * (n + 2));
    engineSettings().resNoisePercent = 3;
    if (layered) {
        for (int a = 1; a <= 3; ++a)
            for (int n = 1; n <= 6; ++n)
                for (int e = 0; e + a * (2 * n + 1) < count; ++e)
                    addLineQuadrupole(data, e, e + a * (2 * n + 1), e + a * n, e + a * (n + 1));
        return;
    }
    for (int w = 1; w <= 15; ++w) // Wenner, a = 1 to 15 steps
        for (int e = 0; e + 3 * w < count; ++e)
            addLineQuadrupole(data, e, e + 3 * w, e + w, e + 2 * w);
    // Gradient: current dipoles of 24 steps every 6 and of 48 every 12, potential dipoles of one step
    // between them.
    for (int spread : {24, 48})
        for (int e = 0; e + spread < count; e += spread / 4)
            for (int m = e + 1; m + 1 < e + spread; ++m)
                addLineQuadrupole(data, e, e + spread, m, m + 1);
}

// Every cell's conductivity from resistivityAt(x, y, z) at its centre; false when the mesh has no model.
template <class Resistivity> bool setModel(Mesh &mesh, Resistivity resistivityAt) {
    const std::size_t cells = mesh.cx * mesh.cy * mesh.cz;
    if (mesh.conductivity.count() != cells)
        return false;
    for (std::size_t k = 0; k < mesh.cz; ++k)
        for (std::size_t j = 0; j < mesh.cy; ++j)
            for (std::size_t i = 0; i < mesh.cx; ++i) {
                const std::size_t lo = mesh.cornerNodeColumn(i, j, k, 0),
                                  hi = mesh.cornerNodeColumn(i, j, k, 7);
                auto centre = [&](std::size_t axis) {
                    return (mesh.nodes(axis, lo) + mesh.nodes(axis, hi)) / 2;
                };
                mesh.conductivity[mesh.cellColumn(i, j, k)] =
                    1 / resistivityAt(centre(0), centre(1), centre(2));
            }
    return true;
}

// The true model on the cells: 150 ohm-m over 50 ohm-m from 6 m down and 300 ohm-m from 20 m down,
// with a lens of 10 ohm-m under the middle of the line (centre 15 m deep, 80 m long, 12 m thick,
// 60 m wide across the line).
bool setLineModel(Mesh &mesh, int electrodes) {
    const double middle = kLineSpacing * (electrodes - 1) / 2;
    return setModel(mesh, [middle](double x, double y, double z) {
        const double u = (x - middle) / 40, v = (z + 15) / 6;
        if (u * u + v * v < 1 && std::abs(y) < 30)
            return 10.0;
        return z > -6 ? 150.0 : z > -20 ? 50.0 : 300.0;
    });
}

// ---- the two-layer line survey ----

// The true model of the two-layer survey: a conductive top of 5 to 10 ohm-m, 3 to 7 m thick, over 30 to
// 40 ohm-m, each varying slowly along the line as a field site's layers do.
bool setLayeredModel(Mesh &mesh) {
    return setModel(mesh, [](double x, double, double z) {
        const double phase = 2 * std::numbers::pi * x / 70;
        const double top = 7.5 + 2.5 * std::sin(phase), bottom = 35 + 5 * std::sin(phase / 1.9 + 1);
        const double depth = 5 + 2 * std::sin(phase / 1.3 + 2);
        return z > -depth ? top : bottom;
    });
}

// A number of a normal distribution (mean 0, deviation 1) from a fixed sequence.
double normalNoise(std::uint64_t &seed) {
    auto uniform = [&seed] {
        seed = (16807 * seed) % 2147483647;
        return (static_cast<double>(seed) + 0.5) / 2147483647;
    };
    const double u = uniform(), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
}

// ---- one child run ----

// A checksum of a vector's bits, to compare builds.
unsigned long long checksum(const DoubleVector &v) {
    unsigned long long h = 1469598103934665603ull;
    for (std::size_t i = 0; i < v.count(); ++i) {
        unsigned long long bits = 0;
        __builtin_memcpy(&bits, &v[i], sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

double loadAverage();

// ---- the machine's limits, measured on the products' threads ----

// Runs body(t) on `threads` threads at once and answers the wall seconds of the slowest.
template <class Body> double onThreads(int threads, Body body) {
    std::vector<std::thread> pool;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&body, t] { body(t); });
    for (std::thread &thread : pool)
        thread.join();
    return seconds(start);
}

typedef double Wide8 __attribute__((vector_size(64)));

// The sum of n doubles read once in order, eight side by side: a streaming read.
template <int Unused> [[gnu::always_inline]] inline double streamSum(const double *from, std::size_t n) {
    Wide8 s0 = {}, s1 = {};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Wide8 a, b;
        __builtin_memcpy(&a, from + i, sizeof a);
        __builtin_memcpy(&b, from + i + 8, sizeof b);
        s0 += a;
        s1 += b;
    }
    double sum = 0;
    for (; i < n; ++i)
        sum += from[i];
    for (int l = 0; l < 8; ++l)
        sum += s0[l] + s1[l];
    return sum;
}
[[gnu::target("avx512f")]] double streamSum512(const double *from, std::size_t n) {
    return streamSum<0>(from, n);
}
[[gnu::target("avx")]] double streamSum256(const double *from, std::size_t n) {
    return streamSum<1>(from, n);
}

// Bytes per second of a streaming read of the given rows (the kept fields), split among the threads by
// rows: the best of five.
double streamRate(int threads, const std::vector<const DoubleMatrix *> &fields) {
    std::vector<std::pair<const double *, std::size_t>> rows;
    double bytes = 0;
    for (const DoubleMatrix *m : fields)
        for (std::size_t r = 0; r < m->rows(); ++r) {
            rows.push_back({m->rowData(r), m->columns()});
            bytes += static_cast<double>(m->columns()) * sizeof(double);
        }
    const bool avx512 = __builtin_cpu_supports("avx512f"), avx = __builtin_cpu_supports("avx");
    std::vector<double> sink(static_cast<std::size_t>(threads), 0.0);
    double best = 1e30;
    for (int repeat = 0; repeat < 5; ++repeat)
        best = std::min(best, onThreads(threads, [&](int t) {
                            double sum = 0;
                            for (std::size_t r = static_cast<std::size_t>(t); r < rows.size();
                                 r += static_cast<std::size_t>(threads))
                                sum += avx512 ? streamSum512(rows[r].first, rows[r].second)
                                       : avx  ? streamSum256(rows[r].first, rows[r].second)
                                              : streamSum<2>(rows[r].first, rows[r].second);
                            sink[static_cast<std::size_t>(t)] = sum;
                        }));
    double all = 0;
    for (double v : sink)
        all += v;
    std::printf("BENCH stream %.0f bytes %.4f s (checksum %g)\n", bytes, best, all);
    return bytes / best;
}

typedef double Wide4 __attribute__((vector_size(32)));
typedef double Wide2 __attribute__((vector_size(16)));

// Twelve independent multiply-add chains of vectors V (as wide as the unit that runs them, so that the twelve
// chains and the two constants stay in registers: sixteen on the 128- and 256-bit units), `rounds` times:
// with the processor's fused multiply-add when it has one (the compiler contracts a * b + c here), two
// operations per lane each.
template <class V> [[gnu::always_inline]] inline double multiplyAddChains(std::size_t rounds) {
    constexpr int kLanesOfV = static_cast<int>(sizeof(V) / sizeof(double));
    V acc[12];
    for (int c = 0; c < 12; ++c)
        acc[c] = V{} + 1.0 + 0.01 * c;
    const V m = V{} + 0.9999999, a = V{} + 1e-7;
    for (std::size_t r = 0; r < rounds; ++r)
#pragma GCC unroll 12
        for (int c = 0; c < 12; ++c)
            acc[c] = acc[c] * m + a;
    double sum = 0;
    for (int c = 0; c < 12; ++c)
        for (int l = 0; l < kLanesOfV; ++l)
            sum += acc[c][l];
    return sum;
}
[[gnu::target("avx512f,fma")]] double multiplyAdd512(std::size_t rounds) {
    return multiplyAddChains<Wide8>(rounds);
}
[[gnu::target("avx2,fma")]] double multiplyAdd256(std::size_t rounds) {
    return multiplyAddChains<Wide4>(rounds);
}
double multiplyAdd128(std::size_t rounds) {
    return multiplyAddChains<Wide2>(rounds);
}

// Floating-point operations per second of the widest multiply-add units on the threads: the best of five.
double multiplyAddPeak(int threads) {
    constexpr std::size_t kRounds = 20'000'000;
    const bool avx512 = __builtin_cpu_supports("avx512f"),
               avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    std::vector<double> sink(static_cast<std::size_t>(threads), 0.0);
    double best = 1e30;
    for (int repeat = 0; repeat < 5; ++repeat)
        best = std::min(best, onThreads(threads, [&](int t) {
                            sink[static_cast<std::size_t>(t)] = avx512 ? multiplyAdd512(kRounds)
                                                                : avx2 ? multiplyAdd256(kRounds)
                                                                       : multiplyAdd128(kRounds);
                        }));
    const double lanes = avx512 ? 8 : avx2 ? 4 : 2;
    const double flops = 2.0 * 12 * lanes * static_cast<double>(kRounds) * threads;
    std::printf("BENCH peak %s %.0f flops %.4f s (checksum %g)\n",
                avx512 ? "avx512-fma"
                : avx2 ? "avx2-fma"
                       : "sse2",
                flops, best, sink[0]);
    return flops / best;
}

// J v, J^T u and the diagonal on the fields of a full forward model of the starting model, each five
// times: the median wall and CPU seconds of each, and a checksum of its result. Then each product's work,
// its rates and the machine's two limits measured on the same threads: the streaming read of the kept
// fields and the peak of the multiply-add units; the limit that binds is the one that allows the longer
// time, and the ratio is the product's time over that.
int timeProducts(JobContext &job, int threads, int repeats, const Mesh &mesh, Dataset &data) {
    if (!runForwardCommand(job))
        return 1;
    const SurveyProblem survey = globalSurveyProblem();
    const DoubleVector &t = mesh.conductivity;
    DoubleVector v, u, w;
    if (!v.allocate(t.count()) || !u.allocate(data.count) || !w.allocate(data.count))
        return 1;
    for (std::size_t c = 0; c < v.count(); ++c)
        v[c] = std::sin(0.001 * static_cast<double>(c));
    for (std::size_t d = 0; d < data.count; ++d) {
        u[d] = std::cos(0.01 * static_cast<double>(d));
        w[d] = 1 + 0.5 * std::sin(static_cast<double>(d));
    }
    JacobianThreads jt;
    jt.coreCount = static_cast<std::uint64_t>(threads);
    const char *names[] = {"Jv", "JTu", "diagonal"};
    double wallOf[3] = {}, cpuOf[3] = {};
    for (int which = 0; which < 3; ++which) {
        std::vector<double> wall, cpu;
        DoubleVector out;
        for (int repeat = 0; repeat < repeats; ++repeat) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = processCpuSeconds();
            bool ok = which == 0   ? jacobianTimesVector(survey, t, v, out, jt)
                      : which == 1 ? jacobianTransposeTimesVector(survey, u, t, out, jt)
                                   : jacobianDiagonal(survey, w, t, out, jt);
            if (!ok)
                return 1;
            wall.push_back(seconds(start));
            cpu.push_back(processCpuSeconds() - cpuStart);
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        const std::size_t median = wall.size() / 2;
        wallOf[which] = wall[median];
        cpuOf[which] = cpu[median];
        std::printf("BENCH product %s %.4f %.4f %016llx best %.4f %.4f\n", names[which], wall[median],
                    cpu[median], checksum(out), wall[0], cpu[0]);
    }
    JacobianWork work;
    if (!jacobianWork(survey, work, jt))
        return 1;
    const SolverWorkspace &workspace = globalWorkspace();
    std::vector<const DoubleMatrix *> fields{&workspace.potentials};
    if (!workspace.pointSourceFields)
        fields.push_back(&workspace.readingFields);
    const double stream = streamRate(threads, fields), peak = multiplyAddPeak(threads);
    std::printf("\nlimits on %d threads: streaming read %.1f GB/s, multiply-add peak %.1f GFlop/s; load "
                "average %.1f\n",
                threads, stream / 1e9, peak / 1e9, loadAverage());
    std::printf("  product    wall s    CPU s   GFlop    MB     GFlop/s  GB/s   at peak s  at stream s  "
                "binds   ratio\n");
    const ProductWork *each[3] = {&work.timesVector, &work.transposeTimesVector, &work.diagonal};
    for (int which = 0; which < 3; ++which) {
        const ProductWork &pw = *each[which];
        const double atPeak = pw.flops / peak, atStream = pw.bytes / stream, time = wallOf[which];
        const double binding = std::max(atPeak, atStream);
        std::printf("  %-9s %7.4f %8.4f %7.2f %7.0f %9.2f %6.2f %10.4f %11.4f  %-7s %6.1f\n", names[which],
                    time, cpuOf[which], pw.flops / 1e9, pw.bytes / 1e6, pw.flops / time / 1e9,
                    pw.bytes / time / 1e9, atPeak, atStream, atPeak >= atStream ? "flops" : "memory",
                    time / binding);
    }
    std::printf("  inner iteration (Jv + JTu): %.4f s wall, %.4f CPU s\n", wallOf[0] + wallOf[1],
                cpuOf[0] + cpuOf[1]);
    return 0;
}

// Data, then the inversion; the lines for the parent start with "BENCH ".
int runOnce(int threads, const BenchOptions &bench, const fs::path &folder) {
    EngineSettings &s = engineSettings();
    s.pcNumCore = threads;
    MessagePaths::setOutputBase(WString((folder / "bench.data").string().c_str()));
    JobContext job;
    ElectrodeSet &electrodes = globalElectrodes();
    Dataset &data = globalDataset();
    Mesh &mesh = globalMesh();
    if (bench.line) {
        buildLineSurvey(bench.reduced, bench.survey == BenchSurvey::Layered);
        std::int32_t group = 1;
        if (!updateSettings(job, group, electrodes, data))
            return 1;
    } else {
        buildGridSurvey(bench.reduced);
    }
    if (!generateMesh(job, globalTopography(), electrodes, mesh))
        return 1;
    if (bench.survey == BenchSurvey::Line && !setLineModel(mesh, static_cast<int>(electrodes.count)))
        return 1;
    if (bench.survey == BenchSurvey::Layered && !setLayeredModel(mesh))
        return 1;
    // One forward model of the true model, the median of three runs (one when only the products are timed).
    std::vector<double> forwardTimes;
    const double forwardCpuStart = processCpuSeconds();
    const int forwardRuns = bench.products ? 1 : 3;
    for (int repeat = 0; repeat < forwardRuns; ++repeat) {
        const auto forwardStart = std::chrono::steady_clock::now();
        if (!runForwardCommand(job))
            return 1;
        forwardTimes.push_back(seconds(forwardStart));
    }
    const double forwardCpu = (processCpuSeconds() - forwardCpuStart) / forwardRuns;
    std::sort(forwardTimes.begin(), forwardTimes.end());
    const double forward = forwardTimes[forwardTimes.size() / 2];
    std::uint64_t seed = 1;
    for (std::size_t q = 0; q < data.count; ++q) {
        const double noise = bench.line ? 0.03 * normalNoise(seed) : [&seed] {
            seed = (16807 * seed) % 2147483647;
            return 0.02 * (2.0 * static_cast<double>(seed) / 2147483647 - 1);
        }();
        data.resistance[q] = globalWorkspace().calcResistance[q] * (1 + noise);
    }
    if (bench.line) {
        std::int32_t model = 2, inversion = 4;
        if (!updateSettings(job, model, electrodes, data) ||
            !updateSettings(job, inversion, electrodes, data))
            return 1;
    }
    s.resAnomalyBoxes = DoubleMatrix();
    mesh.clear();
    globalWorkspace().clear();
    if (!generateMesh(job, globalTopography(), electrodes, mesh))
        return 1;

    if (bench.products) {
        if (bench.trueModel && !bench.line) {
            std::printf("--true-model: the grid survey has no true model\n");
            return 1;
        }
        if (bench.trueModel &&
            !(bench.survey == BenchSurvey::Layered ? setLayeredModel(mesh)
                                                   : setLineModel(mesh, static_cast<int>(electrodes.count))))
            return 1;
        return timeProducts(job, threads, bench.repeats, mesh, data);
    }

    std::vector<InversionIterationTimes> times;
    if (!bench.tolerance.empty())
        s.forwTolerance = std::stod(bench.tolerance);
    InversionOptions options = inversionOptions(s);
    options.iterationTimes = &times;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    JobContext inversionJob;
    const bool ok = runInversion(inversionJob, options, globalSurveyProblem(), globalInversion());
    const double total = seconds(start), totalCpu = processCpuSeconds() - cpuStart;
    std::printf("BENCH size %zu %zu %llu %llu\n", static_cast<std::size_t>(mesh.cx * mesh.cy * mesh.cz),
                static_cast<std::size_t>(mesh.nx * mesh.ny * mesh.nz),
                static_cast<unsigned long long>(data.count),
                static_cast<unsigned long long>(electrodes.count));
    std::printf("BENCH forward %.3f %.3f\n", forward, forwardCpu);
    for (const InversionIterationTimes &t : times)
        std::printf("BENCH iteration %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", t.forward, t.gradient,
                    t.timesVector, t.transposeTimesVector, t.diagonal, t.innerSolve, t.total);
    std::printf("BENCH total %.3f %.3f %d\n", total, totalCpu, ok ? 1 : 0);
    if (!bench.models.empty()) {
        // The resistivity of every cell, one per line, and the last misfit the run logged.
        std::ofstream out(fs::path(bench.models) / ("model_threads" + std::to_string(threads) + ".txt"));
        out.precision(17);
        for (std::size_t c = 0; c < mesh.conductivity.count(); ++c)
            out << 1 / mesh.conductivity[c] << '\n';
    }
    return ok ? 0 : 1;
}

// ---- the parent ----

// One forward solve of the run, read from its console: which one, its electrode solves and their PCG
// iterations.
struct SolveRecord {
    int iteration = 0; // outer iteration, counted from 1; 0 for the initial model
    std::string label; // "initial", "trial N", "accepted" (the repeat of the accepted model) or "restart"
    std::size_t solves = 0;
    double iterations = 0;
};

struct ChildResult {
    int threads = 0;
    bool ok = false;
    std::size_t cells = 0, nodes = 0, quadrupoles = 0, electrodes = 0;
    double forward = 0, total = 0, forwardCpu = 0, totalCpu = 0;
    std::vector<InversionIterationTimes> iterations;
    long peakKiB = 0;
    std::size_t solves = 0;  // FME lines: electrode solves, those of the timed forward models too
    double iterationSum = 0; // their iterations
    double loadBefore = 0, loadAfter = 0;
    std::vector<SolveRecord> records; // the inversion's forward solves in order
    std::vector<std::size_t> inner;   // inner iterations per outer iteration
    double forwardIterations = 0;     // PCG iterations of one of the timed forward models
    std::string finalMisfit;          // the last "Data Resid=" the run logged
};

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

ChildResult runChild(const std::string &self, int threads, const BenchOptions &bench,
                     const fs::path &folder) {
    ChildResult result;
    result.threads = threads;
    const fs::path run = folder / ("threads" + std::to_string(threads));
    fs::create_directories(run);
    std::vector<std::string> args{"--run", std::to_string(threads)};
    if (!bench.models.empty())
        args.insert(args.end(), {"--models", bench.models});
    if (!bench.tolerance.empty())
        args.insert(args.end(), {"--tolerance", bench.tolerance});
    if (bench.survey != BenchSurvey::Line)
        args.insert(args.end(), {"--survey", bench.survey == BenchSurvey::Grid ? "grid" : "layered"});
    if (bench.reduced)
        args.push_back(bench.line ? "--half" : "--small");
    const fs::path console = run / "console.txt";
    result.loadBefore = loadAverage();
    ProcessRun process =
        runProcess(self, args, {run.string(), console.string(), true, std::chrono::hours(2)});
    result.loadAfter = loadAverage();
    result.peakKiB = process.peakKiB;
    std::istringstream lines(readWholeFile(console.string()));
    bool inInversion = false;
    int iteration = 0;
    auto startRecord = [&](std::string label) {
        result.records.push_back({iteration, std::move(label), 0, 0});
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("FME: ", 0) == 0) {
            std::istringstream words(line.substr(5));
            double electrode = 0, iterations = 0;
            if (words >> electrode >> iterations) {
                ++result.solves;
                result.iterationSum += iterations;
                if (!inInversion)
                    result.forwardIterations += iterations / 3;
                else if (!result.records.empty()) {
                    ++result.records.back().solves;
                    result.records.back().iterations += iterations;
                }
            }
            continue;
        }
        if (line.find("Computing Initial Resid") != std::string::npos) {
            inInversion = true;
            startRecord("initial");
            continue;
        }
        if (line.rfind("IIT: ", 0) == 0) {
            std::istringstream words(line.substr(5));
            int trial = 0;
            words >> iteration >> trial;
            if (result.inner.size() < static_cast<std::size_t>(iteration))
                result.inner.resize(static_cast<std::size_t>(iteration), 0);
            startRecord("trial " + std::to_string(trial));
            continue;
        }
        if (const std::size_t at = line.find("Data Resid= "); at != std::string::npos) {
            result.finalMisfit = line.substr(at + 12);
            result.finalMisfit.erase(0, result.finalMisfit.find_first_not_of(' '));
            result.finalMisfit.erase(result.finalMisfit.find_last_not_of(" \r") + 1);
            continue;
        }
        if (line.find("Computing Iteration Resid") != std::string::npos) {
            startRecord("accepted");
            continue;
        }
        if (line.find("found no model with a smaller data misfit") != std::string::npos) {
            startRecord("restart");
            continue;
        }
        if (line.rfind("IPT: ", 0) == 0 && iteration > 0) {
            ++result.inner[static_cast<std::size_t>(iteration) - 1];
            continue;
        }
        std::istringstream words(line);
        std::string tag, kind;
        words >> tag >> kind;
        if (tag != "BENCH")
            continue;
        if (kind == "size") {
            words >> result.cells >> result.nodes >> result.quadrupoles >> result.electrodes;
        } else if (kind == "forward") {
            words >> result.forward >> result.forwardCpu;
        } else if (kind == "iteration") {
            InversionIterationTimes t;
            words >> t.forward >> t.gradient >> t.timesVector >> t.transposeTimesVector >> t.diagonal >>
                t.innerSolve >> t.total;
            result.iterations.push_back(t);
        } else if (kind == "total") {
            int ok = 0;
            words >> result.total >> result.totalCpu >> ok;
            result.ok = ok == 1 && process.exitCode == 0;
        }
    }
    return result;
}

// One run's table: per outer iteration where the wall time went, then the sums as multiples of the
// forward model.
void report(const ChildResult &r, double first) {
    std::printf(
        "\nthreads %d: %zu cells, %zu nodes, %zu quadrupoles, %zu electrodes; one forward model %.2f s "
        "(%.2f CPU s); load average %.1f before, %.1f after\n",
        r.threads, r.cells, r.nodes, r.quadrupoles, r.electrodes, r.forward, r.forwardCpu, r.loadBefore,
        r.loadAfter);
    std::printf(
        "  iter  forward  JTu (gradient)  Jv (inner)  JTu (inner)  diagonal  inner (rest)  other   total\n");
    double sum = 0;
    double all[7] = {};
    for (std::size_t k = 0; k < r.iterations.size(); ++k) {
        const InversionIterationTimes &t = r.iterations[k];
        const double products = t.timesVector + t.transposeTimesVector;
        const double inner = t.innerSolve - std::min(t.innerSolve, products);
        const double rest = t.total - t.forward - t.gradient - products - t.diagonal - inner;
        const double row[7] = {t.forward,  t.gradient, t.timesVector, t.transposeTimesVector,
                               t.diagonal, inner,      rest};
        std::printf("  %4zu %8.2f %15.2f %11.2f %12.2f %9.2f %13.2f %6.2f %7.2f\n", k + 1, row[0], row[1],
                    row[2], row[3], row[4], row[5], row[6], t.total);
        for (int c = 0; c < 7; ++c)
            all[c] += row[c];
        sum += t.total;
    }
    const double before = r.total - sum;
    std::printf("  before the iterations (mesh check, weights, initial forward): %.2f s\n", before);
    std::printf("  in forward models: forward %.2f  JTu (gradient) %.2f  Jv %.2f  JTu %.2f  diagonal %.2f  "
                "inner rest %.2f  other %.2f  before %.2f\n",
                all[0] / r.forward, all[1] / r.forward, all[2] / r.forward, all[3] / r.forward,
                all[4] / r.forward, all[5] / r.forward, all[6] / r.forward, before / r.forward);
    if (r.electrodes > 0 && r.solves > 0)
        std::printf(
            "  electrode solves %zu (%.1f forward models, 3 of them the timed ones), mean %.1f iterations\n",
            r.solves, static_cast<double>(r.solves) / static_cast<double>(r.electrodes),
            r.iterationSum / static_cast<double>(r.solves));
    if (!r.records.empty() && r.forwardIterations > 0) {
        std::printf(
            "  forward solves (electrode solves, mean PCG iterations, PCG work in forward models) and "
            "inner iterations:\n");
        int shown = -1;
        double work = 0;
        for (const SolveRecord &s : r.records) {
            if (s.solves == 0)
                continue;
            if (s.iteration != shown) {
                shown = s.iteration;
                if (shown == 0)
                    std::printf("  initial:");
                else
                    std::printf("\n  iter %d (inner %zu):", shown,
                                static_cast<std::size_t>(shown) <= r.inner.size()
                                    ? r.inner[static_cast<std::size_t>(shown) - 1]
                                    : 0);
            }
            const double share = s.iterations / r.forwardIterations;
            work += share;
            std::printf("  %s %zu x %.1f = %.2f", s.label.c_str(), s.solves,
                        s.solves > 0 ? s.iterations / static_cast<double>(s.solves) : 0.0, share);
        }
        std::printf(
            "\n  one forward model: %.0f PCG iterations; the inversion's solves: %.2f forward models; "
            "final misfit %s\n",
            r.forwardIterations, work, r.finalMisfit.c_str());
    }
    std::printf(
        "  total %.2f s = %.2f forward models (CPU time: %.2f); peak memory %.0f MiB; speed vs the first "
        "run %.2f\n",
        r.total, r.total / r.forward, r.forwardCpu > 0 ? r.totalCpu / r.forwardCpu : 0.0,
        static_cast<double>(r.peakKiB) / 1024, first > 0 ? first / r.total : 1.0);
}

std::vector<int> parseList(const std::string &text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(std::stoi(item));
    return out;
}

} // namespace

int main(int argc, char **argv) {
    BenchOptions bench;
    int child = 0;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> threads{1, 4, cores};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--small" || word == "--half")
            bench.reduced = true;
        else if (word == "--models" && i + 1 < argc)
            bench.models = fs::absolute(argv[++i]).string();
        else if (word == "--tolerance" && i + 1 < argc)
            bench.tolerance = argv[++i];
        else if (word == "--products")
            bench.products = true;
        else if (word == "--true-model")
            bench.trueModel = true;
        else if (word == "--repeats" && i + 1 < argc)
            bench.repeats = std::max(1, std::atoi(argv[++i]));
        else if (word == "--survey" && i + 1 < argc) {
            const std::string name = argv[++i];
            bench.survey = name == "grid"      ? BenchSurvey::Grid
                           : name == "layered" ? BenchSurvey::Layered
                                               : BenchSurvey::Line;
            bench.line = bench.survey != BenchSurvey::Grid;
        } else if (word == "--run" && i + 1 < argc)
            child = std::atoi(argv[++i]);
        else if (word == "--threads" && i + 1 < argc)
            threads = parseList(argv[++i]);
    }
    if (child > 0)
        return runOnce(child, bench, fs::current_path());

    const fs::path folder =
        fs::temp_directory_path() / ("quarvo-inversion-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    std::printf("RUNINVERSION of the %s survey%s, default settings (per outer iteration: wall seconds)\n",
                bench.survey == BenchSurvey::Grid      ? "grid"
                : bench.survey == BenchSurvey::Layered ? "two-layer line"
                                                       : "line",
                bench.reduced ? " (reduced)" : "");
    double first = 0;
    bool allOk = true;
    for (int n : threads) {
        if (n < 1)
            continue;
        ChildResult r = runChild(fs::canonical("/proc/self/exe").string(), n, bench, folder);
        if (!r.ok) {
            std::printf("threads %d: the run failed (see %s)\n", n,
                        (folder / ("threads" + std::to_string(n))).c_str());
            allOk = false;
            continue;
        }
        if (first == 0)
            first = r.total;
        report(r, first);
    }
    fs::remove_all(folder);
    return allOk ? 0 : 1;
}
