// The main program's one heap sort. It is not stable, and the order it leaves equal keys in is visible: in
// saved files (electrode numbering of an import), in the quality-control tables (which copy of a repeated
// quadrupole is paired, which one is the duplicate) and in sorted columns. Every sort of the program whose
// tie order can show goes through this one, so that no other algorithm stands in for it anywhere.
#pragma once

#include <cstdint>

// Ascending heap sort over positions 1..n: get(p) answers the item at position p, set(p, item) stores one,
// and less(a, b) compares two items by their key (strictly). Equal keys end in the order this sort leaves
// them in; nothing outside positions 1..n is read or written.
template <class Get, class Set, class Less> void heapSort(std::int64_t n, Get get, Set set, Less less) {
    if (n < 2)
        return;
    std::int64_t l = n / 2 + 1;
    std::int64_t r = n;
    for (;;) {
        auto held = get(1);
        if (l > 1) {
            --l;
            held = get(l);
        } else {
            held = get(r);
            set(r, get(1));
            --r;
            if (r == 1) {
                set(1, held);
                return;
            }
        }
        // Sift the held item down from l through the heap that ends at r.
        std::int64_t p = l;
        std::int64_t c = 2 * l;
        while (c <= r) {
            if (c < r && less(get(c), get(c + 1)))
                ++c;
            if (less(held, get(c))) {
                set(p, get(c));
                p = c;
                c = 2 * c;
            } else {
                c = r + 1;
            }
        }
        set(p, held);
    }
}
