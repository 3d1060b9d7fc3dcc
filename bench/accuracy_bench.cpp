// Accuracy of the forward model on a uniform ground of 100 ohm m: K x R / rho for every quadrupole of
// four surveys, meshed with the settings UPDATESETTINGS MESH derives from their electrodes.
//   line      25 surface electrodes 1 m apart; dipole-dipole a = 1, 2 and n = 1 to 6, Wenner a = 1 to 6
//   grid      4 lines of 12 surface electrodes, 1 m apart both ways; dipole-dipole along the lines
//             (a = 1, 2, n = 1 to 6), across them (a = 1, n = 1) and Wenner along them (a = 1 to 3)
//   borehole  two boreholes 6 m apart, 10 electrodes each from 1 to 10 m deep; cross-hole bipole-bipole
//             (A and M in one hole, B and N in the other, a = 1 to 4 m) and pole-dipole-like in-hole
//             dipole-dipole (a = 1, n = 1 to 4)
//   slope     the line above on a plane rising 1 m in 10 m along the line (topography); the derived
//             settings (flat_grid yes) put the electrodes on a flat mesh at the highest elevation
//   terrain   the same with flat_grid no after UPDATESETTINGS MESH: the mesh follows the slope
//   graded    12 surface electrodes 1 m apart over 100 ohm m on 1000 ohm m below 1.84089350286454 m, on a
//             mesh of eighth-metre cells whose foreground ends at the electrodes and at the layer's
//             bottom (on a node plane), with the pads 4 8 16 ... 256 (0.5 m to 32 m) on every side but the
//             top; dipole-dipole a = 1 (n = 1 to 6) and a = 2 (n = 1, 2), Wenner a = 3 (52 quadrupoles).
//             Its own mesh settings; no UPDATESETTINGS MESH
// The geometric factors are those of a half-space bounded by the ground plane (images for the buried
// electrodes); for the layered survey K = 100 / R, R the transfer resistance of the layer's image series,
// so that K R / rho is the ratio to it. Each engine run: LOADCONFIGURATION, UPDATESETTINGS MESH (not for
// the graded survey), GENERATEMESH, RUNFORWARDMODEL, SAVECONFIGURATION; with --threads the forward runs
// with that pc_num_core. The table gives, per array and spacing, the least and the largest K R / rho and
// the number of quadrupoles; for the layered survey also the largest and the mean |K R / rho - 1|.
//
//   accuracy_bench <QuarvoVRK64> [--surveys line,grid,borehole,slope,terrain,graded] [--threads 1]
//                  [--repeat 1]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/columntags.h"
#include "engine/testsupport/process.h"

namespace fs = std::filesystem;

namespace {

struct Electrode {
    std::string cable;
    int id;
    double x, y, z;
    bool borehole;
};

struct Quad {
    int a, b, m, n; // indices into the electrodes
    std::string group;
};

struct Survey {
    std::string name;
    std::vector<Electrode> electrodes;
    std::vector<Quad> quads;
    double slope = 0;           // ground z = slope x
    bool followTerrain = false; // flat_grid no after UPDATESETTINGS MESH: the mesh follows the slope
    // A layer of 100 ohm m this thick over basementRes below it (0: a uniform ground).
    double layer = 0, basementRes = 0;
    std::vector<std::string> meshSettings; // given in place of UPDATESETTINGS MESH when not empty
};

// Potential at q of unit current at p in a half-space of unit resistivity under the plane z = slope x.
double halfSpacePotential(const Electrode &p, const Electrode &q, double slope) {
    const double r = std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
    // p mirrored in the plane slope x - z = 0.
    const double nx = slope / std::sqrt(1 + slope * slope), nz = -1 / std::sqrt(1 + slope * slope);
    const double d = nx * p.x + nz * p.z;
    const double ix = p.x - 2 * d * nx, iz = p.z - 2 * d * nz;
    const double ri = std::hypot(ix - q.x, p.y - q.y, iz - q.z);
    return (1 / r + 1 / ri) / (4 * std::numbers::pi);
}

// Potential at distance r of unit current at the surface of a layer of 100 ohm m, t thick, over rho2
// (the image series).
double twoLayerPotential(double r, double t, double rho2) {
    const double k = (rho2 - 100) / (rho2 + 100);
    double sum = 1 / r, kn = 1;
    for (int n = 1; n <= 20000 && std::fabs(kn) > 1e-17; ++n) {
        kn *= k;
        sum += 2 * kn / std::hypot(r, 2 * n * t);
    }
    return 100 / (2 * std::numbers::pi) * sum;
}

double geometricFactor(const Survey &s, const Quad &q) {
    const auto &e = s.electrodes;
    if (s.layer > 0) {
        auto v = [&](int a, int m) {
            return twoLayerPotential(std::hypot(e[a].x - e[m].x, e[a].y - e[m].y), s.layer, s.basementRes);
        };
        return 100 / (v(q.a, q.m) - v(q.a, q.n) - v(q.b, q.m) + v(q.b, q.n));
    }
    double g = halfSpacePotential(e[q.a], e[q.m], s.slope) - halfSpacePotential(e[q.a], e[q.n], s.slope) -
               halfSpacePotential(e[q.b], e[q.m], s.slope) + halfSpacePotential(e[q.b], e[q.n], s.slope);
    return 1 / g;
}

std::string label(const char *array, double a, int n = 0) {
    char buf[64];
    if (n > 0)
        std::snprintf(buf, sizeof buf, "%s a=%g n=%d", array, a, n);
    else
        std::snprintf(buf, sizeof buf, "%s a=%g", array, a);
    return buf;
}

// Dipole-dipole and Wenner along a row of electrodes (first index, count, step in index units).
void lineArrays(Survey &s, int first, int count, int step, const char *prefix, int maxDipole, int maxN,
                int maxWenner, double spacing) {
    auto at = [&](int k) { return first + step * k; };
    for (int dipole = 1; dipole <= maxDipole; ++dipole)
        for (int n = 1; n <= maxN; ++n)
            for (int a = 0; a + (n + 2) * dipole < count; ++a)
                s.quads.push_back({at(a), at(a + dipole), at(a + dipole + n * dipole),
                                   at(a + 2 * dipole + n * dipole),
                                   label((std::string(prefix) + "dd").c_str(), dipole * spacing, n)});
    for (int w = 1; w <= maxWenner; ++w)
        for (int a = 0; a + 3 * w < count; ++a)
            s.quads.push_back({at(a), at(a + 3 * w), at(a + w), at(a + 2 * w),
                               label((std::string(prefix) + "wenner").c_str(), w * spacing)});
}

Survey lineSurvey(double slope, bool followTerrain = false) {
    Survey s;
    s.name = slope == 0 ? "line" : followTerrain ? "terrain" : "slope";
    s.followTerrain = followTerrain;
    s.slope = slope;
    for (int e = 0; e < 25; ++e)
        s.electrodes.push_back({"L1", e + 1, double(e), 0, slope * e, false});
    lineArrays(s, 0, 25, 1, "", 2, 6, 6, 1.0);
    return s;
}

Survey gridSurvey() {
    Survey s;
    s.name = "grid";
    for (int l = 0; l < 4; ++l)
        for (int e = 0; e < 12; ++e)
            s.electrodes.push_back({"L" + std::to_string(l + 1), e + 1, double(e), double(l), 0, false});
    for (int l = 0; l < 4; ++l)
        lineArrays(s, 12 * l, 12, 1, "", 2, 6, 3, 1.0);
    for (int e = 0; e < 12; ++e)
        s.quads.push_back({e, 12 + e, 24 + e, 36 + e, "cross dd a=1 n=1"});
    return s;
}

Survey gradedSurvey() {
    Survey s;
    s.name = "graded";
    s.layer = 1.84089350286454;
    s.basementRes = 1000;
    for (int e = 0; e < 12; ++e)
        s.electrodes.push_back({"L1", e + 1, double(e), 0, 0, false});
    lineArrays(s, 0, 12, 1, "", 1, 6, 0, 1.0);
    for (int n = 1; n <= 2; ++n)
        for (int a = 0; a + 4 + 2 * n < 12; ++a)
            s.quads.push_back({a, a + 2, a + 2 + 2 * n, a + 4 + 2 * n, label("dd", 2, n)});
    for (int a = 0; a + 9 < 12; ++a)
        s.quads.push_back({a, a + 9, a + 3, a + 6, label("wenner", 3)});
    char buf[128];
    std::snprintf(buf, sizeof buf, "#res_anomaly= -100000 100000 -100000 100000 -100000 -%.15g %g", s.layer,
                  s.basementRes);
    s.meshSettings = {buf,
                      "#dim_grid_x= 0.125",
                      "#dim_grid_y= 0.125",
                      "#dim_grid_z= 0.125",
                      "#foreground_x_min= 0",
                      "#foreground_x_max= 11",
                      "#foreground_y_min= -0.5",
                      "#foreground_y_max= 0.5",
                      "#foreground_z_max= 0",
                      "#pads_z_max= 0"};
    std::snprintf(buf, sizeof buf, "%.15g", s.layer);
    s.meshSettings.push_back(std::string("#foreground_z_min= -") + buf);
    s.meshSettings.push_back(std::string("#depth_of_investigation= ") + buf);
    for (const char *side : {"x_min", "x_max", "y_min", "y_max", "z_min"})
        s.meshSettings.push_back(std::string("#pads_") + side + "= 4 8 16 32 64 96 128 160 192 224 256");
    return s;
}

Survey boreholeSurvey() {
    Survey s;
    s.name = "borehole";
    for (int h = 0; h < 2; ++h)
        for (int e = 0; e < 10; ++e)
            s.electrodes.push_back({"B" + std::to_string(h + 1), e + 1, 6.0 * h, 0, -(e + 1.0), true});
    for (int a = 1; a <= 4; ++a)
        for (int e = 0; e + a < 10; ++e)
            s.quads.push_back({e, 10 + e, e + a, 10 + e + a, label("cross", a)});
    for (int h = 0; h < 2; ++h)
        lineArrays(s, 10 * h, 10, 1, "hole ", 1, 4, 0, 1.0);
    return s;
}

void writeSurvey(const fs::path &path, const Survey &s, int cores) {
    std::ofstream out(path, std::ios::binary);
    auto line = [&out](const std::string &text) { out << text << "\r\n"; };
    char buf[256];
    writeColumnTags(out);
    line(s.slope == 0 ? "#flat_grid= 1" : "#flat_grid= 2");
    line("#background_res= 100");
    line("#pc_num_core= " + std::to_string(cores));
    for (const std::string &setting : s.meshSettings)
        line(setting);
    line("");
    line("#elec_start");
    for (const Electrode &e : s.electrodes) {
        const double ground = s.slope * e.x;
        std::snprintf(buf, sizeof buf, "%s\t%d\t%.10g\t%.10g\t%.10g\t%.10g\t%d", e.cable.c_str(), e.id, e.x,
                      e.y, e.z, ground, e.borehole ? 1 : 2);
        line(buf);
    }
    line("#elec_end");
    line("#data_start");
    int id = 0;
    for (const Quad &q : s.quads) {
        const auto &e = s.electrodes;
        const double k = geometricFactor(s, q);
        std::snprintf(buf, sizeof buf, "%d\t%s\t%d\t%s\t%d\t%s\t%d\t%s\t%d\t%.10g\t%.10g", ++id,
                      e[q.a].cable.c_str(), e[q.a].id, e[q.b].cable.c_str(), e[q.b].id, e[q.m].cable.c_str(),
                      e[q.m].id, e[q.n].cable.c_str(), e[q.n].id, k, 100 / k);
        line(buf);
    }
    line("#data_end");
}

// The calculated resistances of the saved survey, by data id.
std::map<int, double> readCalculated(const fs::path &file) {
    std::map<int, double> calc;
    std::ifstream in(file, std::ios::binary);
    int idCol = -1, calcCol = -1;
    bool inData = false;
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.rfind("#data_id_col=", 0) == 0)
            idCol = std::atoi(text.c_str() + 13);
        else if (text.rfind("#data_calc_res_col=", 0) == 0)
            calcCol = std::atoi(text.c_str() + 19);
        else if (text == "#data_start")
            inData = true;
        else if (text == "#data_end")
            inData = false;
        else if (inData && idCol > 0 && calcCol > 0 && !text.empty() && text[0] != '!') {
            std::istringstream fields(text);
            std::vector<std::string> f;
            for (std::string w; fields >> w;)
                f.push_back(w);
            if (int(f.size()) >= std::max(idCol, calcCol))
                calc[std::atoi(f[idCol - 1].c_str())] = std::atof(f[calcCol - 1].c_str());
        }
    }
    return calc;
}

// Node counts of the saved survey.
std::string meshSize(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::string n[3];
    for (std::string text; std::getline(in, text);)
        for (int a = 0; a < 3; ++a) {
            std::string key = std::string("#mesh_node_") + "xyz"[a] + "_size=";
            if (text.rfind(key, 0) == 0) {
                n[a] = text.substr(key.size());
                n[a].erase(std::remove_if(n[a].begin(), n[a].end(), ::isspace), n[a].end());
            }
        }
    return n[0] + " x " + n[1] + " x " + n[2];
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: accuracy_bench <QuarvoVRK64> [--surveys line,grid,borehole,slope,terrain,graded] "
                    "[--threads 1] [--repeat 1]\n");
        return 2;
    }
    std::string chosen = "line,grid,borehole,slope,terrain,graded";
    int threads = 1, repeat = 1;
    for (int a = 2; a + 1 < argc; a += 2) {
        std::string key = argv[a];
        if (key == "--surveys")
            chosen = argv[a + 1];
        else if (key == "--threads")
            threads = std::max(1, std::atoi(argv[a + 1]));
        else if (key == "--repeat")
            repeat = std::max(1, std::atoi(argv[a + 1]));
    }
    const std::string engine = fs::absolute(argv[1]).string();
    const fs::path root = fs::temp_directory_path() / ("quarvo-accuracy-bench-" + std::to_string(::getpid()));
    bool ok = true;
    double worstFlat = 0, worstLayered = 0, sumLayered = 0;
    int countLayered = 0;
    for (const Survey &s : {lineSurvey(0), gridSurvey(), boreholeSurvey(), lineSurvey(0.1),
                            lineSurvey(0.1, true), gradedSurvey()}) {
        if (("," + chosen + ",").find("," + s.name + ",") == std::string::npos)
            continue;
        const fs::path dir = root / s.name;
        fs::create_directories(dir);
        writeSurvey(dir / "survey.data", s, threads);
        std::ofstream(dir / "terrain.data", std::ios::binary) << "#Quarvo_VRK\r\n#flat_grid= 2\r\n";
        const std::string prepare = std::string("LOADCONFIGURATION survey.data\r\n") +
                                    (s.meshSettings.empty() ? "UPDATESETTINGS MESH\r\n" : "") +
                                    (s.followTerrain ? "LOADCONFIGURATION terrain.data\r\n" : "") +
                                    "GENERATEMESH\r\n";
        std::ofstream(dir / "base.txt", std::ios::binary) << prepare;
        std::ofstream(dir / "run.txt", std::ios::binary)
            << prepare << "RUNFORWARDMODEL\r\nSAVECONFIGURATION out.data\r\n";
        double best = 1e30, baseBest = 1e30, peak = 0;
        bool runOk = true;
        for (int r = 0; r < repeat && runOk; ++r) {
            ProcessRun base = runProcess(engine, {"RUNSCRIPT", "base.txt"},
                                         {dir.string(), (dir / "base.log").string(), false, {}});
            ProcessRun run = runProcess(engine, {"RUNSCRIPT", "run.txt"},
                                        {dir.string(), (dir / "console.txt").string(), false, {}});
            runOk = base.exitCode == 0 && run.exitCode == 0;
            baseBest = std::min(baseBest, base.seconds);
            best = std::min(best, run.seconds);
            peak = std::max(peak, run.peakKiB / 1024.0);
        }
        const std::map<int, double> calc = readCalculated(dir / "out.data");
        if (!runOk || calc.size() != s.quads.size()) {
            std::printf("%s: the engine run failed (see %s)\n", s.name.c_str(), dir.c_str());
            ok = false;
            continue;
        }
        std::printf(
            "%s: %zu electrodes, %zu quadrupoles, mesh %s nodes; forward %.2f s (run less mesh alone, "
            "best of %d, %d thread(s)), peak %.0f MiB\n",
            s.name.c_str(), s.electrodes.size(), s.quads.size(), meshSize(dir / "out.data").c_str(),
            best - baseBest, repeat, threads, peak);
        std::printf("  %-22s %5s %8s %8s\n", "array", "quads", "min KR/r", "max KR/r");
        std::vector<std::string> order;
        std::map<std::string, std::vector<double>> groups;
        for (std::size_t q = 0; q < s.quads.size(); ++q) {
            const double ratio = geometricFactor(s, s.quads[q]) * calc.at(int(q) + 1) / 100;
            if (!groups.count(s.quads[q].group))
                order.push_back(s.quads[q].group);
            groups[s.quads[q].group].push_back(ratio);
            if (s.slope == 0 && s.layer == 0)
                worstFlat = std::max(worstFlat, std::fabs(ratio - 1));
            if (s.layer > 0) {
                worstLayered = std::max(worstLayered, std::fabs(ratio - 1));
                sumLayered += std::fabs(ratio - 1);
                ++countLayered;
            }
        }
        for (const std::string &g : order) {
            const auto &v = groups[g];
            std::printf("  %-22s %5zu %8.4f %8.4f\n", g.c_str(), v.size(),
                        *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
        }
    }
    std::printf("largest |K R / rho - 1| of the flat surveys: %.4f\n", worstFlat);
    if (countLayered > 0)
        std::printf("layered survey, |R / R(image series) - 1|: largest %.4f, mean %.4f\n", worstLayered,
                    sumLayered / countLayered);
    double load = -1;
    std::ifstream("/proc/loadavg") >> load;
    std::printf("load average %.1f\n", load);
    if (!ok || std::getenv("QUARVO_BENCH_KEEP"))
        std::printf("files in %s\n", root.c_str());
    else
        fs::remove_all(root);
    return ok ? 0 : 1;
}
