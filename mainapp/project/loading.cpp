/*
 * Loads configuration, data and topography texts into a Project through one fixed sequence of
 * steps, of which each LoadKind runs a part. Both file entry points read the whole file into a
 * string and pass it to loadText, which runs a temporary Loader over it. Reading the tags fills
 * the block positions and column formats in LoadRecords, and the block steps depend on them; data
 * also needs the electrodes in place, and the conversion of apparent resistivities needs both. A
 * step stops the load by throwing LoadEnded, which loadText turns into LoadResult::Ended. Nothing
 * here undoes what earlier steps have already stored in the project.
 */
#include "mainapp/project/loading.h"

#include "mainapp/project/blockreaders.h"
#include "mainapp/project/configreader.h"
#include "mainapp/project/formatcheck.h"
#include "mainapp/project/geomfactor.h"
#include "mainapp/project/preprocess.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

namespace {

// Thrown to leave the sequence from any step and caught in loadText. It carries no text, because
// the reason is logged before the throw.
struct LoadEnded {};

// Forwards to the load's log and counts the entries, for the data merge, which ends at the first one.
class CountingLog : public ErrorLog {
public:
    explicit CountingLog(ErrorLog *next) : next_(next) {}
    void logError(std::int32_t number, const std::string &source, const std::string &description) override {
        // Counted before the null test, so the merge notices an entry even when there is no log to
        // forward to.
        ++entries_;
        if (next_)
            next_->logError(number, source, description);
    }
    int entries() const { return entries_; }

private:
    ErrorLog *next_;
    int entries_ = 0;
};

// The settings of a data file are read twice (again after the mesh defaults the data gave), and the second
// reading finds what the first found: it forwards only what the first did not log.
class SecondReadingLog : public ErrorLog {
public:
    explicit SecondReadingLog(ErrorLog *next) : next_(next) {}
    void logError(std::int32_t number, const std::string &source, const std::string &description) override {
        Entry entry{number, source, description};
        // The match is on number, source and text together. A line that is new in the second
        // reading, for instance one with another value in its text, is still forwarded.
        if (second_ && first_.count(entry) != 0)
            return;
        // Repeats within the first reading are all forwarded; the set only serves the later
        // lookup.
        if (!second_)
            first_.insert(std::move(entry));
        if (next_)
            next_->logError(number, source, description);
    }
    void startSecondReading() { second_ = true; }

private:
    using Entry = std::tuple<std::int32_t, std::string, std::string>;
    ErrorLog *next_;
    std::set<Entry> first_; // what the first reading logged, looked up in log time
    bool second_ = false;
};

// The log a load writes to: the channel's, else the project's.
ErrorLog *loadLog(const Project &p, const LoadChannel &ch) {
    return ch.log ? ch.log : p.logBox;
}

// Every line of one load, the loader's own and those of the readers it calls, goes to its one log (loadLog);
// the data merge counts them on the way.
class Loader {
public:
    Loader(Project &p, LoadKind kind, std::string &text, LoadRecords &r, const LoadChannel &ch)
        : p_(p), kind_(kind), text_(text), r_(r), ch_(ch), counter_(loadLog(p, ch)),
          log_(kind == LoadKind::DataMerge ? &counter_ : loadLog(p, ch)) {}

    void run() {
        removeComments(p_, text_);
        if (kind_ == LoadKind::DataFile)
            convertRemoteElectrodes(text_, log_);
        checkMerge();
        readTags();
        if (kind_ == LoadKind::Configuration)
            return;
        // Topography alone passes over both blocks, so it needs neither electrodes nor data in its
        // file.
        if (kind_ == LoadKind::DataFile || kind_ == LoadKind::DataMerge) {
            electrodes();
            data();
        }
        if (kind_ == LoadKind::DataFile || kind_ == LoadKind::Topography)
            topography();
        if (kind_ == LoadKind::Topography)
            return;
        appRes();
        // The mesh defaults can only be derived once the data are in, and they overwrite settings
        // the file gave. Reading the tags again restores the file's own values: if the defaults
        // set two settings to 7 and 8 and the file states 0.25 for the first, the result is 0.25
        // and 8.
        if (kind_ == LoadKind::DataFile && !ch_.batchWorkspace) {
            if (p_.meshDefaults)
                p_.meshDefaults->setDefaultMeshSettings();
            if (ch_.beforeSettingsPass)
                ch_.beforeSettingsPass();
            // Must precede the second readTags, or each warning about the settings would be logged
            // twice.
            tagLog_.startSecondReading();
            readTags();
        }
    }

private:
    [[noreturn]] void end(const std::string &text) {
        ownLine(kErrorNumber, text);
        throw LoadEnded{};
    }
    [[noreturn]] void ended() { throw LoadEnded{}; }
    // Returns to the caller except in a data merge, where the line just logged makes checkMerge
    // throw.
    void warn(const std::string &text) {
        ownLine(kWarningNumber, text);
        checkMerge();
    }
    void ownLine(std::int32_t number, const std::string &text) { logTo(log_, number, ch_.source, text); }
    // The data merge ends a file's load at the first reported condition.
    void checkMerge() {
        if (kind_ == LoadKind::DataMerge && counter_.entries() > 0)
            ended();
    }
    void progress(const std::string &line) const {
        if (ch_.progress)
            ch_.progress(line);
    }

    // Steps 4 and 5. A reader that fails has logged why, and the load ends there: its records are half
    // filled.
    void readTags() {
        // NoTags is the one failure the loader words itself. The log passed is tagLog_, which
        // forwards to log_, so the merge counts these lines too.
        const ConfigReadResult read = readProjectConfiguration(p_, text_, r_.elecPos, r_.dataPos, r_.topoPos,
                                                               r_.elec, r_.data, r_.topo, r_.info, &tagLog_);
        if (read == ConfigReadResult::NoTags)
            end("Error: No configuration tags found.");
        if (read != ConfigReadResult::Read)
            ended();
        checkMerge();
        if (checkInputFormats(p_, r_.elec, r_.data, r_.topo, &tagLog_) != FormatCheck::Valid)
            end("Error: invalid input format");
        checkMerge();
    }

    void electrodes() {
        // A start position below 1 means the block is absent. A data file goes on from here, but
        // data() then ends the load unless elecLoaded is already true.
        if (r_.elecPos[0] < 1) {
            warn("Warning: no electrodes found in this file.");
            return;
        }
        if (r_.elecPos[1] < r_.elecPos[0])
            end("Error: #elec_end occurs before #elec_start or #elec_end does not exist.");
        progress("Loading electrodes... ");
        ElectrodePlaces places;
        // The short-circuit keeps the order: each step runs only if the one before it returned
        // Done. The places object is handed from the block reader to the table builder.
        if (loadElectrodeBlock(p_, text_, r_.elecPos, r_.elec, log_, &places) != BlockResult::Done ||
            buildElectrodeTable(p_, log_, &places) != BlockResult::Done ||
            deriveElevationsAndArrangement(p_, r_.elec, log_) != BlockResult::Done)
            end("Error: electrodes not loaded.");
        p_.elecLoaded = true;
        checkMerge();
        // A column of -1 is one the layout does not have, so its values were derived instead of
        // read.
        if (r_.elec.elevCol == -1)
            progress("Z terrain elevation for electrodes derived.");
        if (r_.elec.typeCol == -1)
            progress("Feature type of electrodes derived.");
        progress(std::to_string(p_.nElec) + " total electrodes loaded.");
    }

    void data() {
        if (!p_.elecLoaded)
            end("Error: electrodes must be loaded before data can be loaded.");
        if (r_.dataPos[0] < 1)
            end("Error: no data found in this file.");
        if (r_.dataPos[1] < r_.dataPos[0])
            end("Error: #data_end occurs before #data_start or #data_end does not exist.");
        // A missing prompt is a caller's mistake, not a condition of the file: loadText does not
        // catch this exception, so it reaches the caller.
        if (!ch_.prompt)
            throw std::logic_error("A data load needs a prompt for its questions");
        progress("Loading data-set... ");
        if (loadDataBlock(p_, text_, r_.dataPos, r_.data, r_.info, *ch_.prompt, log_) != BlockResult::Done)
            end("Error: data not loaded.");
        checkMerge();
        // Has to run before checkScheduleData, which refuses a quadrupole whose pole names no
        // known electrode; remote electrodes must be in place by then.
        if (ch_.beforePoleCheck)
            ch_.beforePoleCheck(r_, log_);
        if (checkScheduleData(p_, log_) != BlockResult::Done)
            end("Error: data not loaded.");
        p_.dataLoaded = true;
        progress(std::to_string(p_.nQuad) + " total quadrupoles loaded.");
    }

    void topography() {
        // Topography is optional in a data file but is the whole purpose of a topography load, so
        // only there is its absence an error.
        if (r_.topoPos[0] < 1) {
            if (kind_ == LoadKind::Topography)
                end("Error: no topography found in this file.");
            return;
        }
        if (r_.topoPos[1] < r_.topoPos[0])
            end("Error: #topo_end occurs before #topo_start or #topo_end does not exist.");
        if (loadTopographyBlock(p_, text_, r_.topoPos, r_.topo, log_) != BlockResult::Done)
            end("Error: topography not loaded.");
        progress(std::to_string(p_.nTopo) + " total topography data points loaded.");
    }

    void appRes() {
        // The value 2 marks the data column as apparent resistivity; with other values the data
        // stay as read and no question is asked.
        if (r_.data.appRes != 2)
            return;
        if (!ch_.prompt)
            throw std::logic_error("A data load needs a prompt for its questions");
        const bool useZ = ch_.prompt->askYesNo(
            "Do you want to calculate geometric factors using z coordinates?", kAppTitle);
        convertAppResToResistance(p_, useZ, ch_.source, log_);
        checkMerge();
    }

    Project &p_;
    LoadKind kind_;
    std::string &text_;
    LoadRecords &r_;
    const LoadChannel &ch_;
    // The declaration order of these three members matters: log_ may point to counter_, and
    // tagLog_ is built from log_. Since log_ can point into the object itself, a copied Loader
    // would still count in the original.
    CountingLog counter_;
    ErrorLog *log_;
    SecondReadingLog tagLog_{log_}; // the readings of the settings and their formats
};

} // namespace

// For four electrodes in line at spacing 1, with A and B outside, the factor is 2 * 3.1416 =
// 6.2832, so a value of 100 becomes about 15.92 and its deviation of 10 about 1.592.
void convertAppResToResistance(Project &p, bool useZ, const std::string &source, ErrorLog *log) {
    p.appResFactorFlag = useZ ? 0 : 1;
    const Array1<double> k = computeGeometricFactors(p, p.nQuad, p.quadrupoles, p.appResFactorFlag);
    std::string skipped;
    int count = 0;
    for (int q = 1; q <= p.nQuad; ++q) {
        if (k(q) == kUncomputableFactor || !std::isfinite(k(q)) || k(q) == 0) {
            // Only a flag of 0 is changed, so a flag such as 2 set by the file survives. The bound
            // test covers a flag array shorter than the quadrupole list.
            if (p.skipFlag.ub() >= q && p.skipFlag(q) == 0)
                p.skipFlag(q) = 1;
            // Every failure is counted but only the first 20 are listed: with 23 of them the
            // warning says 23, names 20 and ends in " ...".
            if (++count <= 20)
                skipped += " " + std::to_string(q);
            // The writers multiply by the same stand-in factor, so the datum reads back as it was; only a
            // factor that cannot divide keeps the value.
            if (k(q) != kUncomputableFactor)
                continue;
        }
        // Every column the writer multiplies by the factor is divided here, so a load and a save give the
        // same values.
        p.dataVi(q) /= k(q);
        if (p.hasDataStdVi && p.dataStdVi.ub() >= q)
            p.dataStdVi(q) /= k(q);
        if (p.hasDataCalcVi && p.dataCalcVi.ub() >= q)
            p.dataCalcVi(q) /= k(q);
        if (p.hasDataCalcStdVi && p.dataCalcStdVi.ub() >= q)
            p.dataCalcStdVi(q) /= k(q);
    }
    if (count > 0)
        logTo(log, kWarningNumber, source,
              "Geometric factor cannot be computed for " + std::to_string(count) +
                  " quadrupoles (coinciding electrodes); the data are skipped. Quadrupoles:" + skipped +
                  (count > 20 ? " ..." : ""));
}

// Only LoadEnded becomes a result; other exceptions pass through. The caller's text is changed
// even when the load ends early.
LoadResult loadText(Project &p, LoadKind kind, std::string &text, LoadRecords &records,
                    const LoadChannel &channel) {
    try {
        Loader(p, kind, text, records, channel).run();
        return LoadResult::Loaded;
    } catch (const LoadEnded &) {
        return LoadResult::Ended;
    }
}

LoadResult loadFile(Project &p, LoadKind kind, const std::string &path, LoadRecords &records,
                    const LoadChannel &channel) {
    // Binary mode keeps the file's line breaks as they are stored.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in)
        content << in.rdbuf();
    // An empty file is not a read failure: copying nothing sets the fail state of content, not of
    // in, and the load goes on with an empty text.
    if (!in || in.bad()) {
        // No Loader exists yet, so the line goes straight to the load's log, without passing the
        // merge's counter.
        logTo(loadLog(p, channel), kErrorNumber, channel.source, "Error: cannot read the file " + path);
        return LoadResult::Ended;
    }
    std::string text = content.str();
    return loadText(p, kind, text, records, channel);
}

void setDefaults(Project &p, quarvo::IniStore &registry, quarvo::Prompt &prompt) {
    constexpr const char *kBuiltin = "Quarvo defaults";
    // The built-in name is both the fallback for a missing entry and the value stored to mean no
    // file, so one comparison covers both cases.
    const std::string path = registry.value("Paths", "Configuration", kBuiltin);
    if (path == kBuiltin)
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        prompt.message(
            path + " not found!" + p.tables.crLf + kAppTitle + " default configuration settings restored.",
            kAppTitle, quarvo::PromptStyle{quarvo::PromptButtons::Ok, quarvo::PromptIcon::Critical});
        // Storing the built-in name makes the message appear once; the next call returns before it
        // tries the file.
        registry.setValue("Paths", "Configuration", kBuiltin);
        return;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    LoadRecords records;
    LoadChannel channel;
    channel.source = "SetDefaults";
    channel.prompt = &prompt;
    // The result is not used: a file that fails to load shows no message and leaves its errors in
    // the project's log under "SetDefaults", since the channel names no log. The stored path
    // stays, so the next call tries the file again.
    loadText(p, LoadKind::Configuration, text, records, channel);
}
