/*
 * Builds a map of measurements taken between two borehole or surface cables, with transmitter
 * electrodes as columns, receiver electrodes as rows and one layer per dipole length, and answers
 * what a view needs to draw and query it. build() orders the electrodes, places the quadrupoles
 * and fills cells and value range; the colour and text methods then read that state. A changed
 * cable or array choice needs newSelection() before build(), because a finished map is not
 * rebuilt. Electrode positions, layers and quadrupoles count from 1, while the rows passed to the
 * text and toggle methods count from 0.
 */
#include "mainapp/qc/crosscable.h"

#include "mainapp/project/geomfactor.h"
#include "mainapp/project/numbers.h"
#include "mainapp/qc/numbertext.h"
#include "mainapp/qc/sorting.h"

#include <algorithm>
#include <cmath>

namespace qc {

namespace {

// No pole of the quadrupole is meant.
constexpr int kNoPole = -1;
// The significant digits of a V/I range in its boxes: as a user reads a range.
constexpr int kRangeDigits = 6;

// One support point of a piecewise linear colour ramp: at table position entry the moving
// component has this value.
struct Anchor {
    int entry;
    int value;
};
// A stretch of the table in which one component stays at full strength, one moves between the
// anchors and the third stays 0. Anchors must ascend by entry, and at least two are needed because
// the interpolation reads a pair.
struct Run {
    int first, last;
    int full, moving; // component numbers: 0 red, 1 green, 2 blue
    std::vector<Anchor> anchors;
};

// Interpolates the moving component in each run, then flattens chosen steps. For entry 7 the
// anchors are 1 (120) and 14 (66), so t = 6/13 and the red component becomes 95 beside a blue of
// 254.
std::array<Colour, 256> rainbow() {
    static const Run kRuns[] = {
        {1, 28, 2, 0, {{1, 120}, {14, 66}, {28, 3}}},
        {29, 85, 2, 1, {{29, 6}, {57, 131}, {85, 249}}},
        {86, 142, 1, 2, {{86, 250}, {114, 125}, {128, 62}, {142, 4}}},
        {143, 199, 1, 0, {{143, 5}, {171, 132}, {199, 249}}},
        {200, 256, 0, 1, {{200, 252}, {228, 126}, {255, 9}, {256, 9}}},
    };
    static const int kRepeats[] = {1,   15,  29,  43,  57,  64,  72,  86,  100, 114, 128,
                                   143, 157, 171, 185, 192, 200, 214, 228, 242, 255};
    std::array<std::array<int, 3>, 257> rgbs{};
    for (const Run &run : kRuns) {
        for (int k = run.first; k <= run.last; ++k) {
            std::size_t a = 0;
            // Moves on to the segment that holds k; the bound on a keeps anchors[a + 1] valid for
            // the last segment.
            while (a + 2 < run.anchors.size() && k > run.anchors[a + 1].entry)
                ++a;
            const Anchor lo = run.anchors[a], hi = run.anchors[a + 1];
            const double t = hi.entry == lo.entry ? 0.0 : double(k - lo.entry) / double(hi.entry - lo.entry);
            std::array<int, 3> c{0, 0, 0};
            c[static_cast<std::size_t>(run.full)] = k <= 129 ? 254 : 255;
            c[static_cast<std::size_t>(run.moving)] =
                static_cast<int>(std::lround(lo.value + t * (hi.value - lo.value)));
            rgbs[static_cast<std::size_t>(k)] = c;
        }
    }
    // Each listed entry is copied over its successor, so 15 and 16 end up the same colour. This
    // must follow the interpolation, which would otherwise overwrite the copies. No two listed
    // entries are neighbours, so a copy is never passed on.
    for (int p : kRepeats)
        rgbs[static_cast<std::size_t>(p + 1)] = rgbs[static_cast<std::size_t>(p)];
    std::array<Colour, 256> out{};
    for (int k = 1; k <= 256; ++k) {
        const auto &c = rgbs[static_cast<std::size_t>(k)];
        out[static_cast<std::size_t>(k - 1)] = rgb(c[0], c[1], c[2]);
    }
    return out;
}

// Runs from blue through white to red, the second half mirroring the first. The extra 1 at
// multiples of 8 lets level(128) reach 2 * 127 + 1 = 255, so entries 128 and 129 are both pure
// white.
std::array<Colour, 256> redBlue() {
    auto level = [](int k) { return 2 * (k - 1) + (k % 8 == 0 ? 1 : 0); };
    std::array<Colour, 256> out{};
    for (int k = 1; k <= 256; ++k)
        out[static_cast<std::size_t>(k - 1)] =
            k <= 128 ? rgb(level(k), level(k), 255) : rgb(255, level(257 - k), level(257 - k));
    return out;
}

// Orders a cable's electrode numbers by their elevation, ascending or (reversed) descending.
void sortByElevation(std::vector<std::int32_t> &elec, std::vector<double> &z, bool reversed) {
    Array1<double> values(static_cast<int>(z.size()));
    for (std::size_t i = 0; i < z.size(); ++i)
        values(static_cast<int>(i) + 1) = z[i];
    const auto index = sortDoubleWithIndex(values);
    std::vector<std::int32_t> e2;
    std::vector<double> z2;
    for (int k = 1; k <= values.ub(); ++k) {
        // The index counts from 1 and refers to the order before sorting, whereas values is read
        // as already sorted, so electrode number and elevation stay paired.
        e2.push_back(elec[static_cast<std::size_t>(index(k) - 1)]);
        z2.push_back(values(k));
    }
    if (reversed) {
        std::reverse(e2.begin(), e2.end());
        std::reverse(z2.begin(), z2.end());
    }
    elec = std::move(e2);
    z = std::move(z2);
}

// One quadrupole's place on the map: RX row r, TX column c (from 1), dipole length d.
struct MapEntry {
    int r, c, d;
    std::int32_t q;
};

// The quadrupoles of the array type between the two cables, placed on the map; `longest` becomes the
// longest dipole among them (0 without any).
std::vector<MapEntry> placeQuadrupoles(const Project &p, const std::string &arrayType, int txCable,
                                       int rxCable, const std::vector<std::int32_t> &txElec,
                                       const std::vector<std::int32_t> &rxElec, int &longest) {
    longest = 0;
    // An electrode counts as remote when its type is negative; one without a row in the project is
    // treated as not remote.
    auto remote = [&](int cable, int number) {
        const std::int32_t row = p.electrodeRow(cable, number);
        return row >= 1 && row <= p.elecType.ub() && p.elecType(row) < 0;
    };
    // Gives the place in the ordered list counted from 1, or 0 when the electrode is not there.
    // These places become the map's columns and rows.
    auto position = [](const std::vector<std::int32_t> &list, std::int32_t number) {
        const auto found = std::find(list.begin(), list.end(), number);
        return found == list.end() ? 0 : static_cast<int>(found - list.begin()) + 1;
    };
    std::vector<MapEntry> entries;
    const auto &quads = p.quadrupoles;
    auto isRemote = [&](int q, int pole) { return remote(quads.cable(q, pole), quads.electrode(q, pole)); };
    for (int q = 1; q <= p.nQuad; ++q) {
        const bool aRemote = isRemote(q, kPoleA), bRemote = isRemote(q, kPoleB);
        const bool mRemote = isRemote(q, kPoleM), nRemote = isRemote(q, kPoleN);
        // Stays kNoPole when neither current electrode is remote, which excludes the quadrupole
        // from the pole arrays below.
        int currentPole = kNoPole; // the current pole that is not remote
        if (aRemote)
            currentPole = kPoleB;
        if (bRemote)
            currentPole = kPoleA;
        int potentialPole = kNoPole;
        if (mRemote)
            potentialPole = kPoleN;
        if (nRemote)
            potentialPole = kPoleM;
        int c = 0, r = 0, d = 0;
        if (arrayType == "Pole-dipole") {
            if (currentPole == kNoPole || quads.cable(q, currentPole) != txCable ||
                quads.cable(q, kPoleM) != rxCable || quads.cable(q, kPoleN) != rxCable)
                continue;
            c = position(txElec, quads.electrode(q, currentPole));
            r = position(rxElec, quads.electrode(q, kPoleM));
            // The length is a difference of electrode numbers, not a distance: M = 7 and N = 10
            // give 3.
            d = std::abs(quads.electrode(q, kPoleM) - quads.electrode(q, kPoleN));
        } else if (arrayType == "Dipole-dipole") {
            if (quads.cable(q, kPoleA) != txCable || quads.cable(q, kPoleB) != txCable ||
                quads.cable(q, kPoleM) != rxCable || quads.cable(q, kPoleN) != rxCable)
                continue;
            // The column follows A and the length follows M and N; the A-B spacing is not part of
            // the key, so quadrupoles that differ in B alone share a cell.
            c = position(txElec, quads.electrode(q, kPoleA));
            r = position(rxElec, quads.electrode(q, kPoleM));
            d = std::abs(quads.electrode(q, kPoleM) - quads.electrode(q, kPoleN));
        } else if (arrayType == "Pole-pole") {
            if (currentPole == kNoPole || potentialPole == kNoPole ||
                quads.cable(q, currentPole) != txCable || quads.cable(q, potentialPole) != rxCable)
                continue;
            c = position(txElec, quads.electrode(q, currentPole));
            r = position(rxElec, quads.electrode(q, potentialPole));
            d = 1;
        } else {
            // An array type other than these three yields no entries, hence an empty map.
            continue;
        }
        if (r == 0 || c == 0)
            continue;
        longest = std::max(longest, d);
        entries.push_back({r, c, d, q});
    }
    return entries;
}

} // namespace

// Any name other than RAINBOW selects the red-blue table.
std::array<Colour, 256> colourMap(const std::string &name) {
    return name == "RAINBOW" ? rainbow() : redBlue();
}

// Maps a value linearly onto 1 to 256. With bounds 0 and 100, a value of 50 gives 128, while 0 is
// raised to 1 and anything above 100 is held at 256.
int colourIndex(float upper, float lower, float value) {
    if (upper == lower)
        return 1;
    // NaN has to be caught before the clamp, which would let it through to the integer conversion.
    const double index = (double(value) - double(lower)) * 256.0 / (double(upper) - double(lower));
    if (std::isnan(index))
        return 1;
    return static_cast<int>(std::nearbyint(std::clamp(index, 1.0, 256.0)));
}

CrossCableMap::CrossCableMap(Project &project) : project_(project), colours_(colourMap("RAINBOW")) {}

std::vector<std::string> CrossCableMap::cableList() const {
    // The first item is a placeholder, which build() recognises as no choice made.
    std::vector<std::string> out{"Cable"};
    const Project &p = project_;
    for (int e = 1; e <= p.nElec; ++e) {
        if (p.elecType.ub() < e || p.elecType(e) <= 0)
            continue;
        const int cable = p.electrodes.cable(e);
        const std::string name =
            cable >= 0 && cable <= p.cableNames.ub() ? p.cableNames(cable) : std::string();
        // Compares with the last name added, so a run of electrodes on one cable gives one item; a
        // cable that returns after another is listed again.
        if (name != out.back())
            out.push_back(name);
    }
    return out;
}

// Clearing built is what lets the next build() do its work. The range and dipole texts keep their
// old contents until a build places data.
void CrossCableMap::newSelection() {
    built = false;
    txElec.clear();
    rxElec.clear();
    txZ.clear();
    rxZ.clear();
    cells_.clear();
    geomK_.clear();
    nDip = 0;
    minVI = maxVI = minRho = maxRho = 0;
}

// Rows vary fastest, then columns, then layers. With 4 rows and 3 columns, r = 2, c = 3, d = 2
// lies at (1 * 3 + 2) * 4 + 1 = 21. The size test also rejects access while the cells do not match
// the electrode lists.
CrossCableMap::Cell *CrossCableMap::cell(int r, int c, int d) {
    const int nRX = static_cast<int>(rxElec.size()), nTX = static_cast<int>(txElec.size());
    if (r < 1 || r > nRX || c < 1 || c > nTX || d < 1 || d > nDip ||
        cells_.size() != static_cast<std::size_t>(nRX) * nTX * nDip)
        return nullptr;
    return &cells_[(static_cast<std::size_t>(d - 1) * nTX + (c - 1)) * nRX + (r - 1)];
}
const CrossCableMap::Cell *CrossCableMap::cell(int r, int c, int d) const {
    return const_cast<CrossCableMap *>(this)->cell(r, c, d);
}

CrossCableBuild CrossCableMap::build() {
    if (built)
        return CrossCableBuild::Built;
    const Project &p = project_;
    if (tx == "Cable" || rx == "Cable")
        return CrossCableBuild::NoCableChosen;
    auto cableNumber = [&](const std::string &name) {
        for (int i = 1; i <= p.cableNames.ub(); ++i)
            if (p.cableNames(i) == name)
                return i;
        // An unknown name gets a number past the last cable, so normally no electrode matches and
        // the build stops at NoElectrodes.
        return p.cableNames.ub() + 1;
    };
    const int txCable = cableNumber(tx), rxCable = cableNumber(rx);
    // Inverted starting bounds, so the first value placed replaces both ends.
    minVI = minRho = 1e9;
    maxVI = maxRho = -1e9;
    std::vector<std::int32_t> txList, rxList;
    std::vector<double> txZs, rxZs;
    for (int e = 1; e <= p.nElec; ++e) {
        if (p.electrodes.cable(e) == txCable) {
            txList.push_back(p.electrodes.number(e));
            txZs.push_back(p.electrodes.z(e));
        }
        if (p.electrodes.cable(e) == rxCable) {
            rxList.push_back(p.electrodes.number(e));
            rxZs.push_back(p.electrodes.z(e));
        }
    }
    if (txList.empty() || rxList.empty())
        return CrossCableBuild::NoElectrodes;
    // In numerical mode the TX list keeps the project's order and the RX list is turned round;
    // otherwise TX runs from high to low elevation and RX from low to high.
    if (numerical) {
        std::reverse(rxList.begin(), rxList.end());
        std::reverse(rxZs.begin(), rxZs.end());
    } else {
        sortByElevation(txList, txZs, /*reversed=*/true);
        sortByElevation(rxList, rxZs, /*reversed=*/false);
    }
    txElec = txList;
    txZ = txZs;
    rxElec = rxList;
    rxZ = rxZs;

    const auto k = computeGeometricFactors(p, p.nQuad, p.quadrupoles, 0);
    // The raw array is indexed directly by quadrupole number, here and in valuesText().
    geomK_ = k.raw();

    int longest = 0;
    const std::vector<MapEntry> entries =
        placeQuadrupoles(p, arrayType, txCable, rxCable, txElec, rxElec, longest);
    // At least one layer is allocated, so a pair of cables without data still has valid, empty
    // cells.
    nDip = std::max(longest, 1);
    cells_.assign(rxElec.size() * txElec.size() * static_cast<std::size_t>(nDip), Cell{});
    for (const MapEntry &e : entries) {
        const double vi = p.dataVi(e.q);
        // Apparent resistivity is the geometric factor times V/I.
        const double rho = vi * geomK_[static_cast<std::size_t>(e.q)];
        minVI = std::min(minVI, vi);
        maxVI = std::max(maxVI, vi);
        minRho = std::min(minRho, rho);
        maxRho = std::max(maxRho, rho);
        if (e.d >= 1) {
            // The pointer cannot be null: row and column come from the lists, and d is at most
            // nDip. A later quadrupole on the same cell replaces the earlier one, though both have
            // widened the range.
            Cell *target = cell(e.r, e.c, e.d);
            *target = Cell{vi, rho, e.q};
        }
        built = true;
    }
    // Without any placed quadrupole, built stays false although the result is still Built, so the
    // member tells whether there is data.
    if (built) {
        fillRangeBoxes();
        dipoleList.clear();
        if (arrayType != "Pole-pole")
            for (int i = 1; i <= longest; ++i)
                dipoleList.push_back(intText(i));
        dipoleText = "1";
    }
    return CrossCableBuild::Built;
}

// Keeps a fuller text for computing beside the short one for display. It must run again when
// showRho changes, since cell values follow showRho but the colour bounds come from these texts.
void CrossCableMap::fillRangeBoxes() {
    if (!showRho) {
        minText = numberText(minVI);
        maxText = numberText(maxVI);
        minShown = minLabel = significantText(minVI, kRangeDigits);
        maxShown = maxLabel = significantText(maxVI, kRangeDigits);
    } else {
        minText = minShown = minLabel = roundedText(minRho, 3);
        maxText = maxShown = maxLabel = roundedText(maxRho, 3);
    }
    filledMin_ = minText;
    filledMax_ = maxText;
}

// A box the user left alone gets its fuller text back. If 0.123456789 is shown as 0.123457,
// reading the box literally would put the smallest value below the lower bound.
void CrossCableMap::readRangeBoxes(const std::string &minBox, const std::string &maxBox) {
    minText = minBox == minShown ? filledMin_ : minBox;
    maxText = maxBox == maxShown ? filledMax_ : maxBox;
}

// Rounds the typed number, so 2.4 selects layer 2. The range is tested before the conversion to
// int, so huge input gives -1; both 0 and -1 find no cell.
int CrossCableMap::dipoleLength() const {
    const double d = std::nearbyint(leadingNumber(dipoleText));
    return d >= 0 && d <= nDip ? static_cast<int>(d) : -1;
}

std::int32_t CrossCableMap::cellQuad(int r, int c, int d) const {
    const Cell *found = cell(r, c, d);
    return found ? found->quad : 0;
}

// Returns 0.0 outside the map, which could also be a reading; cellQuad() tells the two apart.
double CrossCableMap::cellValue(int r, int c, int d) const {
    const Cell *found = cell(r, c, d);
    return found ? (showRho ? found->rho : found->vi) : 0.0;
}

Colour CrossCableMap::cellColour(int r, int c) const {
    const int d = dipoleLength();
    const std::int32_t q = cellQuad(r, c, d);
    if (q == 0)
        return kWhite;
    // The flag array may be shorter than the quadrupole list; numbers beyond its end count as not
    // skipped.
    if (q <= project_.skipFlag.ub() && project_.skipFlag(q) > 0)
        return kSkippedGrey;
    // The bounds come from the texts, so a range typed by the user takes effect without a rebuild.
    const float upper = static_cast<float>(leadingNumber(maxText));
    const float lower = static_cast<float>(leadingNumber(minText));
    return colours_[static_cast<std::size_t>(
        colourIndex(upper, lower, static_cast<float>(cellValue(r, c, d))) - 1)];
}

// Name and table change together; assigning palette alone would leave the old colours in use.
void CrossCableMap::setPalette(const std::string &name) {
    palette = name;
    colours_ = colourMap(name);
}

std::string CrossCableMap::scaleTitle() const {
    return showRho ? "Apparent Resistivity (ohm m)" : "Resistance V/I (V/A)";
}

std::string CrossCableMap::electrodesText(std::int32_t q) const {
    const Project &p = project_;
    std::string out;
    for (int e = 0; e < 4; ++e) {
        const int cable = p.quadrupoles.cable(q, e);
        if (e)
            out += ' ';
        out += (cable >= 0 && cable <= p.cableNames.ub() ? p.cableNames(cable) : std::string()) + "," +
               intText(p.quadrupoles.electrode(q, e));
    }
    return out;
}

// Voltage is recovered as current times V/I: 50 mA and 0.2 V/A give 10 mV. Needs a finished
// build() for the geometric factors, and a valid q.
std::string CrossCableMap::valuesText(std::int32_t q, const std::string &sep) const {
    const Project &p = project_;
    const double vi = p.dataVi(q), i = q <= p.dataI.ub() ? p.dataI(q) : 0.0;
    const double k = geomK_[static_cast<std::size_t>(q)];
    return "V=" + numberText(i * vi) + " mV" + sep + "I=" + numberText(i) + " mA" + sep +
           "V/I=" + numberText(vi) + " V/A" + sep + "AppRes=" + roundedText(k * vi, 3) + " ohm m" + sep +
           "K=" + roundedText(k, 3);
}

// The grid has its RX header in column 0 and its TX header in row nRX, below the data. With 4
// receivers, row 4, column 2 is the second TX electrode and row 0, column 2 is cell (1, 2).
std::string CrossCableMap::popupText(int row, int col) const {
    const int nRX = static_cast<int>(rxElec.size()), nTX = static_cast<int>(txElec.size());
    if (row == nRX && col == 0)
        return {};
    if (row == nRX && col >= 1 && col <= nTX)
        return "TX electrode: " + intText(txElec[static_cast<std::size_t>(col - 1)]) +
               "\r\nZ(m): " + numberText(txZ[static_cast<std::size_t>(col - 1)]);
    if (col == 0 && row >= 0 && row < nRX)
        return "RX(M) electrode: " + intText(rxElec[static_cast<std::size_t>(row)]) +
               "\r\nZ(m): " + numberText(rxZ[static_cast<std::size_t>(row)]);
    const std::int32_t q = cellQuad(row + 1, col, dipoleLength());
    if (q == 0)
        return {};
    return "Quadrupole: " + intText(q) + "\r\nA B M N: " + electrodesText(q) + "\r\n" + valuesText(q, "\r\n");
}

std::string CrossCableMap::panelText(int row, int col) const {
    const int nRX = static_cast<int>(rxElec.size());
    if (row == nRX || col == 0)
        return popupText(row, col);
    const std::int32_t q = cellQuad(row + 1, col, dipoleLength());
    if (q == 0)
        return "No Data";
    std::string names = electrodesText(q);
    // Splits each cable,number pair so the eight words line up with the eight headings.
    std::replace(names.begin(), names.end(), ',', ' ');
    return "QUADRUPOLE: " + intText(q) + "\r\n\r\ncA A cB B cM M cN N: \r\n" + names + "\r\n\r\n" +
           valuesText(q, "\r\n\r\n");
}

bool CrossCableMap::toggleCell(int row, int col) {
    const std::int32_t q = cellQuad(row + 1, col, dipoleLength());
    if (q == 0)
        return false;
    // The array is grown before the reference is taken, since resizing afterwards could leave it
    // dangling. q cannot exceed nQuad, so the new size covers it.
    if (project_.skipFlag.ub() < project_.nQuad)
        project_.skipFlag.redimPreserve(project_.nQuad);
    auto &flag = project_.skipFlag(q);
    flag = flag == 0 ? 1 : 0;
    return true;
}

std::array<std::string, 3> CrossCableMap::scaleLabels() const {
    const double lo = leadingNumber(minText), hi = leadingNumber(maxText);
    // A V/I label reads as the range boxes do: six significant digits, whose width does not grow with the
    // values' magnitude, so that three of them fit under the colour bar.
    auto text = [&](double v) { return showRho ? fixedText(v, 2) : significantText(v, kRangeDigits); };
    // The arithmetic mean is the right middle label because colourIndex() is linear: bounds 1 and
    // 4 give 2.5.
    return {text(lo), text((lo + hi) / 2), text(hi)};
}

} // namespace qc
