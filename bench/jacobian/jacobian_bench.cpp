// The Jacobian products against one forward model on the forward benchmark's two surveys (about
// 60,000 nodes with 25 electrodes, about 400,000 nodes with 96): J v, J' u and the diagonal of
// J' W^2 J, each as its time over that of one full forward model (set-up and solve of every electrode)
// measured in the same process, with 1 and 8 worker threads. Every (mesh, threads) pair runs in a child
// process of its own, since the worker limit of a process is fixed by its first batch. The peak memory
// of each step is the process's high-water mark reset just before it (/proc/self/clear_refs), so a
// product's peak counts the fields it reads plus whatever it allocates. The results of every thread
// count are compared bit for bit with those of the first; with QUARVO_BENCH_SUMS set, their checksums
// are shown (to compare builds).
//
//   jacobian_bench [--meshes 60k,400k] [--threads 1,8] [--repeat 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/benchsurveys.h"
#include "engine/commands.h"
#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/jacobian.h"

namespace fs = std::filesystem;

namespace {

// What a child reports: times in seconds, peaks in KiB, a checksum of each product's bits.
struct Figures {
    int ok = 0;
    long nodes = 0, cells = 0, electrodes = 0, quads = 0;
    double forward = 0, timesVector = 0, transpose = 0, diagonal = 0;
    long forwardPeak = 0, timesVectorPeak = 0, transposePeak = 0, diagonalPeak = 0, potentialsKiB = 0;
    unsigned long long sums[3] = {0, 0, 0};
};

// The process's current and peak resident memory in KiB.
long statusKiB(const char *key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

unsigned long long checksum(const DoubleVector &v) {
    unsigned long long h = 1469598103934665603ull;
    const auto *bytes = reinterpret_cast<const unsigned char *>(v.data());
    for (std::size_t i = 0; i < v.count() * sizeof(double); ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The best of `repeat` runs of a step, with the peak memory of all of them.
double timed(int repeat, long &peak, const std::function<bool()> &step, bool &ok) {
    double best = 1e30;
    resetPeak();
    for (int r = 0; r < repeat; ++r) {
        const auto start = std::chrono::steady_clock::now();
        ok = step() && ok;
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    peak = statusKiB("VmHWM:");
    return best;
}

// In the child: load and mesh the survey, one forward model, then the three products.
Figures measure(const fs::path &dir, int threads, int repeat) {
    Figures f;
    installCommandTable();
    fs::current_path(dir);
    JobContext job;
    WStringList words;
    if (!WString("LOADCONFIGURATION survey.data").splitWords(words) || !executeCommand(words, job))
        return f;
    if (!WString("GENERATEMESH").splitWords(words) || !executeCommand(words, job))
        return f;
    EngineSettings &settings = engineSettings();
    settings.pcNumCore = threads;
    Mesh &mesh = globalMesh();
    ElectrodeSet &electrodes = globalElectrodes();
    Dataset &data = globalDataset();
    SolverWorkspace &workspace = globalWorkspace();
    const SurveyProblem survey = globalSurveyProblem();
    const ForwardOptions options = forwardOptions(settings);
    bool ok = true;
    f.forward = timed(
        1, f.forwardPeak,
        [&] {
            JobContext run;
            return runForwardModel(run, options, TxElectrodes::All, ForwardUse::Plain, survey,
                                   mesh.conductivity, mesh.chargeability);
        },
        ok);
    if (!ok)
        return f;
    f.nodes = static_cast<long>(mesh.nx * mesh.ny * mesh.nz);
    f.cells = static_cast<long>(mesh.cx * mesh.cy * mesh.cz);
    f.electrodes = static_cast<long>(electrodes.count);
    f.quads = static_cast<long>(data.count);
    f.potentialsKiB = static_cast<long>(workspace.potentials.count() * sizeof(double) / 1024);
    const JacobianThreads run{static_cast<std::uint64_t>(threads), nullptr};
    DoubleVector v, u, w, jv, jtu, diag;
    ok = v.allocate(mesh.conductivity.count()) && u.allocate(data.count) && w.allocate(data.count);
    for (std::size_t c = 0; c < v.count(); ++c)
        v[c] = std::sin(0.37 * static_cast<double>(c));
    for (std::size_t d = 0; d < u.count(); ++d) {
        u[d] = std::cos(0.11 * static_cast<double>(d));
        w[d] = 1 / (0.05 * data.resistance[d] + 1e-4);
    }
    f.timesVector = timed(
        repeat, f.timesVectorPeak, [&] { return jacobianTimesVector(survey, mesh.conductivity, v, jv, run); },
        ok);
    f.transpose = timed(
        repeat, f.transposePeak,
        [&] { return jacobianTransposeTimesVector(survey, u, mesh.conductivity, jtu, run); }, ok);
    f.diagonal = timed(
        repeat, f.diagonalPeak, [&] { return jacobianDiagonal(survey, w, mesh.conductivity, diag, run); },
        ok);
    f.sums[0] = checksum(jv);
    f.sums[1] = checksum(jtu);
    f.sums[2] = checksum(diag);
    f.ok = ok ? 1 : 0;
    return f;
}

// Runs measure in a child process with its console sent to /dev/null.
Figures measureInChild(const fs::path &dir, int threads, int repeat) {
    Figures f;
    int fds[2];
    if (::pipe(fds) != 0)
        return f;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, STDOUT_FILENO);
        const Figures result = measure(dir, threads, repeat);
        const bool written = ::write(fds[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid > 0) {
        if (::read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
            f = Figures{};
        ::waitpid(pid, nullptr, 0);
    }
    ::close(fds[0]);
    return f;
}

std::vector<int> numberList(const char *text) {
    std::vector<int> list;
    for (const char *c = text; *c;) {
        char *end = nullptr;
        const long value = std::strtol(c, &end, 10);
        if (end == c)
            break;
        list.push_back(static_cast<int>(value));
        c = *end == ',' ? end + 1 : end;
    }
    return list;
}

double loadAverage() {
    double load = -1;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<int> threadCounts{1, 8};
    std::string meshes = "60k,400k";
    int repeat = 3;
    for (int a = 1; a + 1 < argc; a += 2) {
        const std::string key = argv[a];
        if (key == "--threads")
            threadCounts = numberList(argv[a + 1]);
        else if (key == "--meshes")
            meshes = argv[a + 1];
        else if (key == "--repeat")
            repeat = std::max(1, std::atoi(argv[a + 1]));
    }
    const auto benchStart = std::chrono::steady_clock::now();
    const double loadAtStart = loadAverage();
    const fs::path root = fs::temp_directory_path() / ("quarvo-jacobian-bench-" + std::to_string(::getpid()));
    bool ok = true;
    std::printf(
        "Jacobian products against one full forward model (set-up and every electrode's solve) in the "
        "same process; best of %d runs of each product\n",
        repeat);
    const char *header = "%-5s %7s %7s %5s %5s %3s %8s %7s %7s %7s %7s %7s %7s %7s %7s %6s\n";
    std::printf(header, "mesh", "nodes", "cells", "elec", "quads", "thr", "fwd s", "Jv", "J'u", "diag", "fwd",
                "Jv", "J'u", "diag", "phi", "same");
    std::printf(header, "", "", "", "", "", "", "", "/fwd", "/fwd", "/fwd", "MiB", "MiB", "MiB", "MiB", "MiB",
                "bits");
    for (const bench::Survey &survey : bench::kSurveys) {
        if (("," + meshes + ",").find("," + std::string(survey.name) + ",") == std::string::npos)
            continue;
        const fs::path dir = root / survey.name;
        fs::create_directories(dir);
        Figures first;
        for (std::size_t t = 0; t < threadCounts.size(); ++t) {
            bench::writeSurvey(dir / "survey.data", survey, threadCounts[t]);
            const Figures f = measureInChild(dir, threadCounts[t], repeat);
            if (!f.ok) {
                std::printf("%-5s %d threads: failed (files in %s)\n", survey.name, threadCounts[t],
                            dir.c_str());
                ok = false;
                continue;
            }
            if (t == 0)
                first = f;
            const bool same = std::equal(f.sums, f.sums + 3, first.sums);
            ok = ok && same;
            std::printf(
                "%-5s %7ld %7ld %5ld %5ld %3d %8.2f %7.3f %7.3f %7.3f %7.0f %7.0f %7.0f %7.0f %7.0f %6s\n",
                survey.name, f.nodes, f.cells, f.electrodes, f.quads, threadCounts[t], f.forward,
                f.timesVector / f.forward, f.transpose / f.forward, f.diagonal / f.forward,
                f.forwardPeak / 1024.0, f.timesVectorPeak / 1024.0, f.transposePeak / 1024.0,
                f.diagonalPeak / 1024.0, f.potentialsKiB / 1024.0, same ? "yes" : "NO");
            if (std::getenv("QUARVO_BENCH_SUMS"))
                std::printf("      checksums J v %016llx, J' u %016llx, diagonal %016llx\n", f.sums[0],
                            f.sums[1], f.sums[2]);
            std::fflush(stdout);
        }
    }
    std::printf("MiB: the process's peak resident memory during the forward model and during each product "
                "(fields of every electrode included: phi)\n");
    std::printf("whole benchmark: %.0f s; load average %.1f at the start, %.1f at the end\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - benchStart).count(),
                loadAtStart, loadAverage());
    fs::remove_all(root);
    return ok ? 0 : 1;
}
