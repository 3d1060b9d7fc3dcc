// The designer's layout and sequence: cables, electrodes with their global numbering, the quadrupole list
// (the current sequence, one line per quadrupole) and its parsed copy.
#pragma once

#include "sequencer/model/errors.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvo::seq {

struct CableRecord {
    int16_t electrodeCount = 0;
    int16_t firstElectrode = 0;
    int16_t lastElectrode = 0;
    float x1 = 0, y1 = 0, z1 = 0;
    float x2 = 0, y2 = 0, z2 = 0;
    float dx = 0, dy = 0, dz = 0;
    int16_t selected = 0;
    int16_t remotes = 0; // 1 = Remote 1 present, 2 = Remote 2 present, 3 = both
    float r1x = 0, r1y = 0, r1z = 0;
    float r2x = 0, r2y = 0, r2z = 0;
    int16_t borehole = 0;
    int32_t colour = 0; // 255 red while selected, 0 black

    bool operator==(const CableRecord &) const = default;
};

struct ElectrodeRecord {
    float x = 0, y = 0, z = 0;
    int16_t cable = 0;
    int16_t number = 0;
    int16_t numberInCable = 0;
    int16_t used = 0;
    int16_t roll = 0;

    bool operator==(const ElectrodeRecord &) const = default;
};

struct QuadrupoleRecord {
    int16_t a = 0, b = 0, m = 0, n = 0;
    float k = 0;
    float px = 0, py = 0, pz = 0;
    int16_t level = 0;
};

// Counts are limited to 16 bits; the list holds at most this many lines, its header included.
inline constexpr int kMaxCount = 32767;

// One line of the quadrupole list, held as the values its text shows.
struct QuadrupoleLine {
    int16_t a = 0, b = 0, m = 0, n = 0;
    float k = 0;        // as read back from the line: one decimal
    int32_t number = 0; // the number the line shows (its place in the list until a line above is removed)
};

// The quadrupole list: line 0 is the header, line i (i >= 1) quadrupole i.
class QuadrupoleList {
public:
    static const char *headerText();
    // Number of lines, the header included; 0 for an empty list.
    int count() const { return hasHeader_ ? static_cast<int>(lines_.size()) + 1 : 0; }
    int quadrupoleCount() const { return static_cast<int>(lines_.size()); }
    bool empty() const { return !hasHeader_; }
    // The text of line i as the list box shows it.
    std::string lineText(int i) const;
    const QuadrupoleLine &line(int i) const {
        checkLine(i);
        return lines_[static_cast<size_t>(i - 1)];
    }
    // Removes every line, the header included.
    void clear();
    void addHeader() { hasHeader_ = true; }
    // Appends a quadrupole line; raises "Too many quadrapoles." on a full list.
    void append(int16_t a, int16_t b, int16_t m, int16_t n, float k);
    // Removes quadrupole line i (i >= 1); the other lines keep the numbers they show.
    void remove(int i);
    void reserve(size_t n) { lines_.reserve(n); }
    int selected = -1; // the list's selection (the line last selected)

private:
    void checkLine(int i) const;
    bool hasHeader_ = false;
    std::vector<QuadrupoleLine> lines_;
};

// Builds the text of a quadrupole line: i, A, B, M, N in the Str form, each followed by TAB, then K "0.0".
std::string quadrupoleLineText(long i, long a, long b, long m, long n, double k);
// Reads A, B, M, N and K of a line after its first five TABs; a value whose TABs are
// missing keeps its previous value.
void findQuadrupole(const std::string &line, int16_t &a, int16_t &b, int16_t &m, int16_t &n, float &k);

// pinTable[electrode][column]: column 1 PIN, 2 cable, 3 number on the cable; row 0 unused.
using PinRow = std::array<int32_t, 4>;

struct CableCountsRecord {
    int16_t cables = 0;
    int16_t electrodes = 0;
};

// The whole state of the designer's model.
struct SequencerModel {
    std::vector<CableRecord> cableTable{CableRecord{}};
    CableCountsRecord cableCounts;
    std::vector<ElectrodeRecord> electrodeArray{ElectrodeRecord{}};
    int electrodeArrayValid = 0;
    int quadrupoleArrayValid = 0;
    QuadrupoleList quadrupoleList;
    std::vector<QuadrupoleRecord> quadrupoleArray{QuadrupoleRecord{}};
    int32_t quadrupoleCount = 0;
    std::vector<float> levelValues;
    int32_t levelCount = 0;
    std::vector<PinRow> pinTable{PinRow{}};
    int16_t electrodeMatrixMode = 0;
    std::array<float, 3> layoutCentre{};
    double layoutExtent = 0;
    std::array<float, 6> extentBox{};     // xmin, xmax, ymin, ymax, zmin, zmax relative to layoutCentre
    std::array<float, 6> pseudoExtents{}; // the same for the pseudo-positions
    // Per global electrode number: x, y, z minus layoutCentre, then the number (the layout view's points).
    std::vector<std::array<float, 4>> electrodeViewPoints{std::array<float, 4>{}};

    // Adds a cable from its ends and count, keeping the numbering invariants; the record's other fields
    // (remotes, selection) are taken from `cable`. Refuses a count that would pass 16 bits.
    void addCable(CableRecord cable);
    // Clears cables and electrodes (the quadrupole list and pinTable stay).
    void resetLayout();
};

// Sets the steps of a cable from its ends: (end - start) / (electrodeCount - 1); a cable of fewer than two
// electrodes has no step (0).
void setCableSteps(CableRecord &cable);

// Sum of electrodeCount over the cables.
int16_t totalElectrodeCount(const SequencerModel &model);
// Rebuilds electrodeArray and cableCounts.electrodes from cableTable (all marks reset).
void generateElectrodes(SequencerModel &model, Reporter &reporter);
// Rebuilds the layout view's points from electrodeArray (when it is the reference) or from
// the cables.
void generateViewPoints(SequencerModel &model, Reporter &reporter);
// Appends one line unless its rules drop the quadrupole; on an empty list adds only
// the header.
void appendQuadrupoleLine(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes, int a, int b,
                          int m, int n, float k);
// Rebuilds quadrupoleArray from the list; false (after a report) when the list holds no
// quadrupole.
bool buildQuadrupoleTable(SequencerModel &model, Reporter &reporter);
// Mean x (centroidY: y, centroidZ: z) of the present poles (those above 0); 0 when none is present.
float centroidX(const std::vector<ElectrodeRecord> &e, int a, int b, int m, int n);
float centroidY(const std::vector<ElectrodeRecord> &e, int a, int b, int m, int n);
float centroidZ(const std::vector<ElectrodeRecord> &e, int a, int b, int m, int n);
// Places q on the line from the current-dipole centre to the potential-dipole centre, at
// (level + 1) / (levels + 2) of the way (poles of electrode number 0 left out; a dipole with none takes
// the other's centre).
void setPseudoPosition(QuadrupoleRecord &q, const ElectrodeRecord &eA, const ElectrodeRecord &eB,
                       const ElectrodeRecord &eM, const ElectrodeRecord &eN, int level, int levels);
// Layout extents from the end points of the cables that hold electrodes: layoutCentre, layoutExtent,
// extentBox.
void measureLayoutExtents(SequencerModel &model);

// Raises Subscript out of range unless 0 <= index < size.
inline void checkIndex(long index, size_t size) {
    if (index < 0 || static_cast<size_t>(index) >= size)
        raiseRuntime(SubscriptOutOfRange);
}

// Cable c of the table; raises Subscript out of range outside it.
inline const CableRecord &cableAt(const SequencerModel &model, int c) {
    checkIndex(c, model.cableTable.size());
    return model.cableTable[static_cast<size_t>(c)];
}

// Empties the quadrupole list, its header included ("Delete all sequences"); the parsed copy keeps its
// records.
inline void clearSequence(SequencerModel &model) {
    model.quadrupoleList.clear();
    model.quadrupoleCount = 0;
}

} // namespace quarvo::seq
