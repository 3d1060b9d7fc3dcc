// Test fixture: small data files of the suite for the data merge (a line of six electrodes, three
// quadrupoles, optional IP windows, V/I deviations, remote poles under an instrument header, a bad pole).
#pragma once

#include "mainapp/testsupport/surveyfixture.h"

#include <cstdio>
#include <string>

namespace fieldimport::mergetest {

struct FileSpec {
    std::string cable = "L1";
    double y = 0;
    int ipWindows = 0;
    bool stdVI = false;
    bool remote = false; // an instrument header, quadrupoles with remote A and M
    double ipScale = 1000;
    std::string badPole;   // a quadrupole naming a missing electrode
    bool remoteB = false;  // an instrument header, pole-dipole quadrupoles with remote B
    bool appRes = false;   // the values are apparent resistivities of 100 ohm m
    double x0 = 0, dx = 2; // the electrodes' places along x
};

// Six electrodes 2 m apart along x at y; three dipole-dipole quadrupoles (or pole-pole with remote A and M).
inline std::string dataFile(const FileSpec &s) {
    std::string t;
    if (s.remote || s.remoteB)
        t += "#ITitle field\n#ST\n";
    t += "#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= "
         "4\n#elec_z_col= 5\n"
         "#elec_elev_col= -1\n#elec_type_col= -1\n"
         "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
         "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
         "#data_n_elec_col= 9\n#data_res_col= 10\n";
    int next = 11;
    if (s.ipWindows > 0) {
        t += "#data_ip_wind_col=";
        for (int w = 0; w < s.ipWindows; ++w)
            t += " " + std::to_string(next++);
        t += "\n";
    } else {
        t += "#data_ip_wind_col= -1\n";
    }
    t += "#data_i_curr_col= " + std::to_string(next++) + "\n";
    t += "#data_std_res_col= " + (s.stdVI ? std::to_string(next++) : std::string("-1")) + "\n";
    t += "#data_skip_col= -1\n#data_std_ip_col= -1\n#data_calc_res_col= -1\n#data_calc_ip_col= -1\n"
         "#data_calc_std_res_col= -1\n#data_calc_std_ip_col= -1\n";
    t += s.appRes ? "#data_appres= 2\n" : "#data_appres= 1\n";
    char scale[64];
    std::snprintf(scale, sizeof scale, "#data_ip_scale= %g\n", s.ipScale);
    t += scale;
    t += "#elec_start\n";
    for (int e = 1; e <= 6; ++e)
        t += s.cable + " " + std::to_string(e) + " " + std::to_string(s.x0 + s.dx * (e - 1)) + " " +
             std::to_string(s.y) + " 0\n";
    t += "#elec_end\n#data_start\n";
    for (int q = 1; q <= 3; ++q) {
        const std::string c = s.cable + " ";
        std::string poles = s.remote
                                ? "0 0 " + c + std::to_string(q + 1) + " 0 0 " + c + std::to_string(q + 2)
                                : c + std::to_string(q) + " " + c + std::to_string(q + 1) + " " + c +
                                      std::to_string(q + 2) + " " + c + std::to_string(q + 3);
        if (s.remoteB)
            poles =
                c + std::to_string(q) + " 0 0 " + c + std::to_string(q + 1) + " " + c + std::to_string(q + 2);
        if (q == 3 && !s.badPole.empty())
            poles = s.badPole;
        t += std::to_string(q) + " " + poles + " " +
             (s.appRes ? std::string("100") : std::to_string(1 + 0.1 * q));
        for (int w = 1; w <= s.ipWindows; ++w)
            t += " " + std::to_string(10 * w + q);
        t += " 100";
        if (s.stdVI)
            t += " 0.5";
        t += "\n";
    }
    t += "#data_end\n";
    return crlf(t);
}

} // namespace fieldimport::mergetest
