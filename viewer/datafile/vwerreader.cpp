#include "viewer/datafile/vwerreader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "viewer/datafile/bytefile.h"

namespace {

constexpr std::uint64_t kFileHeaderMagicAt = 0;
constexpr std::uint64_t kBlockOffsetAt = 116;
constexpr std::uint64_t kSectionTableAt = 100; // from the model block's start
constexpr int kNodeRecordSize = 28;
constexpr int kHexRecordSize = 32;
constexpr int kElectrodeRecordSize = 32;

class Failure {
public:
    explicit Failure(std::string *target) : target_(target) {}
    bool operator()(const char *reason) const {
        if (target_)
            *target_ = reason;
        return false;
    }

private:
    std::string *target_;
};

// Three 16-bit magic units and a signed version of at most 1. The grid reader compares only the
// low bytes of the units; the electrode reader the whole units.
bool magicAndVersion(ByteFile &file, const char (&magic)[4], bool wholeUnits) {
    for (int i = 0; i < 3; ++i) {
        std::uint16_t unit = 0;
        if (!file.u16(unit))
            return false;
        const std::uint16_t expected = static_cast<unsigned char>(magic[i]);
        if ((wholeUnits ? unit : (unit & 0xFFu)) != expected)
            return false;
    }
    std::int16_t version = 0;
    return file.i16(version) && version <= 1;
}

bool sectionVersion(ByteFile &file) {
    std::int32_t version = 0;
    return file.i32(version) && version <= 1;
}

// The file header and the model block header; on success `block` is the block's 0-based start.
bool openModelBlock(ByteFile &file, bool wholeUnits, std::uint64_t &block, const Failure &fail) {
    if (!file.isOpen())
        return fail("the file cannot be opened");
    if (!file.seek(kFileHeaderMagicAt) || !magicAndVersion(file, {'E', 'R', 'T', 0}, wholeUnits))
        return fail("not a viewer data file");
    std::int32_t offset = 0, size = 0;
    if (!file.seek(kBlockOffsetAt) || !file.i32(offset) || !file.i32(size))
        return fail("the file header is truncated");
    if (offset <= 1 || static_cast<std::uint64_t>(offset) - 1 >= file.length() || size <= 0)
        return fail("the model block lies outside the file");
    block = static_cast<std::uint64_t>(offset) - 1;
    if (!file.seek(block) || !magicAndVersion(file, {'V', 'W', 'R', 0}, wholeUnits))
        return fail("the model block is not valid");
    return true;
}

// Seeks to section n (1..5) of the table; the section must start inside the file.
bool openSection(ByteFile &file, std::uint64_t block, int n, const Failure &fail) {
    std::int32_t offset = 0, size = 0;
    if (!file.seek(block + kSectionTableAt + 8 * static_cast<std::uint64_t>(n - 1)) || !file.i32(offset) ||
        !file.i32(size))
        return fail("the section table is truncated");
    if (offset <= 1 || size <= 0)
        return fail("a section is absent");
    const std::uint64_t start = block + static_cast<std::uint64_t>(offset) - 1;
    if (start >= file.length() || !file.seek(start))
        return fail("a section lies outside the file");
    return true;
}

// A count that must be non-negative and whose records of `recordSize` bytes must fit the rest of
// the file.
bool recordCount(ByteFile &file, std::uint64_t recordSize, std::uint64_t &count) {
    std::int32_t value = 0;
    if (!file.i32(value) || value < 0)
        return false;
    count = static_cast<std::uint64_t>(value);
    return count <= file.remaining() / recordSize;
}

// Node number -> point identifier: a direct table while the numbers are dense enough, otherwise a
// sorted list, so that a huge node number cannot size a huge table.
class NodeIndex {
public:
    // False on a node number below 1 or a number given twice.
    bool build(const std::vector<std::int32_t> &numbers) {
        const std::int32_t largest = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
        if (!numbers.empty() && *std::min_element(numbers.begin(), numbers.end()) < 1)
            return false;
        if (static_cast<std::uint64_t>(largest) <= 4 * static_cast<std::uint64_t>(numbers.size()) + 1024) {
            table_.assign(static_cast<std::size_t>(largest), -1);
            for (std::size_t i = 0; i < numbers.size(); ++i) {
                std::int64_t &slot = table_[static_cast<std::size_t>(numbers[i] - 1)];
                if (slot >= 0)
                    return false;
                slot = static_cast<std::int64_t>(i);
            }
            return true;
        }
        sorted_.resize(numbers.size());
        for (std::size_t i = 0; i < numbers.size(); ++i)
            sorted_[i] = {numbers[i], static_cast<std::int64_t>(i)};
        std::sort(sorted_.begin(), sorted_.end());
        return std::adjacent_find(sorted_.begin(), sorted_.end(), [](const auto &a, const auto &b) {
                   return a.first == b.first;
               }) == sorted_.end();
    }

    // The point identifier of a node number, -1 when no node has it.
    std::int64_t find(std::int32_t number) const {
        if (!sorted_.empty() || table_.empty()) {
            auto it = std::lower_bound(sorted_.begin(), sorted_.end(),
                                       std::pair<std::int32_t, std::int64_t>{number, -1});
            return it != sorted_.end() && it->first == number ? it->second : -1;
        }
        if (number < 1 || static_cast<std::size_t>(number) > table_.size())
            return -1;
        return table_[static_cast<std::size_t>(number - 1)];
    }

private:
    std::vector<std::int64_t> table_;
    std::vector<std::pair<std::int32_t, std::int64_t>> sorted_;
};

bool readNodes(ByteFile &file, ViewerGridData &data, NodeIndex &index, const Failure &fail) {
    std::uint64_t n = 0;
    if (!sectionVersion(file))
        return fail("the nodes section has an unknown version");
    if (!recordCount(file, kNodeRecordSize, n))
        return fail("the node count does not match the file");
    std::vector<std::int32_t> numbers(n);
    data.points.resize(3 * n);
    for (std::uint64_t i = 0; i < n; ++i) {
        double x = 0, y = 0, z = 0;
        if (!file.i32(numbers[i]) || !file.f64(x) || !file.f64(y) || !file.f64(z))
            return fail("the nodes section is truncated");
        data.points[3 * i] = narrowToFloat(x);
        data.points[3 * i + 1] = narrowToFloat(y);
        data.points[3 * i + 2] = narrowToFloat(z);
        // A node that is not a point in space breaks every cut and contour built on its cells.
        if (!std::isfinite(data.points[3 * i]) || !std::isfinite(data.points[3 * i + 1]) ||
            !std::isfinite(data.points[3 * i + 2]))
            return fail("a node coordinate is not a finite number");
    }
    if (!index.build(numbers))
        return fail("a node number is below 1 or given twice");
    return true;
}

bool readHexahedra(ByteFile &file, ViewerGridData &data, const NodeIndex &index, const Failure &fail) {
    // The third and fourth corner of each face are exchanged between the file and VTK.
    static constexpr int kVtkOrder[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    std::uint64_t m = 0;
    if (!sectionVersion(file))
        return fail("the hexahedra section has an unknown version");
    if (!recordCount(file, kHexRecordSize, m))
        return fail("the cell count does not match the file");
    data.corners.resize(8 * m);
    for (std::uint64_t c = 0; c < m; ++c) {
        std::int32_t numbers[8];
        for (std::int32_t &number : numbers)
            if (!file.i32(number))
                return fail("the hexahedra section is truncated");
        for (int k = 0; k < 8; ++k) {
            const std::int64_t id = index.find(numbers[kVtkOrder[k]]);
            if (id < 0)
                return fail("a cell corner names an absent node");
            data.corners[8 * c + static_cast<std::uint64_t>(k)] = static_cast<std::int32_t>(id);
        }
    }
    return true;
}

bool readCellArrays(ByteFile &file, ViewerGridData &data, const Failure &fail) {
    std::int32_t count = 0, arrays = 0;
    if (!sectionVersion(file))
        return fail("the cell arrays section has an unknown version");
    if (!file.i32(count) || !file.i32(arrays))
        return fail("the cell arrays section is truncated");
    const std::uint64_t m = data.cellCount();
    if (count < 0 || static_cast<std::uint64_t>(count) != m)
        return fail("the cell arrays do not match the cell count");
    // Each name takes at least its 4-byte length.
    if (arrays < 1 || static_cast<std::uint64_t>(arrays) > file.remaining() / 4)
        return fail("the array count does not match the file");
    const auto k = static_cast<std::uint64_t>(arrays);
    data.arrayNames.resize(k);
    for (std::string &name : data.arrayNames) {
        std::int32_t length = 0;
        if (!file.i32(length) || length < 0 || static_cast<std::uint64_t>(length) > file.remaining())
            return fail("an array name does not match the file");
        name.resize(static_cast<std::size_t>(length));
        if (!file.bytes(name.data(), name.size()))
            return fail("an array name is truncated");
        name.resize(std::min(name.size(), name.find('\0')));
    }
    if (m > 0 && k > file.remaining() / 8 / m)
        return fail("the cell arrays section is truncated");
    data.arrays.assign(k, std::vector<float>(m));
    for (std::uint64_t c = 0; c < m; ++c)
        for (std::uint64_t a = 0; a < k; ++a) {
            double value = 0;
            if (!file.f64(value))
                return fail("the cell arrays section is truncated");
            data.arrays[a][c] = narrowToFloat(value);
            // Contour bands and colour ranges cannot place a value that is not a finite number
            // (an infinite one, or one beyond the float range, crashed the section's contour).
            if (!std::isfinite(data.arrays[a][c]))
                return fail("a cell value is not a finite number");
        }
    return true;
}

} // namespace

bool locateModelBlock(ByteFile &file, bool wholeUnits, std::uint64_t &block, std::string *error) {
    return openModelBlock(file, wholeUnits, block, Failure(error));
}

bool locateSection(ByteFile &file, std::uint64_t block, int n, std::string *error) {
    return openSection(file, block, n, Failure(error));
}

float narrowToFloat(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest)
        return std::numeric_limits<float>::infinity();
    if (value < -kLargest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool readViewerGrid(const std::string &path, ViewerGridData &data, std::string *error) {
    const Failure fail(error);
    ByteFile file(path);
    std::uint64_t block = 0;
    if (!openModelBlock(file, /*wholeUnits=*/false, block, fail))
        return false;
    ViewerGridData fresh;
    NodeIndex index;
    if (!openSection(file, block, 1, fail) || !readNodes(file, fresh, index, fail))
        return false;
    if (!openSection(file, block, 2, fail) || !readHexahedra(file, fresh, index, fail))
        return false;
    if (!openSection(file, block, 3, fail) || !readCellArrays(file, fresh, fail))
        return false;
    data = std::move(fresh);
    return true;
}

bool readViewerElectrodes(const std::string &path, std::vector<ViewerElectrode> &electrodes,
                          std::string *error) {
    const Failure fail(error);
    ByteFile file(path);
    std::uint64_t block = 0;
    if (!openModelBlock(file, /*wholeUnits=*/true, block, fail) || !openSection(file, block, 4, fail))
        return false;
    if (!sectionVersion(file))
        return fail("the electrodes section has an unknown version");
    std::int32_t count = 0;
    if (!file.i32(count))
        return fail("the electrodes section is truncated");
    // A negative count means no electrodes.
    const std::uint64_t e = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    if (e > file.remaining() / kElectrodeRecordSize)
        return fail("the electrode count does not match the file");
    std::vector<ViewerElectrode> fresh(e);
    for (ViewerElectrode &electrode : fresh) {
        double x = 0, y = 0, z = 0;
        if (!file.i32(electrode.cable) || !file.i32(electrode.number) || !file.f64(x) || !file.f64(y) ||
            !file.f64(z))
            return fail("the electrodes section is truncated");
        electrode.x = narrowToFloat(x);
        electrode.y = narrowToFloat(y);
        electrode.z = narrowToFloat(z);
        // An electrode that is not a point in space would stretch the scene's bounds and the camera to
        // nothing.
        if (!std::isfinite(electrode.x) || !std::isfinite(electrode.y) || !std::isfinite(electrode.z))
            return fail("an electrode coordinate is not a finite number");
    }
    electrodes = std::move(fresh);
    return true;
}
