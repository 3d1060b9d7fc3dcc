/*
 * Reads a binary survey file into records and turns the records into a schedule of numbered
 * electrodes, quadrupoles and data. The reader steps from record to record by the length that each
 * record's kind gives, and refuses the whole file on an unknown kind or a value that is not
 * finite. The extraction relies on that check, because it recognises electrodes by the bits of
 * their coordinates.
 */
#include "mainapp/import/syscalbin.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace fieldimport {

namespace {

constexpr const char *kReadSource = "funReadSyscal";

// The low byte comes first, whatever the byte order of the machine; float32 puts its four bytes
// together in the same way.
std::uint16_t word16(const std::string &b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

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

} // namespace

// The length in bytes for a kind, or 0 for an unknown one, which the reader must catch before it
// steps on: a length of 0 would never advance.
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

// The bits must match exactly, so even the nearest neighbouring float counts as an ordinary
// coordinate.
bool isRemoteMarker(float x) {
    const std::uint32_t bits = bitsOf(x);
    return bits == 0x47C34FFFu || bits == 0x497423F0u;
}

// Returns 0 on success and 99 on failure. A failure logs one error and leaves records empty,
// including those read before the bad one.
std::int32_t readSyscalBin(const std::string &path, std::vector<SyscalRecord> &records, ErrorLog &log) {
    records.clear();
    auto fail = [&](const std::string &description) {
        records.clear();
        log.error(kReadSource, description);
        return 99;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("The file " + path + " cannot be opened.");
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return fail("The file " + path + " cannot be read.");

    std::size_t at = kBinHeaderLength;
    // Fewer bytes than the shortest record are what follows the last record, not a record.
    while (bytes.size() >= at + recordLength(0)) {
        // The loop condition guarantees 248 bytes from here, which covers the kind and every field
        // read below, the last ending at byte 87.
        const auto kind = static_cast<std::int16_t>(word16(bytes, at + 2));
        const std::size_t length = recordLength(kind);
        const std::string where = "Record " + std::to_string(records.size() + 1) + " (byte " +
                                  std::to_string(at) + ") of the file " + path;
        if (length == 0)
            return fail(where + " is of the unknown kind " + std::to_string(kind) + ".");
        // A longer kind may still be cut off: with 250 bytes left the loop goes on, but kind 3
        // needs 304. Such a tail is reported below, not refused.
        if (bytes.size() - at < length)
            break;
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
        // A NaN would break the electrode numbering, where positions are compared by their bits.
        bool finite = std::isfinite(r.potential) && std::isfinite(r.current) && std::isfinite(r.m) && std::isfinite(r.q);
        for (std::size_t p = 0; p < 4; ++p)
            finite = finite && std::isfinite(r.x[p]) && std::isfinite(r.y[p]) && std::isfinite(r.z[p]);
        if (!finite)
            return fail(where + " holds a value that is not a finite number.");
        records.push_back(r);
        at += length;
    }
    if (records.empty())
        return fail("The file " + path + " holds no whole record after its header of 1029 bytes (" +
                    std::to_string(bytes.size()) + " bytes).");
    // Bytes left over are only a warning, and the records before them are kept.
    if (at < bytes.size())
        log.warning(kReadSource, "The last " + std::to_string(bytes.size() - at) + " bytes of the file " +
                                    path + " form no whole record and were not read; " +
                                    std::to_string(records.size()) + " records were read.");
    return 0;
}

// Replaces the electrodes, quadrupoles and data but leaves the schedule's file alone. Electrodes
// are numbered from 1 as they first appear: x values 5, remote, 7, 6 in the first record give the
// poles 1, 0, 2, 3.
void extractSchedule(const std::vector<SyscalRecord> &records, TempSchedule &schedule) {
    schedule.electrodes.clear();
    // The poles start at 0, so skipping a remote one below is enough to mark it.
    schedule.quadrupoles.assign(records.size(), Poles{});
    schedule.data.assign(records.size(), TempDatum{});
    // Positions by their values (0 and -0 are one position; no NaN reaches here).
    struct Key {
        std::uint32_t x, y, z;
        bool operator==(const Key &) const = default;
    };
    // Only spreads the keys; equality decides, so two positions with the same hash stay apart.
    struct KeyHash {
        std::size_t operator()(const Key &k) const {
            return (static_cast<std::size_t>(k.x) * 0x9E3779B97F4A7C15ull) ^
                   (static_cast<std::size_t>(k.y) * 0xC2B2AE3D27D4EB4Full) ^ (k.z * 0x165667B19E3779F9ull);
        }
    };
    auto canonical = [](float v) { return bitsOf(v == 0 ? 0.0f : v); };
    std::unordered_map<Key, std::int32_t, KeyHash> numbers;
    numbers.reserve(1024);
    for (std::size_t j = 0; j < records.size(); ++j) {
        const SyscalRecord &r = records[j];
        for (std::size_t p = 0; p < 4; ++p) {
            // Only x decides. A marker value in y or z is an ordinary coordinate.
            if (isRemoteMarker(r.x[p]))
                continue; // 0: remote
            const Key key{canonical(r.x[p]), canonical(r.y[p]), canonical(r.z[p])};
            // The size is taken before the insertion, so the first position gets 1. A known
            // position keeps its old number and the new one is dropped.
            auto [found, added] = numbers.try_emplace(key, static_cast<std::int32_t>(numbers.size() + 1));
            if (added)
                schedule.electrodes.push_back({found->second, r.x[p], r.y[p], r.z[p]});
            schedule.quadrupoles[j][p] = found->second;
        }
        // The order here is q before m, the reverse of the file's.
        schedule.data[j] = {r.potential, r.current, r.q, r.m};
    }
}

} // namespace fieldimport
