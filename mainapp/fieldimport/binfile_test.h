// Test-side writer of the resistivity meter's binary files: a header of 1029 bytes, then records whose
// length follows each record's own kind, with 32-bit little-endian floats at their offsets.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fieldimport::bintest {

inline constexpr float kRemoteX = 99999.99f;  // bit pattern 47C34FFF
inline constexpr float kRemoteX2 = 999999.0f; // bit pattern 497423F0

struct Record {
    std::int16_t kind = 0;
    std::array<float, 4> x{}, y{}, z{}; // A, B, M, N
    float potential = 10, current = 100, m = 0, q = 0;
};

inline std::size_t lengthOf(std::int16_t kind) {
    static const std::size_t kLengths[] = {248, 280, 296, 304};
    return kind >= 0 && kind < 4 ? kLengths[kind] : 248;
}

inline void putFloat(std::string &b, std::size_t at, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// The file's bytes: header, records, then `junk` bytes of 0xAB.
inline std::string fileBytes(const std::vector<Record> &records, std::size_t junk = 0) {
    std::string b(1029, '\x11');
    for (const Record &r : records) {
        const std::size_t at = b.size();
        b.append(lengthOf(r.kind), '\0');
        b[at + 2] = static_cast<char>(r.kind & 0xFF);
        b[at + 3] = static_cast<char>((r.kind >> 8) & 0xFF);
        for (std::size_t p = 0; p < 4; ++p) {
            putFloat(b, at + 16 + 4 * p, r.x[p]);
            putFloat(b, at + 32 + 4 * p, r.y[p]);
            putFloat(b, at + 48 + 4 * p, r.z[p]);
        }
        putFloat(b, at + 68, r.potential);
        putFloat(b, at + 72, r.current);
        putFloat(b, at + 80, r.m);
        putFloat(b, at + 84, r.q);
    }
    b.append(junk, '\xAB');
    return b;
}

inline void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A record on a line at y = 0, z = 0 with its poles at the x positions a, b, m, n.
inline Record line(float a, float b, float m, float n, std::int16_t kind = 0) {
    Record r;
    r.kind = kind;
    r.x = {a, b, m, n};
    return r;
}

} // namespace fieldimport::bintest
