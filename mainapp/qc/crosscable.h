// Cross-cable maps: the data measured between a transmitting (TX) and a receiving (RX) cable as a matrix of
// cells, one per TX electrode and RX electrode, per receiving dipole length; the two palettes, the colour of
// a value, the matrix layout and the texts of the cell information.
#pragma once

#include "mainapp/project/project.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qc {

using Colour = std::uint32_t; // red + 256 green + 65536 blue
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kSkippedGrey = 0x909090;
inline constexpr Colour kMarkerRed = 255;

inline Colour rgb(int r, int g, int b) {
    return static_cast<Colour>(r) + 256u * static_cast<Colour>(g) + 65536u * static_cast<Colour>(b);
}

// The palette of the cross-cable maps: entries 0..255 stand for palette entries 1..256; "RAINBOW" exactly,
// else the red-blue palette.
std::array<Colour, 256> colourMap(const std::string &name);
// The palette entry (1..256) of a value between the bounds.
int colourIndex(float upper, float lower, float value);

inline const std::vector<std::string> &arrayTypes() {
    static const std::vector<std::string> kItems{"Pole-dipole", "Dipole-dipole", "Pole-pole"};
    return kItems;
}

// The form's matrix and selection.
// What building the cross-cable maps gave.
enum class CrossCableBuild {
    Built,
    NoCableChosen, // a box still reads "Cable"
    NoElectrodes,  // a chosen cable has no electrode
};

class CrossCableMap {
public:
    explicit CrossCableMap(Project &project);

    std::string tx = "Cable", rx = "Cable";
    std::string arrayType = "Pole-dipole";
    bool numerical = false;
    bool showRho = false; // "App. Resistivity", else "V/I"
    std::string dipoleText = "1";
    std::vector<std::string> dipoleList{"1"};
    // The range the colours read (minText, maxText), what the range boxes show of it (six significant
    // digits of a V/I range) and the labels under them.
    std::string minText, maxText, minShown, maxShown, minLabel, maxLabel;
    std::string palette = "RAINBOW";
    void setPalette(const std::string &name);
    const std::array<Colour, 256> &colours() const { return colours_; }
    bool colourScale = false;

    std::vector<std::int32_t> txElec, rxElec; // display order, positions from 0
    std::vector<double> txZ, rxZ;
    int nDip = 0;
    double minVI = 0, maxVI = 0, minRho = 0, maxRho = 0;
    bool built = false;

    // The cable lists of both boxes ("Cable" first).
    std::vector<std::string> cableList() const;
    // A new selection: the cells are discarded.
    void newSelection();
    // Builds the maps (Built too when they were built already).
    CrossCableBuild build();
    // The range boxes from the stored range of the chosen quantity.
    void fillRangeBoxes();
    // The range as the boxes read: a box that still shows the filled range keeps its every digit.
    void readRangeBoxes(const std::string &minBox, const std::string &maxBox);

    // The dipole length read from its box; -1 when it lies outside the built layers.
    int dipoleLength() const;
    // The quadrupole of cell (RX position r, TX position c), both from 1, in the given layer; 0 when none or
    // outside the matrix.
    std::int32_t cellQuad(int r, int c, int d) const;
    double cellValue(int r, int c, int d) const;
    // The painted colour of a cell with the boxes' range and the current palette.
    Colour cellColour(int r, int c) const;
    // The colour-bar title the painting leaves.
    std::string scaleTitle() const;

    // Texts of the cell interaction. Rows r 0..nRX-1 and columns c 1..nTX are data cells; column 0 holds
    // the RX markers, row nRX the TX markers.
    std::string popupText(int row, int col) const;
    std::string panelText(int row, int col) const;
    // The double-click: toggles the cell's quadrupole; false when the cell holds none.
    bool toggleCell(int row, int col);
    // The colour-bar value labels: the lower bound, the middle and the upper bound of the range, with six
    // significant digits for V/I as in the range boxes, with two decimals for apparent resistivity.
    std::array<std::string, 3> scaleLabels() const;

private:
    struct Cell {
        double vi = 0, rho = 0;
        std::int32_t quad = 0;
    };
    Cell *cell(int r, int c, int d);
    const Cell *cell(int r, int c, int d) const;
    std::string valuesText(std::int32_t q, const std::string &sep) const;
    std::string electrodesText(std::int32_t q) const;

    Project &project_;
    std::vector<Cell> cells_; // (rx 1..nRX, tx 1..nTX, dipole 1..nDip)
    std::vector<double> geomK_;
    std::array<Colour, 256> colours_;
    std::string filledMin_, filledMax_; // the range as filled, every digit
};

} // namespace qc
