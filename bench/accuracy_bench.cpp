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
// and, named in --surveys only (they are not run by default), the variants of the graded survey and a
// half-metre harness, each on its own mesh settings:
//   graded10        the graded survey over 10 ohm m in place of 1000
//   gradeddeep      eighth-metre cells down to 8 m, the layer's bottom at 1.875 m (on a node plane)
//   gradedwide      pads doubling from 0.5 m to 512 m
//   gradedcontact   the graded mesh over a vertical contact across the line at x = 5.5 m, 100 | 1000 ohm m
//   layer10, layer1000   12 surface electrodes 1 m apart, dipole-dipole (a = 1, 2, n = 1 to 6) and Wenner
//             (a = 1 to 3), 69 quadrupoles, on half-metre cells to 3 m around the line and 5 m down with
//             pads of 0.5 to 64 m: 100 ohm m over 10 or 1000 ohm m below 2 m
//   contact, contactreversed, contact10   the same line across a vertical contact at x = 5.5 m:
//             100 | 1000 ohm m with the electrode rows as given and listed from the last, and 10 | 100
//   block     a block of 10 ohm m (x 4 to 7 m, y -1 to 1 m, 0.5 to 2 m down) in 100 ohm m under the same
//             line, against the same survey on quarter-metre cells (the reference)
//   derivedlayer10, derivedlayer1000, derivedlayer1000thin   the harness's line and quadrupoles over 10 or
//             1000 ohm m below 2 m (1.5 m for thin), on the mesh UPDATESETTINGS MESH derives
//   graded10000, graded100000   the graded survey over 1e4 or 1e5 ohm m in place of 1000
//   derivedgraded1000, derivedgraded10000, derivedgraded100000   the graded survey's line and quadrupoles
//             over 1000, 1e4 or 1e5 ohm m below 1.84089350286454 m, on the mesh UPDATESETTINGS MESH derives
//   graded-T-M-B, derived-T-M-B   the same on the graded mesh and on the derived one over three layers, T
//             ohm m on top, a bed of M 2 m thick below 1.84089350286454 m, B below it: 100-1000-100,
//             100-1000-10000, 10-100-1000 and 100-10-1000 (against the Hankel integral of the layers)
// and the held-out grounds, on which none of the layer images' constants was chosen (layerimages.h):
//   graded300, graded3000, graded30000, derivedgraded300, derivedgraded3000, derivedgraded30000   the
//             graded survey, on its mesh and on the derived one, over 300, 3000 or 3e4 ohm m
//   gradedat1, gradedat2.5, gradedat1mid, gradedat2.5mid   the graded survey over 1000 ohm m below 1 m or
//             2.5 m, its eighth-metre cells down to the interface (on a node plane), or down to 0.25 m
//             below an interface at 1.0625 m or 2.5625 m (half a cell below a node plane)
//   derivedlayer1000at1, derivedlayer1000at2.5   the harness's line over 1000 ohm m below 1 m or 2.5 m,
//             on the derived mesh
//   gradedat0.125, gradedat0.25, gradedat0.5, derivedlayer1000at0.25, derivedlayer1000at0.34,
//             derivedlayer1000at0.5   a shallow interface, 100 over 1000 ohm m below 0.125, 0.25 or 0.5 m:
//             one, two or four eighth-metre cells on the graded mesh (cells of 1/8 m down to
//             1.84089350286454 m); on the derived mesh (its top cell 0.340893502864543 m, then half-metre
//             cells) inside the top cell, on its bottom and inside the second
//   graded-100-300-30-3000, derived-100-300-30-3000   four layers, 1 m, 1.5 m and 1 m thick over the last
//             (the graded mesh's eighth-metre cells down to 3.5 m)
//   derivedlayer1000at0.1, derivedlayer1000at0.2, derivedlayer1000at0.3, derivedlayer300at0.25,
//             gradedat0.0625   more interfaces inside the top cell: the harness's line over 1000 (300) ohm m
//             below 0.1, 0.2, 0.3 (0.25) m on the derived mesh, and the graded survey over 1000 ohm m below
//             0.0625 m, half its top cell
//   derivedtopcell   the ground derivedlayer1000at0.25's cells hold: its top cell's value, 127.753303964758
//             ohm m, over 1000 ohm m below the top cell's bottom (the same model, bit for bit but the
//             top's last digits, against that ground's own image series)
// The geometric factors are those of a half-space bounded by the ground plane (images for the buried
// electrodes); for a layered survey K = 100 / R, R the transfer resistance of the layer's image series (of
// the layers' Hankel integral for three layers), for a contact that of the contact's images, so that K R /
// rho is the ratio to it; for the block the ratio is to the reference's value. Each engine run:
// LOADCONFIGURATION, UPDATESETTINGS MESH (not for the surveys with their own mesh settings), GENERATEMESH,
// RUNFORWARDMODEL, SAVECONFIGURATION; with --threads the forward runs with that pc_num_core. The table gives,
// per array and spacing, the least and the largest K R / rho and the number of quadrupoles; for the surveys
// with an oracle also the largest and the mean |ratio - 1|.
//
//   accuracy_bench <QuarvoVRK64> [--surveys line,grid,borehole,slope,terrain,graded,...] [--threads 1]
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
#include "engine/testsupport/gradedsurvey.h"
#include "engine/testsupport/groundoracles.h"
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
    // A layer of backgroundRes ohm m this thick over basementRes below it (0: a uniform ground); with a
    // middleThickness, a bed of middleRes that thick between the two.
    double layer = 0, basementRes = 0, middleRes = 0, middleThickness = 0;
    // When not empty, a stack of layers in place of the above: resistivities from the top one (the
    // background) to the basement, and the thicknesses of all but the basement (layer the first).
    std::vector<double> stackRes, stackThickness;
    // A vertical contact across the line at x = 5.5: leftRes ohm m before it, rightRes beyond (0: none).
    double leftRes = 0, rightRes = 0;
    double backgroundRes = 100;
    std::vector<std::string> meshSettings; // given in place of UPDATESETTINGS MESH when not empty
    // When not empty, loaded after UPDATESETTINGS MESH: a ground on the mesh the engine derives.
    std::vector<std::string> modelSettings;
    // When not empty, the survey on this mesh (a finer one) gives the values every ratio is taken to.
    std::vector<std::string> referenceMeshSettings;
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

double geometricFactor(const Survey &s, const Quad &q) {
    const auto &e = s.electrodes;
    if (s.leftRes > 0) {
        auto v = [&](int a, int m) { return contactPotential(e[a].x, e[m].x, s.leftRes, s.rightRes); };
        return 100 / (v(q.a, q.m) - v(q.a, q.n) - v(q.b, q.m) + v(q.b, q.n));
    }
    if (!s.stackRes.empty()) {
        auto v = [&](int a, int m) {
            return layeredSurfacePotential(std::hypot(e[a].x - e[m].x, e[a].y - e[m].y), s.stackRes,
                                           s.stackThickness);
        };
        return 100 / (v(q.a, q.m) - v(q.a, q.n) - v(q.b, q.m) + v(q.b, q.n));
    }
    if (s.middleThickness > 0) {
        auto v = [&](int a, int m) {
            return layeredSurfacePotential(std::hypot(e[a].x - e[m].x, e[a].y - e[m].y),
                                           {s.backgroundRes, s.middleRes, s.basementRes},
                                           {s.layer, s.middleThickness});
        };
        return 100 / (v(q.a, q.m) - v(q.a, q.n) - v(q.b, q.m) + v(q.b, q.n));
    }
    if (s.layer > 0) {
        auto v = [&](int a, int m) {
            return twoLayerSurfacePotential(std::hypot(e[a].x - e[m].x, e[a].y - e[m].y), s.backgroundRes,
                                            s.basementRes, s.layer);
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

// The layer's anomaly line: basementRes below the layer; with a middle bed, its line and the basement's
// below it.
std::string layerAnomaly(const Survey &s) {
    char buf[256];
    if (!s.stackRes.empty()) {
        std::string lines;
        double top = 0;
        for (std::size_t l = 1; l < s.stackRes.size(); ++l) {
            top += s.stackThickness[l - 1];
            const double bottom = l < s.stackThickness.size() ? top + s.stackThickness[l] : 100000;
            std::snprintf(buf, sizeof buf, "%s#res_anomaly= -100000 100000 -100000 100000 -%.15g -%.15g %g",
                          lines.empty() ? "" : "\r\n", bottom, top, s.stackRes[l]);
            lines += buf;
        }
        return lines;
    }
    if (s.middleThickness > 0) {
        std::snprintf(buf, sizeof buf,
                      "#res_anomaly= -100000 100000 -100000 100000 -%.15g -%.15g %g\r\n"
                      "#res_anomaly= -100000 100000 -100000 100000 -100000 -%.15g %g",
                      s.layer + s.middleThickness, s.layer, s.middleRes, s.layer + s.middleThickness,
                      s.basementRes);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "#res_anomaly= -100000 100000 -100000 100000 -100000 -%.15g %g", s.layer,
                  s.basementRes);
    return buf;
}

// The contact's anomaly line: rightRes beyond x = 5.5 (leftRes the background).
std::string contactAnomaly(const Survey &s) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "#res_anomaly= 5.5 100000 -100000 100000 -100000 100000 %g", s.rightRes);
    return buf;
}

// The name of a three-layer variant, as graded-100-1000-100.
std::string threeLayerName(const char *mesh, double top, double middle, double basement) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s-%g-%g-%g", mesh, top, middle, basement);
    return buf;
}

// top / middle / basement ohm m, the middle bed 2 m thick below the layer.
void setThreeLayers(Survey &s, double top, double middle, double basement) {
    s.backgroundRes = top;
    s.middleRes = middle;
    s.middleThickness = 2;
    s.basementRes = basement;
}

// The graded survey's electrodes and quadrupoles, on its mesh with foreground to `depth` and `pads`.
Survey gradedVariant(const std::string &name, double layer, double basementRes, double depth,
                     const char *pads) {
    Survey s;
    s.name = name;
    s.layer = layer;
    s.basementRes = basementRes;
    for (int e = 0; e < 12; ++e)
        s.electrodes.push_back({"L1", e + 1, double(e), 0, 0, false});
    lineArrays(s, 0, 12, 1, "", 1, 6, 0, 1.0);
    for (int n = 1; n <= 2; ++n)
        for (int a = 0; a + 4 + 2 * n < 12; ++a)
            s.quads.push_back({a, a + 2, a + 2 + 2 * n, a + 4 + 2 * n, label("dd", 2, n)});
    for (int a = 0; a + 9 < 12; ++a)
        s.quads.push_back({a, a + 9, a + 3, a + 6, label("wenner", 3)});
    s.meshSettings = gradedMeshSettings(depth, pads);
    if (layer > 0)
        s.meshSettings.insert(s.meshSettings.begin(), layerAnomaly(s));
    return s;
}

// The graded survey over `top` / `middle` / `basement` ohm m, the middle bed 2 m thick below the layer.
Survey gradedThreeLayerSurvey(double top, double middle, double basement) {
    Survey s = gradedVariant(threeLayerName("graded", top, middle, basement), 1.84089350286454, basement,
                             1.84089350286454, kGradedPads);
    setThreeLayers(s, top, middle, basement);
    s.meshSettings.front() = layerAnomaly(s);
    return s;
}

Survey gradedSurvey() {
    return gradedVariant("graded", 1.84089350286454, 1000, 1.84089350286454, kGradedPads);
}

// The graded survey across a vertical contact at x = 5.5 in place of the layer.
Survey gradedContactSurvey() {
    Survey s = gradedVariant("gradedcontact", 0, 0, 1.84089350286454, kGradedPads);
    s.leftRes = 100;
    s.rightRes = 1000;
    s.meshSettings.insert(s.meshSettings.begin(), contactAnomaly(s));
    return s;
}

// The half-metre harness: 12 surface electrodes 1 m apart, dipole-dipole (a = 1, 2, n = 1 to 6) and Wenner
// (a = 1 to 3), on cells of `cell` m under and 3 m around the line to 5 m down, with pads of 0.5 to 64 m.
std::vector<std::string> harnessMesh(double cell) {
    char buf[160];
    std::vector<std::string> settings;
    for (const char *axis : {"x", "y", "z"}) {
        std::snprintf(buf, sizeof buf, "#dim_grid_%s= %g", axis, cell);
        settings.push_back(buf);
    }
    for (const char *line :
         {"#foreground_x_min= -3", "#foreground_x_max= 14", "#foreground_y_min= -3", "#foreground_y_max= 3",
          "#foreground_z_max= 0", "#foreground_z_min= -5", "#depth_of_investigation= 5", "#pads_z_max= 0"})
        settings.push_back(line);
    std::string pads;
    for (double width = 0.5; width <= 64; width *= 2) {
        std::snprintf(buf, sizeof buf, "%s%g", pads.empty() ? "" : " ", width / cell);
        pads += buf;
    }
    for (const char *side : {"x_min", "x_max", "y_min", "y_max", "z_min"})
        settings.push_back(std::string("#pads_") + side + "= " + pads);
    return settings;
}

Survey harnessSurvey(const std::string &name) {
    Survey s;
    s.name = name;
    for (int e = 0; e < 12; ++e)
        s.electrodes.push_back({"L1", e + 1, double(e), 0, 0, false});
    lineArrays(s, 0, 12, 1, "", 2, 6, 3, 1.0);
    s.meshSettings = harnessMesh(0.5);
    return s;
}

// 100 ohm m over basementRes below 2 m.
Survey harnessLayerSurvey(const std::string &name, double basementRes) {
    Survey s = harnessSurvey(name);
    s.layer = 2;
    s.basementRes = basementRes;
    s.meshSettings.insert(s.meshSettings.begin(), layerAnomaly(s));
    return s;
}

// The harness's line and quadrupoles over 100 ohm m on basementRes below `layer`, on the mesh UPDATESETTINGS
// MESH derives from the electrodes.
Survey derivedMeshLayerSurvey(const std::string &name, double basementRes, double layer) {
    Survey s = harnessSurvey(name);
    s.layer = layer;
    s.basementRes = basementRes;
    s.meshSettings.clear();
    s.modelSettings = {layerAnomaly(s)};
    return s;
}

// The ground derivedlayer1000at0.25's cells hold: its top cell's mix of 100 ohm m down to 0.25 m and 1000
// ohm m below (as the starting model samples it) over 1000 ohm m below the top cell's bottom.
Survey derivedTopCellSurvey() {
    Survey s = derivedMeshLayerSurvey("derivedtopcell", 1000, 0.340893502864543);
    s.backgroundRes = 127.753303964758;
    return s;
}

// The graded survey's line and quadrupoles over 100 ohm m on basementRes below 1.84089350286454 m, on the
// mesh UPDATESETTINGS MESH derives from the electrodes.
Survey derivedGradedSurvey(const std::string &name, double basementRes) {
    Survey s = gradedVariant(name, 1.84089350286454, basementRes, 1.84089350286454, kGradedPads);
    s.meshSettings.clear();
    s.modelSettings = {layerAnomaly(s)};
    return s;
}

// The same over top / middle / basement ohm m, the middle bed 2 m thick.
Survey derivedThreeLayerSurvey(double top, double middle, double basement) {
    Survey s = derivedGradedSurvey(threeLayerName("derived", top, middle, basement), basement);
    setThreeLayers(s, top, middle, basement);
    s.modelSettings = {layerAnomaly(s)};
    return s;
}

// The graded survey over the stack `res` (top first) of layers `thickness` thick, its eighth-metre cells down
// to the last interface; on the derived mesh with `derived`.
Survey stackSurvey(const char *mesh, const std::vector<double> &res, const std::vector<double> &thickness,
                   bool derived) {
    std::string name = mesh;
    char buf[32];
    for (double r : res) {
        std::snprintf(buf, sizeof buf, "-%g", r);
        name += buf;
    }
    double bottom = 0;
    for (double t : thickness)
        bottom += t;
    Survey s = gradedVariant(name, thickness.front(), res.back(), bottom, kGradedPads);
    s.backgroundRes = res.front();
    s.stackRes = res;
    s.stackThickness = thickness;
    if (derived) {
        s.meshSettings.clear();
        s.modelSettings = {layerAnomaly(s)};
    } else {
        s.meshSettings.front() = layerAnomaly(s);
    }
    return s;
}

// left | right ohm m across x = 5.5; with reversedRows the electrode rows are listed from the last.
Survey harnessContactSurvey(const std::string &name, double left, double right, bool reversedRows) {
    Survey s = harnessSurvey(name);
    s.leftRes = left;
    s.rightRes = right;
    s.backgroundRes = left;
    s.meshSettings.insert(s.meshSettings.begin(), contactAnomaly(s));
    if (reversedRows) {
        const int n = int(s.electrodes.size());
        std::reverse(s.electrodes.begin(), s.electrodes.end());
        for (Quad &q : s.quads)
            for (int *i : {&q.a, &q.b, &q.m, &q.n})
                *i = n - 1 - *i;
    }
    return s;
}

// A block of 10 ohm m (x 4 to 7 m, y -1 to 1 m, 0.5 to 2 m down) in 100 ohm m, against the same survey on
// quarter-metre cells.
Survey harnessBlockSurvey() {
    Survey s = harnessSurvey("block");
    const std::string block = "#res_anomaly= 4 7 -1 1 -2 -0.5 10";
    s.meshSettings.insert(s.meshSettings.begin(), block);
    s.referenceMeshSettings = harnessMesh(0.25);
    s.referenceMeshSettings.insert(s.referenceMeshSettings.begin(), block);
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
    std::snprintf(buf, sizeof buf, "#background_res= %.15g", s.backgroundRes);
    line(buf);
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

// One survey's runs (as many as `repeat`) in `dir` on `meshSettings`: the calculated resistances by data id,
// empty when a run failed; the best times of the run and of its mesh alone, and the peak memory.
struct SurveyRun {
    std::map<int, double> calc;
    double best = 1e30, baseBest = 1e30, peak = 0;
};

SurveyRun runSurvey(const std::string &engine, const fs::path &dir, Survey s,
                    const std::vector<std::string> &meshSettings, int threads, int repeat) {
    s.meshSettings = meshSettings;
    fs::create_directories(dir);
    writeSurvey(dir / "survey.data", s, threads);
    std::ofstream(dir / "terrain.data", std::ios::binary) << "#Quarvo_VRK\r\n#flat_grid= 2\r\n";
    {
        std::ofstream model(dir / "model.data", std::ios::binary);
        model << "#Quarvo_VRK\r\n";
        for (const std::string &setting : s.modelSettings)
            model << setting << "\r\n";
    }
    const std::string prepare = std::string("LOADCONFIGURATION survey.data\r\n") +
                                (s.meshSettings.empty() ? "UPDATESETTINGS MESH\r\n" : "") +
                                (s.followTerrain ? "LOADCONFIGURATION terrain.data\r\n" : "") +
                                (s.modelSettings.empty() ? "" : "LOADCONFIGURATION model.data\r\n") +
                                "GENERATEMESH\r\n";
    std::ofstream(dir / "base.txt", std::ios::binary) << prepare;
    std::ofstream(dir / "run.txt", std::ios::binary)
        << prepare << "RUNFORWARDMODEL\r\nSAVECONFIGURATION out.data\r\n";
    SurveyRun result;
    bool runOk = true;
    for (int r = 0; r < repeat && runOk; ++r) {
        ProcessRun base = runProcess(engine, {"RUNSCRIPT", "base.txt"},
                                     {dir.string(), (dir / "base.log").string(), false, {}});
        ProcessRun run = runProcess(engine, {"RUNSCRIPT", "run.txt"},
                                    {dir.string(), (dir / "console.txt").string(), false, {}});
        runOk = base.exitCode == 0 && run.exitCode == 0;
        result.baseBest = std::min(result.baseBest, base.seconds);
        result.best = std::min(result.best, run.seconds);
        result.peak = std::max(result.peak, run.peakKiB / 1024.0);
    }
    if (runOk)
        result.calc = savedCalculatedResistances(dir / "out.data");
    if (result.calc.size() != s.quads.size())
        result.calc.clear();
    return result;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: accuracy_bench <QuarvoVRK64> [--surveys line,grid,borehole,slope,terrain,graded,...] "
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
    for (const Survey &s :
         {lineSurvey(0),
          gridSurvey(),
          boreholeSurvey(),
          lineSurvey(0.1),
          lineSurvey(0.1, true),
          gradedSurvey(),
          gradedVariant("graded10", 1.84089350286454, 10, 1.84089350286454, kGradedPads),
          gradedVariant("gradeddeep", 1.875, 1000, 8, kGradedPads),
          gradedVariant("gradedwide", 1.84089350286454, 1000, 1.84089350286454,
                        "4 8 16 32 64 128 256 512 1024 2048 4096"),
          gradedContactSurvey(),
          harnessLayerSurvey("layer10", 10),
          harnessLayerSurvey("layer1000", 1000),
          harnessContactSurvey("contact", 100, 1000, false),
          harnessContactSurvey("contactreversed", 100, 1000, true),
          harnessContactSurvey("contact10", 10, 100, false),
          harnessBlockSurvey(),
          derivedMeshLayerSurvey("derivedlayer10", 10, 2),
          derivedMeshLayerSurvey("derivedlayer1000", 1000, 2),
          derivedMeshLayerSurvey("derivedlayer1000thin", 1000, 1.5),
          gradedVariant("graded10000", 1.84089350286454, 1e4, 1.84089350286454, kGradedPads),
          gradedVariant("graded100000", 1.84089350286454, 1e5, 1.84089350286454, kGradedPads),
          derivedGradedSurvey("derivedgraded1000", 1000),
          derivedGradedSurvey("derivedgraded10000", 1e4),
          derivedGradedSurvey("derivedgraded100000", 1e5),
          gradedThreeLayerSurvey(100, 1000, 100),
          gradedThreeLayerSurvey(100, 1000, 10000),
          gradedThreeLayerSurvey(10, 100, 1000),
          gradedThreeLayerSurvey(100, 10, 1000),
          derivedThreeLayerSurvey(100, 1000, 100),
          derivedThreeLayerSurvey(100, 1000, 10000),
          derivedThreeLayerSurvey(10, 100, 1000),
          derivedThreeLayerSurvey(100, 10, 1000),
          gradedVariant("graded300", 1.84089350286454, 300, 1.84089350286454, kGradedPads),
          gradedVariant("graded3000", 1.84089350286454, 3000, 1.84089350286454, kGradedPads),
          gradedVariant("graded30000", 1.84089350286454, 3e4, 1.84089350286454, kGradedPads),
          derivedGradedSurvey("derivedgraded300", 300),
          derivedGradedSurvey("derivedgraded3000", 3000),
          derivedGradedSurvey("derivedgraded30000", 3e4),
          gradedVariant("gradedat1", 1, 1000, 1, kGradedPads),
          gradedVariant("gradedat2.5", 2.5, 1000, 2.5, kGradedPads),
          gradedVariant("gradedat1mid", 1.0625, 1000, 1.25, kGradedPads),
          gradedVariant("gradedat2.5mid", 2.5625, 1000, 2.75, kGradedPads),
          derivedMeshLayerSurvey("derivedlayer1000at1", 1000, 1),
          derivedMeshLayerSurvey("derivedlayer1000at2.5", 1000, 2.5),
          gradedVariant("gradedat0.125", 0.125, 1000, 1.84089350286454, kGradedPads),
          gradedVariant("gradedat0.25", 0.25, 1000, 1.84089350286454, kGradedPads),
          gradedVariant("gradedat0.5", 0.5, 1000, 1.84089350286454, kGradedPads),
          derivedMeshLayerSurvey("derivedlayer1000at0.25", 1000, 0.25),
          derivedMeshLayerSurvey("derivedlayer1000at0.34", 1000, 0.340893502864543),
          derivedMeshLayerSurvey("derivedlayer1000at0.5", 1000, 0.5),
          derivedMeshLayerSurvey("derivedlayer1000at0.1", 1000, 0.1),
          derivedMeshLayerSurvey("derivedlayer1000at0.2", 1000, 0.2),
          derivedMeshLayerSurvey("derivedlayer1000at0.3", 1000, 0.3),
          derivedMeshLayerSurvey("derivedlayer300at0.25", 300, 0.25),
          derivedTopCellSurvey(),
          gradedVariant("gradedat0.0625", 0.0625, 1000, 1.84089350286454, kGradedPads),
          stackSurvey("graded", {100, 300, 30, 3000}, {1, 1.5, 1}, false),
          stackSurvey("derived", {100, 300, 30, 3000}, {1, 1.5, 1}, true)}) {
        if (("," + chosen + ",").find("," + s.name + ",") == std::string::npos)
            continue;
        const fs::path dir = root / s.name;
        const SurveyRun run = runSurvey(engine, dir, s, s.meshSettings, threads, repeat);
        SurveyRun reference;
        if (!s.referenceMeshSettings.empty())
            reference =
                runSurvey(engine, root / (s.name + "-reference"), s, s.referenceMeshSettings, threads, 1);
        if (run.calc.empty() || (!s.referenceMeshSettings.empty() && reference.calc.empty())) {
            std::printf("%s: the engine run failed (see %s)\n", s.name.c_str(), dir.c_str());
            ok = false;
            continue;
        }
        std::printf(
            "%s: %zu electrodes, %zu quadrupoles, mesh %s nodes; forward %.2f s (run less mesh alone, "
            "best of %d, %d thread(s)), peak %.0f MiB\n",
            s.name.c_str(), s.electrodes.size(), s.quads.size(), meshSize(dir / "out.data").c_str(),
            run.best - run.baseBest, repeat, threads, run.peak);
        std::printf("  %-22s %5s %8s %8s\n", "array", "quads", "min KR/r", "max KR/r");
        std::vector<std::string> order;
        std::map<std::string, std::vector<double>> groups;
        const bool oracle = s.layer > 0 || s.leftRes > 0 || !s.referenceMeshSettings.empty();
        double worst = 0, sum = 0;
        for (std::size_t q = 0; q < s.quads.size(); ++q) {
            const int id = int(q) + 1;
            const double ratio = s.referenceMeshSettings.empty()
                                     ? geometricFactor(s, s.quads[q]) * run.calc.at(id) / 100
                                     : run.calc.at(id) / reference.calc.at(id);
            if (!groups.count(s.quads[q].group))
                order.push_back(s.quads[q].group);
            groups[s.quads[q].group].push_back(ratio);
            if (!oracle && s.slope == 0)
                worstFlat = std::max(worstFlat, std::fabs(ratio - 1));
            worst = std::max(worst, std::fabs(ratio - 1));
            sum += std::fabs(ratio - 1);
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
        if (oracle)
            std::printf("  against %s: largest %.2f %%, mean %.2f %%\n",
                        !s.referenceMeshSettings.empty()               ? "the finer mesh"
                        : s.leftRes > 0                                ? "the contact's images"
                        : s.middleThickness > 0 || !s.stackRes.empty() ? "the layers' Hankel integral"
                                                                       : "the image series",
                        100 * worst, 100 * sum / double(s.quads.size()));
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
