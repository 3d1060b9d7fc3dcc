// Reading a large data text through the main program's reader and tag handlers (blocks only located), the
// whole loading order of a data file (10,000 electrodes, 200,000 quadrupoles, 3 IP windows), the project data
// file writer on the loaded project, and the remote-electrode rewrite of a large instrument export text, each
// at full and half size. The ratio of the two times shows whether the work grows linearly; a scan of the same
// text is the reference measured in this run.
#include "bench/benchclock.h"
#include "mainapp/project/configreader.h"
#include "mainapp/project/formatcheck.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/preprocess.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/writers.h"
#include "platform/scriptedprompt.h"

#include <filesystem>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using bench::Clock;
using bench::peakKiB;
using bench::seconds;
constexpr int kRepeats = 5; // the best of several runs, since these machines are noisy

void appendNumber(std::string &text, long value) {
    text += std::to_string(value);
}

// A project data text with its format tags, settings, electrode block and data block with three IP windows.
std::string dataText(int electrodes, int quadrupoles) {
    std::string t;
    // Room for the whole text, so that it is not moved while it grows. The longest quadrupole row
    // at full size takes 108 bytes: 6 for the number, 32 for the poles and 70 for the fixed tail
    // and line end.
    t.reserve(static_cast<std::size_t>(quadrupoles) * 110 + static_cast<std::size_t>(electrodes) * 40 + 4096);
    t += "#Quarvo+\r\n#version_number= 1.0.0\r\n! generated survey\r\n";
    t += "#elec_no_cable= 1\r\n#elec_cable_col= 1\r\n#elec_id_col= 2\r\n#elec_x_col= 3\r\n#elec_y_col= 4\r\n"
         "#elec_z_col= 5\r\n#elec_elev_col= 6\r\n";
    // These tags describe the rows written below, 19 fields each. A column added here also has to
    // be added to the rows and to the check of data.nCols in run.
    t +=
        "#data_id_col= 1\r\n#data_a_cable_col= 2\r\n#data_a_elec_col= 3\r\n#data_b_cable_col= 4\r\n"
        "#data_b_elec_col= 5\r\n#data_m_cable_col= 6\r\n#data_m_elec_col= 7\r\n#data_n_cable_col= 8\r\n"
        "#data_n_elec_col= 9\r\n#data_res_col= 10\r\n#data_ip_wind_col= 11 12 13\r\n#data_std_res_col= 14\r\n"
        "#data_std_ip_col= 15 16 17\r\n#data_i_curr_col= 18\r\n#data_skip_col= 19\r\n"
        "#data_appres= 1\r\n#data_ip_scale= 1000\r\n";
    t += "#dim_grid_x= 0.5\r\n#pads_x_min= 1 2 4 8 16\r\n#boundary_conds= 1 1 1 1 1\r\n"
         "#plot_bounds= 0 100 0 100 -20 0\r\n#res_anomaly= 0 1 0 1 -1 0 50\r\n#model_ip= 2\r\n";
    t += "#elec_count= ";
    appendNumber(t, electrodes);
    t += "\r\n#elec_start\r\n";
    const int perCable = 1000;
    for (int e = 0; e < electrodes; ++e) {
        // Electrode numbers restart at 1 on each cable, so cable and number together name an
        // electrode. e = 2500 becomes cable 3, number 501, x 250.25 and y 10.5.
        appendNumber(t, e / perCable + 1);
        t += ' ';
        appendNumber(t, e % perCable + 1);
        t += ' ';
        appendNumber(t, (e % perCable) / 2);
        t += ".25 ";
        appendNumber(t, e / perCable * 5);
        t += ".5 -0.125 0.0\r\n";
    }
    t += "#elec_end\r\n#data_count= ";
    appendNumber(t, quadrupoles);
    t += "\r\n#data_start\r\n";
    for (int q = 1; q <= quadrupoles; ++q) {
        appendNumber(t, q);
        for (int pole = 0; pole < 4; ++pole) {
            // The remainder keeps each pole inside the electrode block, and the step of 13 makes
            // the four poles of a row differ. q = 1 gives e = 7, 20, 33 and 46, that is numbers 8,
            // 21, 34 and 47 on cable 1. With 10,000 electrodes, q = 10001 repeats these poles.
            const int e = (q * 7 + pole * 13) % electrodes;
            t += ' ';
            appendNumber(t, e / perCable + 1);
            t += ' ';
            appendNumber(t, e % perCable + 1);
        }
        // Fields 10 to 19: resistivity, three IP windows, the resistivity deviation, three IP
        // deviations, the current and the skip flag.
        t += " 12.3456789 3.2512 4.5034 5.7561 0.012 0.0021 0.0032 0.0043 125.75 0\r\n";
    }
    t += "#data_end\r\n#topo_x_col= 1\r\n#topo_y_col= 2\r\n#topo_z_col= 3\r\n";
    return t;
}

// An instrument export text with remote poles written 000,00 in a quarter of its fields.
std::string instrumentText(int electrodes, int quadrupoles) {
    std::string t = "#ITitle generated\r\n#ST\r\n#TFrequ= 1\r\n#elec_start\r\n";
    for (int e = 1; e <= electrodes; ++e) {
        t += "001,";
        appendNumber(t, e);
        t += " +001.00 +.00000 +.00000 +.00000 048\r\n";
    }
    t += "#elec_end\r\n#data_start\r\n";
    for (int q = 1; q <= quadrupoles; ++q) {
        appendNumber(t, q);
        // Odd rows have two remote poles and even rows none. The pole 2000,001 contains the
        // characters 000,00 without being remote, so a rewrite that matched them anywhere would
        // damage it; run checks that it survives.
        t += q % 2 ? " 000,00 001,02 001,03 000,00" : " 001,01 001,02 2000,001 001,04";
        t += " +1.23456E+01 +2.000E+02 +1.5E+00 +0.1000 +2.50 +1.000\r\n";
    }
    t += "#data_end\r\n";
    return t;
}

// Times are in seconds, each the best of its repeats; loadPeakKiB is the largest value seen over
// the rounds.
struct Figures {
    double read = 0, remote = 0, reference = 0, load = 0, write = 0;
    std::size_t dataBytes = 0, instrumentBytes = 0, writtenBytes = 0;
    long loadPeakKiB = 0;
};

[[noreturn]] void fail(const char *what, const MemoryErrorLog &log) {
    std::fprintf(stderr, "project_bench: %s\n", what);
    for (const auto &line : log.texts())
        std::fprintf(stderr, "  %s\n", line.c_str());
    std::exit(1);
}

// The whole loading order of the data text into a fresh project, then the data file writer on it.
void loadAndWrite(const std::string &text, int electrodes, int quadrupoles, Figures &f) {
    constexpr int kRounds = 3;
    // Starts above any real time, so that the first round replaces it. The default of 0 would
    // remain the minimum.
    f.load = f.write = 1e30;
    const std::string path = (std::filesystem::temp_directory_path() / "quarvo_project_bench.data").string();
    for (int repeat = 0; repeat < kRounds; ++repeat) {
        // Each round loads into a new project, so no round finds data left by the one before. This
        // setup and the copy of the text come before the clock starts.
        Project project;
        quarvo::Grid grid;
        MemoryErrorLog log;
        quarvo::ScriptedPrompt prompt;
        loadWorkForm(project, grid, &log);
        project.explorerCaption = kDataInversionProject;
        std::string copy = text;
        LoadRecords records;
        LoadChannel channel;
        channel.prompt = &prompt;
        Clock::time_point start = Clock::now();
        const LoadResult loaded = loadText(project, LoadKind::DataFile, copy, records, channel);
        f.load = std::min(f.load, seconds(start));
        // Read before this round's writer runs, so that the figure describes the load.
        f.loadPeakKiB = std::max(f.loadPeakKiB, peakKiB());
        // Checked outside the timed part. Without it, a load that stopped early would be reported
        // as a fast one.
        if (loaded != LoadResult::Loaded || project.nElec != electrodes || project.nQuad != quadrupoles ||
            project.ipWindows() != 3)
            fail("the loading order did not load the generated text", log);

        // The write time includes the format check, which fills the three formats that
        // saveSchedule needs.
        start = Clock::now();
        ElecFormat elec;
        DataFormat data;
        TopoFormat topo;
        if (checkOutputFormats(project, elec, data, topo) != FormatCheck::Valid ||
            saveSchedule(project, path, false, elec, data, topo, false) != WriteResult::Written)
            fail("the data file writer failed", log);
        f.write = std::min(f.write, seconds(start));
        f.writtenBytes = std::filesystem::file_size(path);
    }
    std::filesystem::remove(path);
}

Figures run(int electrodes, int quadrupoles) {
    Figures f;
    Project project;
    quarvo::Grid grid;
    MemoryErrorLog log;
    initSettingsTables(project);
    buildSettingsGrid(project, grid);
    project.logBox = &log;
    project.explorerCaption = kDataInversionProject;

    std::string text = dataText(electrodes, quadrupoles);
    f.dataBytes = text.size();
    long lines = 0;
    f.reference = 1e30;
    Clock::time_point start;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        start = Clock::now();
        // One pass over every byte, the linear reference. The count is tested after the reading
        // loop, which keeps its result in use.
        lines = std::count(text.begin(), text.end(), '\n');
        f.reference = std::min(f.reference, seconds(start));
    }

    ElecFormat elec;
    DataFormat data;
    TopoFormat topo;
    InstrumentInfo info;
    BlockPos elecPos{}, dataPos{}, topoPos{};
    ConfigReadResult result = ConfigReadResult::Failed;
    f.read = 1e30;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        // Every repeat starts from the untouched text, an empty log and cleared formats and
        // positions, so the check after the loop sees the result of the last repeat alone. The
        // project itself is kept across the repeats.
        std::string copy = text;
        log.clear();
        elec = {};
        data = {};
        topo = {};
        elecPos = dataPos = topoPos = {};
        start = Clock::now();
        // Comment removal counts towards the read time and has to come first, since the generated
        // text contains a comment line.
        removeComments(project, copy);
        result =
            readProjectConfiguration(project, copy, elecPos, dataPos, topoPos, elec, data, topo, info, &log);
        f.read = std::min(f.read, seconds(start));
    }
    // A start of 0 means that the data block was not found, as the positions were reset to 0. Any
    // log entry also stops the run, even if the reader reports success.
    if (result != ConfigReadResult::Read || !log.entries().empty() || dataPos[0] == 0 ||
        dataPos[1] <= dataPos[0] || data.nCols != 19 || lines == 0) {
        std::fprintf(stderr, "project_bench: the generated text did not read cleanly (result %d)\n",
                     static_cast<int>(result));
        for (const auto &line : log.texts())
            std::fprintf(stderr, "  %s\n", line.c_str());
        std::exit(1);
    }

    loadAndWrite(text, electrodes, quadrupoles, f);

    // A quarter more rows than the data text: 250,000 at full size and 125,000 at half size, so
    // the two sizes still differ by a factor of two.
    const std::string generated = instrumentText(electrodes, quadrupoles * 5 / 4);
    f.instrumentBytes = generated.size();
    std::string instrument;
    RemoteRewrite converted = RemoteRewrite::Failed;
    f.remote = 1e30;
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        // The rewrite changes its argument in place, so each repeat needs the generated text
        // again. The copy is made before the clock starts.
        instrument = generated;
        start = Clock::now();
        converted = convertRemoteElectrodes(instrument, &log);
        f.remote = std::min(f.remote, seconds(start));
    }
    // Both directions are checked: a remote pole has taken its new form, and the pole that merely
    // looks like one is still there.
    if (converted != RemoteRewrite::Done || instrument.find("Rem,01 -99.99") == std::string::npos ||
        instrument.find("2000,001") == std::string::npos) {
        std::fprintf(stderr, "project_bench: the remote-electrode rewrite failed\n");
        std::exit(1);
    }
    return f;
}

} // namespace

int main() {
    run(5000, 100000); // warms the allocator and the caches
    const Figures half = run(5000, 100000);
    // Doubling both counts should give a time ratio near 2 for linear work, such as 0.10 s and
    // 0.20 s, while quadratic work would tend to 4. Compare it with the ratio of the scan, which
    // shows what the machine itself adds.
    const Figures full = run(10000, 200000);
    std::printf("project_bench: configuration reader and remote-electrode rewrite\n");
    std::printf(
        "  data text      %6.1f MB: read %.4f s (half size %.4f s, ratio %.2f); a scan of the text %.4f s "
        "(half size %.4f s, ratio %.2f)\n",
        full.dataBytes / 1e6, full.read, half.read, full.read / half.read, full.reference, half.reference,
        full.reference / half.reference);
    // The counts are written out here by hand and have to follow the arguments of the full-size
    // run above.
    std::printf(
        "  loading order  %6.1f MB, %d electrodes, %d quadrupoles, 3 IP windows: %.3f s (half size %.3f s, "
        "ratio %.2f)\n",
        full.dataBytes / 1e6, 10000, 200000, full.load, half.load, full.load / half.load);
    std::printf("  data file writer %4.1f MB: %.3f s (half size %.3f s, ratio %.2f)\n",
                full.writtenBytes / 1e6, full.write, half.write, full.write / half.write);
    std::printf("  peak memory after the full-size load %.1f MB\n", full.loadPeakKiB / 1024.0);
    std::printf("  instrument text %5.1f MB: rewrite %.3f s (half size %.3f s, ratio %.2f)\n",
                full.instrumentBytes / 1e6, full.remote, half.remote, full.remote / half.remote);
    std::printf("  peak memory    %.1f MB\n", peakKiB() / 1024.0);
    return 0;
}
