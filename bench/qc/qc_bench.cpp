// The quality-control operations on large projects: the reciprocal check of 1,000,000 quadrupoles on 500
// electrodes, one removal step and column sorts of 1,000,000 rows, and the loading of the quadrupole table
// (loadExternalSchedule with its first page) for 200,000 quadrupoles, each at full and half size. A plain
// sort of as many doubles, measured in the same run, is the reference; the full/half ratio shows whether
// the work grows as n log n.
#include "bench/benchclock.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/settings.h"
#include "mainapp/qc/qcform.h"
#include "mainapp/qc/reciprocals.h"
#include "platform/scriptedprompt.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::seconds;

// Five cables of 100 electrodes; quadrupoles drawn at random, every third one followed by its reciprocal.
std::string dataText(int quadrupoles) {
    std::string t;
    t.reserve(static_cast<std::size_t>(quadrupoles) * 60 + 40000);
    // The column numbers count from 1 and must match the rows written below: in "3 C1 5 C2 6 C3 7
    // C4 8 500 1 100 0" the value 500 is field 10, as #data_res_col says, and the last 0 is field
    // 13.
    t += "#Quarvo+\r\n#version_number= 1.0.0\r\n"
         "#elec_no_cable= 1\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n"
         "#elec_z_col= 5\r\n#elec_elev_col= -1\r\n#elec_type_col= -1\r\n"
         "#data_id_col= 1\r\n#data_a_cable_col= 2\r\n#data_a_elec_col= 3\r\n#data_b_cable_col= 4\r\n"
         "#data_b_elec_col= 5\r\n#data_m_cable_col= 6\r\n#data_m_elec_col= 7\r\n#data_n_cable_col= 8\r\n"
         "#data_n_elec_col= 9\r\n#data_res_col= 10\r\n#data_ip_wind_col= 11\r\n#data_i_curr_col= 12\r\n"
         "#data_skip_col= 13\r\n#data_appres= 1\r\n#data_ip_scale= 1000\r\n#elec_start\r\n";
    for (int c = 1; c <= 5; ++c)
        for (int e = 1; e <= 100; ++e)
            t += "C" + std::to_string(c) + " " + std::to_string(e) + " " + std::to_string(e) + " " +
                 std::to_string(c * 5) + " 0\r\n";
    t += "#elec_end\r\n#data_start\r\n";
    // The seed is fixed, so repeated runs time the same survey, and the half-size survey holds the
    // first rows of the full one.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cable(1, 5), electrode(1, 100), value(1, 100000);
    int id = 0;
    std::string pole[4];
    while (id < quadrupoles) {
        for (auto &p : pole)
            p = "C" + std::to_string(cable(random)) + " " + std::to_string(electrode(random));
        const std::string v = std::to_string(value(random)) + " 1 100 0\r\n";
        t += std::to_string(++id) + " " + pole[0] + " " + pole[1] + " " + pole[2] + " " + pole[3] + " " + v;
        // The reciprocal swaps the A B pair with the M N pair and keeps the value. Ids 1, 2 and 3
        // are drawn and 4 is the reciprocal of 3; then 5 and 6 are drawn and 7 is the reciprocal
        // of 6. The second test keeps the count exact when the last id is a multiple of 3.
        if (id % 3 == 0 && id < quadrupoles)
            t += std::to_string(++id) + " " + pole[2] + " " + pole[3] + " " + pole[0] + " " + pole[1] + " " +
                 v;
    }
    t += "#data_end\r\n";
    return t;
}

struct Loaded {
    Project project;
    quarvo::Grid grid;
    MemoryErrorLog log;
    quarvo::ScriptedPrompt prompt;
    explicit Loaded(int quadrupoles) {
        loadWorkForm(project, grid, &log);
        std::string text = dataText(quadrupoles);
        LoadRecords records;
        LoadChannel channel;
        channel.prompt = &prompt;
        // The count is checked as well: with rows lost, the timings would stand for less work than
        // the report says.
        if (loadText(project, LoadKind::DataFile, text, records, channel) != LoadResult::Loaded ||
            project.nQuad != quadrupoles) {
            std::fprintf(stderr, "the generated survey did not load\n");
            std::exit(1);
        }
    }
};

struct Times {
    double reference = 0, check = 0, removal = 0, sortValue = 0, sortElectrode = 0, schedule = 0;
};

Times measure(int quadrupoles, int scheduleQuadrupoles) {
    Times t;
    Loaded big(quadrupoles);
    {
        // Filled before the clock starts, so the reference is the sort alone. dataVi counts from
        // 1, the vector from 0. The block frees the values (8 MB for 1,000,000) before the next
        // steps.
        std::vector<double> values(static_cast<std::size_t>(quadrupoles));
        for (int i = 1; i <= quadrupoles; ++i)
            values[static_cast<std::size_t>(i - 1)] = big.project.dataVi(i);
        const auto start = Clock::now();
        std::sort(values.begin(), values.end());
        t.reference = seconds(start);
    }
    auto start = Clock::now();
    const auto results = qc::doReciprocalCheck(big.project, false);
    t.check = seconds(start);
    // The generator plants 333,333 reciprocals among 1,000,000 rows, so a check that finds none
    // has not done the work being timed.
    if (results.nRecPairs == 0) {
        std::fprintf(stderr, "no pairs found\n");
        std::exit(1);
    }
    qc::QcForm form(big.project);
    form.loadExternalSchedule();
    form.panel.mode = qc::RemovalMode::Measurement;
    form.panel.measurement = "V/I";
    // The values are drawn evenly from 1 to 100000, so this threshold splits the rows about in
    // half.
    form.panel.value = "50000";
    start = Clock::now();
    form.removeByCriteria();
    t.removal = seconds(start);
    start = Clock::now();
    form.sortMeasurements(qc::SortKey::Resistivity, /*increase=*/false, /*absolute=*/true);
    t.sortValue = seconds(start);
    start = Clock::now();
    form.sortMeasurements(qc::SortKey::ElectrodesByM, /*increase=*/true, /*absolute=*/false);
    t.sortElectrode = seconds(start);

    // The large project lives until the function returns, so both projects are in memory during
    // this step.
    Loaded schedule(scheduleQuadrupoles);
    qc::QcForm scheduleForm(schedule.project);
    start = Clock::now();
    scheduleForm.loadExternalSchedule();
    t.schedule = seconds(start);
    return t;
}

} // namespace

int main() {
    const Times full = measure(1000000, 200000);
    // Read before the half size runs, so that the figure belongs to the full size alone.
    const long fullPeak = peakKiB();
    const Times half = measure(500000, 100000);
    std::printf("qc_bench (seconds; ratio = full / half)\n");
    // For n log n work, going from 500,000 to 1,000,000 gives a ratio of 2 x 19.9 / 18.9, about
    // 2.1; quadratic work would give 4. A divisor of zero prints 0 instead of being divided by.
    auto line = [](const char *what, double f, double h, double ref) {
        std::printf("  %-44s full %8.3f  half %8.3f  ratio %5.2f  x reference %6.2f\n", what, f, h,
                    h > 0 ? f / h : 0, ref > 0 ? f / ref : 0);
    };
    line("reference: sort of the V/I values", full.reference, half.reference, full.reference);
    line("reciprocal check", full.check, half.check, full.reference);
    line("one removal step (V/I > threshold)", full.removal, half.removal, full.reference);
    line("sort by |Rho| decreasing", full.sortValue, half.sortValue, full.reference);
    line("sort by electrode M (four nested keys)", full.sortElectrode, half.sortElectrode, full.reference);
    // The last column sets 200,000 quadrupoles against a sort of 1,000,000 values, so it does not
    // compare directly with the rows above.
    line("LoadExternalSchedule and first page", full.schedule, half.schedule, full.reference);
    std::printf("  peak memory after the full size: %ld MiB\n", fullPeak / 1024);
    return 0;
}
