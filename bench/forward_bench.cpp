// RUNFORWARDMODEL on two flat surveys meshed by GENERATEMESH: about 60,000 nodes with one line of 25
// electrodes, and about 400,000 nodes with four lines of 24 electrodes, each with dipole-dipole data.
// Each mesh runs with pc_num_core 1, 2, 4 and the machine's thread count, one engine process per run.
// The forward time is the run's wall time less that of the same script without RUNFORWARDMODEL. The
// PCG throughput is turned into an effective memory bandwidth and compared with a triad (a = b + s c)
// measured in the same run with the same number of threads. Every run is made with each block width
// asked for (electrodes per pass over the band matrix, through QUARVO_FORWARD_BLOCK; 1 is the
// one-electrode path, 0 the engine's own choice); "vs w1" is the speed over width 1 at the same
// thread count, and the iteration counts of every width are checked against width 1. The ground is
// 100 ohm m with a 10 ohm m block under the middle of the lines (x 16 to 32 m, y -2 to 2 m, 1 to 5 m
// deep), so that the fields iterate; with --ground uniform it is the 100 ohm m alone, on which every
// field keeps its closed-form start (no iteration). --ip yes models IP as well: 10 mV/V with 40 in the
// block's place, and the IP response of every quadrupole in the same run.
//
//   forward_bench <QuarvoVRK64> [--widths 1,4,8] [--meshes 60k,400k] [--threads 1,8] [--ground uniform]
//                [--ip yes]
#include <algorithm>
#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/benchsurveys.h"
#include "engine/core/successlines.h"
#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

// Bytes one PCG iteration moves per node and electrode, counted from the loops of the forward solve
// over the real nodes. Neighbour values of the vectors (offsets up to one plane) are taken as cache
// hits. Stores are counted once, without the write-allocate read, as the triad's 24 bytes per element
// are.
// Width 1 (the one-electrode path) reads the band's 10 doubles (80 bytes) per node in each band pass
// (even rows use only columns 1-3 but share cache lines with their odd neighbours):
//   forward SSOR sweep   band 80, r read 8, z write 8                      96
//   backward SSOR sweep  band 80, z read 8, z write 8                      96
//   rho = r.z            r, z read                                         16
//   p = z + beta p       z, p read, p write                                24
//   q = A p, p.q         band 80, p read 8, q write 8                      96
//   x += a p, r -= a q   x, p, r, q read, x, r write                       48
//                                                                  total  376
// A block of W electrodes streams the couplings alone (48 bytes a node), shared by the block, in
// three passes, and folds the vector steps into them (x takes its step as p is read for the next one):
//   r -= a q and the forward sweep                couplings 48, r q read, r z write        48 + 32
//   backward sweep                                couplings 48, z read and write           48 + 16
//   rho = r.z                                     r, z read                                     16
//   x += a p, p = z + beta p, q = A p, p.q        couplings 48, x z p read, x p q write    48 + 48
//                                                                          per electrode  144 / W + 112
constexpr double kSingleBytesPerNodeIteration = 376, kBlockBandBytes = 144, kBlockVectorBytes = 112;

double bytesPerNodeIteration(int width) {
    return width <= 1 ? kSingleBytesPerNodeIteration : kBlockBandBytes / width + kBlockVectorBytes;
}

// Triad arrays: three of 64 Mi doubles (1.5 GiB in all), far beyond the last-level cache.
constexpr std::size_t kTriadLength = std::size_t(64) << 20;
constexpr int kTriadRepetitions = 5;

using bench::kSurveys;
using bench::Survey;
using bench::writeSurvey;

// User and system time of the finished child processes.
double childrenCpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ScriptRun {
    ProcessRun figures;
    double cpuSeconds = 0;
};

ScriptRun runScript(const std::string &engine, const fs::path &dir, const std::string &commands,
                    const std::string &log) {
    std::ofstream(dir / "run.txt", std::ios::binary) << commands;
    ScriptRun run;
    const double cpuBefore = childrenCpuSeconds();
    run.figures =
        runProcess(engine, {"RUNSCRIPT", "run.txt"}, {dir.string(), (dir / log).string(), false, {}});
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    return run;
}

// The one-minute load average of the machine: other work running beside the benchmark.
double loadAverage() {
    double load = -1;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Node counts of the saved survey, frame included: the mesh sizes plus 2 along each axis.
bool meshNodes(const fs::path &file, long n[3]) {
    std::ifstream in(file, std::ios::binary);
    n[0] = n[1] = n[2] = 0;
    for (std::string text; std::getline(in, text);)
        for (int a = 0; a < 3; ++a) {
            std::string key = std::string("#mesh_node_") + "xyz"[a] + "_size=";
            if (text.rfind(key, 0) == 0)
                n[a] = std::atol(text.c_str() + key.size()) + 2;
        }
    return n[0] > 2 && n[1] > 2 && n[2] > 2;
}

struct Iterations {
    long electrodes = 0, total = 0;
    bool completed = false;
    std::vector<std::pair<unsigned long, unsigned long>> perElectrode; // sorted (electrode, iterations)
};

// A comma-separated list of numbers.
std::vector<int> numberList(const char *text) {
    std::vector<int> list;
    for (const char *c = text; *c;) {
        char *end = nullptr;
        long value = std::strtol(c, &end, 10);
        if (end == c)
            break;
        list.push_back(int(value));
        c = *end == ',' ? end + 1 : end;
    }
    return list;
}

// The FME lines ("FME: electrode iterations residual") and the success line of RUNFORWARDMODEL.
Iterations readConsole(const fs::path &file) {
    Iterations it;
    std::ifstream in(file, std::ios::binary);
    for (std::string text; std::getline(in, text);) {
        unsigned long w = 0, k = 0;
        if (std::sscanf(text.c_str(), "FME: %lu %lu", &w, &k) == 2) {
            ++it.electrodes;
            it.total += long(k);
            it.perElectrode.emplace_back(w, k);
        } else if (text.find(msg::kForwardModelCorrectlyRun) != std::string::npos) {
            it.completed = true;
        }
    }
    std::sort(it.perElectrode.begin(), it.perElectrode.end());
    return it;
}

// Best triad bandwidth in bytes per second with the given number of threads; each thread first
// touches and then updates its own contiguous share. Threads start and stop together at a barrier.
double triadBandwidth(double *a, double *b, double *c, std::size_t length, int threads) {
    std::vector<std::chrono::steady_clock::time_point> marks;
    marks.reserve(kTriadRepetitions + 2);
    std::barrier sync(threads, [&marks]() noexcept { marks.push_back(std::chrono::steady_clock::now()); });
    auto body = [&](int t) {
        const std::size_t lo = length * t / threads, hi = length * (t + 1) / threads;
        for (std::size_t i = lo; i < hi; ++i) {
            a[i] = 0;
            b[i] = 1;
            c[i] = 2;
        }
        sync.arrive_and_wait();
        for (int r = 0; r < kTriadRepetitions; ++r) {
            const double s = 3.0 + r;
            for (std::size_t i = lo; i < hi; ++i)
                a[i] = b[i] + s * c[i];
            sync.arrive_and_wait();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(body, t);
    for (auto &t : pool)
        t.join();
    double best = 1e30;
    for (std::size_t m = 1; m < marks.size(); ++m)
        best = std::min(best, std::chrono::duration<double>(marks[m] - marks[m - 1]).count());
    return 24.0 * double(length) / best;
}

// The triad runs in a child process so that its 1.5 GiB do not raise this process's peak, which the
// engine processes started later would report as theirs. Zero where it could not be measured.
std::vector<double> measureTriad(const std::vector<int> &threadCounts) {
    std::vector<double> result(threadCounts.size(), 0.0);
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::vector<double> bandwidth(threadCounts.size(), 0.0);
        std::unique_ptr<double[]> a(new (std::nothrow) double[kTriadLength]),
            b(new (std::nothrow) double[kTriadLength]), c(new (std::nothrow) double[kTriadLength]);
        if (a && b && c)
            for (std::size_t i = 0; i < threadCounts.size(); ++i)
                bandwidth[i] = triadBandwidth(a.get(), b.get(), c.get(), kTriadLength, threadCounts[i]);
        auto bytes = static_cast<ssize_t>(bandwidth.size() * sizeof(double));
        bool written = ::write(fds[1], bandwidth.data(), std::size_t(bytes)) == bytes;
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid > 0) {
        auto bytes = static_cast<ssize_t>(result.size() * sizeof(double));
        if (::read(fds[0], result.data(), std::size_t(bytes)) != bytes)
            std::fill(result.begin(), result.end(), 0.0);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(fds[0]);
    return result;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: forward_bench <QuarvoVRK64> [--widths 1,4,8] [--meshes 60k,400k] [--threads 1,8] "
                    "[--ground uniform] [--ip yes]\n");
        return 2;
    }
    std::vector<int> widths{1, 2, 4, 8, 12}, threadChoice;
    std::vector<std::string> meshes;
    std::string ground = "#background_res= 100\r\n#res_anomaly= 16\t32\t-2\t2\t-5\t-1\t10\r\n", ip;
    for (int a = 2; a + 1 < argc; a += 2) {
        std::string key = argv[a];
        if (key == "--ground" && std::string(argv[a + 1]) == "uniform")
            ground.clear();
        else if (key == "--ip" && std::string(argv[a + 1]) == "yes")
            ip = "#model_ip= 1\r\n#background_ip= 10\r\n#ip_anomaly= 16\t32\t-2\t2\t-5\t-1\t40\r\n";
        else if (key == "--widths")
            widths = numberList(argv[a + 1]);
        else if (key == "--threads")
            threadChoice = numberList(argv[a + 1]);
        else if (key == "--meshes")
            for (std::string name : {"60k", "400k"})
                if ((std::string(",") + argv[a + 1] + ",").find("," + name + ",") != std::string::npos)
                    meshes.push_back(name);
    }
    auto benchStart = std::chrono::steady_clock::now();
    const double loadAtStart = loadAverage();
    std::string engine = fs::absolute(argv[1]).string();
    fs::path root = fs::temp_directory_path() / ("quarvo-forward-bench-" + std::to_string(::getpid()));

    int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> threadCounts{1, 2, 4, hardware};
    if (!threadChoice.empty())
        threadCounts = threadChoice;
    std::sort(threadCounts.begin(), threadCounts.end());
    threadCounts.erase(std::unique(threadCounts.begin(), threadCounts.end()), threadCounts.end());

    ground += ip;
    std::vector<double> triad = measureTriad(threadCounts);

    const std::string load = "LOADCONFIGURATION survey.data\r\nGENERATEMESH\r\n";
    bool ok = true;
    std::printf("forward model: LOADCONFIGURATION, GENERATEMESH, RUNFORWARDMODEL; fwd = run less the same "
                "script without RUNFORWARDMODEL\n");
    const char *header = "%-5s %7s %5s %5s %3s %3s %7s %7s %7s %6s %5s %7s %11s %6s %7s %7s %6s\n";
    std::printf(header, "mesh", "nodes", "elec", "quads", "thr", "blk", "run s", "fwd s", "speedup", "vs w1",
                "busy", "it/elec", "Mnode-it/s", "peak", "PCG", "triad", "PCG/");
    std::printf(header, "", "", "", "", "", "", "", "", "", "", "", "", "per thread", "MiB", "GB/s", "GB/s",
                "triad");
    std::vector<std::string> notes;
    for (const Survey &survey : kSurveys) {
        if (!meshes.empty() && std::find(meshes.begin(), meshes.end(), survey.name) == meshes.end())
            continue;
        fs::path dir = root / survey.name;
        fs::create_directories(dir);
        const int electrodes = survey.lines * survey.electrodesPerLine;

        // Mesh sizes from a saved copy; then loading and meshing alone (the faster of two runs).
        writeSurvey(dir / "survey.data", survey, 1, ground);
        ScriptRun sized = runScript(engine, dir, load + "SAVECONFIGURATION meshed.data\r\n", "sizes.txt");
        long n[3];
        if (sized.figures.exitCode != 0 || !meshNodes(dir / "meshed.data", n)) {
            std::printf("%-5s the engine did not mesh the survey: see %s\n", survey.name, dir.c_str());
            ok = false;
            continue;
        }
        const double nodes = double(n[0]) * double(n[1]) * double(n[2]);
        const double realNodes = double(n[0] - 2) * double(n[1] - 2) * double(n[2] - 2);
        ScriptRun baseline;
        baseline.figures.seconds = 1e30;
        for (int r = 0; r < 2; ++r) {
            ScriptRun base = runScript(engine, dir, load, "baseline.txt");
            ok = ok && base.figures.exitCode == 0;
            if (base.figures.seconds < baseline.figures.seconds)
                baseline = base;
        }
        char note[200];
        std::snprintf(note, sizeof note,
                      "%s: %ld x %ld x %ld nodes with the frame; load + mesh alone %.2f s, peak %.0f MiB",
                      survey.name, n[0], n[1], n[2], baseline.figures.seconds,
                      baseline.figures.peakKiB / 1024.0);
        notes.push_back(note);

        std::vector<double> singleThread(widths.size(), 0.0);
        for (std::size_t t = 0; t < threadCounts.size(); ++t) {
            const int cores = threadCounts[t];
            const int quads = writeSurvey(dir / "survey.data", survey, cores, ground);
            double widthOne = 0;
            Iterations reference;
            for (std::size_t b = 0; b < widths.size(); ++b) {
                const int width = widths[b];
                ::setenv("QUARVO_FORWARD_BLOCK", std::to_string(width).c_str(), 1);
                std::string log = "console-" + std::to_string(cores) + "-" + std::to_string(width) + ".txt";
                ScriptRun run = runScript(engine, dir, load + "RUNFORWARDMODEL\r\n", log);
                Iterations it = readConsole(dir / log);
                if (run.figures.exitCode != 0 || !it.completed || it.electrodes != electrodes) {
                    std::printf("%-5s %7.0f %5d %5d %3d %3d  failed: exit %d, %ld FME lines (see %s)\n",
                                survey.name, nodes, electrodes, quads, cores, width, run.figures.exitCode,
                                it.electrodes, dir.c_str());
                    ok = false;
                    continue;
                }
                if (width == 1)
                    reference = it;
                else if (!reference.perElectrode.empty() && reference.perElectrode != it.perElectrode) {
                    std::printf("%-5s width %d: iteration counts differ from width 1\n", survey.name, width);
                    ok = false;
                }
                const double forward = std::max(run.figures.seconds - baseline.figures.seconds, 1e-3);
                if (cores == 1)
                    singleThread[b] = forward;
                if (width == 1)
                    widthOne = forward;
                // Busy: CPU time of the forward part over its wall time and the threads it was given;
                // below 1 when threads wait for the last electrodes or other work takes the cores.
                const double busy = (run.cpuSeconds - baseline.cpuSeconds) / (forward * cores);
                const double nodeIterations = nodes * double(it.total) / forward;
                const double pcg = nodeIterations * bytesPerNodeIteration(width);
                char speedup[16] = "-", versusOne[16] = "-", fraction[16] = "-", triadText[16] = "-";
                if (singleThread[b] > 0)
                    std::snprintf(speedup, sizeof speedup, "%.2f", singleThread[b] / forward);
                if (widthOne > 0)
                    std::snprintf(versusOne, sizeof versusOne, "%.2f", widthOne / forward);
                if (triad[t] > 0) {
                    std::snprintf(triadText, sizeof triadText, "%.1f", triad[t] / 1e9);
                    std::snprintf(fraction, sizeof fraction, "%.2f", pcg / triad[t]);
                }
                std::printf(
                    "%-5s %7.0f %5d %5d %3d %3d %7.2f %7.2f %7s %6s %5.2f %7.1f %11.1f %6.0f %7.1f %7s "
                    "%6s\n",
                    survey.name, nodes, electrodes, quads, cores, width, run.figures.seconds, forward,
                    speedup, versusOne, busy, double(it.total) / double(it.electrodes),
                    nodeIterations / cores / 1e6, run.figures.peakKiB / 1024.0, pcg / 1e9, triadText,
                    fraction);
                std::fflush(stdout);
            }
        }
        std::snprintf(note, sizeof note,
                      "%s: the PCG loops visit only the %.0f interior nodes; on that count divide the rates "
                      "by %.2f",
                      survey.name, realNodes, nodes / realNodes);
        notes.push_back(note);
    }
    std::printf(
        "PCG GB/s = node-iterations/s x bytes per node-iteration: %.0f at width 1, %.0f / blk + %.0f for a "
        "block (three passes over the couplings shared by a block, 14 vector reads and writes per "
        "electrode); triad a = b + s c over 3 x %zu MiB, best of %d\n",
        kSingleBytesPerNodeIteration, kBlockBandBytes, kBlockVectorBytes, kTriadLength * sizeof(double) >> 20,
        kTriadRepetitions);
    for (const std::string &note : notes)
        std::printf("%s\n", note.c_str());
    std::printf(
        "whole benchmark: %.0f s; load average %.1f at the start, %.1f at the end (%d hardware threads)\n",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - benchStart).count(), loadAtStart,
        loadAverage(), hardware);
    if (!ok || std::getenv("QUARVO_BENCH_KEEP"))
        std::printf("files in %s\n", root.c_str());
    else
        fs::remove_all(root);
    return ok ? 0 : 1;
}
