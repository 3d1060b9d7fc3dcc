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

constexpr float kPositionBound = 1e7f;

// What shows that the bytes read as a record cannot be one (as after bytes lost inside the record area, when
// every record after the loss is read half a record off): a position beyond the physical bound, or all four
// poles on one place (no array measures so; a stretch of zero bytes reads so). Empty for a record.
std::string notARecord(const SyscalRecord &r) {
    for (std::size_t p = 0; p < 4; ++p)
        for (float v : {r.x[p], r.y[p], r.z[p]})
            if (std::isfinite(v) && std::abs(v) > kPositionBound)
                return "has a position beyond 10000000 m";
    bool onePlace = !isRemoteMarker(r.x[0]);
    for (std::size_t p = 1; p < 4 && onePlace; ++p)
        onePlace = r.x[p] == r.x[0] && r.y[p] == r.y[0] && r.z[p] == r.z[0];
    if (onePlace)
        return "has all four poles on one place";
    return {};
}

} // namespace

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

bool isRemoteMarker(float x) {
    const std::uint32_t bits = bitsOf(x);
    return bits == 0x47C34FFFu || bits == 0x497423F0u;
}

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
    std::size_t recordNumber = 0;
    std::string unreadable; // why the bytes from `at` on are no record
    // Fewer bytes than the shortest record are what follows the last record, not a record.
    while (bytes.size() >= at + recordLength(0)) {
        ++recordNumber;
        const auto kind = static_cast<std::int16_t>(word16(bytes, at + 2));
        const std::size_t length = recordLength(kind);
        const std::string name =
            "Record " + std::to_string(recordNumber) + " (byte " + std::to_string(at) + ")";
        if (length == 0) {
            unreadable = name + " is of the unknown kind " + std::to_string(kind);
            break;
        }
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
        at += length;
        bool finite = std::isfinite(r.potential) && std::isfinite(r.current);
        for (std::size_t p = 0; p < 4; ++p)
            finite = finite && std::isfinite(r.x[p]) && std::isfinite(r.y[p]) && std::isfinite(r.z[p]);
        if (!finite) {
            log.warning(kReadSource,
                        name + " of the file " + path +
                            " has a position, V or I that is not a finite number; it is left out.");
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
        const std::string says = "The file " + path + " is not readable from record " +
                                 std::to_string(recordNumber) + " on: " + unreadable + ".";
        if (records.empty())
            return fail(says);
        log.error(kReadSource,
                  says + " Only the " + std::to_string(records.size()) + " records before it were read.");
        return 0;
    }
    if (records.empty())
        return fail("The file " + path + " holds no whole record after its header of 1029 bytes (" +
                    std::to_string(bytes.size()) + " bytes)" +
                    (recordNumber > 0 ? ", or none with finite positions, V and I." : "."));
    if (at < bytes.size())
        log.warning(kReadSource, "The last " + std::to_string(bytes.size() - at) + " bytes of the file " +
                                     path + " form no whole record and were not read; " +
                                     std::to_string(records.size()) + " records were read.");
    return 0;
}

void extractSchedule(const std::vector<SyscalRecord> &records, TempSchedule &schedule) {
    schedule.electrodes.clear();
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
    auto canonical = [](float v) { return bitsOf(v == 0 ? 0.0f : v); };
    std::unordered_map<Key, std::int32_t, KeyHash> numbers;
    numbers.reserve(1024);
    for (std::size_t j = 0; j < records.size(); ++j) {
        const SyscalRecord &r = records[j];
        for (std::size_t p = 0; p < 4; ++p) {
            if (isRemoteMarker(r.x[p]))
                continue; // 0: remote
            const Key key{canonical(r.x[p]), canonical(r.y[p]), canonical(r.z[p])};
            auto [found, added] = numbers.try_emplace(key, static_cast<std::int32_t>(numbers.size() + 1));
            if (added)
                schedule.electrodes.push_back({found->second, r.x[p], r.y[p], r.z[p]});
            schedule.quadrupoles[j][p] = found->second;
        }
        schedule.data[j] = {r.potential, r.current, r.q, r.m};
    }
}

} // namespace fieldimport
