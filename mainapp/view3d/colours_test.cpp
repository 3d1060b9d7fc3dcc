#include "mainapp/view3d/colours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace view3d {
namespace {

TEST(ColourScale, TableRunsThroughItsFiveSegments) {
    const auto &map = colourMap();
    struct Entry {
        int k, r, g, b;
    };
    const Entry telling[] = {{1, 120, 0, 254},   {28, 3, 0, 254},  {29, 0, 6, 254},  {85, 0, 249, 254},
                             {86, 0, 254, 250},  {142, 0, 255, 4}, {143, 5, 255, 0}, {199, 249, 255, 0},
                             {200, 255, 252, 0}, {256, 255, 9, 0}};
    for (const auto &e : telling)
        EXPECT_EQ(map[e.k - 1], rgb(e.r, e.g, e.b)) << e.k;
    // Inside a segment one channel moves by 4 or 5 per entry (or repeats next to a double step).
    for (int k = 1; k < 256; ++k) {
        if (k == 28 || k == 85 || k == 142 || k == 199)
            continue;
        const int moved = std::abs(red(map[k]) - red(map[k - 1])) +
                          std::abs(green(map[k]) - green(map[k - 1])) +
                          std::abs(blue(map[k]) - blue(map[k - 1]));
        EXPECT_LE(moved, 10) << k;
    }
}

TEST(ColourScale, ValueToEntry) {
    struct Case {
        float max, min, value;
        int entry;
    };
    const Case cases[] = {
        {10, 0, 0, 1},      // the minimum: index 0 clamped to 1
        {10, 0, 10, 256},   // the maximum
        {10, 0, 5, 128},    // halfway
        {3, 3, 3, 1},       // equal limits
        {10, 0, 1e8f, 256}, // ten million times the range above it
        {10, 0, -1e30f, 1}, // far below
        {10, 0, NAN, 1},    // not a number
        {0, 10, 2.5f, 192}, // reversed limits run the table backwards
    };
    for (const auto &c : cases)
        EXPECT_EQ(colourIndex(c.max, c.min, c.value), c.entry) << c.value;
}

TEST(ColourScale, LimitBoxesAndQuantityOptions) {
    PseudoPlot plot;
    plot.rho = {10, 1000};
    plot.ip = {-2, 12.345f};
    ColourScale scale;
    scale.selectRho(plot);
    EXPECT_EQ(scale.minText(), "10.");
    EXPECT_EQ(scale.maxText(), "1000.");
    EXPECT_FLOAT_EQ(scale.minimum(), std::log(10.0f));
    // Resistivity boxes refuse what has no logarithm.
    scale.setMinText("-3");
    EXPECT_EQ(scale.minText(), "0");
    EXPECT_FLOAT_EQ(scale.minimum(), 0);
    scale.setMaxText("");
    EXPECT_EQ(scale.maxText(), "0.01");
    EXPECT_FLOAT_EQ(scale.maximum(), 0.01f);
    scale.setMaxText("200 ohm");
    EXPECT_FLOAT_EQ(scale.maximum(), std::log(200.0f));
    GraphicRecord r;
    r.rho = 0;
    EXPECT_EQ(scale.markerColour(r), kWindowTextColour);

    // Chargeability: the minimum box follows the text shown, the maximum is taken on Enter only.
    scale.selectIP(plot);
    EXPECT_TRUE(scale.ipMode());
    EXPECT_EQ(scale.maxText(), "12.35");
    EXPECT_FLOAT_EQ(scale.maximum(), 12.345f);
    EXPECT_FLOAT_EQ(scale.minimum(), -2);
    scale.setMaxText("20");
    EXPECT_FLOAT_EQ(scale.maximum(), 12.345f);
    scale.enterMax();
    EXPECT_FLOAT_EQ(scale.maximum(), 20);
    r.ip = 20;
    EXPECT_EQ(scale.markerColour(r), colourMap()[255]);
}

TEST(ColourScale, BarLabelsAreEvenOnTheLogarithmicScale) {
    PseudoPlot plot;
    plot.rho = {10, 1000};
    ColourScale scale;
    scale.selectRho(plot);
    const auto width = [](const std::string &text) { return 6.0 * static_cast<double>(text.size()); };
    const ColourBar bar = colourBar(scale, 200, 1000, 0, 0, width);
    ASSERT_EQ(bar.texts.size(), 7u);
    const char *values[] = {"10.", "31.6", "100.", "316.2", "1000."};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.texts[i].text, values[i]);
    EXPECT_EQ(bar.texts[5].text, "[Ohm * m]");
    EXPECT_EQ(bar.texts[6].text, "Resistivity");
    EXPECT_EQ(bar.bands.size(), 255u);
    EXPECT_NEAR(bar.bands.front().left, 351.17, 0.01);
    EXPECT_NEAR(bar.ticks.back().x, 650, 1e-9);
    EXPECT_NEAR(bar.texts[0].left, bar.ticks.front().x - 9, 1e-9); // centred on its tick
    EXPECT_DOUBLE_EQ(bar.bands.front().top, 182);

    // Equal limits: five equal labels.
    plot.rho = {50, 50};
    scale.selectRho(plot);
    const ColourBar flat = colourBar(scale, 200, 1000, 0, 0, width);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(flat.texts[i].text, flat.texts[0].text);
}

} // namespace
} // namespace view3d
