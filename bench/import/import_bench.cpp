// IMPORT of a binary data file of 32,767 records over 2,000 positions along a curved line (mode 3, the
// ordering along the line included), and EXPORT MODEL XYZ and GSLIB of a mesh of about 10^6 cells; each
// again at half size. Prints time and peak memory of each run and the ratio of the time per record (or
// per cell) at full size to that at half size, which stays near 1 for linear work.
//
//   import_bench [QuarvoVRK64]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

// Stores the bits of the float low byte first, whatever the byte order of the machine: 0.5f is
// 0x3F000000 and gives 00 00 00 3F. The string does not grow here, so at + 4 must not pass its
// end.
void putFloat(std::string &bytes, std::size_t at, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (std::size_t b = 0; b < 4; ++b)
        bytes[at + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
}

// Records of 304 bytes; each names four of the positions, now and then a remote pole as B.
void writeBinFile(const fs::path &path, std::size_t records, std::size_t positions) {
    const std::size_t length = 304;
    // Sized once for the 1029 leading bytes and all the records; what is not set below stays zero.
    // 32,767 records give 9,962,197 bytes.
    std::string bytes(1029 + records * length, '\0');
    // Offset 2 of the first record only; the same byte of the later records stays zero.
    bytes[1031] = 3;
    std::mt19937 random(5);
    // Both bounds are inclusive, so first + 3 is at most positions - 1 (1996 + 3 = 1999 of 2000).
    // Fewer than 4 positions would wrap the unsigned bound.
    std::uniform_int_distribution<std::size_t> pick(0, positions - 4);
    for (std::size_t r = 0; r < records; ++r) {
        const std::size_t at = 1029 + r * length;
        std::size_t first = pick(random);
        for (std::size_t e = 0; e < 4; ++e) {
            double s = static_cast<double>(first + e);
            // Computed from the index alone, so records that share a position hold bit-identical
            // coordinates.
            float x = static_cast<float>(2.5 * s), y = static_cast<float>(8 * std::sin(s / 60));
            // Records 0, 16, 32 and so on, 2,048 of the 32,767, lose their second position to the
            // remote pole.
            if (e == 1 && r % 16 == 0) {
                x = 9999999.0f;
                y = 0;
            }
            // Coordinates are grouped by axis, not by electrode: for e = 2, x goes to offset 24, y
            // to 40 and z to 56.
            putFloat(bytes, at + 16 + 4 * e, x);
            putFloat(bytes, at + 32 + 4 * e, y);
            putFloat(bytes, at + 48 + 4 * e, 0);
        }
        putFloat(bytes, at + 68, 0.5f + static_cast<float>(r % 7));
        putFloat(bytes, at + 72, 0.1f);
        putFloat(bytes, at + 80, 3.0f);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // engine starts.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeSurvey(const fs::path &path, double cell) {
    std::ofstream out(path, std::ios::binary);
    out << "#Quarvo_VRK\r\n#dim_grid_x= " << cell << "\r\n#dim_grid_y= " << cell
        << "\r\n#dim_grid_z= " << cell
        << "\r\n#foreground_x_min= 0\r\n#foreground_x_max= 50\r\n#foreground_y_min= 0\r\n"
           "#foreground_y_max= 50\r\n#foreground_z_min= -20\r\n#foreground_z_max= 0\r\n"
           "#depth_of_investigation= 20\r\n#flat_grid= 1\r\n";
}

// Each call replaces run.txt in dir, so runs that share a folder must follow one another.
ProcessRun run(const std::string &engine, const fs::path &dir, const std::string &script) {
    std::ofstream(dir / "run.txt", std::ios::binary) << script;
    return runProcess(engine, {"RUNSCRIPT", "run.txt"},
                      {dir.string(), (dir / "console.txt").string(), true, {}});
}

// Counts a last line without a newline too; a file that cannot be opened gives 0.
std::size_t lines(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t n = 0;
    for (std::string text; std::getline(in, text);)
        ++n;
    return n;
}

bool check(const ProcessRun &r, const char *what) {
    if (r.started && r.exitCode == 0)
        return true;
    std::fprintf(stderr, "import_bench: %s failed (exit %d)\n", what, r.exitCode);
    return false;
}

} // namespace

int main(int argc, char **argv) {
    // Made absolute so that the path still holds if the engine runs from another folder.
    std::string engine = argc > 1 ? fs::absolute(argv[1]).string() : std::string(QUARVO_ENGINE);
    fs::path root = fs::temp_directory_path() / ("quarvo-import-bench-" + std::to_string(::getpid()));
    const char *label[2] = {"full", "half"};
    double perRecord[2] = {0, 0}, perCellXyz[2] = {0, 0}, perCellGslib[2] = {0, 0};
    for (int size = 0; size < 2; ++size) {
        fs::path dir = root / label[size];
        fs::create_directories(dir);
        // Records and positions halve together, which keeps about 16.4 records per position at
        // both sizes.
        const std::size_t records = size == 0 ? 32767 : 16383, positions = size == 0 ? 2000 : 1000;
        writeBinFile(dir / "data.bin", records, positions);
        std::ofstream(dir / "import.json", std::ios::binary)
            << "{\"ConfigFilePath\": \"data.bin\", \"ConfigFileType\": \"BIN\", \"ConvTablePath\": \"\", "
               "\"ImportLevel\": 3}";
        ProcessRun imported = run(engine, dir, "IMPORT import.json\r\n");
        // A failure returns before the remove_all at the end, so the folder with the inputs and
        // console output stays.
        if (!check(imported, "IMPORT"))
            return 1;
        perRecord[size] = imported.seconds / static_cast<double>(records);
        std::printf("IMPORT %s: %zu records, %zu positions: %.3f s, peak %ld KiB\n", label[size], records,
                    positions, imported.seconds, imported.peakKiB);

        // Cells of 0.5 m over 50 x 50 x 20 m and its pads: about 10^6 cells at full size, half as many
        // with cells 2^(1/3) times larger.
        writeSurvey(dir / "survey.data", size == 0 ? 0.5 : 0.5 * std::cbrt(2.0));
        const std::string prepare = "LOADCONFIGURATION survey.data\r\nGENERATEMESH\r\n";
        // The method names both the parameter file and the export format, so the scripts below
        // must load XYZ.json and GSLIB.json.
        auto exportParams = [&](const char *method, const char *out) {
            std::ofstream(dir / (std::string(method) + ".json"), std::ios::binary)
                << "{\"OutputFilePath\": \"" << out << "\", \"ExportEntity\": \"MODEL\", \"ExportMethod\": \""
                << method << "\", \"ExportParams\": \"RES IP\"}";
        };
        exportParams("XYZ", "model.xyz");
        exportParams("GSLIB", "model.gslib");
        // The same commands without an export: its time is subtracted from both export runs below.
        ProcessRun base = run(engine, dir, prepare);
        ProcessRun xyz = run(engine, dir, prepare + "EXPORT XYZ.json\r\n");
        ProcessRun gslib = run(engine, dir, prepare + "EXPORT GSLIB.json\r\n");
        if (!check(base, "GENERATEMESH") || !check(xyz, "EXPORT XYZ") || !check(gslib, "EXPORT GSLIB"))
            return 1;
        // Takes one line of the XYZ file per cell, and the count serves for GSLIB too.
        const double cells = static_cast<double>(lines(dir / "model.xyz"));
        // Timing noise can make an export run faster than the base, such as 4.0 s against 4.2 s;
        // the floor keeps the time positive and the ratios below free of a zero divisor.
        const double tx = std::max(xyz.seconds - base.seconds, 1e-6),
                     tg = std::max(gslib.seconds - base.seconds, 1e-6);
        perCellXyz[size] = tx / cells;
        perCellGslib[size] = tg / cells;
        std::printf(
            "EXPORT %s: %.0f cells: XYZ %.3f s (peak %ld KiB), GSLIB %.3f s (peak %ld KiB), mesh alone "
            "%.3f s (peak %ld KiB)\n",
            label[size], cells, tx, xyz.peakKiB, tg, gslib.peakKiB, base.seconds, base.peakKiB);
    }
    // Quadratic work would show about 2 here: four times the time over twice the records.
    std::printf("time per record, full / half: %.2f\n", perRecord[0] / perRecord[1]);
    std::printf("time per cell XYZ, full / half: %.2f; GSLIB: %.2f\n", perCellXyz[0] / perCellXyz[1],
                perCellGslib[0] / perCellGslib[1]);
    fs::remove_all(root);
    return 0;
}
