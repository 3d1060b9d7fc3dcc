// The per-file schedule passed between extraction, links, numbering and the data set: electrodes with
// their cable and electrode numbers and coordinates, and quadrupoles as electrode positions.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace conv {

using Point = std::array<double, 3>; // x, y, z

struct Schedule {
    // Electrode j (1-based) is element j - 1 of each list. cable is empty where a file has one cable
    // (the STG converter's plain list of electrode numbers).
    std::vector<std::int32_t> cable;
    std::vector<std::int32_t> number;
    std::vector<Point> xyz;
    // Quadrupole q (1-based) is element q - 1: the electrode positions 1..n of A, B, M, N, 0 = none.
    std::vector<std::array<std::int32_t, 4>> quads;

    std::size_t electrodeCount() const { return xyz.size(); }
};

// Finds an electrode by its exact coordinates; the first one added at a position wins, as a search
// from the lowest number upward would find it.
class PointIndex {
public:
    void reserve(std::size_t n) { map_.reserve(n); }
    // Keeps an earlier electrode at the same position.
    void add(const Point &p, std::int32_t electrode) { map_.try_emplace(key(p), electrode); }
    // 0 when no electrode lies exactly there.
    std::int32_t find(const Point &p) const {
        auto it = map_.find(key(p));
        return it == map_.end() ? 0 : it->second;
    }

private:
    struct Key {
        std::uint64_t x, y, z;
        bool operator==(const Key &) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key &k) const {
            std::uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
            h ^= k.y + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
            h ^= k.z + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
            return static_cast<std::size_t>(h);
        }
    };
    // -0 and +0 are the same position.
    static std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v); }
    static Key key(const Point &p) { return {bits(p[0]), bits(p[1]), bits(p[2])}; }
    std::unordered_map<Key, std::int32_t, Hash> map_;
};

} // namespace conv
