// Where the import workspace's panels go for a window size: the rule applied on every resize, in twips (15
// to a pixel), from the panels' design places. Every computed size and place stays non-negative however
// small the window is made.
#pragma once

#include <map>
#include <string>

namespace fieldimport {

struct Box {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Box &) const = default;
};

// The design place of every control the layout reads or moves (by control name, as in the window), each in
// its container's coordinates.
std::map<std::string, Box> designPlaces();

struct LayoutInput {
    double width = 0, height = 0;  // the window's inner size
    bool sensitivityShown = false; // the sensitivity panel is visible
    bool quadListShown = false;    // "Quad. List" is ticked
};

// The places after the resize rule; controls the rule does not name keep their design place. The 3D drawing
// bounds are "CoordPicBounds" (left, top, right - left, bottom - top), whole numbers in pixels of the
// picture.
std::map<std::string, Box> importLayout(const LayoutInput &input);

} // namespace fieldimport
