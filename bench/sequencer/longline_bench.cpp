// The designer's readers on a file with one very long row of short fields, 10 MB ("0" and a TAB, 5 million
// times), then the same at half the length: a sequence file (.schd) whose electrode block holds the row as
// a comment, which is read and passed over, and a cable file whose row is refused for its field count.
// Each is set against a reference measured in the same run, a plain pass over the same file (its lines
// read and their separators counted), and the full/half ratio shows whether the work grows linearly (near
// 2). For comparison the copying splitter that cut each field off a copy of the rest of the line is timed
// on two short rows: its ratio near 4 per doubling is the quadratic growth the readers no longer have.
#include "bench/benchclock.h"
#include "sequencer/model/cablefile.h"
#include "sequencer/model/seqfile.h"
#include "sequencer/model/text.h"
#include "sequencer/model/textfile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace quarvo::seq;

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::seconds;

constexpr std::size_t kFieldLength = 2; // a TAB and a digit
constexpr int kRepeats = 5;             // the best of five runs counts

// `fields` fields "0", each behind a TAB.
std::string extraFields(std::size_t fields) {
    std::string text;
    text.reserve(fields * kFieldLength);
    for (std::size_t f = 0; f < fields; ++f)
        text += "\t0";
    return text;
}

std::string sequenceFile(std::size_t fields) {
    return "#Quarvo_Solver\r\n#version_number= 1.3.0\r\n#elec_start\r\n! Cable\tElec\tX\tY\tZ" +
           extraFields(fields) +
           "\r\n 1 \t 1 \t0.000\t0.000\t0.000\r\n 1 \t 2 \t1.000\t0.000\t0.000\r\n 1 \t 3 "
           "\t2.000\t0.000\t0.000\r\n"
           " 1 \t 4 \t3.000\t0.000\t0.000\r\n#elec_end\r\n#data_start\r\n"
           "! ID\tCable_A\tA\tCable_B\tB\tCable_M\tM\tCable_N\tN\r\n"
           " 1 \t 1 \t 1 \t 1 \t 4 \t 1 \t 2 \t 1 \t 3 \r\n#data_end\r\n";
}

std::string cableFile(std::size_t fields) {
    return " 1 \t 1 \t0\t0\t0" + extraFields(fields) +
           "\r\n 1 \t 2 \t1\t0\t0\r\n 1 \t 3 \t2\t0\t0\r\n 1 \t 4 \t3\t0\t0\r\n";
}

void write(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The yardstick: the file's lines read and their separators counted.
double plainPass(const std::string &path) {
    double best = 1e300;
    for (int run = 0; run < kRepeats; ++run) {
        const auto start = Clock::now();
        std::size_t separators = 0;
        for (const std::string &line : readTextLines(path))
            separators += static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t'));
        best = std::min(best, seconds(start));
        if (separators == 0)
            std::printf("  (no separator read)\n");
    }
    return best;
}

// Opens the file with the reader, the best time of a few runs: the sequence file must give its four
// electrodes, the cable file must be refused with one message. False otherwise.
bool opens(bool sequence, const std::string &path, double &time) {
    time = 1e300;
    for (int run = 0; run < kRepeats; ++run) {
        SequencerModel model;
        RecordingReporter reporter;
        const auto start = Clock::now();
        const bool opened = sequence ? openQuarvoSequence(model, path, reporter)
                                     : loadCableConfiguration(model, path, reporter);
        time = std::min(time, seconds(start));
        const bool expected = sequence
                                  ? opened && reporter.failures.empty() && model.cableCounts.electrodes == 4
                                  : !opened && reporter.failures.size() == 1;
        if (!expected) {
            for (const Failure &failure : reporter.failures)
                std::printf("  %s\n", failure.text().c_str());
            return false;
        }
    }
    return true;
}

bool measure(bool sequence, const std::string &folder) {
    const char *kind = sequence ? "sequence file (.schd)" : "cable file";
    double times[2] = {0, 0}, references[2] = {0, 0};
    const std::size_t fieldCounts[2] = {2500000, 5000000};
    for (int size = 0; size < 2; ++size) {
        const std::string path = folder + (sequence ? "/long.schd" : "/long.txt");
        write(path, sequence ? sequenceFile(fieldCounts[size]) : cableFile(fieldCounts[size]));
        references[size] = plainPass(path);
        if (!opens(sequence, path, times[size])) {
            std::printf("%s: the file with a long row was not read as it should be\n", kind);
            return false;
        }
    }
    const double megabytes = static_cast<double>(fieldCounts[1] * kFieldLength) / 1e6;
    std::printf("%s, one row of %.1f MB (%zu fields): %s in %.3f s, %.1f x the plain pass (%.3f s); "
                "half the row %.3f s, full/half %.2f (2 = linear)\n",
                kind, megabytes, fieldCounts[1] + 5, sequence ? "opened" : "refused", times[1],
                times[1] / references[1], references[1], times[0], times[1] / times[0]);
    return true;
}

// The splitter of before: each field cut off a copy of the rest of the line.
std::size_t copyingSplit(const std::string &text) {
    std::vector<std::string> fields;
    std::string rest = trimBlanks(text);
    for (std::size_t at = rest.find('\t'); at != std::string::npos; at = rest.find('\t')) {
        fields.push_back(rest.substr(0, at));
        rest = trimBlanks(std::string_view(rest).substr(at + 1));
    }
    fields.push_back(rest);
    return fields.size();
}

void measureCopyingSplit() {
    double times[2] = {0, 0}, linear[2] = {0, 0};
    const std::size_t fieldCounts[2] = {32000, 64000};
    for (int size = 0; size < 2; ++size) {
        const std::string line = "1" + extraFields(fieldCounts[size]);
        auto start = Clock::now();
        const std::size_t before = copyingSplit(line);
        times[size] = seconds(start);
        start = Clock::now();
        const std::size_t now = splitFields(line, "\t").size();
        linear[size] = seconds(start);
        if (before != now)
            std::printf("  the two splitters disagree: %zu and %zu fields\n", before, now);
    }
    std::printf("copying splitter of before on rows of %.2f and %.2f MB: %.4f s and %.4f s (ratio %.2f, 4 = "
                "quadratic); the one-pass splitter %.5f s and %.5f s\n",
                static_cast<double>(fieldCounts[0] * kFieldLength) / 1e6,
                static_cast<double>(fieldCounts[1] * kFieldLength) / 1e6, times[0], times[1],
                times[1] / times[0], linear[0], linear[1]);
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("longline_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const bool ok =
        measure(/*sequence=*/true, folder.string()) && measure(/*sequence=*/false, folder.string());
    measureCopyingSplit();
    std::filesystem::remove_all(folder);
    std::printf("peak memory: %ld KiB\n", peakKiB());
    return ok ? 0 : 1;
}
