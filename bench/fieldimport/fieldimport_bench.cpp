// The main program's field-data import at field size: a binary file of 32,767 records over about 2,000
// electrode positions is read, its schedule extracted and shown (grids with provisional factors), and merged
// as a new cable into a project that already holds 100,000 quadrupoles; then the same at half size. A plain
// pass over the file's bytes is the reference measured in the same run; the full/half ratio shows whether the
// work grows linearly. Peak memory is read after each size (half size first).
#include "bench/benchclock.h"
#include "mainapp/fieldimport/workspace.h"
#include "mainapp/project/settings.h"
#include "platform/scriptedprompt.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::seconds;
using namespace fieldimport;

void putFloat(std::string &b, std::size_t at, float value) {
    std::memcpy(&b[at], &value, 4); // little-endian machines only, as the file
}

// Records of kinds 0 and 3 over a grid of positions (gx by gy, 1 m apart), dipole-dipole-like.
std::string binFile(int records, int gx, int gy) {
    std::string b(1029, '\0');
    b.reserve(1029 + static_cast<std::size_t>(records) * 304);
    const int positions = gx * gy;
    for (int r = 0; r < records; ++r) {
        const std::size_t at = b.size();
        const int kind = r % 2 ? 3 : 0;
        b.append(kind ? 304 : 248, '\0');
        b[at + 2] = static_cast<char>(kind);
        for (int p = 0; p < 4; ++p) {
            const int position = (r * 7 + p * (r % 13 + 1)) % positions;
            putFloat(b, at + 16 + 4 * p, static_cast<float>(position % gx));
            putFloat(b, at + 32 + 4 * p, static_cast<float>(position / gx));
            putFloat(b, at + 48 + 4 * p, 0);
        }
        putFloat(b, at + 68, 12.5f + static_cast<float>(r % 100));
        putFloat(b, at + 72, 250);
        putFloat(b, at + 80, 1.5f);
        putFloat(b, at + 84, 0.1f);
    }
    return b;
}

// A project holding `quadrupoles` on a cable of 1,000 electrodes, merged the same way.
void baseProject(ImportWorkspaceModel &model, int quadrupoles, quarvo::Prompt &prompt) {
    TempSchedule s;
    s.file = "base.bin";
    for (int i = 1; i <= 1000; ++i)
        s.electrodes.push_back({i, static_cast<double>(i), -50, 0});
    for (int q = 0; q < quadrupoles; ++q) {
        const int a = q % 990 + 1, n = q / 990 % 8 + 1;
        s.quadrupoles.push_back({a, a + 1, std::min(a + n + 1, 999), std::min(a + n + 2, 1000)});
        s.data.push_back({10, 100, 0.1f, 1});
    }
    model.showSchedule(std::move(s));
    model.options.cableName = "Base";
    if (model.merge(prompt).status != MergeStatus::Merged) {
        std::fprintf(stderr, "fieldimport_bench: the base project was not built\n");
        std::exit(1);
    }
}

struct Figures {
    double import = 0, reference = 0;
    int electrodes = 0;
    long peak = 0;
};

Figures run(int records, int gx, int gy, int projectQuadrupoles) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("quarvo-fieldimport-bench-" + std::to_string(::getpid()) + ".bin");
    {
        const std::string bytes = binFile(records, gx, gy);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Figures f;
    f.import = f.reference = 1e30;
    for (int round = 0; round < 3; ++round) {
        Project project;
        quarvo::Grid grid;
        MemoryErrorLog log;
        quarvo::ScriptedPrompt prompt;
        loadWorkForm(project, grid, &log);
        project.explorerCaption = kDataInversionProject;
        ImportWorkspaceModel model(project);
        baseProject(model, projectQuadrupoles, prompt);

        Clock::time_point start = Clock::now();
        {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            unsigned sum = 0;
            for (char c : bytes)
                sum += static_cast<unsigned char>(c);
            if (sum == 1)
                std::puts("");
        }
        f.reference = std::min(f.reference, seconds(start));

        start = Clock::now();
        BinImportRequest request;
        request.option = BinOption::None;
        request.binFile = path.string();
        if (model.importBinFile(request, {}, log, prompt).result != BinImportResult::Imported) {
            std::fprintf(stderr, "fieldimport_bench: the file was not read\n");
            std::exit(1);
        }
        f.electrodes = static_cast<int>(model.temp.electrodes.size());
        model.options.cableName = "Field";
        const MergeResult merged = model.merge(prompt);
        f.import = std::min(f.import, seconds(start));
        if (merged.status != MergeStatus::Merged || project.nQuad != projectQuadrupoles + records) {
            std::fprintf(stderr, "fieldimport_bench: the merge failed: %s\n", merged.message.c_str());
            std::exit(1);
        }
    }
    f.peak = peakKiB();
    std::filesystem::remove(path);
    return f;
}

} // namespace

int main() {
    const Figures half = run(16383, 40, 25, 50000);
    const Figures full = run(32767, 50, 40, 100000);
    std::printf("field-data import (read, extract, show, merge), best of 3:\n");
    std::printf(
        "  half: 16383 records, %d electrodes, into 50000 quadrupoles: %.3f s (%.0f x the file scan), "
        "peak %ld MiB\n",
        half.electrodes, half.import, half.import / half.reference, half.peak / 1024);
    std::printf(
        "  full: 32767 records, %d electrodes, into 100000 quadrupoles: %.3f s (%.0f x the file scan), "
        "peak %ld MiB\n",
        full.electrodes, full.import, full.import / full.reference, full.peak / 1024);
    std::printf("  full / half: %.2f\n", full.import / half.import);
    return 0;
}
