// Appends a generated AMP file of 100,000 records over 2,000 electrodes and a comparable STG file to
// an empty converter data set and writes the solver data file; each run is a process of its own, so
// that its time and peak memory are its own. The half-size runs (half the records over half the
// electrodes) are the reference: linear work takes about twice their time and memory less the fixed
// part at full size.
#include "converters/core/import.h"
#include "converters/core/writer.h"
#include "engine/testsupport/process.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

using namespace conv;

// A generator with a fixed start, its state wrapping modulo 2^64. Both file writers begin with a
// fresh one and draw in the same way, so for equal counts the AMP and STG files use the same
// electrodes record by record.
struct Lcg {
    std::uint64_t state = 12345;
    std::uint32_t next(std::uint32_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift drops the weak low bits of the state and leaves 31 bits for the remainder; n
        // must not be zero.
        return static_cast<std::uint32_t>((state >> 33) % n);
    }
};

// Electrodes on a grid of `lines` lines of 50 at 1 m spacing on a gentle slope.
Point electrode(std::uint32_t e) {
    return {double(e % 50), double(e / 50) * 2.0, 0.01 * double(e % 50)};
}

// Draws four different electrode indices below count. A draw that repeats an earlier one is made
// again for that place alone, so count must be at least 4 or the loop would not end.
void fourElectrodes(Lcg &rng, std::uint32_t count, std::uint32_t (&e)[4]) {
    for (int k = 0; k < 4; ++k) {
        bool again = true;
        while (again) {
            e[k] = rng.next(count);
            again = false;
            for (int j = 0; j < k; ++j)
                again = again || e[j] == e[k];
        }
    }
}

// Each record holds its number, the window count, four electrode positions, six values and then
// three fields for each window. The 10 in the header, in the record's start and in the window loop
// is the same count and has to stay equal in all three.
void writeAmp(const std::string &path, std::uint32_t records, std::uint32_t electrodes) {
    std::ofstream out(path, std::ios::binary);
    out << "Filename: BENCH.AMP\r\nInstrument: meter\r\nDate: 2024-05-01\r\nBase station: 0 0 0\r\n"
        << "Header rows: 10 " << records << " 0\r\nData type: 4\r\nUnit: m\r\nArray: 4\r\n"
        << "Protocol name: GRID 1\r\nSmallest electrode spacing: 1\r\n";
    Lcg rng;
    char line[1024];
    for (std::uint32_t r = 1; r <= records; ++r) {
        std::uint32_t e[4];
        fourElectrodes(rng, electrodes, e);
        // n is the length of the text so far; each later snprintf starts at the previous
        // terminator and is given only the room that remains.
        int n = std::snprintf(line, sizeof line, "%u 10", r);
        for (std::uint32_t k : e) {
            Point p = electrode(k);
            n += std::snprintf(line + n, sizeof line - n, " %g %g %g", p[0], p[1], p[2]);
        }
        n +=
            std::snprintf(line + n, sizeof line - n, " %g %g 100 0.1 0 0", 50.0 + r % 7, 0.01 * (1 + r % 13));
        for (int w = 1; w <= 10; ++w)
            n += std::snprintf(line + n, sizeof line - n, " 1 %g 0", 0.5 * w);
        out << line << "\r\n";
    }
}

// Takes the same electrodes and the same two cycling values as writeAmp, 50 to 56 and 0.01 to
// 0.13, but puts them in the opposite order as the comma-separated layout needs.
void writeStg(const std::string &path, std::uint32_t records, std::uint32_t electrodes) {
    std::ofstream out(path, std::ios::binary);
    out << "Advanced Geosciences Inc. STG file\r\nType: resistivity\r\nUnit: meters\r\n";
    Lcg rng;
    char line[1024];
    for (std::uint32_t r = 1; r <= records; ++r) {
        std::uint32_t e[4];
        fourElectrodes(rng, electrodes, e);
        int n = std::snprintf(line, sizeof line, "%u,USER,20240501,12:00:00,%g,0.5,%g,0,bench", r,
                              0.01 * (1 + r % 13), 50.0 + r % 7);
        // For k = 1 in records 10, 20 and so on, the drawn electrode is left unused. It is still
        // drawn, which keeps the random sequence in step with the AMP file.
        for (int k = 0; k < 4; ++k) {
            // Every tenth measurement is pole-dipole with B far away.
            Point p = k == 1 && r % 10 == 0 ? Point{99999, 0, 0} : electrode(e[k]);
            n += std::snprintf(line + n, sizeof line - n, ",%g,%g,%g", p[0], p[1], p[2]);
        }
        out << line << ",a,b,0.004,d,e,f,g,h,i\r\n";
    }
}

// The measured run: one file appended to an empty data set, then written.
int runOne(const std::string &kind, const std::string &input, const std::string &output) {
    ConverterDataset data;
    std::vector<FileRow> rows;
    Report report;
    RecordingSink sink;
    auto start = std::chrono::steady_clock::now();
    // Any kind other than "amp" is read as STG; the choice of options.kind below follows the same
    // rule.
    const ImportResult status = kind == "amp" ? importAbem(data, input, {}, rows, report, sink)
                                              : importStg(data, input, {}, rows, report, sink);
    auto appended = std::chrono::steady_clock::now();
    if (status != ImportResult::Appended) {
        std::cerr << "append failed: " << report.description << "\n";
        return 1;
    }
    SaveOptions options;
    options.kind = kind == "amp" ? ConverterKind::Abem : ConverterKind::Stg;
    if (saveSchedule(data, output, options, report) != StepStatus::Done) {
        std::cerr << "save failed: " << report.description << "\n";
        return 1;
    }
    auto saved = std::chrono::steady_clock::now();
    // This line is read back by measure() from the log, in this order: electrodes, quadrupoles,
    // append seconds, write seconds. Changing the order or printing anything before it on standard
    // output would spoil the figures.
    std::printf("%zu %zu %.6f %.6f\n", data.electrodes.size(), data.quads.size(),
                std::chrono::duration<double>(appended - start).count(),
                std::chrono::duration<double>(saved - appended).count());
    return 0;
}

// run covers the whole child process, start-up and exit included, while append and save are the
// child's own timings of the two steps.
struct Figures {
    ProcessRun run;
    std::size_t electrodes = 0, quads = 0;
    double append = 0, save = 0;
};

// Starts this same program again in its --run mode and combines the process figures with the
// numbers the child printed. Values that cannot be read from the log end up as zero.
Figures measure(const std::string &self, const std::string &kind, const std::string &input,
                const std::filesystem::path &folder) {
    Figures f;
    const std::string log = (folder / (kind + ".log")).string();
    f.run = runProcess(self, {"--run", kind, input, (folder / (kind + ".data")).string()},
                       {folder.string(), log, false, {}});
    std::ifstream in(log);
    in >> f.electrodes >> f.quads >> f.append >> f.save;
    return f;
}

} // namespace

int main(int argc, char **argv) {
    // The child mode: the program name plus four arguments makes 5. It is tested first so that a
    // child does its one run and does not start the whole benchmark again.
    if (argc == 5 && std::string(argv[1]) == "--run")
        return runOne(argv[2], argv[3], argv[4]);

    // The resolved path of the running binary does not depend on argv[0] or on the folder the
    // child is started in.
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const auto root =
        std::filesystem::temp_directory_path() / ("quarvo_converters_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    bool ok = true;
    std::printf("converters_bench: append and write, full size (100,000 records, 2,000 electrodes) against "
                "half size\n");
    for (const std::string kind : {"amp", "stg"}) {
        Figures figures[2];
        // Index 0 is the half size and 1 the full size, as the ratios below expect.
        for (int size = 0; size < 2; ++size) {
            // Records and electrodes shrink together, so both sizes have 50 records for each
            // electrode.
            const std::uint32_t records = size == 0 ? 50000 : 100000, electrodes = size == 0 ? 1000 : 2000;
            const auto folder = root / (kind + std::to_string(size));
            std::filesystem::create_directories(folder);
            const std::string input = (folder / ("survey." + kind)).string();
            if (kind == "amp")
                writeAmp(input, records, electrodes);
            else
                writeStg(input, records, electrodes);
            figures[size] = measure(self, kind, input, folder);
            const Figures &f = figures[size];
            // A failed run is remembered for the exit code, but its row is still printed and the
            // other runs go on.
            ok = ok && f.run.exitCode == 0;
            std::printf(
                "  %s %-4s %6zu records %5zu electrodes: append %.3f s, write %.3f s, process %.3f s, "
                "peak %ld KiB\n",
                kind.c_str(), size == 0 ? "half" : "full", f.quads, f.electrodes, f.append, f.save,
                f.run.seconds, f.run.peakKiB);
        }
        // The ratio uses the time of the whole process, so the fixed start-up cost pulls it below
        // 2 even when the work is linear. The lower bounds keep the divisors above zero.
        const double timeRatio = figures[1].run.seconds / std::max(figures[0].run.seconds, 1e-9);
        const double memoryRatio =
            double(figures[1].run.peakKiB) / double(std::max(figures[0].run.peakKiB, 1L));
        std::printf("  %s full/half: time x%.2f, peak memory x%.2f (linear: about 2)\n", kind.c_str(),
                    timeRatio, memoryRatio);
    }
    std::filesystem::remove_all(root);
    return ok ? 0 : 1;
}
