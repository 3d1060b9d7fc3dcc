// A survey written by SAVECONFIGURATION and loaded again by a fresh engine is written back the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/config/reader.h"
#include "engine/config/settings.h"
#include "engine/config/writer.h"
#include "engine/core/survey.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/scratchfolder.h"

namespace {

// The text stops right after the #mesh_node_start tag, so the rows from meshAndModel must follow
// it directly. Each data row holds 23 values to match the column keys: in the first row, 6.5 is
// the 13th value, where data_geom_fact_col points. The second #res_anomaly has an eighth number,
// the radius 0.25, which is allowed because only its z limits (-3 and -1) differ.
const char *const kRichSurvey =
    "#Quarvo_VRK\r\n#version_number= 2.0.22\r\n#date= 2020/01/01 \r\n"
    "#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n#elec_z_col= 5\r\n"
    "#elec_elev_col= 6\r\n#elec_type_col= 7\r\n#elec_tx_col= 8\r\n#elec_rx_col= 9\r\n#elec_skip_col= 10\r\n"
    "#data_id_col= 1\r\n#data_geom_fact_col= 13\r\n#data_res_col= 14\r\n#data_ip_wind_col= 15\r\n"
    "#data_i_curr_col= 16\r\n#data_skip_col= 17\r\n#data_std_res_col= 18\r\n#data_std_ip_col= 19\r\n"
    "#data_calc_res_col= 20\r\n#data_calc_ip_col= 21\r\n#data_calc_std_res_col= 22\r\n#data_calc_std_ip_col= "
    "23\r\n"
    "#data_appres= 1\r\n#layer_ref= 1.5\t2\r\n#dim_grid_x= 0.5\t1\r\n#foreground_x_max= 5\t10\r\n"
    "#depth_of_investigation= 2\t6\r\n#model_ip= 1\r\n#boundary_conds= 0 1 1 1 1\r\n#rough_trials_iter= "
    "3\t1\r\n"
    "#res_anomaly= 0\t1\t0\t1\t-2\t-1\t10\r\n#res_anomaly_to_flat_grid= 2\t3\t0\t1\t-2\t-1\t1e-7\r\n"
    "#ip_anomaly= 0\t1\t0\t1\t-2\t-1\t0.05\r\n#res_anomaly= 1\t1\t0\t0\t-3\t-1\t50\t0.25\r\n"
    "#plot_bounds= 0\t10\t0\t5\t3\r\n"
    "#mesh_node_x_size= 3\r\n#mesh_node_y_size= 3\r\n#mesh_node_z_size= 3\r\n#mesh_node_type_col= 4\r\n"
    "#model_entity_col= 4\r\n#model_entity_name= Zone\r\n"
    "\r\n#elec_start\r\n"
    "L1\t1\t0\t0\t0\t0\t2\t1\t1\t2\r\nL1\t2\t1\t0\t0.1\t0.1\t2\t1\t2\t2\r\nL1\t3\t2\t0\t0.2\t0."
    "2\t2\t1\t1\t1\r\n"
    "B2\t1\t1\t1\t-3\t0\t1\t1\t1\t2\r\nR\t1\t1000\t0\t0\t0\t-2\t1\t1\t2\r\n#elec_end\r\n"
    "#data_start\r\n"
    "1\tL1\t1\tR\t1\tL1\t2\tL1\t3\t0\t0\t0\t6.5\t100\t12\t200\t0\t-1\t0.3\t98\t-0.01\t2\t-1\r\n"
    "2\tL1\t1\tL1\t3\tL1\t2\tB2\t1\t0\t0\t0\t3.25\t-1\t-1\t-1\t1\t5\t-1\t-1\t-1\t-1\t-1\r\n"
    "#data_end\r\n"
    "#topo_start\r\n0\t0\t0\r\n10\t0\t1\r\n0\t10\t0.5\r\n#topo_end\r\n"
    "#layer_start\r\n0\t0\t-2\r\n10\t0\t-2.5\r\n0\t10\t-2\r\n#layer_end\r\n"
    "#mesh_node_start\r\n";

// The row counts must agree with the header in kRichSurvey: sizes of 3 by 3 by 3 give 27 nodes,
// and the 2 by 2 by 2 cells between them give 8 model rows. Nodes run with x fastest and z
// downwards, so i=2, j=0, k=1 becomes "2 0 -1 2", the last number being the type in column 4.
std::string meshAndModel() {
    std::ostringstream out;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                out << i << '\t' << j << '\t' << -k << '\t' << (i < 2 ? 1 : 2) << "\r\n";
    out << "#mesh_node_end\r\n#model_start\r\n";
    for (int c = 0; c < 8; ++c)
        out << 100 + c << '\t' << 10 + c << '\t' << 0.001 * c << '\t' << c % 2 << "\r\n";
    out << "#model_end\r\n";
    return out.str();
}

// Binary mode keeps the "\r\n" line ends as written. A file that cannot be opened gives an empty
// string, which the test checks for.
std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The date line may differ between two saves, so its text is cut up to, but not including, the
// newline. A text without the tag comes back unchanged.
std::string withoutDate(std::string text) {
    std::size_t at = text.find("#date= ");
    if (at != std::string::npos)
        text.erase(at, text.find('\n', at) - at);
    return text;
}

// The engine is reset before each load, so the output can only come from the input file and not
// from an earlier pass through the global objects. EXPECT is used because the ASSERT macros need a
// function that returns void; after a failure the saved file is still read and returned.
std::string loadAndSave(const std::string &input, const std::string &output, bool v1) {
    freshEngine();
    JobContext job;
    EXPECT_TRUE(readConfiguration(job, FilePath(WString(input))));
    EXPECT_TRUE(writeConfiguration(job, FilePath(WString(output)), v1, globalElectrodes(), globalDataset(),
                                   globalTopography(), globalMesh(), globalWorkspace(), globalInversion()));
    return readAll(output);
}

} // namespace

TEST(ConfigurationRoundTrip, SavedFilesLoadAndSaveAgainUnchanged) {
    std::string dir = freshTestFolder("roundtrip").string() + "/";
    std::string source = dir + "quarvo-rich.data";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first load.
    std::ofstream(source, std::ios::binary) << kRichSurvey << meshAndModel();
    for (bool v1 : {false, true}) {
        std::string tag = v1 ? "v1" : "v2";
        std::string first = loadAndSave(source, dir + "quarvo-first-" + tag + ".data", v1);
        // The second pass loads the first pass's output, so the comparison is between two texts
        // from the same writer; the handwritten source may be laid out differently.
        std::string second =
            loadAndSave(dir + "quarvo-first-" + tag + ".data", dir + "quarvo-second-" + tag + ".data", v1);
        // Two empty texts would compare equal, so this must come before the comparison.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(withoutDate(first), withoutDate(second)) << tag;
        // Nothing was lost on the way: every block the layout carries is there.
        for (const char *tagLine : {"#elec_start", "#data_start", "#topo_start", "#layer_start",
                                    "#borehole_res_anomaly", "#res_anomaly_to_flat_grid", "#ip_anomaly= "}) {
            if (v1 && std::string(tagLine) == "#borehole_res_anomaly")
                continue;
            EXPECT_NE(first.find(tagLine), std::string::npos) << tag << " " << tagLine;
        }
        // The test goes both ways: the mesh and model blocks must be present without v1 and absent
        // with it.
        EXPECT_EQ(first.find("#mesh_node_start") != std::string::npos, !v1) << tag;
        EXPECT_EQ(first.find("#model_start") != std::string::npos, !v1) << tag;
        std::remove((dir + "quarvo-first-" + tag + ".data").c_str());
        std::remove((dir + "quarvo-second-" + tag + ".data").c_str());
    }
    std::remove(source.c_str());
    freshEngine();
}
