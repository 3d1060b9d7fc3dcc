// Nearest-point search over many points: a k-d tree whose answers equal a linear scan that keeps the first
// of equally near points (the smallest identifier wins a tie).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

template <int D> class NearestPoints {
public:
    using Point = std::array<double, D>;
    // Points with their identifiers; identifiers rise in the order a linear scan would visit them.
    void add(const Point &p, std::int64_t id) { items_.push_back({p, id}); }
    void build();
    bool empty() const { return items_.empty(); }
    // The identifier of the nearest point (squared distance into `distance2`); -1 when there is none.
    std::int64_t nearest(const Point &q, double *distance2 = nullptr) const;

private:
    struct Item {
        Point p;
        std::int64_t id;
    };
    void build(std::size_t lo, std::size_t hi, int depth);
    void search(std::size_t lo, std::size_t hi, int depth, const Point &q, double &best,
                std::int64_t &id) const;
    std::vector<Item> items_;
};

extern template class NearestPoints<2>;
extern template class NearestPoints<3>;
