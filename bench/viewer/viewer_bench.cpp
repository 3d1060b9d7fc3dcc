// Viewer benchmark. For a generated viewer data file of n^3 cells with four cell arrays (n = 100
// and n = 50, one-eighth of the cells): the load time and the peak memory of a process that only
// loads it; the time to build and render three sections and one iso-surface offscreen, and a
// second render without a change; and the time to combine two such files. Each time is also given
// as a ratio to a plain read (load) or copy (combination) of the same file, measured in the same run.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include "viewer/datafile/fileoperation.h"
#include "viewer/datafile/vwerwriter.h"
#include "viewer/scene/document.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A smooth field over an n^3 lattice of unit cells; array a is scaled by a + 1.
std::string makeFile(const fs::path &folder, const std::string &name, int n, double shift) {
    ViewerFileImage image =
        latticeImage(n, n, n, 1.0,
                     {std::string("Resistivity\0", 12), std::string("Conductivity\0", 13),
                      std::string("Chargeability\0", 14), std::string("Sensitivity\0", 12)},
                     [n, shift](std::size_t a, int i, int j, int k) {
                         const double r = std::sin(0.1 * i) + std::cos(0.07 * j) + k * 4.0 / n;
                         return (a + 1) * (10 + r + shift);
                     });
    for (int e = 0; e < 100; ++e) {
        image.electrodeNumbers.insert(image.electrodeNumbers.end(), {1 + e / 10, 1 + e % 10});
        image.electrodeXYZ.insert(image.electrodeXYZ.end(), {n * (e % 10) / 10.0, n * (e / 10) / 10.0, 0.0});
    }
    const std::string path = (folder / name).string();
    writeViewerFile(path, image);
    return path;
}

double plainRead(const std::string &path) {
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
    return secondsSince(start);
}

// Runs `work` in a child process; returns its reported seconds (up to two) and its peak memory in MB.
template <class Work> bool inChild(Work work, double seconds[2], double &peakMB) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        double result[2] = {-1, -1};
        work(result);
        const ssize_t written = write(pipeEnds[1], result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(pipeEnds[1]);
    const ssize_t got = read(pipeEnds[0], seconds, 2 * sizeof(double));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    peakMB = usage.ru_maxrss / 1024.0;
    return got == 2 * sizeof(double) && WIFEXITED(status) && WEXITSTATUS(status) == 0 && seconds[0] >= 0;
}

bool run(int n, const fs::path &folder) {
    const std::string a = makeFile(folder, "a.vwer", n, 0), b = makeFile(folder, "b.vwer", n, 1);
    const double size = static_cast<double>(fs::file_size(a)) / (1 << 20);
    plainRead(a); // warm the cache for both measurements
    const double reference = plainRead(a);

    double loadTimes[2], loadPeak = 0;
    const bool loaded = inChild(
        [&](double out[2]) {
            ViewerDocument doc;
            const auto start = Clock::now();
            if (doc.loadData(a) && doc.loadElectrodes(a))
                out[0] = secondsSince(start);
        },
        loadTimes, loadPeak);

    double sceneTimes[2], scenePeak = 0;
    const bool rendered = inChild(
        [&](double out[2]) {
            ViewerDocument doc;
            if (!doc.loadData(a) || !doc.loadElectrodes(a))
                return;
            auto renderer = vtkSmartPointer<vtkRenderer>::New();
            auto window = vtkSmartPointer<vtkRenderWindow>::New();
            window->SetOffScreenRendering(1);
            window->SetSize(800, 600);
            window->AddRenderer(renderer);
            const auto [low, high] = doc.getRange();
            doc.setRange(low, high);
            const float c = n / 2.0f;
            const auto start = Clock::now();
            doc.addSection({"x", {c, c, -c}, {1, 0, 0}, SectionMode::ContoursClipped, 10, true, true});
            doc.addSection({"y", {c, c, -c}, {0, 1, 0}, SectionMode::CellScalars, 10, false, false});
            doc.addSection({"z", {c, c, -c}, {0, 0, 1}, SectionMode::NodeScalars, 10, false, false});
            doc.addIsosurface("iso", (low + high) / 2, 10);
            doc.showMesh(renderer);
            doc.showElectrodes(renderer);
            doc.showSections(renderer);
            doc.showIsosurfaces(renderer);
            renderer->ResetCamera();
            window->Render();
            out[0] = secondsSince(start);
            const auto again = Clock::now();
            doc.showSections(renderer);
            doc.showIsosurfaces(renderer);
            window->Render();
            out[1] = secondsSince(again);
        },
        sceneTimes, scenePeak);

    const std::string out = (folder / "out.vwer").string();
    const auto start = Clock::now();
    const bool combined = runFileOperation(a, b, out, FileOperation::RelativeDifference);
    const double combine = secondsSince(start);
    const auto copyStart = Clock::now();
    fs::copy_file(a, folder / "copy.vwer", fs::copy_options::overwrite_existing);
    const double copy = secondsSince(copyStart);

    std::printf("viewer_bench n=%d cells=%d file=%.1f MB\n", n, n * n * n, size);
    if (loaded)
        std::printf("  load            %8.3f s  (%.1f x plain read %.3f s)  peak memory %.0f MB\n",
                    loadTimes[0], loadTimes[0] / reference, reference, loadPeak);
    if (rendered)
        std::printf("  scene build+render %5.3f s  redraw without change %.3f s  peak memory %.0f MB\n",
                    sceneTimes[0], sceneTimes[1], scenePeak);
    else
        std::printf("  scene: not rendered (no display)\n");
    if (combined)
        std::printf("  combine         %8.3f s  (%.1f x file copy %.3f s)\n", combine, combine / copy, copy);
    std::fflush(stdout);
    return loaded && combined;
}

} // namespace

int main(int argc, char **argv) {
    // Rendering needs an X server: without a display, run again under a virtual one.
    if (!std::getenv("DISPLAY") && !std::getenv("QUARVO_BENCH_VIRTUAL_X")) {
        setenv("QUARVO_BENCH_VIRTUAL_X", "1", 1);
        std::vector<char *> args = {const_cast<char *>("xvfb-run"), const_cast<char *>("-a")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::fprintf(stderr, "viewer_bench: xvfb-run is not available; rendering is left out\n");
    }
    const fs::path folder = fs::temp_directory_path() / ("quarvo_viewer_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    bool ok = true;
    for (int n : {100, 50})
        ok = run(n, folder) && ok;
    fs::remove_all(folder);
    return ok ? 0 : 1;
}
