// Arrays of the project data: every dimension starts at 0 and is sized by its upper bound; rows and table
// columns are used from 1, slot 0 carries no data. A table is indexed (column, row).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

template <class T> class Array1 {
public:
    Array1() = default;
    explicit Array1(int ub) { redim(ub); }

    // Allocated (has at least slot 0).
    bool allocated() const { return !data_.empty(); }
    // Upper bound; -1 when unallocated.
    int ub() const { return static_cast<int>(data_.size()) - 1; }
    // Fresh (0..ub), every element T().
    void redim(int ub) { data_.assign(static_cast<std::size_t>(ub + 1), T()); }
    // (0..ub) keeping the elements that stay.
    void redimPreserve(int ub) { data_.resize(static_cast<std::size_t>(ub + 1), T()); }
    void erase() { data_.clear(); }

    T &operator()(int i) { return data_.at(static_cast<std::size_t>(i)); }
    const T &operator()(int i) const { return data_.at(static_cast<std::size_t>(i)); }
    std::vector<T> &raw() { return data_; }
    const std::vector<T> &raw() const { return data_; }

private:
    std::vector<T> data_;
};

template <class T> class Array2 {
public:
    Array2() = default;
    Array2(int ub1, int ub2) { redim(ub1, ub2); }

    bool allocated() const { return !data_.empty(); }
    int ub1() const { return ub1_; }
    int ub2() const { return ub2_; }
    void redim(int ub1, int ub2) {
        if (ub1 < 0 || ub2 < 0)
            throw std::out_of_range("Array2: negative bound");
        ub1_ = ub1;
        ub2_ = ub2;
        data_.assign(static_cast<std::size_t>(ub1 + 1) * static_cast<std::size_t>(ub2 + 1), T());
    }
    // Changes the last bound only, keeping the rows that stay.
    void redimPreserve(int ub2) {
        data_.resize(static_cast<std::size_t>(ub1_ + 1) * static_cast<std::size_t>(ub2 + 1), T());
        ub2_ = ub2;
    }
    void erase() {
        data_.clear();
        ub1_ = ub2_ = -1;
    }

    T &operator()(int i, int j) { return data_[index(i, j)]; }
    const T &operator()(int i, int j) const { return data_[index(i, j)]; }

private:
    std::size_t index(int i, int j) const {
        if (i < 0 || i > ub1_ || j < 0 || j > ub2_)
            throw std::out_of_range("Array2: index outside the bounds");
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(ub1_ + 1) + static_cast<std::size_t>(i);
    }
    int ub1_ = -1, ub2_ = -1;
    std::vector<T> data_;
};
