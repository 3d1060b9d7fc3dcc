/*
 * Turns the bytes of a measurement file into records, and the records into a temporary schedule.
 * readSyscalBin walks the file with one offset that moves on by the length of the record just
 * decoded, so a wrong length would misplace what follows. A decoded record meets notARecord first,
 * which ends the walk, then unusable, which costs that record alone. What was dropped goes to the
 * log and into LeftOutRecords, from which leftOutMessage builds its text. extractSchedule finds
 * electrodes by the bits of their positions and relies on the reader having kept NaN out.
 */
#include "mainapp/fieldimport/syscalbin.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>

namespace fieldimport {

namespace {

constexpr const char *kReadSource = "funReadSyscal";

// Low byte first. Without the casts, where char is signed, a low byte of 0x90 would widen to a
// negative int and fill the high byte with ones.
std::uint16_t word16(const std::string &b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

// Built byte by byte, so the byte order of the machine does not matter: 00 00 80 3F gives the bits
// 0x3F800000, which is 1.0.
float float32(const std::string &b, std::size_t at) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    float value = 0;
    std::memcpy(&value, &bits, 4);
    return value;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

constexpr float kPositionBound = 1e7f;

// What shows that the bytes read as a record cannot be one (as after bytes lost inside the record area, when
// every record after the loss is read half a record off): all four poles on one place (no array measures so;
// a stretch of zero bytes reads so). Empty for a record. A position beyond the bound is no such sign: the
// fields of a record of a known kind lie where the kind says, so only that record is wrong.
std::string notARecord(const SyscalRecord &r) {
    // A remote A rules the test out, so a record whose poles all carry the marker is not taken for
    // lost bytes. A NaN equals nothing, so a record holding one passes here and is left to
    // unusable.
    bool onePlace = !isRemoteMarker(r.x[0]);
    for (std::size_t p = 1; p < 4 && onePlace; ++p)
        onePlace = r.x[p] == r.x[0] && r.y[p] == r.y[0] && r.z[p] == r.z[0];
    if (onePlace)
        return "has all four poles on one place";
    return {};
}

// Why the record cannot enter the schedule; empty when it can.
std::string unusable(const SyscalRecord &r) {
    bool finite = std::isfinite(r.potential) && std::isfinite(r.current);
    bool withinBound = true;
    for (std::size_t p = 0; p < 4; ++p)
        for (float v : {r.x[p], r.y[p], r.z[p]}) {
            finite = finite && std::isfinite(v);
            withinBound = withinBound && !(std::abs(v) > kPositionBound);
        }
    // An infinity fails both tests, so this one comes first and names the nearer cause. Exactly
    // 1e7 passes the bound.
    if (!finite)
        return "has a position, V or I that is not a finite number";
    if (!withinBound)
        return "has a position beyond 10000000 m";
    return {};
}

// The numbers of the records, the first ones named and the rest counted.
std::string recordList(const std::vector<std::size_t> &numbers) {
    constexpr std::size_t kNamed = 10;
    std::string text = numbers.size() == 1 ? "record " : "records ";
    for (std::size_t i = 0; i < numbers.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
    if (numbers.size() > kNamed)
        text += " and " + std::to_string(numbers.size() - kNamed) + " more";
    return text;
}

} // namespace

// The reader steps by this value, so 0 has to be caught before the step or the offset would stand
// still. Kind 0 is the shortest, and the loop of readSyscalBin counts on that; a shorter kind
// added here would need that condition changed.
std::size_t recordLength(std::int16_t kind) {
    switch (kind) {
    case 0:
        return 248;
    case 1:
        return 280;
    case 2:
        return 296;
    case 3:
        return 304;
    default:
        return 0;
    }
}

// Comparing bits makes the match exact: 100000.0 (0x47C35000), one single-precision step above the
// first marker, is an ordinary position.
bool isRemoteMarker(float x) {
    const std::uint32_t bits = bitsOf(x);
    return bits == 0x47C34FFFu || bits == 0x497423F0u;
}

InstrumentRead readSyscalBin(const std::string &path, std::vector<SyscalRecord> &records, ErrorLog &log,
                             LeftOutRecords &leftOut) {
    records.clear();
    leftOut = {};
    // Leaves leftOut as it stands, so after a failure it still tells which records were given up.
    auto fail = [&](const std::string &description) {
        records.clear();
        log.error(kReadSource, description);
        return InstrumentRead::Failed;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("The file " + path + " cannot be opened.");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return fail("The file " + path + " cannot be read.");

    // The loop condition below adds to this offset instead of subtracting it from the size, which
    // would wrap round to a huge number for a file shorter than the header.
    std::size_t at = kBinHeaderLength;
    std::size_t recordNumber = 0;
    std::string unreadable; // why the bytes from `at` on are no record
    // Fewer bytes than the shortest record are what follows the last record, not a record.
    while (bytes.size() >= at + recordLength(0)) {
        ++recordNumber;
        const auto kind = static_cast<std::int16_t>(word16(bytes, at + 2));
        const std::size_t length = recordLength(kind);
        const std::string name =
            "Record " + std::to_string(recordNumber) + " (byte " + std::to_string(at) + ")";
        // Without a length the start of the next record is unknown, so the walk ends even if good
        // records follow.
        if (length == 0) {
            unreadable = name + " is of the unknown kind " + std::to_string(kind);
            break;
        }
        // A record cut off by the end of the file gives its number back, so recordNumber counts
        // whole records only; the message for a file without usable records depends on that. The
        // subtraction cannot wrap, as the loop condition has just held.
        if (bytes.size() - at < length) {
            --recordNumber;
            break;
        }
        SyscalRecord r;
        r.kind = kind;
        for (std::size_t p = 0; p < 4; ++p) {
            r.x[p] = float32(bytes, at + 16 + 4 * p);
            r.y[p] = float32(bytes, at + 32 + 4 * p);
            r.z[p] = float32(bytes, at + 48 + 4 * p);
        }
        r.potential = float32(bytes, at + 68);
        r.current = float32(bytes, at + 72);
        r.m = float32(bytes, at + 80);
        r.q = float32(bytes, at + 84);
        if (const std::string why = notARecord(r); !why.empty()) {
            unreadable = name + " " + why;
            break;
        }
        // Has to come before the test for unusable records, whose continue would otherwise decode
        // the same bytes for ever.
        at += length;
        if (const std::string why = unusable(r); !why.empty()) {
            log.warning(kReadSource, name + " of the file " + path + " " + why + "; it is left out.");
            leftOut.records.push_back(recordNumber);
            continue;
        }
        for (auto [value, field] : {std::pair{&r.m, "m"}, std::pair{&r.q, "q"}})
            if (!std::isfinite(*value)) {
                *value = 0;
                log.warning(kReadSource, name + " of the file " + path + ": its " + field +
                                             " is not a finite number and reads 0.");
            }
        records.push_back(r);
    }
    if (!unreadable.empty()) {
        leftOut.unreadableFrom = recordNumber;
        const std::string says = "The file " + path + " is not readable from record " +
                                 std::to_string(recordNumber) + " on: " + unreadable + ".";
        if (records.empty())
            return fail(says);
        // The count is of records kept: with record 2 left out and record 6 unreadable it says 4.
        // Returning right after it keeps the rest of the file from being reported again as
        // trailing bytes.
        log.error(kReadSource,
                  says + " Only the " + std::to_string(records.size()) + " records before it were read.");
        return InstrumentRead::Read;
    }
    // A recordNumber above 0 tells a file whose whole records were all left out from one that ends
    // before its first whole record.
    if (records.empty())
        return fail("The file " + path + " holds no whole record after its header of 1029 bytes (" +
                    std::to_string(bytes.size()) + " bytes)" +
                    (recordNumber > 0 ? ", or none with finite positions within 10000000 m, V and I." : "."));
    if (at < bytes.size())
        log.warning(kReadSource, "The last " + std::to_string(bytes.size() - at) + " bytes of the file " +
                                     path + " form no whole record and were not read; " +
                                     std::to_string(records.size()) + " records were read.");
    return InstrumentRead::Read;
}

std::string leftOutMessage(const std::string &path, const LeftOutRecords &leftOut) {
    std::string text;
    if (!leftOut.records.empty())
        text = std::to_string(leftOut.records.size()) +
               (leftOut.records.size() == 1 ? " record" : " records") + " of the file " + path +
               (leftOut.records.size() == 1 ? " was" : " were") +
               " left out: " + recordList(leftOut.records) + ".";
    if (leftOut.unreadableFrom != 0)
        text += std::string(text.empty() ? "" : "\r\n") + "The file " + path +
                " is not readable from record " + std::to_string(leftOut.unreadableFrom) +
                " on: no record from there on was read.";
    if (!text.empty())
        text += "\r\nThe progress box says why.";
    return text;
}

void extractSchedule(const std::vector<SyscalRecord> &records, TempSchedule &schedule) {
    schedule.electrodes.clear();
    // Quadrupoles and data share the index of their record. Poles start at 0, so a remote pole is
    // simply skipped below.
    schedule.quadrupoles.assign(records.size(), Poles{});
    schedule.data.assign(records.size(), TempDatum{});
    // Positions by their values (0 and -0 are one position; no NaN reaches here).
    struct Key {
        std::uint32_t x, y, z;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &k) const {
            return (static_cast<std::size_t>(k.x) * 0x9E3779B97F4A7C15ull) ^
                   (static_cast<std::size_t>(k.y) * 0xC2B2AE3D27D4EB4Full) ^ (k.z * 0x165667B19E3779F9ull);
        }
    };
    // 0 and -0 compare equal but differ in the sign bit; mapping both to the bits of 0 gives them
    // the same key and hash.
    auto canonical = [](float v) { return bitsOf(v == 0 ? 0.0f : v); };
    std::unordered_map<Key, std::int32_t, KeyHash> numbers;
    numbers.reserve(1024);
    for (std::size_t j = 0; j < records.size(); ++j) {
        const SyscalRecord &r = records[j];
        for (std::size_t p = 0; p < 4; ++p) {
            if (isRemoteMarker(r.x[p]))
                continue; // 0: remote
            const Key key{canonical(r.x[p]), canonical(r.y[p]), canonical(r.z[p])};
            // The number offered is the count so far plus 1, worked out before the insertion, so
            // the first position gets 1. For a known position nothing is inserted and
            // found->second is its earlier number.
            auto [found, added] = numbers.try_emplace(key, static_cast<std::int32_t>(numbers.size() + 1));
            if (added)
                schedule.electrodes.push_back({found->second, r.x[p], r.y[p], r.z[p]});
            schedule.quadrupoles[j][p] = found->second;
        }
        // The order is V, I, q, m, while SyscalRecord holds m before q; a swap of the two floats
        // would still compile.
        schedule.data[j] = {r.potential, r.current, r.q, r.m};
    }
}

} // namespace fieldimport
