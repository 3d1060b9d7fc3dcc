// For the tests and benchmarks that run the engine on the graded line survey: its mesh settings, and the
// calculated resistances the engine saves for it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The pads of the graded mesh, 0.5 m to 32 m, on every side but the top.
inline constexpr const char *kGradedPads = "4 8 16 32 64 96 128 160 192 224 256";

// The graded mesh: eighth-metre cells from 0 to `depth` down, under a line from x = 0 to 11 m and 0.5 m
// beside it, then `pads`.
inline std::vector<std::string> gradedMeshSettings(double depth, const char *pads = kGradedPads) {
    char buf[128];
    std::vector<std::string> settings = {
        "#dim_grid_x= 0.125",     "#dim_grid_y= 0.125",    "#dim_grid_z= 0.125",
        "#foreground_x_min= 0",   "#foreground_x_max= 11", "#foreground_y_min= -0.5",
        "#foreground_y_max= 0.5", "#foreground_z_max= 0",  "#pads_z_max= 0"};
    std::snprintf(buf, sizeof buf, "%.15g", depth);
    settings.push_back(std::string("#foreground_z_min= -") + buf);
    settings.push_back(std::string("#depth_of_investigation= ") + buf);
    for (const char *side : {"x_min", "x_max", "y_min", "y_max", "z_min"})
        settings.push_back(std::string("#pads_") + side + "= " + pads);
    return settings;
}

// The calculated resistances of a survey the engine saved, by data id.
inline std::map<int, double> savedCalculatedResistances(const std::filesystem::path &file) {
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
            if (static_cast<int>(f.size()) >= std::max(idCol, calcCol))
                calc[std::atoi(f[idCol - 1].c_str())] = std::atof(f[calcCol - 1].c_str());
        }
    }
    return calc;
}
