/*
 * Turns values into colours and lays out the legend for them. A value goes from markerColour,
 * which takes its logarithm in resistivity mode, through colourOf and colourIndex to an entry of
 * the table behind colourMap. Markers and colour bar read the same two limits of ColourScale, so
 * they agree as long as the limits are in the unit of the current mode. The mode has to be set
 * before a box text is written, because the setters branch on it.
 */
#include "mainapp/view3d/colours.h"

#include "mainapp/project/numbers.h"
#include "mainapp/view3d/displaytext.h"

#include <cmath>

namespace view3d {

namespace {

// Goes evenly from the first value at step 0 to the second at step == steps, which must not be
// zero. ramp(120, 3, 14, 27) is 120 - 60.67, rounded to 59.
int ramp(int from, int to, int step, int steps) {
    return static_cast<int>(std::lround(from + (to - from) * static_cast<double>(step) / steps));
}

std::array<Colour, 256> makeMap() {
    std::array<Colour, 256> map{};
    for (int k = 1; k <= 256; ++k) {
        Colour c;
        if (k <= 28)
            c = rgb(ramp(120, 3, k - 1, 27), 0, 254);
        else if (k <= 85)
            c = rgb(0, ramp(6, 249, k - 29, 56), 254);
        else if (k <= 142)
            c = rgb(0, k == 142 ? 255 : 254, ramp(250, 4, k - 86, 56));
        else if (k <= 199)
            c = rgb(ramp(5, 249, k - 143, 56), 255, 0);
        else
            c = rgb(255, ramp(252, 9, k - 200, 56), 0);
        map[static_cast<std::size_t>(k - 1)] = c;
    }
    return map;
}

} // namespace

const std::array<Colour, 256> &colourMap() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto kMap = makeMap();
    return kMap;
}

int colourIndex(float maximum, float minimum, float value) {
    const double span = static_cast<double>(maximum) - minimum;
    if (span == 0)
        return 1;
    // Halves go to even. Reversed limits work because both signs flip: 2.5 with minimum 10 and
    // maximum 0 gives -7.5 * 256 / -10 = 192.
    const double index = std::nearbyint((static_cast<double>(value) - minimum) * 256 / span);
    // NaN would fail both range tests below and reach the integer cast, which is undefined for it.
    if (std::isnan(index))
        return 1;
    // Clamped before any narrowing, so a value far outside the range takes the end entry.
    if (index < 1)
        return 1;
    if (index > 256)
        return 256;
    return static_cast<int>(index);
}

Colour colourOf(float maximum, float minimum, float value) {
    return colourMap()[static_cast<std::size_t>(colourIndex(maximum, minimum, value) - 1)];
}

void ColourScale::setMinText(const std::string &text) {
    minText_ = text;
    // Read before the fallback rewrites minText_, because enterMin passes minText_ itself as the
    // argument.
    const double v = leadingNumber(text);
    if (ipMode_) {
        min_ = static_cast<float>(v);
    } else if (v > 0) {
        min_ = static_cast<float>(std::log(v));
    } else {
        minText_ = "0";
        min_ = 0;
    }
}

void ColourScale::setMaxText(const std::string &text) {
    maxText_ = text;
    // In IP mode only the text changes here; max_ waits for enterMax.
    if (ipMode_)
        return;
    const double v = leadingNumber(text);
    if (v > 0) {
        max_ = static_cast<float>(std::log(v));
    } else {
        maxText_ = "0.01";
        max_ = 0.01f;
    }
}

void ColourScale::enterMin() {
    setMinText(minText_);
}

void ColourScale::enterMax() {
    setMaxText(maxText_);
    if (ipMode_)
        max_ = static_cast<float>(leadingNumber(maxText_));
}

void ColourScale::selectRho(const PseudoPlot &plot) {
    ipMode_ = false;
    min_ = static_cast<float>(std::log(plot.rho.min));
    max_ = static_cast<float>(std::log(plot.rho.max));
    // In this mode the setters derive the limits from the texts, so both end as logarithms of the
    // two-decimal numbers shown.
    setMaxText(patternText(plot.rho.max, "####0.##"));
    setMinText(patternText(plot.rho.min, "####0.##"));
}

void ColourScale::selectIP(const PseudoPlot &plot) {
    ipMode_ = true;
    min_ = plot.ip.min;
    max_ = plot.ip.max;
    // Here max_ stays exact while setMinText rereads min_ from its rounded text: a maximum of
    // 12.345 shows as 12.35 but remains 12.345.
    setMaxText(patternText(plot.ip.max, "####0.##"));
    setMinText(patternText(plot.ip.min, "####0.##"));
}

void ColourScale::afterBuild(const PseudoPlot &plot) {
    if (ipMode_) {
        selectIP(plot);
        return;
    }
    setMinText(patternText(plot.rho.min, "#####0.##"));
    setMaxText(patternText(plot.rho.max, "#####0.##"));
    // Has to follow the setters, which would otherwise replace these exact logarithms with those
    // of the rounded texts.
    min_ = static_cast<float>(std::log(plot.rho.min));
    max_ = static_cast<float>(std::log(plot.rho.max));
}

Colour ColourScale::markerColour(const GraphicRecord &r) const {
    if (ipMode_)
        return colourOf(max_, min_, r.ip);
    if (r.rho > 0)
        return colourOf(max_, min_, static_cast<float>(std::log(r.rho)));
    return kWindowTextColour;
}

ColourBar colourBar(const ColourScale &scale, double h, double w, double left, double top,
                    const std::function<double(const std::string &)> &textWidth) {
    ColourBar bar;
    // The scale spans 0.35 to 0.65 of the width; with w = 1000 and left = 0, entry 1 is at 351.17
    // and entry 256 at 650.
    const auto x = [&](int entry) { return left + (0.35 + 0.3 * entry / 256.0) * w; };
    const auto &map = colourMap();
    for (int e = 1; e <= 255; ++e)
        bar.bands.push_back(
            {x(e), top + 0.91 * h, x(e + 1), top + 0.95 * h, map[static_cast<std::size_t>(e - 1)]});
    for (int e : {1, 65, 129, 193, 256})
        bar.ticks.push_back({x(e), top + 0.93 * h, top + 0.95 * h});
    const double lo = scale.minimum(), hi = scale.maximum(), labelTop = top + 0.95 * h;
    const std::pair<int, double> labels[] = {
        {1, lo}, {64, lo + (hi - lo) / 4}, {128, (lo + hi) / 2}, {192, lo + 3 * (hi - lo) / 4}, {256, hi}};
    for (const auto &[entry, value] : labels) {
        // Resistivity limits are logarithms, so evenly spaced labels grow by a constant factor: 10
        // to 1000 gives 31.6 at the first quarter.
        const std::string text = patternText(scale.ipMode() ? value : std::exp(value), "######0.#");
        bar.texts.push_back({text, x(entry) - textWidth(text) / 2, labelTop});
    }
    const std::string unit = scale.ipMode() ? "[Chargebility]" : "[Ohm * m]";
    bar.texts.push_back({unit, x(1) - 1.5 * textWidth(unit), labelTop});
    const std::string title = scale.ipMode() ? "IP" : "Resistivity";
    bar.texts.push_back({title, x(256) + textWidth(title), labelTop});
    return bar;
}

} // namespace view3d
