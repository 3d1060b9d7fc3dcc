// For tests: a tilted plane whose values stay exact in binary arithmetic at coordinates of a few binary
// places, so that a surface fitted through its samples can be compared with it exactly.
#pragma once

inline double exactPlane(double x, double y) {
    return 100.0 + 0.5 * x - 0.25 * y;
}
