// A whole RUNINVERSION with the default settings: eight lines of 32 surface electrodes 2 m apart and 4 m
// apart, about 5,000 dipole-dipole and Wenner quadrupoles along the lines and dipole-dipole across them,
// on a mesh of about 100,000 cells of 1 m (default pads). The data are the engine's forward model of a
// conductive block in a uniform ground with 2 % of noise; the inversion starts from the uniform ground.
//
// Each thread count runs in a process of its own (the worker limit is fixed by a process's first batch):
// the child inverts and prints, per outer iteration, where the time went (forward models, the J v and
// J^T u products, the diagonal of J^T W^2 J, the inner solves without their products); the parent adds
// the child's peak memory and compares each run with one forward model measured in it and with the
// run on one thread.
//
//   inversion_bench [--threads 1,4,8] [--small]
//   inversion_bench --run <threads> [--small]      (one child run)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/config/settings.h"
#include "engine/core/messagepaths.h"
#include "engine/inversion/commands/commands.h"
#include "engine/inversion/prepare.h"
#include "engine/mesh/commands/generate.h"
#include "engine/solver/commands/commands.h"
#include "engine/solver/forward.h"
#include "engine/solver/workspace.h"
#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void addElectrode(ElectrodeSet &set, double x, double y, std::int64_t cable, std::int64_t number) {
    const std::uint8_t one = 1, zero = 0;
    const double z = 0;
    set.addElectrode(x, y, z, z, one, one, zero, zero, cable, number, zero, zero);
}

void addQuadrupole(Dataset &data, std::int64_t a, std::int64_t b, std::int64_t m, std::int64_t n) {
    const double absent = -1, k = 1;
    const std::uint8_t used = 0;
    data.addQuadrupole(a, b, m, n, k, used, absent, absent, absent, absent, absent);
}

// The survey and the settings of the mesh; `small` is a quarter of it for a quick look.
void buildSurvey(bool small) {
    const int lines = small ? 4 : 8, perLine = small ? 16 : 32;
    EngineSettings &s = engineSettings();
    s.flat_grid = true;
    s.dim_grid_x = s.dim_grid_y = s.dim_grid_z = {1.0};
    s.foreground_x_min = 0;
    s.foreground_x_max = {2.0 * (perLine - 1)};
    s.foreground_y_min = 0;
    s.foreground_y_max = {4.0 * (lines - 1)};
    s.foreground_z_min = small ? -6 : -12;
    s.foreground_z_max = {0.0};
    s.depth_of_investigation = {small ? 6.0 : 12.0};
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
    s.res_anomaly_boxes.appendColumn({0, xm - 4, xm + 4, ym - 4, ym + 4, -5, -2, 10});
    s.background_res = {100.0};
}

// One child run: data, then the inversion; the lines for the parent start with "BENCH ".
int runOnce(int threads, bool small, const fs::path &folder) {
    EngineSettings &s = engineSettings();
    s.pc_num_core = threads;
    buildSurvey(small);
    MessagePaths::setOutputBase(WString((folder / "bench.data").string().c_str()));
    JobContext job;
    Mesh &mesh = globalMesh();
    if (!generateMesh(job, globalTopography(), globalElectrodes(), mesh))
        return 1;
    const auto forwardStart = std::chrono::steady_clock::now();
    if (!runForwardCommand(job))
        return 1;
    const double forward = seconds(forwardStart);
    Dataset &data = globalDataset();
    std::uint64_t seed = 1;
    for (std::size_t q = 0; q < data.count; ++q) {
        seed = (16807 * seed) % 2147483647;
        const double noise = 0.02 * (2.0 * static_cast<double>(seed) / 2147483647 - 1);
        data.resistance[q] = globalWorkspace().calcResistance[q] * (1 + noise);
    }
    s.res_anomaly_boxes = DoubleMatrix();
    mesh.clear();
    globalWorkspace().clear();
    if (!generateMesh(job, globalTopography(), globalElectrodes(), mesh))
        return 1;

    std::vector<InversionIterationTimes> times;
    InversionOptions options = inversionOptions(s);
    options.iterationTimes = &times;
    const auto start = std::chrono::steady_clock::now();
    JobContext inversionJob;
    const bool ok = runInversion(inversionJob, options, globalTopography(), globalElectrodes(), data, mesh,
                                 globalWorkspace(), globalInversion());
    const double total = seconds(start);
    std::printf("BENCH size %zu %llu %llu\n", static_cast<std::size_t>(mesh.cx * mesh.cy * mesh.cz),
                static_cast<unsigned long long>(data.count),
                static_cast<unsigned long long>(globalElectrodes().count));
    std::printf("BENCH forward %.3f\n", forward);
    for (const InversionIterationTimes &t : times)
        std::printf("BENCH iteration %.3f %.3f %.3f %.3f %.3f %.3f\n", t.forward, t.gradient, t.products,
                    t.diagonal, t.innerSolve, t.total);
    std::printf("BENCH total %.3f %d\n", total, ok ? 1 : 0);
    return ok ? 0 : 1;
}

struct ChildResult {
    int threads = 0;
    bool ok = false;
    std::size_t cells = 0, quadrupoles = 0, electrodes = 0;
    double forward = 0, total = 0;
    std::vector<InversionIterationTimes> iterations;
    long peakKiB = 0;
};

ChildResult runChild(const std::string &self, int threads, bool small, const fs::path &folder) {
    ChildResult result;
    result.threads = threads;
    const fs::path run = folder / ("threads" + std::to_string(threads));
    fs::create_directories(run);
    std::vector<std::string> args{"--run", std::to_string(threads)};
    if (small)
        args.push_back("--small");
    const fs::path console = run / "console.txt";
    ProcessRun process =
        runProcess(self, args, {run.string(), console.string(), true, std::chrono::hours(2)});
    result.peakKiB = process.peakKiB;
    std::istringstream lines(readWholeFile(console.string()));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag, kind;
        words >> tag >> kind;
        if (tag != "BENCH")
            continue;
        if (kind == "size") {
            words >> result.cells >> result.quadrupoles >> result.electrodes;
        } else if (kind == "forward") {
            words >> result.forward;
        } else if (kind == "iteration") {
            InversionIterationTimes t;
            words >> t.forward >> t.gradient >> t.products >> t.diagonal >> t.innerSolve >> t.total;
            result.iterations.push_back(t);
        } else if (kind == "total") {
            int ok = 0;
            words >> result.total >> ok;
            result.ok = ok == 1 && process.exitCode == 0;
        }
    }
    return result;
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
    bool small = false;
    int child = 0;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> threads{1, 4, cores};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--small")
            small = true;
        else if (word == "--run" && i + 1 < argc)
            child = std::atoi(argv[++i]);
        else if (word == "--threads" && i + 1 < argc)
            threads = parseList(argv[++i]);
    }
    if (child > 0)
        return runOnce(child, small, fs::current_path());

    const fs::path folder =
        fs::temp_directory_path() / ("quarvo-inversion-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    std::printf("RUNINVERSION, default settings (per outer iteration: wall seconds)\n");
    double oneThread = 0;
    bool allOk = true;
    for (int n : threads) {
        if (n < 1)
            continue;
        ChildResult r = runChild(fs::canonical("/proc/self/exe").string(), n, small, folder);
        if (!r.ok) {
            std::printf("threads %d: the run failed (see %s)\n", n,
                        (folder / ("threads" + std::to_string(n))).c_str());
            allOk = false;
            continue;
        }
        if (oneThread == 0)
            oneThread = r.total;
        std::printf("\nthreads %d: %zu cells, %zu quadrupoles, %zu electrodes; one forward model %.2f s\n", n,
                    r.cells, r.quadrupoles, r.electrodes, r.forward);
        std::printf(
            "  iter  forward  JTu (gradient)  Jv+JTu (inner CG)  diagonal  inner CG (rest)  other   total\n");
        double sum = 0;
        for (std::size_t k = 0; k < r.iterations.size(); ++k) {
            const InversionIterationTimes &t = r.iterations[k];
            const double inner = t.innerSolve - std::min(t.innerSolve, t.products);
            const double rest = t.total - t.forward - t.gradient - t.products - t.diagonal - inner;
            std::printf("  %4zu %8.2f %15.2f %18.2f %9.2f %16.2f %6.2f %7.2f\n", k + 1, t.forward, t.gradient,
                        t.products, t.diagonal, inner, rest, t.total);
            sum += t.total;
        }
        std::printf("  before the iterations (mesh check, weights, initial forward): %.2f s\n",
                    r.total - sum);
        std::printf("  total %.2f s = %.1f forward models; peak memory %.0f MiB; speed vs 1 thread %.2f\n",
                    r.total, r.total / r.forward, static_cast<double>(r.peakKiB) / 1024,
                    oneThread > 0 ? oneThread / r.total : 1.0);
    }
    fs::remove_all(folder);
    return allOk ? 0 : 1;
}
