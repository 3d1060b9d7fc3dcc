// The two flat surveys of the solver benchmarks, written as configuration files for GENERATEMESH:
// about 60,000 nodes with one line of 25 electrodes, and about 400,000 nodes with four lines of 24
// electrodes, each with dipole-dipole data.
#pragma once

#include "bench/columntags.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>

namespace bench {

struct Survey {
    const char *name;
    int lines, electrodesPerLine;
    double spacing, lineGap;
    double cellXY, cellZ;
    double xMin, xMax, yMin, yMax, zMin;
};

// Node counts with the frame: 73 x 33 x 26 and 125 x 57 x 56 (default pads, 11 on each side but the top).
inline const Survey kSurveys[] = {
    {"60k", 1, 25, 2.0, 0.0, 1.0, 1.0, 0, 48, -4, 4, -12},
    {"400k", 4, 24, 2.0, 4.0, 0.5, 0.5, -2, 48, -2, 14, -21},
};

// Geometric factor of a quadrupole of surface electrodes on one line (positions along the line).
inline double geometricFactor(double a, double b, double m, double n) {
    double g = 1 / std::abs(a - m) - 1 / std::abs(a - n) - 1 / std::abs(b - m) + 1 / std::abs(b - n);
    return 2 * std::numbers::pi / g;
}

// Electrodes, dipole-dipole quadrupoles (dipole 1 and 2 electrode steps, n = 1 to 6) and the mesh
// settings, with `settings` (whole lines, CR LF each) after them; answers the quadrupole count.
inline int writeSurvey(const std::filesystem::path &path, const Survey &s, int cores,
                       const std::string &settings = "") {
    std::ofstream out(path, std::ios::binary);
    auto line = [&out](const std::string &text) { out << text << "\r\n"; };
    char buf[256];
    writeColumnTags(out);
    line("#flat_grid= 1");
    std::snprintf(buf, sizeof buf, "#dim_grid_x= %g\r\n#dim_grid_y= %g\r\n#dim_grid_z= %g", s.cellXY,
                  s.cellXY, s.cellZ);
    line(buf);
    std::snprintf(buf, sizeof buf,
                  "#foreground_x_min= %g\r\n#foreground_x_max= %g\r\n#foreground_y_min= %g\r\n"
                  "#foreground_y_max= %g\r\n#foreground_z_min= %g\r\n#foreground_z_max= 0",
                  s.xMin, s.xMax, s.yMin, s.yMax, s.zMin);
    line(buf);
    line("#pc_num_core= " + std::to_string(cores));
    out << settings;
    line("");
    line("#elec_start");
    for (int c = 0; c < s.lines; ++c)
        for (int e = 0; e < s.electrodesPerLine; ++e) {
            std::snprintf(buf, sizeof buf, "L%d\t%d\t%g\t%g\t0\t0\t2", c + 1, e + 1, s.spacing * e,
                          s.lineGap * c);
            line(buf);
        }
    line("#elec_end");
    line("#data_start");
    int count = 0;
    for (int c = 1; c <= s.lines; ++c)
        for (int dipole = 1; dipole <= 2; ++dipole)
            for (int n = 1; n <= 6; ++n)
                for (int a = 1; a + (n + 2) * dipole <= s.electrodesPerLine; ++a) {
                    int b = a + dipole, m = b + n * dipole, nn = m + dipole;
                    double k = geometricFactor(s.spacing * a, s.spacing * b, s.spacing * m, s.spacing * nn);
                    if (k < 0) {
                        std::swap(m, nn);
                        k = -k;
                    }
                    // Resistance of a 100 ohm-m half-space.
                    std::snprintf(buf, sizeof buf, "%d\tL%d\t%d\tL%d\t%d\tL%d\t%d\tL%d\t%d\t%.8g\t%.8g",
                                  ++count, c, a, c, b, c, m, c, nn, k, 100 / k);
                    line(buf);
                }
    line("#data_end");
    return count;
}

} // namespace bench
