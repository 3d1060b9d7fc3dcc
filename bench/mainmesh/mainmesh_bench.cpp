// The main program's preview mesh at field size: the axes and node mesh of about 10^6 nodes following a
// terrain of 10^4 topography points; the import of a mesh text file of 10^6 nodes; the viewer data file of
// 10^6 nodes; the starting model of about 40,000 elements from an XYZ file of 200,000 points. Each runs at
// full and half size in a process of its own, so that its peak memory is its own. The ratio of the two times
// shows whether the work grows linearly; a pass over as many doubles as the mesh holds is the reference
// measured in the same run.
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/meshtext.h"
#include "mainapp/mesh/modelfill.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/mesh/terrain.h"
#include "mainapp/mesh/viewerfile.h"
#include "mainapp/mesh/xyzimport.h"
#include "mainapp/project/settings.h"
#include "platform/scriptedprompt.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void fail(const char *what, const MemoryErrorLog &log) {
    std::fprintf(stderr, "mainmesh_bench: %s\n", what);
    for (const auto &line : log.texts())
        std::fprintf(stderr, "  %s\n", line.c_str());
    std::_Exit(1);
}

struct Form {
    Project project;
    quarvo::Grid grid;
    MemoryErrorLog log;
    Form() {
        initSettingsTables(project);
        buildSettingsGrid(project, grid);
        project.logBox = &log;
        project.ipScale = 1000;
    }
    void set(int k, const std::string &text) { setSettingValue(project, k, text); }
};

// About 10^6 nodes at full size (123 x 123 x 66), about half at half size (123 x 63 x 66).
void meshSettings(Form &f, bool full) {
    f.set(meshitem::kXMax, "50");
    f.set(meshitem::kYMax, full ? "50" : "20");
    f.set(meshitem::kZMin, "-27");
    f.set(meshitem::kPlotBounds, "-1000 1000 -1000 1000 -1000 1000");
}

void buildMesh(Form &f, bool full, bool terrain) {
    meshSettings(f, full);
    if (buildMeshAxes(f.project) != AxesResult::Built)
        fail("the axes were not built", f.log);
    std::vector<double> surface;
    if (terrain) {
        const int rows = full ? 100 : 50;
        Project &p = f.project;
        p.nTopo = 100 * rows;
        p.topoX = Array1<double>(p.nTopo);
        p.topoY = Array1<double>(p.nTopo);
        p.topoZ = Array1<double>(p.nTopo);
        const double height = full ? 50 : 20;
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < rows; ++j) {
                const int k = 1 + i * rows + j;
                p.topoX(k) = 0.5 * i + 0.13;
                p.topoY(k) = height / rows * j + 0.07;
                p.topoZ(k) = 2 + std::sin(0.1 * i) + 0.5 * std::cos(0.2 * j);
            }
        MeshChannel channel;
        if (!prepareSurfaceElevations(f.project, channel, surface))
            fail("the terrain was not prepared", f.log);
        f.project.useTopography = true;
    }
    if (buildNodeMesh(f.project, terrain ? &surface : nullptr) != NodeMeshResult::Built)
        fail("the node mesh was not built", f.log);
}

std::int64_t realNodes(const Project &p) {
    return std::int64_t{p.meshNx} * p.meshNy * p.meshNz;
}

struct Outcome {
    double seconds = 0, reference = 0;
    std::int64_t size = 0; // nodes, or elements for the starting model
    long peakKiB = 0;
};

// The reference: one pass adding up three doubles per node.
double referencePass(std::int64_t nodes) {
    std::vector<double> values(static_cast<std::size_t>(3 * nodes), 1.0);
    const auto start = Clock::now();
    volatile double sum = 0;
    double s = 0;
    for (double v : values)
        s += v;
    sum = s;
    (void)sum;
    return since(start);
}

// The time since the start of a case over as many nodes, with its reference.
Outcome measured(Clock::time_point start, std::int64_t nodes) {
    Outcome o;
    o.seconds = since(start);
    o.size = nodes;
    o.reference = referencePass(nodes);
    return o;
}

// Runs the case in a child process; its time, size and peak memory.
Outcome inChild(const std::function<Outcome()> &work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        const Outcome o = work();
        if (write(pipeEnds[1], &o, sizeof o) != sizeof o)
            std::_Exit(1);
        std::_Exit(0);
    }
    close(pipeEnds[1]);
    Outcome o;
    const bool read = ::read(pipeEnds[0], &o, sizeof o) == sizeof o;
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "mainmesh_bench: a case failed\n");
        std::exit(1);
    }
    o.peakKiB = usage.ru_maxrss;
    return o;
}

Outcome nodeMeshCase(bool full) {
    Form f;
    const auto start = Clock::now();
    buildMesh(f, full, true);
    return measured(start, realNodes(f.project));
}

Outcome importCase(bool full, const fs::path &dir) {
    const std::string path = (dir / (full ? "full.vwer" : "half.vwer")).string();
    {
        Form f;
        buildMesh(f, full, false);
        fillResistivityAndIpBlocks(f.project);
        if (!writeGlobalMesh(f.project, path, ExportedModel::Resistivity))
            fail("the mesh text file was not written", f.log);
    }
    return inChild([&] {
        Form g;
        meshSettings(g, full);
        const auto start = Clock::now();
        if (importMesh(g.project, path) != ImportMeshResult::Imported)
            fail("the mesh text file was not imported", g.log);
        return measured(start, realNodes(g.project));
    });
}

Outcome viewerCase(bool full, const fs::path &dir) {
    Form f;
    buildMesh(f, full, false);
    fillResistivityAndIpBlocks(f.project);
    const auto start = Clock::now();
    if (writeModelViewerFile(f.project, (dir / "mesh.vwer").string()) != VwerResult::Written)
        fail("the viewer data file was not written", f.log);
    return measured(start, realNodes(f.project));
}

// 35 x 35 x 36 nodes (40,460 elements) and 200,000 points; half: 35 x 18 x 36 nodes and 100,000 points.
Outcome startingModelCase(bool full, const fs::path &dir) {
    const std::string path = (dir / (full ? "full.xyz" : "half.xyz")).string();
    const int points = full ? 200000 : 100000;
    {
        std::ofstream out(path, std::ios::binary);
        out << "x y z rho ip\r\n! generated\r\n";
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(0, 17), y(0, full ? 17 : 8.5), z(-17.5, 0), rho(10, 1000);
        char line[160];
        for (int i = 0; i < points; ++i) {
            std::snprintf(line, sizeof line, "%.4f %.4f %.4f %.3f %.3f\r\n", x(random), y(random), z(random),
                          rho(random), 20.0);
            out << line;
        }
    }
    return inChild([&] {
        Form f;
        f.set(meshitem::kXMax, "17");
        f.set(meshitem::kYMax, full ? "17" : "8.5");
        f.set(meshitem::kZMin, "-17.5");
        for (int k : {meshitem::kPadsXMin, meshitem::kPadsXMax, meshitem::kPadsYMin, meshitem::kPadsYMax,
                      meshitem::kPadsZMin})
            f.set(k, "");
        quarvo::ScriptedPrompt prompt;
        prompt.answer("0.6 0.6 0.6").answer(" 1 2 3 4 5");
        MeshChannel channel;
        channel.prompt = &prompt;
        const auto start = Clock::now();
        importXyzModel(f.project, channel, path, "model.xyz");
        Outcome o;
        o.seconds = since(start);
        if (!f.project.resModelImported || !f.project.ipModelImported)
            fail("the XYZ model was not imported", f.log);
        o.size = f.project.elemConductivity.ub();
        o.reference = referencePass(points); // a pass over three doubles per point
        return o;
    });
}

void report(const char *what, const char *unit, const Outcome &full, const Outcome &half) {
    std::printf("  %-34s %9lld %s: %.3f s, peak %.0f MB | half %9lld: %.3f s, peak %.0f MB | ratio %.2f "
                "(reference %.2f)\n",
                what, static_cast<long long>(full.size), unit, full.seconds, full.peakKiB / 1024.0,
                static_cast<long long>(half.size), half.seconds, half.peakKiB / 1024.0,
                full.seconds / half.seconds, full.reference / half.reference);
}

} // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / ("quarvo-mainmesh-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("mainmesh_bench: the main program's preview mesh, full and half size\n");
    const Outcome meshFull = inChild([] { return nodeMeshCase(true); });
    const Outcome meshHalf = inChild([] { return nodeMeshCase(false); });
    report("axes, terrain and node mesh", "nodes", meshFull, meshHalf);
    const Outcome importFull = importCase(true, dir), importHalf = importCase(false, dir);
    report("mesh text file import", "nodes", importFull, importHalf);
    const Outcome viewerFull = inChild([&] { return viewerCase(true, dir); });
    const Outcome viewerHalf = inChild([&] { return viewerCase(false, dir); });
    report("viewer data file", "nodes", viewerFull, viewerHalf);
    const Outcome modelFull = startingModelCase(true, dir), modelHalf = startingModelCase(false, dir);
    report("XYZ starting model (200k/100k pts)", "elems", modelFull, modelHalf);
    fs::remove_all(dir);
    return 0;
}
