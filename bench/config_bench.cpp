// Loads and saves a large configuration/data file (electrodes, quadrupoles with eight value columns,
// a mesh with its model) and the same survey at half size; the ratio of the times shows whether any
// step grows faster than the file.
//
//   config_bench <QuarvoVRK64> [scale]     scale 1: 2,000 electrodes, 200,000 quadrupoles, 10^6 nodes
#include <algorithm>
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

// Writes the tag lines first and then the electrode, data, mesh-node and model sections. The
// column numbers in the tags describe the rows printed further down, so a row format and its tags
// have to change together.
void writeSurvey(const fs::path &path, int electrodesPerCable, int cables, long quadrupoles,
                 int meshNodesPerAxisXY, int meshNodesZ) {
    std::ofstream out(path, std::ios::binary);
    auto line = [&out](const std::string &text) { out << text << "\r\n"; };
    line("#Quarvo_VRK");
    line("#version_number= 2.0.22");
    line("#date= 2026/01/01 ");
    line("#elec_cable_col= 1");
    line("#elec_id_col= 2");
    line("#elec_x_col= 3");
    line("#elec_y_col= 4");
    line("#elec_z_col= 5");
    line("#elec_elev_col= 6");
    line("#elec_type_col= 7");
    // The position in this array is the column number less one: id is column 1 and calc_ip column
    // 21. The data rows print their 21 fields in this order, and the loop bound repeats the count.
    const char *dataKeys[] = {"id",      "a_cable", "a_elec", "b_cable", "b_elec", "m_cable",   "m_elec",
                              "n_cable", "n_elec",  "quad_x", "quad_y",  "quad_z", "geom_fact", "res",
                              "ip_wind", "i_curr",  "skip",   "std_res", "std_ip", "calc_res",  "calc_ip"};
    for (int i = 0; i < 21; ++i)
        line("#data_" + std::string(dataKeys[i]) + "_col= " + std::to_string(i + 1));
    line("#dim_grid_x= 1");
    line("#dim_grid_y= 1");
    line("#dim_grid_z= 1");
    line("#mesh_node_x_size= " + std::to_string(meshNodesPerAxisXY));
    line("#mesh_node_y_size= " + std::to_string(meshNodesPerAxisXY));
    line("#mesh_node_z_size= " + std::to_string(meshNodesZ));
    line("#mesh_node_type_col= 4");
    line("#model_res_col= 1");
    line("#model_ip_col= 2");
    line("#model_sensitivity_col= 3");
    line("");
    line("#elec_start");
    line("! \tCable\tID\tX(m)\tY(m)\tZ(m)\tTerr_Elev(m)\tElec_Type");
    char buf[512];
    for (int c = 0; c < cables; ++c)
        for (int e = 0; e < electrodesPerCable; ++e) {
            std::snprintf(buf, sizeof buf, "L%d\t%d\t%g\t%g\t%g\t%g\t2", c + 1, e + 1, 2.0 * e, 5.0 * c,
                          0.1 * std::sin(e * 0.1), 0.1 * std::sin(e * 0.1));
            line(buf);
        }
    line("#elec_end");
    line("#data_start");
    line("!\tID\tC_A\tE_A\tC_B\tE_B\tC_M\tE_M\tC_N\tE_N\tX\tY\tZ\tK\tRES\tIP\tI\tSkip\tSD\tSDIP\tCR\tCIP");
    // The fixed seed gives the same survey on every run with the same sizes. Stopping at
    // electrodesPerCable - 3 leaves room for e + 3: with 100 electrodes e is at most 97 and the
    // last one used is 100. The ranges need at least one cable and four electrodes.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cable(1, cables), electrode(1, electrodesPerCable - 3);
    for (long q = 0; q < quadrupoles; ++q) {
        int c = cable(random), e = electrode(random);
        // The res value cycles through 1 to 97 and ip_wind through 5 to 17 as q grows; the three
        // quad positions and skip are literal zeros in the format.
        std::snprintf(buf, sizeof buf,
                      "%ld\tL%d\t%d\tL%d\t%d\tL%d\t%d\tL%d\t%d\t0\t0\t0\t%.6g\t%.6g\t%.6g\t%.6g\t0\t%.6g\t%."
                      "6g\t%.6g\t%.6g",
                      q + 1, c, e, c, e + 1, c, e + 2, c, e + 3, 37.7, 1.0 + q % 97, 5.0 + q % 13, 100.0,
                      0.01, 0.2, 1.1, 6.0);
        line(buf);
    }
    line("#data_end");
    line("#mesh_node_start");
    line("!\t\tX\tY\tZ\tType");
    // x runs fastest and z slowest, with each layer one unit below the one before it, starting at
    // z = 0.
    for (int k = 0; k < meshNodesZ; ++k)
        for (int j = 0; j < meshNodesPerAxisXY; ++j)
            for (int i = 0; i < meshNodesPerAxisXY; ++i) {
                std::snprintf(buf, sizeof buf, "%d\t%d\t%d\t%d", i, j, -k, (i > 5 && j > 5) ? 1 : 2);
                line(buf);
            }
    line("#mesh_node_end");
    line("#model_start");
    line("!\tRES\tIP\tSENSITIVITY");
    // There is one cell fewer than nodes along each axis, so 100 x 100 x 100 nodes give 99 x 99 x
    // 99 = 970,299 cells. Casting the first factor makes the whole product a long.
    long cells = long(meshNodesPerAxisXY - 1) * (meshNodesPerAxisXY - 1) * (meshNodesZ - 1);
    for (long c = 0; c < cells; ++c) {
        std::snprintf(buf, sizeof buf, "%g\t%g\t%g", 100.0 + c % 50, 10.0, 1e-3 * (c % 7));
        line(buf);
    }
    line("#model_end");
}

ProcessRun loadAndSave(const std::string &engine, const fs::path &dir) {
    // The stream is a temporary that closes at the end of the statement, so the script is written
    // out before the engine starts.
    std::ofstream(dir / "run.txt") << "LOADCONFIGURATION survey.data\r\nSAVECONFIGURATION saved.data\r\n";
    return runProcess(engine, {"RUNSCRIPT", "run.txt"},
                      {dir.string(), (dir / "console.txt").string(), false, {}});
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: config_bench <QuarvoVRK64> [scale]\n");
        return 2;
    }
    // Made absolute because the engine works in the survey's folder, from where a relative path
    // would lead elsewhere.
    std::string engine = fs::absolute(argv[1]).string();
    double scale = argc > 2 ? std::atof(argv[2]) : 1.0;
    fs::path root = fs::temp_directory_path() / ("quarvo-config-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "full");
    fs::create_directories(root / "half");
    // Full: 20 cables x 100 electrodes, 200,000 quadrupoles, 100 x 100 x 100 mesh nodes; half: half of each.
    writeSurvey(root / "full/survey.data", 100, int(20 * scale), long(200000 * scale), 100, int(100 * scale));
    // Halving one factor of each product halves the total, so electrodes per cable and the x and y
    // nodes stay at 100. The scaled counts are cut to whole numbers: a scale of 0.25 gives 5
    // cables against 2, no longer a true half, and below 0.1 this survey has no cable to draw
    // from.
    writeSurvey(root / "half/survey.data", 100, int(10 * scale), long(100000 * scale), 100, int(50 * scale));
    ProcessRun half = loadAndSave(engine, root / "half");
    ProcessRun full = loadAndSave(engine, root / "full");
    std::printf("config load+save  full: %.2f s, peak %.0f MiB, exit %d\n", full.seconds,
                full.peakKiB / 1024.0, full.exitCode);
    std::printf("config load+save  half: %.2f s, peak %.0f MiB, exit %d\n", half.seconds,
                half.peakKiB / 1024.0, half.exitCode);
    std::printf("config load+save  ratio full/half: %.2f (linear work gives about 2)\n",
                full.seconds / std::max(half.seconds, 1e-9));
    // A failed run keeps the folder whatever the environment says, so that the console output can
    // be read.
    bool ok = full.exitCode == 0 && half.exitCode == 0;
    if (!ok)
        std::printf("the engine failed: see %s\n", root.c_str());
    else if (std::getenv("QUARVO_BENCH_KEEP"))
        std::printf("files kept in %s\n", root.c_str());
    else
        fs::remove_all(root);
    return ok ? 0 : 1;
}
