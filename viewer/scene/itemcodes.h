// The codes the scene's items and their add operations share with the viewer scripts, free of VTK so that
// the script interpreter and writer read them too.
#pragma once

#include <array>
#include <string>

// How a section draws the model: filled contour bands cut at the ends of the colour scale or not, the
// cells' own colours, or the colours interpolated at the nodes.
enum class SectionMode { ContoursClipped, ContoursUnclipped, CellScalars, NodeScalars };

// A section as it is asked for, from a script line, the insert dialog or a test, down to the scene's list:
// its name, the plane through `origin` normal to `normal`, and how it draws.
struct SectionSpec {
    std::string name;
    std::array<float, 3> origin{}, normal{};
    SectionMode mode = SectionMode::ContoursClipped;
    int opacity = 10; // tenths
    bool showLines = true, showValues = false;
};

// What an add operation did with the new item.
enum class ItemResult {
    Done,       // added
    NoDocument, // no document is open
    ListFull,   // the list holds its most items
    NameInUse,  // an item of the list has that name (or text)
    NoData      // the document holds no data to build the item on
};
