// Real values and positions as keys of hash containers: the one hash that the engine's lookups of
// distinct values, points and electrode positions share, so that a lookup finds exactly the keys that
// comparing with every stored key would find.
//
// Keys compare as numbers, coordinate by coordinate: -0 and +0 are one value (a file that stores a
// point once at -0 and once at 0 means one place), and any other difference, however small, makes two.
// A value that is not a number equals nothing, itself included: a key holding one is never found
// again, so each such key stands alone. Callers that must not keep such keys leave them out.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// N coordinates as one key; == compares them as numbers, coordinate by coordinate.
template <std::size_t N> struct RealKey {
    std::array<double, N> values;
    bool operator==(const RealKey &) const = default;
};

// Equal keys hash alike (-0 is hashed as +0). The coordinates are mixed in order, so that (x, y) and
// (y, x) spread apart, and every bit of each reaches the low bits, which pick a bucket.
struct RealHash {
    std::size_t operator()(double value) const { return (*this)(RealKey<1>{value}); }
    template <std::size_t N> std::size_t operator()(const RealKey<N> &key) const {
        std::uint64_t h = 0;
        for (double v : key.values)
            h = mix(h ^ (v == 0.0 ? 0 : std::bit_cast<std::uint64_t>(v)));
        return static_cast<std::size_t>(h);
    }

private:
    static std::uint64_t mix(std::uint64_t h) {
        h += 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        return h ^ (h >> 31);
    }
};
