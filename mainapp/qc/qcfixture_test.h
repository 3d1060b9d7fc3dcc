// Test fixture: small surveys written as project data texts and loaded through the project's data-file
// loader into an open work form with its settings grid.
#pragma once

#include "mainapp/project/loading.h"
#include "mainapp/project/settings.h"
#include "mainapp/qc/numbertext.h"
#include "mainapp/qc/qcform.h"
#include "mainapp/testsupport/surveyfixture.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qc::qctest {

// Electrodes are given as cable and number pairs for the poles A, B, M and N. The defaults let a
// test write just these eight numbers and get V/I 1 at 100 mA, with no skip flag.
struct Quad {
    int ac, a, bc, b, mc, m, nc, n; // cable numbers 1.. and electrode numbers
    double vi = 1, ip = 0, current = 100;
    int skip = 0;
};

// Cables "C1".."C<cables>" with `perCable` surface electrodes each (x = 10 cable + electrode, z =
// -electrode); electrodes listed in `remote` as (cable, electrode) pairs get the type -2.
inline std::string surveyData(const std::vector<Quad> &quads, int cables = 5, int perCable = 6,
                              const std::vector<std::pair<int, int>> &remote = {}) {
    std::ostringstream s;
    // The default precision of 6 digits would round a V/I such as 1.2345678 before the loader
    // reads it.
    s.precision(15);
    // These column numbers must match the order in which the two loops below write their fields:
    // six per electrode, thirteen per datum. A field added in one place needs its column here.
    s << "#Quarvo+\n#version_number= 1.0.0\n"
         "#elec_no_cable= 1\n#elec_cable_col= 1\n#elec_id_col= 2\n#elec_x_col= 3\n#elec_y_col= 4\n"
         "#elec_z_col= 5\n#elec_elev_col= -1\n#elec_type_col= 6\n"
         "#data_id_col= 1\n#data_a_cable_col= 2\n#data_a_elec_col= 3\n#data_b_cable_col= 4\n"
         "#data_b_elec_col= 5\n#data_m_cable_col= 6\n#data_m_elec_col= 7\n#data_n_cable_col= 8\n"
         "#data_n_elec_col= 9\n#data_res_col= 10\n#data_ip_wind_col= 11\n#data_i_curr_col= 12\n"
         "#data_skip_col= 13\n#data_appres= 1\n#data_ip_scale= 1000\n"
         "#elec_start\n";
    for (int c = 1; c <= cables; ++c)
        for (int e = 1; e <= perCable; ++e) {
            bool isRemote = false;
            for (auto [rc, re] : remote)
                isRemote = isRemote || (rc == c && re == e);
            // Cable 2, electrode 3 becomes "C2 3 23 2 -3 2": x = 10 * 2 + 3, y the cable, z = -3,
            // type 2.
            s << "C" << c << " " << e << " " << 10 * c + e << " " << c << " " << -e << " "
              << (isRemote ? -2 : 2) << "\n";
        }
    s << "#elec_end\n#data_start\n";
    int id = 0;
    for (const Quad &q : quads)
        s << ++id << " C" << q.ac << " " << q.a << " C" << q.bc << " " << q.b << " C" << q.mc << " " << q.m
          << " C" << q.nc << " " << q.n << " " << q.vi << " " << q.ip << " " << q.current << " " << q.skip
          << "\n";
    s << "#data_end\n";
    return crlf(s.str());
}

struct QcTestForm : TestForm {
    // Declared before the form because members are built in order and the form takes its address.
    quarvo::ScriptedPrompt prompt;
    qc::QcForm form{project, &prompt};

    LoadResult loadData(std::string text) {
        // The answers are queued before loadText runs, since the channel hands the loader this
        // same prompt.
        prompt.answer(quarvo::PromptAnswer::No).answer(quarvo::PromptAnswer::No);
        LoadRecords records;
        LoadChannel channel;
        channel.prompt = &prompt;
        const auto result = loadText(project, LoadKind::DataFile, text, records, channel);
        // The form keeps its own arrays derived from the project, so it has to read the project
        // after the load. This happens whatever the result, which the caller checks.
        form.loadExternalSchedule();
        return result;
    }
    // Entry 0 of the result belongs to quadrupole 1. The order is that of the data, whatever the
    // sort on the page.
    std::vector<int> flags() const {
        std::vector<int> out;
        for (int i = 1; i <= project.nQuad; ++i)
            out.push_back(project.skipFlag(i));
        return out;
    }
    // Identifiers of the page rows.
    std::vector<int> pageIds() const {
        // Row 0 holds the headings, so reading starts at 1. std::stoi throws on an empty cell, so
        // a page must have been built.
        std::vector<int> out;
        for (int r = 1; r < form.quadGrid.rows(); ++r)
            out.push_back(std::stoi(form.quadGrid.text(r, 0)));
        return out;
    }
};

} // namespace qc::qctest
