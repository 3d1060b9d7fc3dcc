// Test and benchmark fixtures of the 3D view: survey data files in the suite's text format, written here and
// loaded through the project's own loading code, as the main program loads a data file.
#pragma once

#include "mainapp/project/loading.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace view3d::fixtures {

// A data file with the columns: cable, id, x, y, z for electrodes; id, A..N as cable/electrode pairs, V/I,
// chargeability, current and skip flag for data. Lines end in CR LF.
inline std::string surveyFile(const std::string &electrodes, const std::string &data) {
    return crlf("#Quarvo+\n#version_number= 1.0.0\n"
                "#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
                "#elec_z_col= 5\n#elec_elev_col= -1\n#elec_type_col= -1\n"
                "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
                "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
                "#data_n_elec_col= 9\n#data_res_col= 10\n#data_ip_wind_col= 11\n#data_i_curr_col= 12\n"
                "#data_skip_col= 13\n#data_appres= 1\n#data_ip_scale= 1000\n"
                "#elec_start\n" +
                electrodes + "#elec_end\n#data_start\n" + data + "#data_end\n");
}

// A project loaded from a data text; `error` holds the first logged error when the load failed.
struct LoadedSurvey : TestForm {
    quarvo::ScriptedPrompt prompt;
    std::string error;

    bool load(std::string text) {
        LoadChannel channel;
        channel.prompt = &prompt;
        channel.progress = [](const std::string &) {};
        LoadRecords records;
        const bool ok = loadText(project, LoadKind::DataFile, text, records, channel) == LoadResult::Loaded;
        if (!ok && !log.entries().empty())
            error = log.entries().front().description;
        return ok;
    }
};

// A real-looking 3D survey: `lines` parallel surface lines (5 m apart along y) of `perLine` electrodes (2 m
// apart along x), with dipole-dipole data along each line (n = 1, 2, ...) until `quadrupoles` are written.
// The ground is 100 ohm m with a conductive body under the middle; V/I follows the half-space factor
// (negative for this electrode order), so the apparent resistivities show the body.
inline std::string gridSurveyFile(int lines, int perLine, int quadrupoles) {
    std::string elec, data;
    char buffer[256];
    for (int l = 1; l <= lines; ++l)
        for (int e = 1; e <= perLine; ++e) {
            std::snprintf(buffer, sizeof buffer, "L%d %d %.2f %.2f 0\n", l, e, 2.0 * (e - 1), 5.0 * (l - 1));
            elec += buffer;
        }
    const double midX = (perLine - 1), midY = 2.5 * (lines - 1);
    int id = 0;
    for (int n = 1; id < quadrupoles && n < perLine - 2; ++n)
        for (int l = 1; l <= lines && id < quadrupoles; ++l)
            for (int a = 1; a + 2 + n <= perLine && id < quadrupoles; ++a) {
                ++id;
                const double x = 2.0 * (a - 1) + (n + 2.0), y = 5.0 * (l - 1), depth = 0.5 * n + 1;
                const double r2 = ((x - midX) * (x - midX) + (y - midY) * (y - midY)) / 100.0 +
                                  (depth - 6) * (depth - 6) / 16.0;
                const double rho = 100.0 * (1.0 - 0.8 * std::exp(-r2));
                const double k = 3.14159265 * 2.0 * n * (n + 1.0) * (n + 2.0);
                const double ip = 5.0 + 20.0 * std::exp(-r2);
                std::snprintf(buffer, sizeof buffer, "%d L%d %d L%d %d L%d %d L%d %d %.6g %.4f 100 0\n", id,
                              l, a, l, a + 1, l, a + 1 + n, l, a + 2 + n, -rho / k, ip);
                data += buffer;
            }
    return surveyFile(elec, data);
}

} // namespace view3d::fixtures
