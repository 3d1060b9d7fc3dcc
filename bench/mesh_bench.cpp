// GENERATEMESH with topography from 20,000 scattered points, two layers and five box anomalies on a mesh
// of about 10^6 cells, then SAVEMESH BIN; and the same survey with cells twice as large along every axis.
//
//   mesh_bench <QuarvoVRK64>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

// Ground height, between -3 and 3. Electrodes, topography points and layers all take their heights
// from it, so a change here keeps them consistent with each other.
double ground(double x, double y) {
    return 2 * std::sin(x / 20) + std::cos(y / 15);
}

// Only the three dim_grid values depend on the arguments, so both meshes are built over the same
// survey. The stream closes on return, before the engine is started on the file.
void writeSurvey(const fs::path &path, double cellXY, double cellZ) {
    std::ofstream out(path, std::ios::binary);
    auto line = [&out](const std::string &text) { out << text << "\r\n"; };
    char buf[256];
    line("#Quarvo_VRK");
    line("#elec_cable_col= 1");
    line("#elec_id_col= 2");
    line("#elec_x_col= 3");
    line("#elec_y_col= 4");
    line("#elec_z_col= 5");
    line("#elec_elev_col= 6");
    line("#elec_type_col= 7");
    std::snprintf(buf, sizeof buf, "#dim_grid_x= %g", cellXY);
    line(buf);
    std::snprintf(buf, sizeof buf, "#dim_grid_y= %g", cellXY);
    line(buf);
    std::snprintf(buf, sizeof buf, "#dim_grid_z= %g", cellZ);
    line(buf);
    line("#foreground_x_min= 0");
    line("#foreground_x_max= 120");
    line("#foreground_y_min= 0");
    line("#foreground_y_max= 80");
    line("#flat_grid= 2");
    line("#foreground_z_min= -30");
    line("#depth_of_investigation= 30");
    line("#background_res= 100\t30\t300");
    line("#background_ip= 0.01\t0.02\t0.03");
    // The boxes step diagonally through the foreground: a = 0 spans x 10 to 18 and y 10 to 16 with
    // value 10, a = 4 spans x 90 to 98 and y 50 to 56 with value 410.
    for (int a = 0; a < 5; ++a) {
        double x0 = 10 + 20 * a, y0 = 10 + 10 * a;
        std::snprintf(buf, sizeof buf, "#res_anomaly= %g\t%g\t%g\t%g\t%g\t%g\t%g", x0, x0 + 8, y0, y0 + 6,
                      -12.0, -4.0, 10.0 + 100 * a);
        line(buf);
    }
    line("");
    line("#elec_start");
    for (int c = 0; c < 2; ++c)
        for (int e = 0; e < 48; ++e) {
            double x = 2.5 * e, y = 30.0 + 20 * c;
            // The field order has to match the elec_*_col keys above. The ground height is written
            // twice, for column 5 (z) and column 6 (elev).
            std::snprintf(buf, sizeof buf, "L%d\t%d\t%g\t%g\t%.6g\t%.6g\t2", c + 1, e + 1, x, y, ground(x, y),
                          ground(x, y));
            line(buf);
        }
    line("#elec_end");
    // The fixed seed gives both surveys the same points. Topography and layers draw from this one
    // generator in turn, so reordering the blocks or changing a count moves the points that
    // follow.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> ux(-20, 140), uy(-20, 100);
    line("#topo_start");
    for (int p = 0; p < 20000; ++p) {
        double x = ux(random), y = uy(random);
        std::snprintf(buf, sizeof buf, "%.6g\t%.6g\t%.6g", x, y, ground(x, y));
        line(buf);
    }
    line("#topo_end");
    // Each layer follows the ground at its depth with a ripple of at most 0.5: at x = 0, y = 0 the
    // ground is 1, so the layers lie at -4 and -11.
    for (double depth : {5.0, 12.0}) {
        line("#layer_start");
        for (int p = 0; p < 400; ++p) {
            double x = ux(random), y = uy(random);
            std::snprintf(buf, sizeof buf, "%.6g\t%.6g\t%.6g", x, y,
                          ground(x, y) - depth + 0.5 * std::sin(x / 9));
            line(buf);
        }
        line("#layer_end");
    }
}

ProcessRun generateAndSave(const std::string &engine, const fs::path &dir) {
    // The temporary stream is destroyed at the end of this statement, so the script is complete on
    // disk before the engine reads it. It also saves meshed.data, from which cellsOf takes the
    // mesh size.
    std::ofstream(dir / "run.txt") << "LOADCONFIGURATION survey.data\r\nGENERATEMESH\r\n"
                                      "SAVEMESH mesh.vwer BIN\r\nSAVECONFIGURATION meshed.data\r\n";
    return runProcess(engine, {"RUNSCRIPT", "run.txt"},
                      {dir.string(), (dir / "console.txt").string(), false, {}});
}

// Cells of the saved survey: the product of its mesh node counts less one along each axis.
long cellsOf(const fs::path &file) {
    std::ifstream in(file);
    long n[3] = {0, 0, 0};
    for (std::string text; std::getline(in, text);)
        for (int a = 0; a < 3; ++a) {
            std::string key = std::string("#mesh_node_") + "xyz"[a] + "_size=";
            // Matches the key at the start of the line only. atol stops at the first character
            // that is not a digit, so a trailing carriage return does no harm.
            if (text.rfind(key, 0) == 0)
                n[a] = std::atol(text.c_str() + key.size());
        }
    // Node counts 11, 11 and 6 give 10 * 10 * 5 = 500 cells. If the file cannot be opened the
    // counts stay 0 and the result is -1, which main tests for.
    return (n[0] - 1) * (n[1] - 1) * (n[2] - 1);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mesh_bench <QuarvoVRK64>\n");
        return 2;
    }
    // Made absolute because the engine is started for another directory, where a relative path
    // would no longer lead to it.
    std::string engine = fs::absolute(argv[1]).string();
    fs::path root = fs::temp_directory_path() / ("quarvo-mesh-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "full");
    fs::create_directories(root / "coarse");
    writeSurvey(root / "full/survey.data", 0.85, 0.45);
    writeSurvey(root / "coarse/survey.data", 1.7, 0.9);
    ProcessRun coarse = generateAndSave(engine, root / "coarse");
    ProcessRun full = generateAndSave(engine, root / "full");
    long fullCells = cellsOf(root / "full/meshed.data"), coarseCells = cellsOf(root / "coarse/meshed.data");
    std::printf("mesh generate+save  full:   %ld cells, %.2f s, peak %.0f MiB, exit %d\n", fullCells,
                full.seconds, full.peakKiB / 1024.0, full.exitCode);
    std::printf("mesh generate+save  coarse: %ld cells, %.2f s, peak %.0f MiB, exit %d\n", coarseCells,
                coarse.seconds, coarse.peakKiB / 1024.0, coarse.exitCode);
    // Guards the divisions against a mesh that was not saved. For example, 8 s for 1,000,000 cells
    // and 1 s for 125,000 cells give 1.00.
    if (fullCells > 0 && coarseCells > 0)
        std::printf("mesh generate+save  time per cell full/coarse: %.2f (about 1 when linear in cells)\n",
                    (full.seconds / fullCells) / (coarse.seconds / coarseCells));
    // A failed run keeps its files for inspection, as does setting QUARVO_BENCH_KEEP to any value,
    // even an empty one.
    bool ok = full.exitCode == 0 && coarse.exitCode == 0;
    if (!ok || std::getenv("QUARVO_BENCH_KEEP"))
        std::printf("files in %s\n", root.c_str());
    else
        fs::remove_all(root);
    return ok ? 0 : 1;
}
