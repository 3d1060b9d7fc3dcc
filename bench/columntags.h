// The benchmark surveys' data files open alike: the format tag, seven electrode columns and eleven data
// columns, the data given as apparent resistivities.
#pragma once

#include <ostream>
#include <string>

inline void writeColumnTags(std::ostream &out) {
    out << "#Quarvo_VRK\r\n";
    const char *elecKeys[] = {"cable", "id", "x", "y", "z", "elev", "type"};
    for (int i = 0; i < 7; ++i)
        out << "#elec_" << elecKeys[i] << "_col= " << i + 1 << "\r\n";
    const char *dataKeys[] = {"id",     "a_cable", "a_elec", "b_cable",   "b_elec", "m_cable",
                              "m_elec", "n_cable", "n_elec", "geom_fact", "res"};
    for (int i = 0; i < 11; ++i)
        out << "#data_" << dataKeys[i] << "_col= " << i + 1 << "\r\n";
    out << "#data_appres= 2\r\n";
}
