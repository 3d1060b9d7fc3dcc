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

// The x, y, z values of the four poles of one measurement as an instrument file gives them.
struct PoleValues {
    double ax = 0, ay = 0, az = 0;
    double bx = 0, by = 0, bz = 0;
    double mx = 0, my = 0, mz = 0;
    double nx = 0, ny = 0, nz = 0;

    // Value k of Ax, Ay, Az, Bx, ... Nz (k = 0..11).
    double &value(int k) { return this->*kFields[k]; }
    // Role 0 A, 1 B, 2 M, 3 N.
    Point pole(int role) const {
        return {this->*kFields[3 * role], this->*kFields[3 * role + 1], this->*kFields[3 * role + 2]};
    }
    void setPole(int role, const Point &p) {
        for (int k = 0; k < 3; ++k)
            value(3 * role + k) = p[k];
    }

private:
    static constexpr double PoleValues::*kFields[12] = {
        &PoleValues::ax, &PoleValues::ay, &PoleValues::az, &PoleValues::bx, &PoleValues::by, &PoleValues::bz,
        &PoleValues::mx, &PoleValues::my, &PoleValues::mz, &PoleValues::nx, &PoleValues::ny, &PoleValues::nz};
};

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

// Electrodes numbered 1..n in order of first appearance (records in order, poles A, B, M, N), two poles
// being one electrode when their coordinates are exactly equal; quadrupole q is record q. The poles of
// the first record are not compared with one another. A pole that `accept` refuses gets no electrode
// (entry 0), and nothing is compared or added while no electrode exists.
template <typename Records, typename Accept>
void collectElectrodes(const Records &records, Accept accept, Schedule &out) {
    PointIndex index;
    out.quads.assign(records.size(), {0, 0, 0, 0});
    for (std::size_t q = 0; q < records.size(); ++q)
        for (int role = 0; role < 4; ++role) {
            const Point p = records[q].pole(role);
            std::int32_t e = 0;
            if (q > 0 && out.xyz.empty())
                continue;
            if (q > 0)
                e = index.find(p);
            if (e == 0 && accept(p)) {
                out.xyz.push_back(p);
                e = static_cast<std::int32_t>(out.xyz.size());
                index.add(p, e);
            }
            out.quads[q][role] = e;
        }
    out.number.resize(out.xyz.size());
    for (std::size_t j = 0; j < out.number.size(); ++j)
        out.number[j] = static_cast<std::int32_t>(j + 1);
}

} // namespace conv
