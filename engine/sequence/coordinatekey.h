// An electrode's position as the key of a hash map: the sequence readers gather the electrodes that
// stand at one position (one electrode of the survey, one row of a conversion table).
//
// Two keys are one position when their coordinates compare equal as numbers: -0 and +0 are one
// coordinate, since a file that stores an electrode once at -0 and once at 0 means one place. A
// coordinate that is not a number equals nothing, itself included; the readers refuse positions that
// are not finite, and a caller that may still meet one must not store it as a key.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct CoordinateKey {
    double x, y, z;
    bool operator==(const CoordinateKey &o) const { return x == o.x && y == o.y && z == o.z; }
};

// Equal keys hash alike: -0 is hashed as +0.
struct CoordinateHash {
    std::size_t operator()(const CoordinateKey &k) const {
        std::uint64_t h = 1469598103934665603ull;
        for (double v : {k.x, k.y, k.z}) {
            v += 0.0; // -0 + 0 is +0
            h = (h ^ std::bit_cast<std::uint64_t>(v)) * 1099511628211ull;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h);
    }
};
