/*
 * Imports a binary file of measurement records, either as values for quadrupoles already loaded or
 * as new electrodes and quadrupoles. Records are decoded first, with their geometric factors
 * computed from the positions as read. For a new survey the positions are then converted by a
 * table if one is given, merged into distinct electrodes, ordered along the line when no table was
 * used, and stored. Positions change at several of these steps, but the factors are not
 * recomputed. Failures cancel the job, and the survey is replaced at the very end of storing.
 */
#include "engine/sequence/import.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/messages.h"
#include "engine/core/realkey.h"
#include "engine/core/survey.h"
#include "engine/sequence/conversion.h"
#include "engine/sequence/geometry.h"
#include "engine/sequence/lineorder.h"

// The largest possible count, in effect no limit. A lower value makes readRecords report out of
// memory once that many records are kept, which lets the failure path run without exhausting
// memory.
std::size_t import_detail::recordLimit = static_cast<std::size_t>(-1);

namespace {

constexpr std::size_t kRecordStart = 1029;
// The kind word takes bytes 1031 to 1034, inside the first record. The minimum file size covers
// it, so it can be read before the record length is known.
constexpr std::size_t kKindOffset = 1031;
constexpr std::size_t kShortestFile = 1046;
// Bounds the resistance on both sides and also stands in for it when the current is zero.
constexpr double kResistanceLimit = 1e7;
// Records named one by one in the warnings; the rest are counted.
constexpr std::size_t kNamedRecords = 10;

// Returns false so that callers can log, cancel and leave in one return statement.
bool fail(JobContext &job, const WString &message) {
    logError(message);
    job.cancel();
    return false;
}

// Joins four little-endian bytes from the highest down, whatever the byte order of the host: 00 00
// 80 3F becomes 0x3F800000, which is 1.0. The cast to unsigned char prevents sign extension, which
// would overwrite the higher bits for bytes from 0x80 up. The caller must make sure that four
// bytes follow the offset.
float floatAt(const std::string &bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (int b = 3; b >= 0; --b)
        bits = (bits << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
    return std::bit_cast<float>(bits);
}

std::uint32_t wordAt(const std::string &bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
    return v;
}

bool isRemoteX(float x) {
    // Compared as float, the precision in the file. 99999.99f is really 99999.9921875, so a double
    // literal 99999.99 would not match.
    return x == 9999999.0f || x == 99999.99f;
}

// Why a record of the file was not taken as it stands.
enum class RecordFault { NotFinite, BeyondBound, ChargeabilityNotFinite };

struct RecordNote {
    std::size_t record; // from 1, among the file's complete records
    RecordFault fault;
};

// What the file holds: four electrodes per record (A, B, M, N) and one quadrupole per record, for the
// records kept.
struct ReadFile {
    // Kept record q owns electrodes 4q to 4q + 3 and entry q of the columns below. Leaving a
    // record out skips both, which keeps them aligned.
    ElectrodeSet electrodes;
    DoubleVector factor, current, resistance, chargeability;
    std::size_t completeRecords = 0;
    std::size_t leftOut = 0;
    // Also holds records that were kept with their chargeability set to 0, so its size can exceed
    // leftOut.
    std::vector<RecordNote> notes;
    bool endsInsideRecord = false; // the file's last bytes are part of a record
    std::size_t records() const { return factor.count(); }
};

// A record whose position, V or I is no finite number (or a position that no survey has) would carry a
// value that is not a number into the geometric factors, the merge and every saved file: it is left out.
// Remote markers lie inside the bound.
bool recordFault(const float (&position)[12], float potential, float intensity, RecordFault &fault) {
    // Chargeability is not among the arguments: it enters neither K nor the merge, so a bad one
    // does not cost the record.
    bool finite = std::isfinite(potential) && std::isfinite(intensity);
    bool bounded = true;
    for (float v : position) {
        finite = finite && std::isfinite(v);
        // No survey reaches farther from its origin; a position beyond it is a damaged record.
        bounded = bounded && !(std::fabs(v) > kPositionBound);
    }
    // A NaN passes the bound test, because comparing it yields false, and infinity fails both
    // tests. Checking finiteness first gives both the fitting reason.
    if (!finite)
        fault = RecordFault::NotFinite;
    else if (!bounded)
        fault = RecordFault::BeyondBound;
    return !finite || !bounded;
}

enum class ReadResult { Read, CannotLoad, Incompatible, OutOfMemory };

ReadResult readRecords(const FilePath &path, ReadFile &file) {
    std::string bytes;
    {
        std::ifstream in(path.native(), std::ios::binary);
        if (!in)
            return ReadResult::CannotLoad;
        // The whole file is held in memory, so its size can exhaust it; the exception becomes an
        // ordinary result here.
        try {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::bad_alloc &) {
            return ReadResult::OutOfMemory;
        }
        if (in.bad())
            return ReadResult::CannotLoad;
    }
    // Must come before the kind word is read, as wordAt does not check its range.
    if (bytes.size() < kShortestFile)
        return ReadResult::Incompatible;
    std::size_t length = 0;
    // The kind decides only the distance between records. The fields used end at byte 84 of a
    // record, well inside the shortest length of 248.
    switch (wordAt(bytes, kKindOffset)) {
    case 0:
        length = 248;
        break;
    case 1:
        length = 280;
        break;
    case 2:
        length = 296;
        break;
    case 3:
        length = 304;
        break;
    default:
        return ReadResult::Incompatible;
    }
    // Complete records only; a record cut short by the end of the file is left out, and told.
    const std::size_t tail = bytes.size() > kRecordStart ? (bytes.size() - kRecordStart) % length : 0;
    // With length 248 and 500 bytes after the start, two records fit and 4 bytes remain, so the
    // flag is set.
    file.endsInsideRecord = tail != 0;
    // The first condition keeps the unsigned subtraction from wrapping. The second admits a record
    // only if all its bytes are present.
    for (std::size_t at = kRecordStart; at < bytes.size() && bytes.size() - at >= length; at += length) {
        if (file.records() >= import_detail::recordLimit)
            return ReadResult::OutOfMemory;
        float v[12];
        // Grouped by axis, not by electrode: x of A, B, M, N, then their y, then their z.
        // Electrode e therefore reads v[e], v[4 + e] and v[8 + e].
        for (std::size_t f = 0; f < 12; ++f)
            v[f] = floatAt(bytes, at + 16 + 4 * f);
        const float potential = floatAt(bytes, at + 68), intensity = floatAt(bytes, at + 72);
        float m = floatAt(bytes, at + 80);
        // Counted before the fault check, so the number in a warning is the record's place in the
        // file and not among those kept.
        const std::size_t record = ++file.completeRecords;
        RecordFault fault{};
        if (recordFault(v, potential, intensity, fault)) {
            ++file.leftOut;
            file.notes.push_back({record, fault});
            continue;
        }
        if (!std::isfinite(m)) {
            m = 0;
            file.notes.push_back({record, RecordFault::ChargeabilityNotFinite});
        }
        // Taken before the four electrodes are appended, so it is the index of A.
        const std::int64_t first = static_cast<std::int64_t>(file.electrodes.count);
        for (std::size_t e = 0; e < 4; ++e) {
            double ex = v[e], ey = v[4 + e], ez = v[8 + e];
            // The flag is fixed here from the raw x. Later steps rely on it, since conversion and
            // placement may change the coordinates.
            std::uint8_t remote = isRemoteX(v[e]) ? 1 : 0;
            if (!file.electrodes.addElectrode(ex, ey, ez, 0.0, 1, 1, remote, 0, 0, 0, 0, 0))
                return ReadResult::OutOfMemory;
        }
        // Remote electrodes enter with their marker coordinates, not with index -1, so the far
        // points play no part. The terrain elevation is 0, so an image lies at -z.
        double k = geometricFactor(file.electrodes, first, first + 1, first + 2, first + 3);
        double r = kResistanceLimit;
        if (intensity != 0.0f) {
            // Divided in float, where two finite numbers can still overflow: 1e30 / 1e-30 gives
            // infinity, which the limits below turn into 1e7. NaN cannot arise, as both are finite
            // and the current is not zero.
            r = static_cast<double>(potential / intensity);
            if (r <= -kResistanceLimit)
                r = -kResistanceLimit;
            else if (r >= kResistanceLimit)
                r = kResistanceLimit;
        }
        if (!file.factor.append(k) || !file.current.append(intensity) || !file.resistance.append(r) ||
            !file.chargeability.append(m))
            return ReadResult::OutOfMemory;
    }
    return ReadResult::Read;
}

// The distinct positions of the read electrodes in order of first occurrence, with the remote flag of
// the first electrode there, and the distinct position of every read electrode.
struct Merged {
    // These columns run in parallel, one entry per distinct position. In contrast, of has one
    // entry per read electrode, four to a record.
    std::vector<double> x, y, z;
    std::vector<std::uint8_t> remote;
    std::vector<std::int64_t> of;
};

void merge(const ElectrodeSet &read, Merged &out) {
    const std::size_t n = read.count;
    out.of.resize(n);
    std::unordered_map<RealKey<3>, std::int64_t, RealHash> seen;
    seen.reserve(n);
    // If the first record has its electrodes at P, Q, R and Q again, three positions are stored
    // and of becomes 0, 1, 2, 1.
    for (std::size_t e = 0; e < n; ++e) {
        const RealKey<3> key{read.x[e], read.y[e], read.z[e]};
        auto hit = seen.find(key);
        if (hit != seen.end()) {
            out.of[e] = hit->second;
            continue;
        }
        auto position = static_cast<std::int64_t>(out.x.size());
        out.x.push_back(read.x[e]);
        out.y.push_back(read.y[e]);
        out.z.push_back(read.z[e]);
        out.remote.push_back(read.isRemote[e]);
        out.of[e] = position;
        // A coordinate that equals nothing (not a number) never gathers later electrodes.
        if (key == key)
            seen.emplace(key, position);
    }
}

// The non-remote positions along their line, then the remote ones in their order; false when the
// ordering runs out of memory.
bool orderMergedAlongLine(Merged &m) {
    DoubleVector x, y, z;
    std::vector<std::int64_t> inner, remote;
    for (std::size_t p = 0; p < m.x.size(); ++p) {
        // Remote electrodes stay out of the ordering, because their coordinates are markers and
        // not places on the line.
        if (m.remote[p]) {
            remote.push_back(static_cast<std::int64_t>(p));
            continue;
        }
        inner.push_back(static_cast<std::int64_t>(p));
        if (!x.append(m.x[p]) || !y.append(m.y[p]) || !z.append(m.z[p]))
            return false;
    }
    IndexVector order;
    if (!orderElectrodesAlongLine(x, y, z, order))
        return false;
    std::vector<std::int64_t> byNew;
    byNew.reserve(m.x.size());
    // The order refers to the compacted list of non-remote positions, so it has to be translated
    // back through inner.
    for (std::int64_t o : order)
        byNew.push_back(inner[static_cast<std::size_t>(o)]);
    byNew.insert(byNew.end(), remote.begin(), remote.end());
    Merged sorted;
    // The inverse of byNew. With position 1 remote and the line order 1, 0 of the others, byNew is
    // 2, 0, 1 and newOf is 1, 2, 0.
    std::vector<std::int64_t> newOf(m.x.size());
    for (std::size_t q = 0; q < byNew.size(); ++q) {
        auto old = static_cast<std::size_t>(byNew[q]);
        sorted.x.push_back(m.x[old]);
        sorted.y.push_back(m.y[old]);
        sorted.z.push_back(m.z[old]);
        sorted.remote.push_back(m.remote[old]);
        newOf[old] = static_cast<std::int64_t>(q);
    }
    // Without this step the quadrupoles would still refer to the positions as numbered before
    // sorting.
    for (std::int64_t &e : m.of)
        e = newOf[static_cast<std::size_t>(e)];
    m.x.swap(sorted.x);
    m.y.swap(sorted.y);
    m.z.swap(sorted.z);
    m.remote.swap(sorted.remote);
    return true;
}

// Remote electrodes go beside the box of the others, at their mean height.
void placeRemotes(Merged &m) {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zsum = 0;
    std::size_t inner = 0;
    for (std::size_t p = 0; p < m.x.size(); ++p) {
        if (m.remote[p])
            continue;
        // The first non-remote position starts the box; otherwise the initial zeros would stretch
        // it to the origin.
        if (inner == 0) {
            xmin = xmax = m.x[p];
            ymin = ymax = m.y[p];
        }
        xmin = std::min(xmin, m.x[p]);
        xmax = std::max(xmax, m.x[p]);
        ymin = std::min(ymin, m.y[p]);
        ymax = std::max(ymax, m.y[p]);
        zsum += m.z[p];
        ++inner;
    }
    // Without non-remote positions there is no box or mean to use, and without remote ones nothing
    // to place.
    if (inner == 0 || inner == m.x.size())
        return;
    const double zmean = zsum / static_cast<double>(inner);
    for (std::size_t p = 0; p < m.x.size(); ++p)
        if (m.remote[p]) {
            // One box width below the minimum: for x from 10 to 50 this gives 10 - 40 = -30. All
            // remotes land on the same point but remain separate electrodes, as merging is already
            // done.
            m.x[p] = xmin - std::fabs(xmax - xmin);
            m.y[p] = ymin - std::fabs(ymax - ymin);
            m.z[p] = zmean;
        }
}

// Mode 1: the values of the records over the loaded quadrupoles, by position.
bool fillValues(JobContext &job, const ImportOptions &options, const ReadFile &file, Dataset &dataset) {
    // Values are matched by position alone, so the counts must agree exactly. Records left out
    // count as absent, so a single damaged one makes the import fail here instead of shifting all
    // later values.
    if (file.records() != dataset.count)
        return fail(job, WString("Bad Dataset length (expected ") +
                             numberToText(static_cast<double>(dataset.count)) + WString(", found ") +
                             numberToText(static_cast<double>(file.records())) + WString(")"));
    if (options.importLevel < 2)
        return true;
    const std::size_t n = file.records();
    // Checked before the first write, so that a column too short cannot leave the dataset half
    // overwritten.
    if (dataset.current.count() < n || dataset.resistance.count() < n || dataset.chargeability.count() < n ||
        dataset.resistanceStd.count() < n || dataset.chargeabilityStd.count() < n)
        return fail(job, msg::kSoftwareBug);
    for (std::size_t q = 0; q < n; ++q) {
        dataset.current[q] = file.current[q];
        dataset.resistance[q] = file.resistance[q];
        dataset.chargeability[q] = file.chargeability[q];
        // The old deviations belong to the replaced values, so they are reset to -1.
        dataset.resistanceStd[q] = -1;
        dataset.chargeabilityStd[q] = -1;
    }
    return true;
}

// Modes 2 and 3 from level 1 on: the merged electrodes on their new cables and, from level 2, the
// quadrupoles; built on copies so that a failure leaves the loaded survey as it was.
bool store(JobContext &job, const ImportOptions &options, const ReadFile &file, const Merged &m,
           ElectrodeSet &electrodes, Dataset &dataset) {
    ElectrodeSet newElectrodes = electrodes;
    Dataset newDataset;
    if (options.importLevel >= 2)
        newDataset = dataset;
    // A copy that comes out with fewer entries than its source is treated as out of memory.
    if (newElectrodes.cableNames.count() != electrodes.cableNames.count() ||
        (options.importLevel >= 2 && newDataset.count != dataset.count))
        return fail(job, msg::kMemory);
    bool anyRemote = false, anyInner = false;
    for (std::uint8_t r : m.remote)
        (r ? anyRemote : anyInner) = true;
    std::int64_t innerCable = -1, remoteCable = -1;
    if (anyInner) {
        // The count before appending is the index the new name will get.
        innerCable = static_cast<std::int64_t>(newElectrodes.cableNames.count());
        if (!newElectrodes.cableNames.append(uniqueNumberedName(msg::kCableBase, newElectrodes.cableNames)))
            return fail(job, msg::kMemory);
    }
    if (anyRemote) {
        remoteCable = static_cast<std::int64_t>(newElectrodes.cableNames.count());
        if (!newElectrodes.cableNames.append(
                uniqueNumberedName(msg::kRemoteCableBase, newElectrodes.cableNames)))
            return fail(job, msg::kMemory);
    }
    // Turns a merged position into an index of the electrode set.
    const auto base = static_cast<std::int64_t>(newElectrodes.count);
    for (std::size_t p = 0; p < m.x.size(); ++p) {
        // The electrode number is the merged position, counted on across both cables, so the two
        // do not each start at 0.
        if (!newElectrodes.addElectrode(m.x[p], m.y[p], m.z[p], 0.0, 1, 1, m.remote[p], 0,
                                        m.remote[p] ? remoteCable : innerCable, static_cast<std::int64_t>(p),
                                        0, 0)) {
            job.cancel();
            return false;
        }
    }
    if (options.importLevel >= 2) {
        const bool values = options.importLevel >= 3;
        for (std::size_t q = 0; q < file.records(); ++q) {
            std::int64_t e[4];
            // Entries 4q to 4q + 3 of the map belong to record q: record 2 reads of[8] to of[11].
            for (std::size_t r = 0; r < 4; ++r)
                e[r] = base + m.of[4 * q + r];
            // The factor is stored from level 2 on. Below level 3, current, resistance and
            // chargeability are written as -1.
            if (!newDataset.addQuadrupole(e[0], e[1], e[2], e[3], file.factor[q], 0,
                                          values ? file.current[q] : -1.0, values ? file.resistance[q] : -1.0,
                                          values ? file.chargeability[q] : -1.0, -1.0, -1.0)) {
                job.cancel();
                return false;
            }
        }
        // Nothing after this point can report a failure, so dataset and electrodes are replaced
        // together.
        dataset = std::move(newDataset);
    }
    electrodes = std::move(newElectrodes);
    return true;
}

// The records left out and those whose m reads 0: the first few by number, then how many in all.
void warnRecordNotes(const ReadFile &file) {
    std::size_t named = 0, zeroed = 0;
    for (const RecordNote &note : file.notes) {
        const bool zero = note.fault == RecordFault::ChargeabilityNotFinite;
        zeroed += zero ? 1 : 0;
        // Comes after the counting above, so the total of zeroed records includes those no longer
        // named.
        if (++named > kNamedRecords)
            continue;
        const WString record = WString("Warning: Record ") + formatUnsigned(note.record);
        switch (note.fault) {
        case RecordFault::NotFinite:
            logMessage(record + WString(" left out: a position, V or I is not a finite number"));
            break;
        case RecordFault::BeyondBound:
            logMessage(record + WString(" left out: a position lies beyond 10000000 m"));
            break;
        case RecordFault::ChargeabilityNotFinite:
            logMessage(record + WString(": m is not a finite number and reads 0"));
            break;
        }
    }
    // Needed only when the list was cut off: 12 zeroed records give ten named lines and then this
    // total.
    if (file.notes.size() > kNamedRecords && zeroed > 0)
        logMessage(WString("Warning: ") + formatUnsigned(zeroed) +
                   WString(" records in all have an m that is not a finite number and reads 0"));
    if (file.leftOut > 0)
        logMessage(WString("Warning: ") + formatUnsigned(file.leftOut) + WString(" of ") +
                   formatUnsigned(file.completeRecords) + WString(" records were left out"));
}

} // namespace

bool importSyscalBin(JobContext &job, const ImportOptions &options, ElectrodeSet &electrodes,
                     Dataset &dataset) {
    // Loaded electrodes select the fill mode, in which a conversion table is ignored because
    // positions are not taken from the file.
    const bool fillOnly = electrodes.count > 0;
    const bool convert = !fillOnly && !options.convTablePath.isEmpty();
    const FilePath path(options.configFilePath);

    ReadFile file;
    switch (readRecords(path, file)) {
    case ReadResult::Read:
        break;
    case ReadResult::CannotLoad:
        return fail(job, WString(msg::kCannotLoad) + options.configFilePath);
    case ReadResult::Incompatible:
        return fail(job, WString("Error: Incompatible version Syscal bin file"));
    case ReadResult::OutOfMemory:
        return fail(job, msg::kMemory);
    }
    if (file.endsInsideRecord)
        logMessage(WString("Warning: The file ends inside record ") +
                   formatUnsigned(file.completeRecords + 1) + WString(", ") +
                   formatUnsigned(file.completeRecords) + WString(" complete records were read"));
    // Logged before the fill mode compares lengths, so that a mismatch caused by records left out
    // has its explanation above it.
    warnRecordNotes(file);
    if (fillOnly)
        return fillValues(job, options, file, dataset);

    if (convert) {
        DoubleMatrix table;
        if (!readConversionTable(table, FilePath(options.convTablePath)) || table.columns() == 0 ||
            table.rows() != 7)
            return fail(job, WString(msg::kCannotLoad) + options.convTablePath);
        // Has to run before the merge, which identifies electrodes by their coordinates.
        switch (convertElectrodes(table, file.electrodes.x, file.electrodes.y, file.electrodes.z)) {
        case ConversionResult::Converted:
            break;
        case ConversionResult::IdsNotUnique:
            return fail(job, WString("Error: The IDs in the conversion table are not unique"));
        case ConversionResult::ElectrodeNotFound:
            return fail(job, WString("Error: Found electrode not included in the conversion table"));
        case ConversionResult::RowNotUsed:
            return fail(job,
                        WString("Error: Not found one or more electrodes specified in the conversion table"));
        case ConversionResult::OutOfMemory:
            return fail(job, msg::kMemory);
        }
    }

    Merged merged;
    try {
        merge(file.electrodes, merged);
        // With a conversion table the positions keep their order of first occurrence.
        if (!convert && !orderMergedAlongLine(merged))
            return fail(job, msg::kMemory);
    } catch (const std::bad_alloc &) {
        return fail(job, msg::kMemory);
    }
    placeRemotes(merged);
    // At level 0 the file has been read, checked and reported on, but the survey stays untouched.
    if (options.importLevel < 1)
        return true;
    // An exception inside store hits its working copies, so the loaded survey is unchanged when
    // the failure is reported.
    try {
        return store(job, options, file, merged, electrodes, dataset);
    } catch (const std::bad_alloc &) {
        return fail(job, msg::kMemory);
    }
}
