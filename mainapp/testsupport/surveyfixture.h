// Test fixture: a survey with two cables (a surface line and a borehole), every data column, three IP windows
// and topography, as a project data text with CR LF line ends.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::string crlf(const std::string &lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The lines of `text` between the `start` and `end` tag lines, comment ('!') and empty lines left out.
inline std::vector<std::string> blockLines(const std::string &text, const std::string &start,
                                           const std::string &end) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(start, 0) == 0)
            inside = true;
        else if (line.rfind(end, 0) == 0)
            inside = false;
        else if (inside && !line.empty() && line[0] != '!')
            lines.push_back(line);
    }
    return lines;
}

// The fields of a line, split at tabs and blanks.
inline std::vector<std::string> lineFields(const std::string &line) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; cells >> cell;)
        fields.push_back(cell);
    return fields;
}

// The fields of the data block's value lines of a saved data text (comment lines left out).
inline std::vector<std::vector<std::string>> dataBlockRows(const std::string &text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string &line : blockLines(text, "#data_start", "#data_end"))
        rows.push_back(lineFields(line));
    return rows;
}

inline std::string surveyText() {
    return crlf("#Quarvo+\n"
                "#version_number= 1.0.0\n"
                "! two cables: a surface line and a borehole\n"
                "#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
                "#elec_z_col= 5\n#elec_elev_col= -1\n#elec_type_col= -1\n"
                "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
                "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
                "#data_n_elec_col= 9\n#data_res_col= 10\n#data_ip_wind_col= 11 12 13\n#data_i_curr_col= 14\n"
                "#data_skip_col= 15\n#data_std_res_col= 16\n#data_std_ip_col= 17 18 19\n"
                "#data_calc_res_col= 20\n#data_calc_ip_col= 21\n#data_calc_std_res_col= 22\n"
                "#data_calc_std_ip_col= 23\n#data_appres= 1\n#data_ip_scale= 1000\n"
                "#topo_x_col= 1\n#topo_y_col= 2\n#topo_z_col= 3\n"
                "#elec_start\n"
                "! cable id x y z\n"
                "L1 1 0 0 0\nL1 2 1 0 0\nL1 3 2 0 0\nL1 4 3 0 0\nL1 5 4 0 0\n"
                "\n"
                "B1 1 10 0 0\nB1 2 10 0 -1\nB1 3 10 0 -2\nB1 4 10 0 -3\nB1 5 10 0 -4\n"
                "#elec_end\n"
                "#data_start\n"
                "! id A B M N vi ip1 ip2 ip3 i skip std stdip1 stdip2 stdip3 calc calcip calcstd calcstdip\n"
                "1 L1 1 L1 2 L1 3 L1 4 12.5 1.1 1.2 1.3 100 0 0.1 0.01 0.02 0.03 12.4 1.0 0.2 0.04\n"
                "2 L1 2 L1 3 L1 4 L1 5 -3.25 2.1 2.2 2.3 150 1 0.2 0.11 0.12 0.13 -3.2 2.0 0.3 0.05\n"
                "3 B1 1 B1 2 B1 3 B1 4 0.5 3.1 3.2 3.3 200 2 0.3 0.21 0.22 0.23 0.4 3.0 0.4 0.06\n"
                "4 L1 1 B1 5 L1 5 B1 3 7.75 4.1 4.2 4.3 250 0 0.4 0.31 0.32 0.33 7.7 4.0 0.5 0.07\n"
                "#data_end\n"
                "#topo_start\n"
                "0 0 0.5\n10 0 1.5\n10 10 2\n"
                "#topo_end\n");
}
