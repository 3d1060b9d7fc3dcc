/*
 * Loads several data files one at a time through the project, which serves as the loader's
 * workspace, and keeps a copy of each in a record; merging then joins the ticked records into one
 * data set. File k sits at index k of the path and record lists, whose slot 0 holds no file, while
 * its list entry sits at k - 1. Remote poles become real electrodes during the load and may be
 * moved again during the merge, once the extents of the other files are known. The merged set is
 * built in a separate project and copied over only after its data check passes.
 */
#include "mainapp/fieldimport/datamerge.h"

#include "mainapp/project/blockreaders.h"
#include "mainapp/project/geomfactor.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace fieldimport {

namespace {

// Names the source both for the loader's channel and for the error logged when a load throws.
constexpr const char *kLoadSource = "Form_DataMerge";
// After the load puts the list position in front, file 2 carries this cable as "2_Rem".
constexpr const char *kRemoteCable = "Rem";

// The arrays and flags of a data set, copied from one data model to another (topography, mesh and model
// stay).
void copyDataSet(ProjectData &to, const ProjectData &from) {
    // A member left out of this list is neither saved in a file's record nor cleared by
    // emptyDataSet, which goes through this same copy. A new per-electrode or per-quadrupole array
    // therefore has to be added here, or values of one load stay in the project for the next.
    to.nElec = from.nElec;
    to.electrodes = from.electrodes;
    to.elecType = from.elecType;
    to.cableNames = from.cableNames;
    to.cableIndex = from.cableIndex;
    to.elecNumberIndex = from.elecNumberIndex;
    to.elecLookup = from.elecLookup;
    to.elecLoaded = from.elecLoaded;
    to.nQuad = from.nQuad;
    to.quadrupoles = from.quadrupoles;
    to.dataVi = from.dataVi;
    to.dataI = from.dataI;
    to.dataStdVi = from.dataStdVi;
    to.dataCalcVi = from.dataCalcVi;
    to.dataCalcStdVi = from.dataCalcStdVi;
    to.dataCalcStdIp = from.dataCalcStdIp;
    to.dataIp = from.dataIp;
    to.dataStdIp = from.dataStdIp;
    to.dataCalcIp = from.dataCalcIp;
    to.skipFlag = from.skipFlag;
    to.reciprocalId = from.reciprocalId;
    to.duplicateOf = from.duplicateOf;
    to.hasDataVi = from.hasDataVi;
    to.hasDataIp = from.hasDataIp;
    to.hasDataStdVi = from.hasDataStdVi;
    to.hasDataStdIp = from.hasDataStdIp;
    to.hasDataCalcVi = from.hasDataCalcVi;
    to.hasDataCalcIp = from.hasDataCalcIp;
    to.hasDataCalcStdVi = from.hasDataCalcStdVi;
    to.hasDataCalcStdIp = from.hasDataCalcStdIp;
    to.dataLoaded = from.dataLoaded;
    to.ipScale = from.ipScale;
}

// The project's data set emptied, as between two loads.
void emptyDataSet(ProjectData &p) {
    // The reset runs on a temporary, not on the project itself, so that only the members
    // copyDataSet carries are overwritten and the topography, mesh and model survive.
    ProjectData empty;
    resetProjectData(empty);
    copyDataSet(p, empty);
}

std::string afterLastSlash(const std::string &path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file that cannot be opened gives an empty string, not an error. The binary mode keeps the
// bytes as they are on disk.
std::string readWhole(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether (x, y) lies on another place of the list.
bool taken(const std::vector<std::pair<double, double>> &places, double x, double y) {
    // Places count as equal when both coordinates differ by less than 1e-9, which absorbs rounding
    // but keeps places a millimetre apart distinct.
    for (const auto &[px, py] : places)
        if (std::abs(px - x) < 1e-9 && std::abs(py - y) < 1e-9)
            return true;
    return false;
}

// The horizontal box of a file's own electrodes.
struct Box {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Tells an empty box from one around the origin: without it the zero corners would count as a
    // first point and stretch the box to (0, 0).
    bool any = false;
    void add(double x, double y) {
        if (!any)
            x0 = x1 = x, y0 = y1 = y, any = true;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    bool holds(double x, double y) const {
        // The edges belong to the box, with 1e-9 of slack, so a remote electrode lying exactly on
        // a file's outermost electrode counts as inside. A box without points holds nothing.
        return any && x >= x0 - 1e-9 && x <= x1 + 1e-9 && y >= y0 - 1e-9 && y <= y1 + 1e-9;
    }
};

// The load's boxes go to the user unchanged; the answer on how apparent resistivities become V/I is kept,
// since those V/I must follow a remote electrode that the merge moves later.
class FactorAnswerWatch : public quarvo::Prompt {
public:
    // Keeps a reference, so the user's prompt has to outlive the watch; loadBlockFile creates the
    // watch for a single load.
    explicit FactorAnswerWatch(quarvo::Prompt &user) : user_(user) {}
    using Prompt::message;
    quarvo::PromptAnswer message(const std::string &text, const std::string &title,
                                 quarvo::PromptStyle style) override {
        const quarvo::PromptAnswer answer = user_.message(text, title, style);
        // The question is recognised by its exact wording. If the loader's text changes, this must
        // change with it, or a Yes goes unnoticed and the file is recorded as using flat factors.
        if (text == "Do you want to calculate geometric factors using z coordinates?")
            usedZ = answer == quarvo::PromptAnswer::Yes;
        return answer;
    }
    std::optional<std::string> input(const std::string &prompt, const std::string &title,
                                     const std::string &defaultText) override {
        return user_.input(prompt, title, defaultText);
    }
    void beep() override { user_.beep(); }
    // Stays false when the question is not asked; loadBlockFile then records factor kind 1 for a
    // file with derived V/I.
    bool usedZ = false;

private:
    quarvo::Prompt &user_;
};

// A file's electrode beyond the physical bound (or not a number) would put its remote electrodes, and every
// factor formed with it, out of reach: the file is refused with the first such electrode.
void checkElectrodeBound(const ProjectData &p) {
    // Runs before the remote electrodes are placed, because their distance grows with the extent
    // of the file's own electrodes.
    constexpr double kBound = 1e7;
    for (int e = 1; e <= p.nElec; ++e)
        for (const double v :
             {p.electrodes.x(e), p.electrodes.y(e), p.electrodes.z(e), p.electrodes.elevation(e)}) {
            // The finite test comes first, so NaN and infinity fall through to the refusal; a
            // coordinate of exactly 10000000 is still accepted.
            if (std::isfinite(v) && std::abs(v) <= kBound)
                continue;
            // A cable index outside the name list is reported as its number, so that composing the
            // message does not itself read past the names.
            const int cable = p.electrodes.cable(e);
            const std::string name =
                cable >= 1 && cable <= p.cableNames.ub() ? p.cableNames(cable) : std::to_string(cable);
            throw std::runtime_error(
                "the electrode " + std::to_string(p.electrodes.number(e)) + " of cable " + name +
                " lies beyond 10000000 m (|x|, |y| and z within that bound are accepted): "
                "the file is not loaded.");
        }
}

} // namespace

// "/d/a.data" gives {"/d/", "/d/a.data"}; "/d", "a", "b" joined by the character 0 give {"/d",
// "/d/a", "/d/b"}. The first element thus ends in a slash in the single case but is left as
// received in the multiple one. An empty result still gives two empty elements, which is why
// addFiles tests for it beforehand.
std::vector<std::string> getFilePaths(const std::string &result) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto zero = result.find('\0', start);
        parts.push_back(result.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
        if (zero == std::string::npos)
            break;
        start = zero + 1;
    }
    // Closing zero characters leave empty parts at the end, which would otherwise become paths to
    // the bare folder. The first part is kept even when it is empty, as the code below reads
    // parts[0].
    while (parts.size() > 1 && parts.back().empty())
        parts.pop_back();
    if (parts.size() == 1) {
        const auto slash = parts[0].find_last_of('/');
        return {slash == std::string::npos ? std::string() : parts[0].substr(0, slash + 1), parts[0]};
    }
    const std::string folder = parts[0];
    const std::string joint = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    for (std::size_t i = 1; i < parts.size(); ++i)
        parts[i] = joint + parts[i];
    return parts;
}

bool opensDataMerge(const std::string &result) {
    // Tested first because a multiple selection is not a path that could be opened. A single file
    // is read whole, and an unreadable one yields empty text and so false.
    if (result.find('\0') != std::string::npos)
        return true;
    return lowerText(readWhole(result)).find("#ititle") != std::string::npos;
}

void placeRemoteElectrodes(ProjectData &d, const std::vector<char> &added, const std::vector<int> &fileOf,
                           bool placeAll) {
    // An index past the end of a list reads as 0, so an empty fileOf puts the electrodes all in
    // one file 0, and an electrode without a mark counts as the file's own.
    auto at = [](const auto &list, int e) {
        return static_cast<std::size_t>(e) < list.size() ? list[static_cast<std::size_t>(e)] : 0;
    };
    std::map<int, Box> boxes;
    Box all;
    for (int e = 1; e <= d.nElec; ++e) {
        // Remote electrodes are left out of the boxes; otherwise each would lie inside the box it
        // had stretched itself.
        if (at(added, e))
            continue;
        const double x = d.electrodes.x(e), y = d.electrodes.y(e);
        boxes[at(fileOf, e)].add(x, y);
        all.add(x, y);
    }
    double spread = std::max(all.x1 - all.x0, all.y1 - all.y0);
    // A single electrode, or several on one spot, has no extent. Without the 100 the rings would
    // have radius 0 and every corner would fall on the electrodes. The negated comparison also
    // catches NaN.
    if (!(spread > 0) || !std::isfinite(spread))
        spread = 100;
    auto inside = [&](double x, double y) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const auto &b) { return b.second.holds(x, y); });
    };
    std::vector<std::pair<double, double>> used;
    std::vector<int> moving;
    for (int e = 1; e <= d.nElec; ++e) {
        if (!at(added, e))
            continue;
        const double x = d.electrodes.x(e), y = d.electrodes.y(e);
        // Of two remote electrodes on one spot the first keeps it and the second moves. The places
        // kept are gathered in full before the first move, so that a moved electrode cannot land
        // on one that is examined later.
        if (placeAll || inside(x, y) || taken(used, x, y))
            moving.push_back(e);
        else
            used.emplace_back(x, y);
    }
    // Runs on across the electrodes, so a corner already given out is not tried again. With own
    // electrodes from (0, 0) to (100, 0) the spread is 100 and the corners are (-100, -100), (200,
    // 100), (-100, 100), (200, -100); the fifth, with j = 4, is on the second ring at (-200,
    // -200).
    int j = 0;
    for (int e : moving) {
        double x, y;
        do {
            // Corners of growing rings around the box of all files, one spread further out each ring: never
            // inside a file's box and never nearer to its electrodes than the spread.
            const double r = spread * (1 + j / 4);
            switch (j % 4) {
            case 0:
                x = all.x0 - r, y = all.y0 - r;
                break;
            case 1:
                x = all.x1 + r, y = all.y1 + r;
                break;
            case 2:
                x = all.x0 - r, y = all.y1 + r;
                break;
            default:
                x = all.x1 + r, y = all.y0 - r;
                break;
            }
            // Counted inside the loop, so that a taken corner is passed over as well as a used
            // one. The rings keep growing while the used places are finite in number, which ends
            // the search.
            ++j;
        } while (taken(used, x, y));
        used.emplace_back(x, y);
        d.electrodes.x(e) = x;
        d.electrodes.y(e) = y;
    }
}

LoadResult DataMergeModel::loadBlockFile(const std::string &path, int k) {
    // Record 0 is the unused slot beside the folder path, so no file may be loaded into it.
    if (k < 1)
        return LoadResult::Ended;
    if (static_cast<int>(loadedFiles.size()) <= k)
        loadedFiles.resize(static_cast<std::size_t>(k) + 1);
    LoadedFileRecord record;
    Project &p = project_;
    // The project's own arrays receive the file, so the data set it held before is gone after this
    // call, whether the load succeeds or not.
    emptyDataSet(p);
    LoadRecords records;
    LoadChannel channel;
    FactorAnswerWatch watch(prompt_);
    channel.prompt = &watch;
    channel.source = kLoadSource;
    // This hook works on the project while loadFile is still running. It turns remote poles into
    // ordinary electrodes and builds the electrode table with them included. It captures locals by
    // reference, so the channel must not be used after this function returns.
    channel.beforePoleCheck = [&](LoadRecords &r, ErrorLog *log) {
        record.ipScale = r.data.ipScaleFactor;
        checkElectrodeBound(p);
        // Remote poles carry the cable one above the file's last; they become electrodes of a cable "Rem".
        const int remote = std::max(p.cableNames.ub(), 0) + 1;
        // The names run from 1, so in a file with cables 1 and 2 a pole on cable 3 is remote. The
        // scan notes which of the four poles occur as remote, at most one electrode being added
        // for each.
        for (int q = 1; q <= p.nQuad; ++q)
            for (int pole = 0; pole < 4; ++pole)
                if (p.quadrupoles.cable(q, pole) == remote)
                    record.remotePoles[static_cast<std::size_t>(pole + 1)] = 1;
        // Sized with slot 0, so that the marks pushed below land at the index of the electrode
        // they belong to.
        record.addedRemote.assign(static_cast<std::size_t>(p.nElec) + 1, 0);
        if (std::none_of(record.remotePoles.begin() + 1, record.remotePoles.end(),
                         [](auto v) { return v != 0; }))
            return;
        p.cableNames.redimPreserve(remote);
        p.cableNames(remote) = kRemoteCable;
        for (int pole = 1; pole <= 4; ++pole) {
            if (!record.remotePoles[static_cast<std::size_t>(pole)])
                continue;
            // With 40 electrodes and poles B and N remote, electrode 41 gets number 2 and
            // electrode 42 number 4, both on the remote cable.
            const int e = ++p.nElec;
            p.electrodes.redimPreserve(e);
            p.elecType.redimPreserve(e);
            p.electrodes.cable(e) = remote;
            p.electrodes.number(e) = pole;
            p.electrodes.x(e) = p.electrodes.y(e) = 0; // a placeholder: placed below
            p.elecType(e) = -2;
            record.addedRemote.push_back(1);
        }
        // Each one must be placed here: with placeAll false, a placeholder at (0, 0) that happens
        // to lie outside the file's box would be taken as a real position and stay.
        placeRemoteElectrodes(p, record.addedRemote, {}, /*placeAll=*/true);
        buildElectrodeTable(p, log);
    };
    LoadResult result = LoadResult::Ended;
    try {
        if (loadFile(p, LoadKind::DataMerge, path, records, channel) == LoadResult::Loaded) {
            record.info = records.info;
            // Otherwise appResFactors keeps its -1 and the merge leaves the file's V/I alone. The
            // 0 or 1 stored here is handed on as it is to computeGeometricFactors.
            if (records.data.appRes == 2)
                record.appResFactors = watch.usedZ ? 0 : 1;
            // Frequency-domain IP becomes a phase per unit V/I.
            if (p.hasDataIp && records.info.chargeabilityFlag == 0 && records.info.frequency != 0)
                for (int q = 1; q <= p.nQuad; ++q)
                    if (p.dataVi(q) != 0)
                        for (int w = 1; w <= p.dataIp.ub1(); ++w)
                            p.dataIp(w, q) /= p.dataVi(q);
            copyDataSet(record.data, p);
            // The list position keeps cables of the same name in two files apart, since the merge
            // appends the names without comparing them.
            for (int c = 1; c <= record.data.cableNames.ub(); ++c)
                record.data.cableNames(c) = std::to_string(k) + "_" + record.data.cableNames(c);
            if (record.data.cableNames.allocated())
                record.data.cableNames(0).clear();
            // Gives the marks one slot per electrode even if the hook did not run, in which case
            // they are still empty.
            record.addedRemote.resize(static_cast<std::size_t>(record.data.nElec) + 1, 0);
            record.loaded = true;
            result = LoadResult::Loaded;
        }
    } catch (const std::exception &e) {
        // An exception that leaves the loader ends only this file: it is logged, the result stays
        // Ended and loadInto goes on with the next one.
        p.logError(kErrorNumber, kLoadSource, std::string("Error: ") + e.what());
    }
    // A partly filled record is thrown away here, so data seen in a slot comes from a complete
    // load.
    loadedFiles[static_cast<std::size_t>(k)] = record.loaded ? std::move(record) : LoadedFileRecord();
    emptyDataSet(p);
    return result;
}

// Loads the paths from index `first` to the end. Each file adds one entry, even when it fails,
// because entry i must stay the partner of record i + 1; a failed file is listed with its error
// text and unticked.
void DataMergeModel::loadInto(int first) {
    const int n = static_cast<int>(filePaths.size()) - 1;
    if (static_cast<int>(loadedFiles.size()) < n + 1)
        loadedFiles.resize(static_cast<std::size_t>(n) + 1);
    for (int a = first; a <= n; ++a) {
        // The share is told before the file is read and stops at 90: three files give 30, 60 and
        // 90, and 100 follows after the last.
        if (progress)
            progress(static_cast<double>(a - first + 1) / (n - first + 1) * 90);
        const LoadResult r = loadBlockFile(filePaths[static_cast<std::size_t>(a)], a);
        const std::string name = afterLastSlash(filePaths[static_cast<std::size_t>(a)]);
        entries.push_back(r == LoadResult::Loaded ? MergeEntry{name, true}
                                                  : MergeEntry{"Error on " + name, false});
    }
    if (progress)
        progress(100);
}

// Expects the paths to be set beforehand. The flag makes later calls do nothing until unload
// clears it, so ticks and corrections made in between are kept.
void DataMergeModel::activate() {
    if (filesLoaded)
        return;
    loadedFiles.assign(filePaths.size(), LoadedFileRecord());
    entries.clear();
    loadInto(1);
    filesLoaded = true;
}

void DataMergeModel::addFiles(const std::string &result) {
    if (result.empty())
        return;
    // The first element is a folder and not a file, so it is skipped; the names already carry
    // their full path. Loading begins behind the old last index, which leaves earlier records with
    // their corrections untouched. Files added before activate would be loaded again by it, since
    // it clears the entries and starts from path 1.
    std::vector<std::string> paths = getFilePaths(result);
    const int m = static_cast<int>(filePaths.size()) - 1;
    filePaths.insert(filePaths.end(), paths.begin() + 1, paths.end());
    loadInto(m + 1);
}

FileInspector DataMergeModel::inspect(int index) const {
    FileInspector out;
    const int k = index + 1;
    // An index outside the list, such as -1, gives empty texts. A failed file passes this test and
    // is described from its empty record.
    if (index < 0 || index >= static_cast<int>(entries.size()) || k >= static_cast<int>(loadedFiles.size()))
        return out;
    const LoadedFileRecord &r = loadedFiles[static_cast<std::size_t>(k)];
    out.caption = "File " + std::to_string(k) + " - " + entries[static_cast<std::size_t>(index)].text;
    if (r.remotePoles[1] || r.remotePoles[2])
        out.remoteNote = "Note: remote TX electrodes detected and added to the set.\r\n";
    // Appended, so that a file with remote poles on both sides shows two lines.
    if (r.remotePoles[3] || r.remotePoles[4])
        out.remoteNote += "Note: remote RX electrodes detected and added to the set.";
    out.electrodes = "Total electrodes: " + std::to_string(r.data.nElec);
    out.quadrupoles = "Total quadrupoles: " + std::to_string(r.data.nQuad);
    out.measurementTypeEnabled = !r.info.measurementType.empty();
    out.measurementType =
        "Type of measurements: " + (out.measurementTypeEnabled ? r.info.measurementType : std::string("-"));
    out.baseFrequencyEnabled = r.info.frequency != 0;
    out.baseFrequency = out.baseFrequencyEnabled ? "Base frequency: " + numberText(r.info.frequency) + " HZ"
                                                 : "Base frequency: -";
    out.ipWindows = "Number of measured IP windows: " + std::to_string(r.data.hasDataIp ? r.ipWindows() : 0);
    return out;
}

// Changes the stored record, not the project, so the effect shows at the next merge. Calls add up:
// a shift of 5 applied twice moves the electrodes by 10.
bool DataMergeModel::modify(int index, const ElectrodeTransform &t) {
    const int k = index + 1;
    if (index < 0 || k >= static_cast<int>(loadedFiles.size()) ||
        !loadedFiles[static_cast<std::size_t>(k)].loaded)
        return false;
    ProjectData &d = loadedFiles[static_cast<std::size_t>(k)].data;
    const double dx = leadingNumber(t.x), dy = leadingNumber(t.y), dz = leadingNumber(t.z);
    double angle = leadingNumber(t.angle);
    std::int32_t offset = 0;
    // The offset is converted before anything is written, so an offset that cannot be converted
    // leaves the record as it was.
    try {
        offset = toInt32(leadingNumber(t.offset));
    } catch (const ConversionError &) {
        return false;
    }
    if (dx != 0 || dy != 0 || dz != 0 || angle != 0) {
        if (!t.radians)
            angle = angle * 3.1415926535 / 180;
        const double c = std::cos(angle), s = std::sin(angle);
        for (int e = 1; e <= d.electrodes.ub(); ++e) {
            // Both old coordinates are read first because each new one needs both. The rotation is
            // about the origin (0, 0), and the shift follows it: (10, 0) turned by 90 degrees with
            // a shift of 5 in x becomes (5, 10).
            const double x = d.electrodes.x(e), y = d.electrodes.y(e);
            d.electrodes.x(e) = x * c - y * s + dx;
            d.electrodes.y(e) = x * s + y * c + dy;
            d.electrodes.z(e) += dz;
            d.electrodes.elevation(e) += dz;
        }
    }
    // The numbers change in the electrode list and in the quadrupoles together, so each quadrupole
    // still names the same electrodes. With an offset of 100, electrode 5 becomes 105 in both
    // places; remote electrodes shift as well.
    if (offset != 0) {
        for (int e = 1; e <= d.electrodes.ub(); ++e)
            d.electrodes.number(e) += offset;
        for (int q = 1; q <= d.nQuad; ++q)
            for (int pole = kPoleA; pole <= kPoleN; ++pole)
                d.quadrupoles.electrode(q, pole) += offset;
    }
    return true;
}

void writeMergedColumnFormats(Project &p, int ipWindows) {
    if (!p.settingsGrid)
        return;
    const std::pair<int, const char *> fixed[] = {
        {2, " 1 "},     {3, " 1 "},     {4, " 2 "},     {5, " 3 "},   {6, " 4 "},
        {7, " 5 "},     {8, " 6 "},     {9, " 7 "},     {11, " 1 "},  {12, " 2, 3 "},
        {13, " 4, 5 "}, {14, " 6, 7 "}, {15, " 8, 9 "}, {16, " 10 "}, {18, " 11 "}};
    for (const auto &[k, text] : fixed)
        setSettingValue(p, k, text);
    // The fixed rows use columns up to 11, so the optional ones start at 12. The order of the
    // calls below is the order of the columns, since each takes its numbers from this counter.
    int next = 12;
    auto run = [&](int count) {
        std::string text;
        for (int w = 0; w < count; ++w)
            text += " " + std::to_string(next++);
        return text;
    };
    // With three windows and all optional data present, IP takes 12 to 14, the V/I deviation 15,
    // the IP deviations 16 to 18, and row 19 gets 19. Data not present is written as -1 and uses
    // up no column; with none of them row 19 gets 12.
    setSettingValue(p, 17, p.hasDataIp ? run(ipWindows) : " -1 ");
    setSettingValue(p, 20, p.hasDataStdVi ? std::to_string(next++) : " -1 ");
    setSettingValue(p, 21, p.hasDataStdIp ? run(ipWindows) : " -1 ");
    setSettingValue(p, 19, std::to_string(next));
    setSettingValue(p, 26, " 1 ");
    setSettingValue(p, 27, " 1000 ");
}

namespace {

// The optional columns the merged set carries: those every ticked file has, IP with the fewest windows.
struct MergedColumns {
    // hasStdIP is set only together with hasIP, and the one window count then holds for both
    // arrays.
    bool hasIP = false, hasStdVI = false, hasStdIP = false;
    int ipWindows = 0;
};

// Appends one loaded file to the merged set: its cables after the set's, its electrodes (with their marks
// of added remote poles in `added`), its quadrupoles and data, IP brought to the common scale 1000.
void appendLoadedFile(Project &m, const LoadedFileRecord &r, const MergedColumns &columns,
                      std::vector<char> &added) {
    const ProjectData &fileData = r.data;
    // Cables, electrodes and quadrupoles each get an offset, the set's count before the append.
    // Onto a set of 3 cables and 60 electrodes, a file's cable 1 becomes 4 and its first electrode
    // goes to index 61. Electrode numbers stay as they are, because a quadrupole names an
    // electrode by cable and number and the cable has already become distinct.
    const int c0 = std::max(m.cableNames.ub(), 0);
    m.cableNames.redimPreserve(c0 + std::max(fileData.cableNames.ub(), 0));
    for (int c = 1; c <= fileData.cableNames.ub(); ++c)
        m.cableNames(c0 + c) = fileData.cableNames(c);
    const int e0 = m.nElec;
    m.nElec = e0 + fileData.nElec;
    m.electrodes.redimPreserve(m.nElec);
    m.elecType.redimPreserve(m.nElec);
    for (int j = 1; j <= fileData.nElec; ++j) {
        m.electrodes.cable(e0 + j) = c0 + fileData.electrodes.cable(j);
        m.electrodes.number(e0 + j) = fileData.electrodes.number(j);
        m.electrodes.x(e0 + j) = fileData.electrodes.x(j);
        m.electrodes.y(e0 + j) = fileData.electrodes.y(j);
        m.electrodes.z(e0 + j) = fileData.electrodes.z(j);
        m.electrodes.elevation(e0 + j) = fileData.electrodes.elevation(j);
        // A type array shorter than the electrode count is filled up with 2 rather than read past
        // its end.
        m.elecType(e0 + j) = fileData.elecType.ub() >= j ? fileData.elecType(j) : 2;
        const auto at = static_cast<std::size_t>(j);
        added.push_back(at < r.addedRemote.size() ? r.addedRemote[at] : 0);
    }
    const int q0 = m.nQuad;
    m.nQuad = q0 + fileData.nQuad;
    m.quadrupoles.redimPreserve(m.nQuad);
    m.dataVi.redimPreserve(m.nQuad);
    m.dataI.redimPreserve(m.nQuad);
    m.skipFlag.redimPreserve(m.nQuad);
    if (columns.hasIP) {
        // redimPreserve is given only the quadrupole count, so the window count has to be set
        // first. That happens for the first file; for later ones the count already matches, and
        // the values appended so far are not discarded.
        if (m.dataIp.ub1() != columns.ipWindows)
            m.dataIp.redim(columns.ipWindows, 0);
        m.dataIp.redimPreserve(m.nQuad);
    }
    if (columns.hasStdVI)
        m.dataStdVi.redimPreserve(m.nQuad);
    if (columns.hasStdIP) {
        if (m.dataStdIp.ub1() != columns.ipWindows)
            m.dataStdIp.redim(columns.ipWindows, 0);
        m.dataStdIp.redimPreserve(m.nQuad);
    }
    // A file with scale 1 has its IP multiplied by 1000, so 0.012 becomes 12. The merge has
    // refused zero and non-finite scales before this division is reached.
    const double scale = columns.hasIP ? 1000 / r.ipScale : 1;
    for (int j = 1; j <= fileData.nQuad; ++j) {
        const int q = q0 + j;
        // Identifiers are given anew as 1 to nQuad, since those of separate files would repeat.
        m.quadrupoles.id(q) = q;
        for (int pole = kPoleA; pole <= kPoleN; ++pole) {
            m.quadrupoles.cable(q, pole) = c0 + fileData.quadrupoles.cable(j, pole);
            m.quadrupoles.electrode(q, pole) = fileData.quadrupoles.electrode(j, pole);
        }
        m.dataVi(q) = fileData.dataVi.ub() >= j ? fileData.dataVi(j) : 0;
        m.dataI(q) = fileData.dataI.ub() >= j ? fileData.dataI(j) : 0;
        m.skipFlag(q) = fileData.skipFlag.ub() >= j ? fileData.skipFlag(j) : 0;
        // Takes the first windows up to the common count; further windows of a file with more of
        // them are dropped.
        for (int w = 1; columns.hasIP && w <= columns.ipWindows; ++w)
            m.dataIp(w, q) = fileData.dataIp(w, j) * scale;
        if (columns.hasStdVI)
            m.dataStdVi(q) = fileData.dataStdVi(j);
        for (int w = 1; columns.hasStdIP && w <= columns.ipWindows; ++w)
            m.dataStdIp(w, q) = fileData.dataStdIp(w, j) * scale;
    }
}

// Moves the remote electrodes that lie among another file's electrodes; the V/I that a file worked out from
// apparent resistivities are worked out again at the electrodes' final places, so the apparent
// resistivities stay those of the file.
void placeRemoteElectrodesFollowingV(Project &m, const std::vector<char> &added,
                                     const std::vector<int> &fileOf,
                                     const std::vector<std::int16_t> &factorsOf) {
    const ElectrodeTable before = m.electrodes;
    placeRemoteElectrodes(m, added, fileOf, /*placeAll=*/false);
    bool moved = false;
    for (int e = 1; e <= m.nElec && !moved; ++e)
        moved = before.x(e) != m.electrodes.x(e) || before.y(e) != m.electrodes.y(e);
    // Files marked -1 have measured V/I, which a changed electrode position must not alter. If no
    // file is derived, there is nothing to correct.
    const bool derived =
        std::any_of(factorsOf.begin(), factorsOf.end(), [](std::int16_t f) { return f >= 0; });
    if (!moved || !derived || !m.elecLoaded)
        return;
    // The factors are needed for the old and the new places, so a second project takes the same
    // quadrupoles and electrode table with the former coordinates.
    Project old;
    copyDataSet(old, m);
    old.electrodes = before; // only the places have moved
    // Files may have been loaded with different answers about z, so each kind of factor is
    // computed on its own and applied only to the quadrupoles of files that used it.
    for (std::int16_t factors : {std::int16_t(0), std::int16_t(1)}) {
        if (std::none_of(factorsOf.begin(), factorsOf.end(), [&](std::int16_t f) { return f == factors; }))
            continue;
        const Array1<double> kOld = computeGeometricFactors(old, m.nQuad, m.quadrupoles, factors);
        const Array1<double> kNew = computeGeometricFactors(m, m.nQuad, m.quadrupoles, factors);
        for (int q = 1; q <= m.nQuad; ++q) {
            if (static_cast<std::size_t>(q) >= factorsOf.size() ||
                factorsOf[static_cast<std::size_t>(q)] != factors)
                continue;
            const double a = kOld(q), b = kNew(q);
            // Without a usable pair of factors the ratio would be meaningless or would wipe out
            // the value, so V/I stays as loaded.
            if (a == b || a == kUncomputableFactor || b == kUncomputableFactor || !std::isfinite(a) ||
                !std::isfinite(b) || a == 0 || b == 0)
                continue;
            // Apparent resistivity is the factor times V/I, so scaling by old over new keeps it.
            // If the factor goes from 100 to 125, a V/I of 0.5 becomes 0.4, and the product is 50
            // both times.
            m.dataVi(q) *= a / b;
            if (m.hasDataStdVi && m.dataStdVi.ub() >= q)
                m.dataStdVi(q) *= a / b;
        }
    }
}

} // namespace

MergeOutcome DataMergeModel::merge() {
    Project &p = project_;
    mergedLines_.clear();
    std::vector<int> ticked;
    // The tick alone is not enough, since an entry whose load failed can be ticked too. The
    // numbers collected are record indexes, one above the entry's.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].ticked && i + 1 < loadedFiles.size() && loadedFiles[i + 1].loaded)
            ticked.push_back(static_cast<int>(i) + 1);
    if (ticked.empty()) {
        prompt_.message("No loaded data file is ticked: nothing to merge.", kAppTitle,
                        quarvo::PromptIcon::Exclamation);
        return MergeOutcome::Refused;
    }

    // Presence pass.
    bool hasIP = true, hasStdVI = true, hasStdIP = true;
    // Starting values for the minimum, which also cap the window count at 1000.
    int ipWindows = 1000, stdIpWindows = 1000;
    std::string badScales;
    for (int k : ticked) {
        const LoadedFileRecord &r = loadedFiles[static_cast<std::size_t>(k)];
        if (!r.data.hasDataIp)
            hasIP = false;
        else {
            ipWindows = std::min(ipWindows, r.ipWindows());
            if (!(std::isfinite(r.ipScale) && r.ipScale != 0))
                badScales += "\r\n" + filePaths[static_cast<std::size_t>(k)];
        }
        if (!r.data.hasDataStdVi)
            hasStdVI = false;
        if (!r.data.hasDataStdIp)
            hasStdIP = false;
        else
            stdIpWindows = std::min(stdIpWindows, r.stdIPWindows());
    }
    // One window count serves both arrays, so the IP deviations are dropped when their smallest
    // count differs, for example 8 against 10 IP windows.
    if (ipWindows != stdIpWindows)
        hasStdIP = false;
    if (!hasIP || ipWindows < 1)
        hasIP = false, hasStdIP = false;
    // Decided only after the pass: if another ticked file lacks IP, no IP is merged and a bad
    // scale does not matter.
    if (hasIP && !badScales.empty()) {
        prompt_.message(
            "The IP scale factor of these files is 0 or missing, so their IP cannot be brought to "
            "the common scale 1000:" +
                badScales,
            kAppTitle, quarvo::PromptIcon::Exclamation);
        return MergeOutcome::Refused;
    }

    // Merge pass, aside.
    Project m;
    resetProjectData(m);
    // The three lists start with one slot for the unused index 0, so that appending keeps them
    // aligned with electrodes and quadrupoles counted from 1.
    std::vector<char> added(1, 0);
    std::vector<int> fileOf(1, 0);
    std::vector<std::int16_t> factorsOf(1, -1); // per merged quadrupole: the file's appResFactors
    const MergedColumns columns{hasIP, hasStdVI, hasStdIP, ipWindows};
    for (int k : ticked) {
        const LoadedFileRecord &r = loadedFiles[static_cast<std::size_t>(k)];
        appendLoadedFile(m, r, columns, added);
        // The resize fills only the new places, marking the electrodes just appended as belonging
        // to file k.
        fileOf.resize(added.size(), k);
        factorsOf.resize(factorsOf.size() + static_cast<std::size_t>(r.data.nQuad), r.appResFactors);
    }
    m.hasDataVi = true;
    m.hasDataIp = hasIP;
    m.hasDataStdVi = hasStdVI;
    m.hasDataStdIp = hasStdIP;
    m.ipScale = 1000;
    // The table has to exist before the remote electrodes are moved, as V/I is corrected only when
    // elecLoaded is true.
    m.elecLoaded = buildElectrodeTable(m, p.logBox) == BlockResult::Done;
    placeRemoteElectrodesFollowingV(m, added, fileOf, factorsOf);
    if (checkScheduleData(m, p.logBox) != BlockResult::Done)
        return MergeOutcome::CheckFailed;
    m.dataLoaded = true;

    copyDataSet(p, m);
    // The removal works on the project's own electrodes, so it can run only after the copy. It is
    // skipped when no function is set or the option is off.
    if (duplicates && removeDuplicates && duplicates(leadingNumber(tolerance)) == DuplicateOutcome::Failed) {
        emptyDataSet(p); // the removal logged why; the project stays without the merged set
        return MergeOutcome::CheckFailed;
    }
    if (setDefaults)
        setDefaults();
    // Written after the defaults, so that the merged set's column numbers are the ones that stand.
    writeMergedColumnFormats(p, ipWindows);
    if (p.meshDefaults)
        p.meshDefaults->setDefaultMeshSettings();
    mergedLines_.push_back("Files merged: \r\n");
    for (int k : ticked)
        mergedLines_.push_back(filePaths[static_cast<std::size_t>(k)] + "\r\n");
    // The counts come from the project and not from m, so they show the state after duplicates
    // were removed.
    mergedLines_.push_back(std::to_string(p.nElec) + " total electrodes loaded.\r\n");
    mergedLines_.push_back(std::to_string(p.nQuad) + " total quadrupoles loaded.\r\n");
    return MergeOutcome::Merged;
}

void DataMergeModel::unload() {
    filesLoaded = false;
    // One empty slot stays in both lists, because loadInto and addFiles take the file count as the
    // size less one. The project is not touched, so a merged data set stays in it.
    loadedFiles.assign(1, LoadedFileRecord());
    filePaths.assign(1, std::string());
    entries.clear();
}

} // namespace fieldimport
