// Test-side writer of the resistivity meter's binary data file: a header of 1029 bytes, then records of
// the length the first record's kind selects, with 32-bit little-endian floats at their offsets.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

struct BinRecord {
    std::array<float, 4> x{}, y{}, z{}; // A, B, M, N
    float v = 1, i = 1, m = 0;
};

inline void putFloat(std::string &bytes, std::size_t at, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (std::size_t b = 0; b < 4; ++b)
        bytes[at + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
}

inline std::size_t recordLengthOfKind(std::uint32_t kind) {
    static const std::size_t kLengths[] = {248, 280, 296, 304};
    return kind < 4 ? kLengths[kind] : 248;
}

// The file's bytes; cutTail drops that many bytes from the end.
inline std::string binFileBytes(const std::vector<BinRecord> &records, std::uint32_t kind = 0,
                                std::size_t cutTail = 0) {
    const std::size_t length = recordLengthOfKind(kind);
    std::string bytes(1029 + length * std::max<std::size_t>(records.size(), 1), '\0');
    for (std::size_t b = 0; b < 4; ++b)
        bytes[1031 + b] = static_cast<char>((kind >> (8 * b)) & 0xFF);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::size_t at = 1029 + r * length;
        for (std::size_t e = 0; e < 4; ++e) {
            putFloat(bytes, at + 16 + 4 * e, records[r].x[e]);
            putFloat(bytes, at + 32 + 4 * e, records[r].y[e]);
            putFloat(bytes, at + 48 + 4 * e, records[r].z[e]);
        }
        putFloat(bytes, at + 68, records[r].v);
        putFloat(bytes, at + 72, records[r].i);
        putFloat(bytes, at + 80, records[r].m);
        // Later records carry another kind word; only the first one counts.
        if (r > 0)
            bytes[at + 2] = 3;
    }
    if (records.empty())
        bytes.resize(1029 + 17);
    bytes.resize(bytes.size() - std::min(cutTail, bytes.size()));
    return bytes;
}

inline void writeBytes(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A record on four electrodes at x positions a, b, m, n along y = 0, z = 0.
inline BinRecord lineRecord(float a, float b, float m, float n, float v = 1, float i = 1, float ip = 0) {
    BinRecord r;
    r.x = {a, b, m, n};
    r.v = v;
    r.i = i;
    r.m = ip;
    return r;
}
