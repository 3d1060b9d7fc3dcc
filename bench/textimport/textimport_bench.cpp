// Two parts of the field-data import at field size, each against its plain definition in the same run:
// - a Siber-48 file of 100,000 data lines over 96 pole positions (some written a fraction of a micrometre
//   apart) is read into a schedule; the plain definition walks every position against every kept one and
//   matches every pole by a linear search. The reference time is a plain pass over the file's lines.
// - duplicated electrodes among 10,000 electrodes (a grid with jitter, every 20th electrode placed on an
//   earlier one) are searched by cells and by comparing every pair.
// Then both at half size. The results must be identical; the ratios show the speed-up and whether the work
// grows linearly. Peak memory is read after each size (half size first).
#include "bench/benchclock.h"
#include "mainapp/fieldimport/duplicates.h"
#include "mainapp/fieldimport/textlines.h"
#include "mainapp/fieldimport/textreaders.h"
#include "mainapp/project/blockreaders.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/parseline.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::seconds;
using namespace fieldimport;

double positionOf(int k) {
    return k * 2.5;
}

std::string siberFile(int lines) {
    std::string text = "Num,A,B,M,N,x,m,V,I,q\r\n";
    char line[200];
    for (int j = 0; j < lines; ++j) {
        const int a = j % 93, n = 1 + (j / 93) % 3;
        // Every seventh A is written 4e-7 m off its place in half of the lines.
        const double jitter = j % 2 && a % 7 == 0 ? 4e-7 : 0;
        std::snprintf(line, sizeof line, "%d,%.7f,%.7f,%.7f,%.7f,x,%.3f,%.3f,%.3f,%.3f\r\n", j + 1,
                      positionOf(a) + jitter, positionOf(a + n), positionOf(a + n + 1), positionOf(a + n + 2),
                      1.5 + j % 10, 20.0 + j % 100, 100.0, 0.01 * (j % 7));
        text += line;
    }
    return text;
}

// The plain definition: positions in file order, each kept unless closer than the tolerance to a kept one,
// kept ones sorted, and every pole on the kept position it joined, found by linear searches.
bool siberPlainAgrees(const std::string &path, const TempSchedule &read) {
    std::vector<std::string> lines;
    readTextLines(path, lines);
    LineParser parser;
    std::vector<double> positions;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        parser.addLine(lines[i]);
        if (parser.tokenCount() > 4)
            for (int t = 2; t <= 5; ++t)
                positions.push_back(leadingNumber(parser.token(t)));
    }
    std::vector<double> kept;
    std::vector<double> joined;
    for (double p : positions) {
        double to = p;
        bool found = false;
        for (double k : kept)
            if (std::abs(k - p) < kSiberTolerance) {
                to = k, found = true;
                break;
            }
        if (!found)
            kept.push_back(p);
        joined.push_back(to);
    }
    std::vector<double> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    if (read.electrodes.size() != sorted.size())
        return false;
    for (std::size_t k = 0; k < sorted.size(); ++k)
        if (read.electrodes[k].x != sorted[k])
            return false;
    if (read.quadrupoles.size() * 4 != joined.size())
        return false;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        std::int32_t electrode = 0;
        for (std::size_t k = 0; k < sorted.size() && !electrode; ++k)
            if (sorted[k] == joined[i])
                electrode = static_cast<std::int32_t>(k + 1);
        if (read.quadrupoles[i / 4][i % 4] != electrode)
            return false;
    }
    return true;
}

Project electrodes(int count) {
    Project p;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    p.cableNames.redim(1);
    p.cableNames(1) = "L1";
    p.nElec = count;
    p.electrodes.redim(count);
    p.elecType.redim(count);
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    for (int r = 1; r <= count; ++r) {
        p.electrodes.cable(r) = 1, p.electrodes.number(r) = r;
        p.elecType(r) = 2;
        if (r % 20 == 0 && r > 40) {
            p.electrodes.x(r) = p.electrodes.x(r - 37) + 0.004;
            p.electrodes.y(r) = p.electrodes.y(r - 37);
            p.electrodes.z(r) = p.electrodes.z(r - 37);
            p.electrodes.elevation(r) = p.electrodes.elevation(r - 37);
            continue;
        }
        p.electrodes.x(r) = (r % side) + jitter(random);
        p.electrodes.y(r) = (r / side) + jitter(random);
        p.electrodes.z(r) = 0.01 * (r % 5);
    }
    buildElectrodeTable(p, /*log=*/nullptr);
    return p;
}

struct Figures {
    double readTime, passTime, duplTime, plainDuplTime;
    long peak;
    bool same;
};

Figures run(int lines, int count, const std::filesystem::path &dir) {
    Figures f{};
    const std::string path = (dir / ("siber" + std::to_string(lines) + ".csv")).string();
    std::ofstream(path, std::ios::binary) << siberFile(lines);
    MemoryErrorLog log;
    f.readTime = f.passTime = f.duplTime = f.plainDuplTime = 1e9;
    TempSchedule read;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        std::vector<std::string> all;
        readTextLines(path, all);
        LineParser parser;
        std::size_t tokens = 0;
        for (const std::string &line : all) {
            parser.addLine(line);
            tokens += static_cast<std::size_t>(parser.tokenCount());
        }
        f.passTime = std::min(f.passTime, seconds(start));
        if (tokens == 0)
            std::printf("empty file\n");
        start = Clock::now();
        read.clear();
        if (readSiberFile(path, read, log) != InstrumentRead::Read)
            std::printf("reader failed\n");
        f.readTime = std::min(f.readTime, seconds(start));
    }
    f.same = siberPlainAgrees(path, read) && read.quadrupoles.size() == static_cast<std::size_t>(lines);

    const Project p = electrodes(count);
    DuplicateSearch found;
    std::vector<std::int32_t> plain;
    for (int round = 0; round < 3; ++round) {
        auto start = Clock::now();
        found = findDuplicates(p, 0.01);
        f.duplTime = std::min(f.duplTime, seconds(start));
        start = Clock::now();
        plain = duplicateTargetsPlain(p, 0.01);
        f.plainDuplTime = std::min(f.plainDuplTime, seconds(start));
    }
    f.same = f.same && found.target == plain && found.pairs > count / 25;
    f.peak = peakKiB();
    std::filesystem::remove(path);
    return f;
}

} // namespace

int main() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("quarvo-textimport-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const Figures half = run(50000, 5000, dir);
    const Figures full = run(100000, 10000, dir);
    std::filesystem::remove_all(dir);
    auto report = [](const char *size, const Figures &f) {
        std::printf("%s: Siber-48 read %.3f s (%.2f x a plain pass over the lines, %.3f s); duplicate search "
                    "%.4f s against %.3f s comparing every pair (%.0f x faster); results %s; peak %ld MiB\n",
                    size, f.readTime, f.readTime / f.passTime, f.passTime, f.duplTime, f.plainDuplTime,
                    f.plainDuplTime / f.duplTime, f.same ? "identical" : "DIFFERENT", f.peak / 1024);
    };
    report("half (50,000 lines, 5,000 electrodes)", half);
    report("full (100,000 lines, 10,000 electrodes)", full);
    std::printf("full / half: read %.2f, duplicate search %.2f\n", full.readTime / half.readTime,
                full.duplTime / half.duplTime);
    return half.same && full.same ? 0 : 1;
}
