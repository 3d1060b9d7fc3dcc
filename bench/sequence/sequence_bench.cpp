// GENERATESEQUENCE with every array type, two spacings, two factors and three directions on a 60 x 60
// electrode grid, then SAVESEQUENCE in both formats; and the same on a 30 x 30 grid. The time per
// quadrupole of the two sizes must be about the same: the work is linear in the quadrupoles.
//
//   sequence_bench [QuarvoVRK64]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

// One row per electrode, with numbers from 1 and coordinates from 0 at a spacing of 1: c = 2 and e
// = 4 give "L3 5 4 2 0 0 2", separated by TABs. A side of 30 makes 900 electrodes, 60 makes 3600.
void writeGrid(const fs::path &path, int side) {
    std::ofstream out(path, std::ios::binary);
    out << "#Quarvo_VRK\r\n#elec_start\r\n";
    for (int c = 0; c < side; ++c)
        for (int e = 0; e < side; ++e)
            out << "L" << c + 1 << "\t" << e + 1 << "\t" << e << "\t" << c << "\t0\t0\t2\r\n";
    out << "#elec_end\r\n";
}

// Both cable masks hold one entry per cable of the grid. The first entry is written before the
// loop, so 3 cables give [false, false, false].
void writeParameters(const fs::path &path, int cables) {
    std::string mask = "[false";
    for (int c = 1; c < cables; ++c)
        mask += ", false";
    mask += "]";
    std::ofstream(path, std::ios::binary)
        << "{\"ArrayType_PP\": true, \"ArrayType_PD\": true, \"ArrayType_DD\": true, \"ArrayType_EqDD\": "
           "true,\n"
           " \"ArrayType_Wn\": true, \"ArrayType_Ws\": true, \"ArrayType_Gr\": true, \"ArrayPar_A\": [1, "
           "2],\n"
           " \"ArrayPar_N\": [1, 2, 3], \"ArrayPar_TXIncr\": 1, \"ModeDir_Hor\": true, \"ModeDir_Vert\": "
           "true,\n"
           " \"ModeDir_Diag1\": true, \"ModeDir_Diag2\": false, \"ModeCable_TX_CC\": false,\n"
           " \"ModeCable_TX_XC\": false, \"ModeCable_RX_CC\": false, \"ModeCable_RX_XC\": false,\n"
           " \"ModeCable_TXs\": "
        << mask << ", \"ModeCable_RXs\": " << mask
        << ", \"ModeCable_OptimElName\": false,\n"
           " \"Filter_Kmin\": -1, \"Filter_Kmax\": -1, \"CreateReciprocals\": false}\n";
}

// A run with the CPU time its process used: steadier than the wall time on a loaded machine.
struct Timed {
    ProcessRun run;
    double cpu = 0;
    int exitCode() const { return run.exitCode; }
};

// User plus system time of the child processes that have ended and been waited for, summed since
// this program started. One reading says nothing about a single run, so runScript takes the
// difference of two.
double childrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct Measure {
    Timed generate, saveData, saveText;
    unsigned long quadrupoles = 0;
};

// Writes the script into dir and runs the engine on it, with the console output going to name.out.
// Names must differ within a folder, or a later run overwrites the files of an earlier one.
Timed runScript(const std::string &engine, const fs::path &dir, const std::string &name,
                const std::string &script) {
    std::ofstream(dir / (name + ".txt"), std::ios::binary) << script;
    Timed t;
    double before = childrenCpuSeconds();
    t.run = runProcess(engine, {"RUNSCRIPT", name + ".txt"},
                       {dir.string(), (dir / (name + ".out")).string(), true, {}});
    t.cpu = childrenCpuSeconds() - before;
    return t;
}

Measure measure(const std::string &engine, const fs::path &dir, int side) {
    fs::create_directories(dir);
    writeGrid(dir / "grid.data", side);
    writeParameters(dir / "params.json", side);
    // Each run is a new process that starts without a sequence, so the two saving scripts begin
    // with these same commands.
    const std::string generate = "LOADCONFIGURATION grid.data\r\nGENERATESEQUENCE params.json\r\n";
    Measure m;
    m.generate = runScript(engine, dir, "generate", generate);
    m.saveData = runScript(engine, dir, "data", generate + "SAVESEQUENCE seq.data 1\r\n");
    m.saveText = runScript(engine, dir, "text", generate + "SAVESEQUENCE seq.txt 2\r\n");
    std::string console = readWholeFile((dir / "generate.out").string());
    std::size_t at = console.find("GSN: ");
    // The count is the number behind the first "GSN: ", which is 5 characters long: "GSN: 1234"
    // gives 1234. Without that text it stays 0, which main takes as a failure.
    if (at != std::string::npos)
        m.quadrupoles = std::strtoul(console.c_str() + at + 5, nullptr, 10);
    return m;
}

void report(const char *name, int side, const Measure &m) {
    double q = static_cast<double>(m.quadrupoles);
    // What saving adds to the generation: 3.0 s with the save and 2.2 s without give 0.8 s. The
    // peaks printed below are not reduced this way and cover the generation too.
    double dataSave = m.saveData.cpu - m.generate.cpu, textSave = m.saveText.cpu - m.generate.cpu;
    std::printf(
        "sequence %s %dx%d: %lu quadrupoles; generate %.3f s CPU (%.3f s wall, %.0f quadrupoles/s, peak "
        "%.0f MiB); save format 1 %.3f s (%.0f /s, peak %.0f MiB); save format 2 %.3f s (%.0f /s, peak "
        "%.0f MiB)\n",
        name, side, side, m.quadrupoles, m.generate.cpu, m.generate.run.seconds, q / m.generate.cpu,
        m.generate.run.peakKiB / 1024.0, dataSave, q / dataSave, m.saveData.run.peakKiB / 1024.0, textSave,
        q / textSave, m.saveText.run.peakKiB / 1024.0);
}

} // namespace

int main(int argc, char **argv) {
    // Made absolute because the engine is started for another folder, where a relative path might
    // no longer lead to it.
    std::string engine = fs::absolute(argc > 1 ? argv[1] : QUARVO_ENGINE).string();
    fs::path root = fs::temp_directory_path() / ("quarvo-sequence-bench-" + std::to_string(::getpid()));
    Measure small = measure(engine, root / "small", 30);
    Measure large = measure(engine, root / "large", 60);
    report("small", 30, small);
    report("large", 60, large);
    // The exit status rests on the six runs and the two counts, not on the time ratios, which are
    // only printed.
    bool ok = small.generate.exitCode() == 0 && large.generate.exitCode() == 0 &&
              small.saveData.exitCode() == 0 && large.saveData.exitCode() == 0 &&
              small.saveText.exitCode() == 0 && large.saveText.exitCode() == 0 && small.quadrupoles > 0 &&
              large.quadrupoles >= 100000;
    if (small.quadrupoles > 0 && large.quadrupoles > 0) {
        // Dividing by the count takes out the size: 8 s for 400,000 and 1 s for 50,000 are both 20
        // microseconds per quadrupole, a ratio of 1.
        auto perQuad = [](double seconds, unsigned long n) { return seconds / static_cast<double>(n); };
        std::printf(
            "sequence time per quadrupole large/small: generate %.2f, save format 1 %.2f, save format 2 "
            "%.2f (about 1 when linear)\n",
            perQuad(large.generate.cpu, large.quadrupoles) / perQuad(small.generate.cpu, small.quadrupoles),
            perQuad(large.saveData.cpu - large.generate.cpu, large.quadrupoles) /
                perQuad(small.saveData.cpu - small.generate.cpu, small.quadrupoles),
            perQuad(large.saveText.cpu - large.generate.cpu, large.quadrupoles) /
                perQuad(small.saveText.cpu - small.generate.cpu, small.quadrupoles));
    }
    // A failed run keeps its scripts and output for inspection; setting the variable, even to
    // nothing, keeps them after a good run.
    if (!ok || std::getenv("QUARVO_BENCH_KEEP"))
        std::printf("files in %s\n", root.c_str());
    else
        fs::remove_all(root);
    return ok ? 0 : 1;
}
