// The colour scale of the 3D pseudo-plot: the 256-entry rainbow table, the colour of a value between the
// two limits (logarithmic resistivity or linear chargeability), the limit boxes with their rules, and the
// layout of the colour bar along the lower edge of the picture.
#pragma once

#include "mainapp/view3d/records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace view3d {

// A colour: red in the lowest byte, then green, then blue.
using Colour = std::uint32_t;
inline constexpr Colour rgb(int r, int g, int b) {
    return static_cast<Colour>(r) | static_cast<Colour>(g) << 8 | static_cast<Colour>(b) << 16;
}
inline constexpr int red(Colour c) {
    return c & 0xFF;
}
inline constexpr int green(Colour c) {
    return (c >> 8) & 0xFF;
}
inline constexpr int blue(Colour c) {
    return (c >> 16) & 0xFF;
}

// The system's window-text colour, for markers that have no place on the scale.
inline constexpr Colour kWindowTextColour = rgb(0, 0, 0);

// The colour table: violet, blue, cyan, green, yellow, red; entry k (1..256) at index k - 1.
const std::array<Colour, 256> &colourMap();

// The table entry of value between minimum and maximum (1-based), clamped to 1..256; entry 1
// when the limits are equal or the value is not a number.
int colourIndex(float maximum, float minimum, float value);
Colour colourOf(float maximum, float minimum, float value);

// The quantity shown, the limits in the units of the scale (ln of the resistivity, or the chargeability) and
// the texts of the two limit boxes. Every text written into a box goes through the box's rule.
class ColourScale {
public:
    bool ipMode() const { return ipMode_; }
    float minimum() const { return min_; }
    float maximum() const { return max_; }
    const std::string &minText() const { return minText_; }
    const std::string &maxText() const { return maxText_; }

    // A text typed into (or written to) the minimum or maximum box.
    void setMinText(const std::string &text);
    void setMaxText(const std::string &text);
    // Enter in a box: the change rule again (the maximum box's in IP mode too). The caller redraws.
    void enterMin();
    void enterMax();
    // Resistivity or IP chosen: the limits from the data ranges of the plot.
    void selectRho(const PseudoPlot &plot);
    void selectIP(const PseudoPlot &plot);
    // The limits after a build: the boxes show the range and the limits take the exact logarithms.
    void afterBuild(const PseudoPlot &plot);

    // The marker colour of a record (window text for a resistivity that is not positive).
    Colour markerColour(const GraphicRecord &r) const;

private:
    bool ipMode_ = false;
    float min_ = 0, max_ = 0;
    std::string minText_, maxText_;
};

// The colour bar as drawn: bands, ticks and texts in pixels.
struct ColourBar {
    struct Band {
        double left, top, right, bottom;
        Colour colour;
    };
    struct Tick {
        double x, top, bottom;
    };
    struct Text {
        std::string text;
        double left, top;
    };
    std::vector<Band> bands;
    std::vector<Tick> ticks;
    std::vector<Text> texts; // five values, the unit, the title
    Colour ink = rgb(0, 0, 128);
};

// The colour bar for a picture of height h and width w with its scale left and top; textWidth
// gives a text's width in pixels in the picture's font.
ColourBar colourBar(const ColourScale &scale, double h, double w, double left, double top,
                    const std::function<double(const std::string &)> &textWidth);

} // namespace view3d
