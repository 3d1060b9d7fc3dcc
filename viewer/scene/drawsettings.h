// What the scene's items read of their document's settings as they draw: the colour scale with its
// lookup table, the displayed range and the electrodes' size setting. The document answers them, so
// that an item keeps no copy that a change could leave behind.
#pragma once

#include <utility>

class vtkLookupTable;

// The colour scales, by their index.
enum ColorScale {
    ScaleLinear = 0,
    ScaleLog10 = 1,
    ScaleLinearRB = 2,
    ScaleInvertedLinear = 3,
    ScaleInvertedLinearRB = 4,
    ScaleUltraJet = 5
};

class DrawSettings {
public:
    virtual int getColorScale() const = 0;
    virtual vtkLookupTable *getCurrentLookupTable() const = 0;
    virtual std::pair<float, float> getRange() const = 0;
    virtual int getElectrodeSize() const = 0;

protected:
    DrawSettings() = default;
    DrawSettings(const DrawSettings &) = default;
    DrawSettings &operator=(const DrawSettings &) = default;
    ~DrawSettings() = default;
};
