/*
 * Carries mesh settings between the text boxes of a panel, the project's settings grid and its
 * three axis arrays, and starts the making of a mesh. refreshPanel fills the panel from the
 * settings; applySettings stores the boxes and builds the axes anew, which discards nodes edited
 * by hand. insertNode and editNode then change the axes directly and set nodesEdited, and makeMesh
 * turns the axes into a mesh and records from that flag whether they were standard. So edits
 * belong after an apply and before makeMesh. Yes/no settings are stored as "1" and "2". Other
 * functions keep the anomaly rows, the background and the topography limits in the same grid.
 */
#include "mainapp/mesh/meshwork.h"

#include "engine/config/rules/keyrules.h"
#include "mainapp/mesh/axes.h"
#include "mainapp/mesh/nodemesh.h"
#include "mainapp/mesh/preview.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/parseline.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/vectors.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace meshitem;

namespace {

const std::string kErrorTitle = std::string(kAppTitle) + " - Error";
// Matches the six decimals that fillNodeTable rounds to: nodes closer than this count as the same
// one when duplicates are merged and when a table cell's text is matched to its node.
constexpr double kNodeTolerance = 1e-6;

std::string itemText(Project &p, int k) {
    return settingValue(p, k);
}
std::string itemNumberText(Project &p, int k) {
    return numberText(leadingNumber(settingValue(p, k)));
}
// Reads the box as a number and writes it back, so that settings hold the program's own spelling
// of a number and not the text as typed.
std::string boxNumber(const std::string &box) {
    return numberText(leadingNumber(box));
}
void refuse(const MeshChannel &channel, const std::string &text) {
    channel.message(text, kErrorTitle, quarvo::PromptIcon::Exclamation);
}

// The plot bounds from the boxes: item 99 and the plotted-region text.
void storePlotBounds(Project &p, MeshPanel &s) {
    std::vector<std::string> boxes{s.xMin, s.xMax, s.yMin, s.yMax};
    if (s.flatZ) {
        boxes.push_back(s.zMin);
        boxes.push_back(s.zMax);
    } else {
        boxes.push_back(s.depth);
    }
    std::vector<double> bounds;
    std::string text;
    for (const auto &box : boxes) {
        bounds.push_back(leadingNumber(box));
        text += (text.empty() ? "" : " ") + numberText(bounds.back());
    }
    setSettingValue(p, kPlotBounds, text);
    s.plot = plottedRegionText(bounds);
}

double roundedToSix(double value) {
    const double r = std::nearbyint(value * 1e6) / 1e6; // halves to even
    // nearbyint keeps the sign of a small negative value, so -0.0000004 would become -0; returning
    // a plain 0 keeps a minus sign out of the node table.
    return r == 0 ? 0 : r;
}

// Axis 1 is x, 2 is y and any other number z. The result refers to the project's own array, so
// callers edit the mesh axes in place.
Array1<double> &axisOf(Project &p, int axis) {
    return axis == 1 ? p.meshX : axis == 2 ? p.meshY : p.meshZ;
}

// Unique and in axis order again: x and y ascending, z descending.
void tidyAxis(Project &p, int axis, bool negated) {
    Array1<double> &v = axisOf(p, axis);
    if (axis == 3 && !negated)
        for (int i = 1; i <= v.ub(); ++i)
            v(i) = -v(i);
    v = distinctWithin(p, v, kNodeTolerance);
    sortAscending(p, v);
    if (axis == 3)
        v = scaledVector(p, v, -1);
}

// Finds the row that holds the number of anomalies; the anomaly rows follow directly below it.
// Callers treat a result below 1 as not found.
int anomalyCountRow(Project &p, bool ip) {
    return findSettingRow(p, p.tables.itemDescription(ip ? kIpAnomalyCount : kResAnomalyCount), 1);
}
int anomalyCount(Project &p, int countRow) {
    return toInt16(leadingNumber(p.settingsGrid->text(countRow, 1)));
}

} // namespace

// Six bounds end in a z pair, any other count in a depth. Missing bounds are shown as 0, so a
// short list cannot read past its end.
std::string plottedRegionText(const std::vector<double> &bounds) {
    auto b = [&](std::size_t i) { return roundedText(i < bounds.size() ? bounds[i] : 0.0); };
    std::string text =
        "Plotted region:\r\nX(m): " + b(0) + " " + b(1) + "\r\nY(m): " + b(2) + " " + b(3) + "\r\n";
    if (bounds.size() == 6)
        return text + "Z(m): " + b(4) + " " + b(5);
    return text + "Depth of inv.(m): " + b(4);
}

// A flat grid switches off the four controls that concern terrain and the flat bottom. Going back
// enables them again, except for UpdateZ, which stays off while the electrodes' own elevations are
// in use.
void chooseGridOption(MeshPanel &s, bool flat) {
    s.flatGrid = flat;
    if (flat) {
        s.topographyEnabled = s.addElecEnabled = s.updateZEnabled = s.flatZEnabled = false;
    } else {
        s.topographyEnabled = s.addElecEnabled = s.flatZEnabled = true;
        s.updateZEnabled = !s.addElec;
    }
}

// Expects the box to hold its new state already and stores it in the settings, together with what
// follows from it. Code that changes a box goes through setCheck, which sets the state first.
void clickCheck(Project &p, MeshPanel &s, MeshCheck check) {
    const auto yesNo = [](bool ticked) { return ticked ? "1" : "2"; };
    switch (check) {
    case MeshCheck::AdaptGrid:
        setSettingValue(p, kAdaptGrid, yesNo(s.adaptGrid));
        break;
    case MeshCheck::UpdateZ:
        setSettingValue(p, kUpdateZSurface, yesNo(s.updateZ));
        break;
    case MeshCheck::AddFlat:
        setSettingValue(p, kAnomaliesOnFlatGrid, yesNo(s.addFlat));
        break;
    case MeshCheck::AddElec:
        setSettingValue(p, kElecInTopography, yesNo(s.addElec));
        // The electrodes' own elevations then shape the terrain: they are not moved onto it.
        s.updateZEnabled = !s.addElec;
        // Ticking this clears UpdateZ and stores that too, through a second call that goes no
        // deeper. Unticking only enables UpdateZ again and does not restore its earlier tick.
        if (s.addElec) {
            s.updateZ = false;
            clickCheck(p, s, MeshCheck::UpdateZ);
        }
        break;
    case MeshCheck::FlatZ:
        // The box that now counts is filled from its setting before storePlotBounds reads it; in
        // the other order the plot bounds would take whatever text was left in it.
        if (s.flatZ)
            s.zMax = itemText(p, kZMax);
        else
            s.depth = itemText(p, kDepthOfInvestigation);
        setSettingValue(p, kFlatBottom, yesNo(s.flatZ));
        storePlotBounds(p, s);
        break;
    }
}

void setCheck(Project &p, MeshPanel &s, MeshCheck check, bool ticked) {
    bool &box = check == MeshCheck::AdaptGrid ? s.adaptGrid
                : check == MeshCheck::UpdateZ ? s.updateZ
                : check == MeshCheck::AddFlat ? s.addFlat
                : check == MeshCheck::AddElec ? s.addElec
                                              : s.flatZ;
    // An unchanged box must not count as a click: for FlatZ that would overwrite the stored plot
    // bounds with the box limits at each refresh.
    if (box == ticked)
        return;
    box = ticked;
    clickCheck(p, s, check);
}

// Returns false at the first yes/no item without a whole number, or when the plot bounds hold more
// than six numbers; what was filled until then stays in the panel. It can also write settings,
// because a box that changes here goes through clickCheck.
bool refreshPanel(Project &p, MeshPanel &s) {
    double value = 0;
    // A yes/no item (and the grid item) must hold a number; equal to 1 means yes.
    const auto yes = [&](int k, bool &out) {
        if (!itemWholeNumber(p, k, value))
            return false;
        out = value == 1;
        return true;
    };
    bool flat = false, on = false;
    if (!yes(kFlatGrid, flat))
        return false;
    if (s.flatGrid != flat)
        chooseGridOption(s, flat);
    // Set even if the grid option did not change, since chooseGridOption runs on a change only.
    s.topographyEnabled = s.addElecEnabled = s.updateZEnabled = !flat;

    if (!yes(kElecInTopography, on))
        return false;
    // Has to come before UpdateZ: when this ticks the box, clickCheck stores "2" for UpdateZ, and
    // the read below then finds that value instead of an outdated one.
    setCheck(p, s, MeshCheck::AddElec, on);
    // clickCheck enables UpdateZ whenever the electrode box is cleared, without looking at the
    // grid option; this switches it off again for a flat grid.
    s.updateZEnabled = on ? false : s.topographyEnabled;
    if (!yes(kUpdateZSurface, on))
        return false;
    setCheck(p, s, MeshCheck::UpdateZ, on);
    if (!yes(kAdaptGrid, on))
        return false;
    setCheck(p, s, MeshCheck::AdaptGrid, on);

    // The limit boxes are filled before the FlatZ check further down, because a change of that box
    // stores the plot bounds from them.
    s.sizeX = itemNumberText(p, kCellX);
    s.sizeY = itemNumberText(p, kCellY);
    s.sizeZ = itemNumberText(p, kCellZ);
    s.xMin = itemNumberText(p, kXMin);
    s.xMax = itemNumberText(p, kXMax);
    s.yMin = itemNumberText(p, kYMin);
    s.yMax = itemNumberText(p, kYMax);
    s.zMin = itemNumberText(p, kZMin);
    for (std::size_t i = 0; i < kPadItems.size(); ++i)
        s.pads[i] = itemText(p, kPadItems[i]);

    if (!yes(kFlatBottom, on))
        return false;
    setCheck(p, s, MeshCheck::FlatZ, on);
    // Read again here because clickCheck fills this box only when the tick changes.
    if (on)
        s.zMax = itemText(p, kZMax);
    else
        s.depth = itemText(p, kDepthOfInvestigation);

    s.bkRho = itemText(p, kBackgroundRes);
    s.bkIP = itemText(p, kBackgroundIp);
    if (!yes(kAnomaliesOnFlatGrid, on))
        return false;
    setCheck(p, s, MeshCheck::AddFlat, on);

    LineParser tokens;
    tokens.addLine(itemText(p, kPlotBounds));
    if (tokens.tokenCount() > 6)
        return false;
    std::vector<double> bounds;
    for (int t = 1; t <= tokens.tokenCount(); ++t)
        bounds.push_back(leadingNumber(tokens.token(t)));
    // Exactly six numbers are a z pair. Any shorter list is padded with zeros to five, so the
    // indexes 0 to 4 below exist even for an empty setting: "0 10" shows Y as 0 to 0 and a depth
    // of 0.
    const bool zPair = bounds.size() == 6;
    bounds.resize(zPair ? 6 : 5, 0.0);
    s.plot = plottedRegionText(bounds);
    s.forX = "X(m): " + roundedText(bounds[0]) + " " + roundedText(bounds[1]);
    s.forY = "Y(m): " + roundedText(bounds[2]) + " " + roundedText(bounds[3]);
    s.forZ = zPair ? "Z(m): " + roundedText(bounds[4]) + " " + roundedText(bounds[5])
                   : "Depth of inv.(m): " + roundedText(bounds[4]);
    return true;
}

// Stores the boxes in the settings first and then builds the axes from the settings, so a box that
// was refused falls back to its previous setting and the rest still takes effect. Unreadable pads
// end the apply at once: the settings stored before them remain, and result.axes stays unset.
ApplyResult applySettings(Project &p, MeshPanel &s, MeshWorkState &state, const MeshChannel &channel) {
    ApplyResult result;
    // The axes are about to be rebuilt from the settings, so nodes edited by hand no longer count.
    state.nodesEdited = false;
    const std::array<std::pair<int, std::string *>, 3> sizes{
        {{kCellX, &s.sizeX}, {kCellY, &s.sizeY}, {kCellZ, &s.sizeZ}}};
    const char *names[] = {" X cell Size!", " Y cell Size!", " Z cell Size!"};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double size = leadingNumber(*sizes[i].second);
        // A size of 0 or less is reported and its box gets the stored size back; the loop goes on
        // with the other axes.
        if (size > 0) {
            setSettingValue(p, sizes[i].first, numberText(size));
        } else {
            refuse(channel, std::string("Only positive values allowed for") + names[i]);
            *sizes[i].second = itemText(p, sizes[i].first);
        }
    }
    setSettingValue(p, kXMin, boxNumber(s.xMin));
    setSettingValue(p, kXMax, boxNumber(s.xMax));
    setSettingValue(p, kYMin, boxNumber(s.yMin));
    setSettingValue(p, kYMax, boxNumber(s.yMax));
    // Only the values of the chosen bottom are stored. The depth setting survives while the flat
    // bottom is in use, and the z limits survive the other way round.
    if (s.flatZ) {
        setSettingValue(p, kFlatBottom, "1");
        setSettingValue(p, kZMin, boxNumber(s.zMin));
        setSettingValue(p, kZMax, boxNumber(s.zMax));
    } else {
        setSettingValue(p, kFlatBottom, "2");
        setSettingValue(p, kDepthOfInvestigation, boxNumber(s.depth));
    }
    storePlotBounds(p, s);

    for (std::size_t i = 0; i < kPadItems.size(); ++i) {
        // The pads read as the configuration reader and the settings editor read a pad list: whole numbers of
        // 0 or more, of any size (their reach is the axes' to check).
        const Array1<double> pads = numbersOfText(p, s.pads[i]);
        // An unallocated array means the text could not be parsed, which differs from an empty
        // list: that one is allocated with no entries, passes the checks and leaves the setting as
        // it was.
        if (!pads.allocated()) {
            // The parser has said why, and the apply ends here.
            p.logError(kErrorNumber, "cmdApplySet_Click", "Error: the background cell pads cannot be read.");
            return result;
        }
        bool negative = false, fraction = false;
        for (int j = 1; j <= pads.ub(); ++j) {
            negative = negative || pads(j) < 0;
            fraction = fraction || !isWholeCount(pads(j));
        }
        // One bad pad refuses its whole list, and the box gets the stored list back. If a list has
        // both faults, the message about whole values is shown.
        if (negative || fraction) {
            refuse(channel, fraction ? "Only whole values allowed for background cell pads!"
                                     : "Only positive values allowed for background cell pads!");
            s.pads[i] = itemText(p, kPadItems[i]);
        } else if (pads.ub() >= 1) {
            setSettingValue(p, kPadItems[i], s.pads[i]);
        }
    }
    setSettingValue(p, kFlatGrid, s.flatGrid ? "1" : "2");
    s.zAxisSelectable = s.flatGrid;
    setSettingValue(p, kElecInTopography, s.addElec ? "1" : "2");
    setSettingValue(p, kUpdateZSurface, s.updateZ ? "1" : "2");
    setSettingValue(p, kAdaptGrid, s.adaptGrid ? "1" : "2");

    // The old axes go first, so a failed build cannot leave axes of earlier settings that look
    // like the result of these.
    clearMeshAxes(p);
    result.axes = buildMeshAxes(p);
    if (result.axes == AxesResult::Built) {
        // Counted in 64 bits, since 2000 nodes on each axis make 8,000,000,000, more than 32 bits
        // hold. Blocks lie between nodes: 3 x 3 x 3 nodes are 27 nodes and 8 blocks.
        const std::int64_t nx = p.meshX.ub(), ny = p.meshY.ub(), nz = p.meshZ.ub();
        result.nodes = "Nodes: " + std::to_string(nx * ny * nz);
        result.blocks = "Blocks: " + std::to_string((nx - 1) * (ny - 1) * (nz - 1));
        // Too many nodes is just reported to the caller; the axes stay and the mesh can still be
        // made.
        result.tooMany = nx * ny * nz > kRedNodeCount;
        state.makeMeshShown = true;
    } else if (result.axes == AxesResult::BadBox) {
        refuse(channel, "Bad definition of foreground region limits!");
    } else if (result.axes == AxesResult::BadCellSize) {
        refuse(channel, "Mesh size should be positive!");
    } else if (result.axes == AxesResult::TooLarge || result.axes == AxesResult::PadsTooFar ||
               result.axes == AxesResult::BoxTooFar) {
        refuse(channel, axesResultText(*result.axes));
    }
    return result;
}

// Sorts the axis into columns by its place relative to the foreground box. It also rounds the axis
// itself to six decimals, so the text of a cell leads back to its node when editNode looks for it.
// Each column fills from the top and unused cells stay blank: x nodes -1, 0, 1, 2 with a box from
// 0 to 1 give -1 in the first column, 0 and 1 in the second and 2 in the third.
NodeTable fillNodeTable(Project &p, int axis) {
    Array1<double> &v = axisOf(p, axis);
    NodeTable table;
    table.columns = axis == 3 ? 2 : 3;
    const int n = std::max(0, v.ub());
    table.rows.assign(static_cast<std::size_t>(n), std::vector<std::string>(table.columns));
    const auto &box = p.foregroundBox;
    std::size_t next1 = 0, next2 = 0;
    for (int i = 1; i <= n; ++i) {
        v(i) = roundedToSix(v(i));
        const std::string text = numberText(v(i));
        const std::size_t row = static_cast<std::size_t>(i - 1);
        if (axis == 3) {
            // z runs downwards, so nodes at or above the lower limit come first and their row
            // equals their place on the axis; the deeper ones need a row counter of their own.
            if (v(i) >= box[4])
                table.rows[row][0] = text;
            else
                table.rows[next1++][1] = text;
            continue;
        }
        const double lo = axis == 1 ? box[0] : box[2], hi = axis == 1 ? box[1] : box[3];
        if (v(i) < lo)
            table.rows[row][0] = text;
        else if (v(i) <= hi + kNodeTolerance)
            table.rows[next1++][1] = text;
        else
            table.rows[next2++][2] = text;
    }
    return table;
}

// Adds the node at the end and lets tidyAxis put it in order. A value within the tolerance of an
// existing node is merged with it, and the call still returns true. The foreground limits are not
// checked here, unlike in editNode; an empty text changes nothing and returns false.
bool insertNode(Project &p, MeshWorkState &state, int axis, const std::string &text) {
    if (text.empty())
        return false;
    Array1<double> &v = axisOf(p, axis);
    const int n = std::max(0, v.ub());
    v.redimPreserve(n + 1);
    v(n + 1) = leadingNumber(text);
    tidyAxis(p, axis, /*negated=*/false);
    state.nodesEdited = true;
    return true;
}

// Finds the node by the value of its old text, not by its row, and returns a refusal to show or an
// empty string. An empty new text deletes: the node takes the value of another node, and tidyAxis
// merges the two. A new value has to stay in the column it was typed in, because the columns are
// bounded by the foreground limits in the settings.
std::string editNode(Project &p, MeshWorkState &state, int axis, int column, const std::string &oldText,
                     const std::string &newText) {
    state.nodesEdited = true;
    const double v = leadingNumber(newText), w = leadingNumber(oldText);
    const bool deleting = newText.empty();
    Array1<double> &m = axisOf(p, axis);
    const int n = m.ub();
    if (axis == 3) {
        const double zMin = itemNumber(p, kZMin);
        if (!deleting && ((column == 0 && v < zMin) || (column == 1 && v >= zMin)))
            return "You have to change the depth of investigation to insert this nodal value!";
        // Runs over the whole axis without stopping at the match, since each node also changes
        // sign for the descending sort. The last node is negated in the final pass, so m(n) still
        // has its own sign when a deleted node copies it.
        for (int i = 1; i <= n; ++i) {
            if (std::abs(m(i) - w) < kNodeTolerance)
                m(i) = deleting ? m(n) : v;
            m(i) = -m(i);
        }
        tidyAxis(p, axis, /*negated=*/true);
        return {};
    }
    const double lo = itemNumber(p, axis == 1 ? kXMin : kYMin), hi = itemNumber(p, axis == 1 ? kXMax : kYMax);
    // With limits 0 and 2 the first column takes values below 0, the second 0 to 2 with both ends,
    // and the third values above 2.
    if (!deleting &&
        ((column == 0 && v >= lo) || (column == 1 && (v < lo || v > hi)) || (column == 2 && v <= hi)))
        return std::string("You have to change ") + (axis == 1 ? "X" : "Y") +
               " foreground grid bounds to insert this nodal value!";
    for (int i = 1; i <= n; ++i)
        if (std::abs(m(i) - w) < kNodeTolerance) {
            m(i) = deleting ? m(1) : v;
            break;
        }
    tidyAxis(p, axis, /*negated=*/false);
    return {};
}

std::string applyBackground(Project &p, const std::string &rho, const std::string &ip) {
    // Both values are checked before either is stored, so a negative one leaves both settings as
    // they were. An empty text means no change, and 0 is accepted.
    if (leadingNumber(rho) < 0 || leadingNumber(ip) < 0)
        return "Negative value for background!";
    if (!rho.empty())
        setSettingValue(p, kBackgroundRes, boxNumber(rho));
    if (!ip.empty())
        setSettingValue(p, kBackgroundIp, boxNumber(ip));
    return {};
}

std::vector<std::vector<std::string>> anomalyRows(Project &p, bool ip) {
    std::vector<std::vector<std::string>> rows;
    const int countRow = anomalyCountRow(p, ip);
    if (countRow < 1)
        return rows;
    const int k = anomalyCount(p, countRow);
    const quarvo::Grid &grid = *p.settingsGrid;
    // The stored count decides how many rows are read, but the loop also ends with the grid, so a
    // count larger than the rows present does no harm.
    for (int i = 1; i <= k && countRow + i < grid.rows(); ++i) {
        LineParser tokens;
        tokens.addLine(grid.text(countRow + i, 1));
        std::vector<std::string> cells(8);
        // The eight columns hold the box, the value and the radius; further numbers are not shown.
        for (int t = 1; t <= std::min(tokens.tokenCount(), 8); ++t)
            cells[static_cast<std::size_t>(t - 1)] = std::string(tokens.token(t));
        rows.push_back(std::move(cells));
    }
    return rows;
}

void deleteAnomaly(Project &p, bool ip, int r) {
    // r counts from 1 below the count row. A number beyond the count or beyond the grid is
    // ignored, so the count is lowered only when there is a row to remove.
    const int countRow = anomalyCountRow(p, ip);
    if (countRow < 1 || r < 1 || r > anomalyCount(p, countRow) || countRow + r >= p.settingsGrid->rows())
        return;
    // text and setText without a position work on the current cell, so the count cell has to be
    // selected before it is read and lowered.
    p.settingsGrid->setCurrent(countRow, 1);
    p.settingsGrid->setText(numberText(leadingNumber(p.settingsGrid->text()) - 1));
    p.settingsGrid->removeRow(countRow + r);
}

// Both anomalies are checked before either is inserted, so a refused IP value does not leave a
// resistivity row behind. An empty value text means that kind is not wanted; a resistivity has to
// be above 0, while an IP value may be 0.
InsertResult insertAnomaly(Project &p, const AnomalyBoxes &b, bool surveyDesign) {
    InsertResult result;
    const double x1 = leadingNumber(b.x1), x2 = leadingNumber(b.x2), y1 = leadingNumber(b.y1),
                 y2 = leadingNumber(b.y2), z1 = leadingNumber(b.z1), z2 = leadingNumber(b.z2);
    const bool badBox = x1 >= x2 || y1 >= y2 || z1 >= z2;
    if (!b.rho.empty()) {
        if (badBox || !(leadingNumber(b.rho) > 0)) {
            result.refusal = "Bad limits or negative value for resistivity anomaly!";
            return result;
        }
        if (leadingNumber(b.radius) < 0) {
            result.refusal = "Negative value for radius!";
            return result;
        }
        // The engine takes a radius only for a borehole, whose limits extend along exactly one axis; the
        // limits here extend along all three, so a radius would make a row the engine refuses.
        if (leadingNumber(b.radius) > 0 &&
            keyrules::radiusRefusal({x1, x2, y1, y2, z1, z2}, leadingNumber(b.radius))) {
            result.refusal = "Only 1D borehole allowed for resistivity anomaly!";
            return result;
        }
    }
    if (!b.ip.empty() && (badBox || leadingNumber(b.ip) < 0)) {
        result.refusal = "Bad limits or negative value for IP anomaly!";
        return result;
    }
    std::string box;
    for (double value : {x1, x2, y1, y2, z1, z2})
        box += numberText(value) + " ";
    const auto insert = [&](bool ip, const std::string &text) {
        // Looked up on each call, because the resistivity row inserted first can push the IP count
        // row down by one. The new row goes below the existing ones: with the count in row 10 and
        // two anomalies present, it becomes row 13.
        const int countRow = anomalyCountRow(p, ip);
        const int k = anomalyCount(p, countRow) + 1;
        p.settingsGrid->setCurrent(countRow, 1);
        p.settingsGrid->setText(numberText(k));
        p.settingsGrid->insertRow(
            countRow + k,
            std::vector<std::string>{p.tables.itemDescription(ip ? kIpAnomaly : kResAnomaly), text});
        p.settingsGrid->setCurrent(countRow + k, 1);
    };
    if (!b.rho.empty()) {
        // Written in the order anomalyRows reads: six limits, the value, then a radius if there is
        // one.
        std::string text = box + numberText(leadingNumber(b.rho));
        if (leadingNumber(b.radius) > 0)
            text += " " + numberText(leadingNumber(b.radius));
        insert(/*ip=*/false, text);
    }
    if (!b.ip.empty()) {
        insert(/*ip=*/true, box + numberText(leadingNumber(b.ip)));
        result.showIP = true;
        if (surveyDesign) {
            setSettingValue(p, item::kModelIp, "1");
            p.modelIp = true;
        }
    }
    return result;
}

// Moves the z limits apart where the terrain lies outside them and never closer together: limits
// -2 and 0 with a point at 3 become -2 and 3. The loop is held to the array's end as well as to
// nTopo. Afterwards the grid is marked as not flat.
void widenToTopography(Project &p) {
    double zMin = leadingNumber(settingValue(p, kZMin)), zMax = leadingNumber(settingValue(p, kZMax));
    for (int i = 1; i <= p.topoZ.ub() && i <= p.nTopo; ++i) {
        zMin = std::min(zMin, p.topoZ(i));
        zMax = std::max(zMax, p.topoZ(i));
    }
    setSettingValue(p, kZMin, numberText(zMin));
    setSettingValue(p, kZMax, numberText(zMax));
    // The plot bounds hold a z pair only with a flat bottom, so only then do the new limits go
    // into them; a list ending in a depth stays as it is.
    if (leadingNumber(settingValue(p, kFlatBottom)) == 1) {
        LineParser bounds;
        bounds.addLine(settingValue(p, kPlotBounds));
        std::string text;
        // Fewer than four bounds repeat the last one.
        for (int t = 1; t <= 4; ++t)
            text += roundedText(leadingNumber(bounds.token(std::min(t, bounds.tokenCount())))) + " ";
        setSettingValue(p, kPlotBounds, text + numberText(zMin) + " " + numberText(zMax));
    }
    setSettingValue(p, kFlatGrid, "2");
}

// Picks which logged errors are shown to the user. The first is known by its beginning, the other
// three must match in full and are passed on as they are; for any other text the result is empty,
// meaning no message.
std::string topographyLoadMessage(const std::string &loggedError) {
    if (loggedError.rfind("Error: #topo_end", 0) == 0)
        return "Warning: critical error reading configuration.";
    if (loggedError == "Error: No configuration tags found." ||
        loggedError == "Error: no topography found in this file." ||
        loggedError == "Error: topography not loaded.")
        return loggedError;
    return {};
}

namespace {

// A side of the foreground in plan with its pad list.
struct PadSide {
    const char *name;  // "+X", "-X", "-Y", "+Y"
    int item;          // the pad list's settings item
    int coordinate;    // ElectrodeTable::kX or kY
    int outwards;      // +1 beyond the maximum, -1 below the minimum
    double edge, cell; // the foreground's edge on this side and the interior cell size across it
};

// Why a side's pads are long: the remote electrode beyond it, the pads it holds and how far they reach.
std::string remotePadsCause(Project &p, const PadSide &side, const std::vector<double> &pads) {
    const int defaultCount = std::max(numbersOfText(p, p.tables.itemDefault(side.item)).ub(), 0);
    // A list no longer than the default was not stretched, so no cause is given. It also ensures
    // that pads has an entry when the largest is taken below.
    if (pads.size() <= static_cast<std::size_t>(defaultCount))
        return {};
    for (int e = 1; e <= p.nElec; ++e) {
        // Multiplying by outwards lets one test serve both directions: at an edge of 0 on the -X
        // side, a pole at -500 gives (-500 - 0) * -1 = 500, which is beyond it. The first such
        // pole is the one named.
        if (!isRemoteElectrodeType(p.elecType(e)) ||
            (p.electrodes.coordinate(e, side.coordinate) - side.edge) * side.outwards <= 0)
            continue;
        const char *axis = side.coordinate == ElectrodeTable::kX ? "x" : "y";
        // The longest pad counts cells from the edge: edge 0, cell size 1 and a longest pad of 600
        // on the -X side reach x = -600.
        const double reach =
            side.edge + side.outwards * side.cell * *std::max_element(pads.begin(), pads.end());
        return "The remote pole at x = " + roundedText(p.electrodes.x(e)) +
               " m, y = " + roundedText(p.electrodes.y(e)) + " m lies beyond the " + side.name +
               " side of the foreground, and the pads on that side reach out to it: \"" +
               p.tables.itemDescription(side.item) + "\" holds " + std::to_string(pads.size()) +
               " pads, out to " + axis + " = " + roundedText(reach) +
               " m. Shorten that pad list in the mesh settings to make the mesh smaller; the remote pole "
               "then lies outside the mesh.";
    }
    return {};
}

} // namespace

std::string largeMeshQuestion(Project &p, std::int64_t nodes) {
    std::string text =
        "The mesh will have " + std::to_string(nodes) + " nodes, far beyond the " +
        std::to_string(kRedNodeCount) +
        " nodes above which the node count is shown in red. Making it may take a long time and much memory.";
    const AxisSettings s = readAxisSettings(p);
    // Each side is paired with a pointer to its pad list in s, which must therefore stay alive
    // until the loop below is done.
    const std::array<std::pair<PadSide, const std::vector<double> *>, 4> sides{{
        {{"+X", kPadsXMax, ElectrodeTable::kX, +1, s.box[1], s.dx}, &s.padsXMax},
        {{"-X", kPadsXMin, ElectrodeTable::kX, -1, s.box[0], s.dx}, &s.padsXMin},
        {{"-Y", kPadsYMin, ElectrodeTable::kY, -1, s.box[2], s.dy}, &s.padsYMin},
        {{"+Y", kPadsYMax, ElectrodeTable::kY, +1, s.box[3], s.dy}, &s.padsYMax},
    }};
    std::string causes;
    for (const auto &[side, pads] : sides)
        if (const std::string cause = remotePadsCause(p, side, *pads); !cause.empty())
            causes += "\r\n\r\n" + cause;
    if (causes.empty())
        return text + " Make the mesh anyway?";
    return text + causes + "\r\n\r\nMake the mesh anyway?";
}

// Asks its questions before touching anything: first about a very large mesh, then about replacing
// a mesh that is present. A No to either returns Declined with the old mesh still marked as
// present. It uses the axes as they are, including nodes edited since the last apply.
MakeMeshOutcome makeMesh(Project &p, MeshWorkState &state, const MeshChannel &channel) {
    // The first factor is 64 bits wide, so the whole product is. An axis that has not been built
    // counts as 0 nodes and raises no question about size.
    const std::int64_t nodes =
        std::int64_t{std::max(p.meshX.ub(), 0)} * std::max(p.meshY.ub(), 0) * std::max(p.meshZ.ub(), 0);
    if (nodes > kFarBeyondRedFactor * kRedNodeCount &&
        channel.message(largeMeshQuestion(p, nodes), std::string(kAppTitle) + " - Warning",
                        {quarvo::PromptButtons::YesNo, quarvo::PromptIcon::Exclamation}) !=
            quarvo::PromptAnswer::Yes)
        return MakeMeshOutcome::Declined;
    if (p.meshPresent) {
        if (channel.message("A mesh is already present. Create a new mesh?", kAppTitle,
                            {quarvo::PromptButtons::YesNo, quarvo::PromptIcon::Information}) !=
            quarvo::PromptAnswer::Yes)
            return MakeMeshOutcome::Declined;
        // Cleared before the build, so that a build that fails does not leave the old mesh marked
        // as valid.
        p.meshPresent = false;
    }
    std::string warning;
    // Terrain below the bottom and a general failure are reported here; the other two outcomes go
    // back to the caller without a message from this function.
    switch (const MakeMeshOutcome built = makePreviewMesh(p, channel, warning)) {
    case MakeMeshOutcome::Built:
        break;
    case MakeMeshOutcome::TerrainBelowBottom:
        refuse(channel, kTerrainBelowBottomText);
        return built;
    case MakeMeshOutcome::Failed:
        refuse(channel, "Generic mesh error: mesh not generated!");
        return built;
    case MakeMeshOutcome::Declined:
    case MakeMeshOutcome::SettingsFailed:
        return built;
    }
    if (!warning.empty())
        channel.message(warning, std::string(kAppTitle) + " - Warning", quarvo::PromptIcon::Exclamation);
    state.viewMeshEnabled = true;
    // Written after a successful build only, so the stored type describes the mesh that exists and
    // not an attempt that failed.
    setSettingValue(p, item::kMeshType, state.nodesEdited ? "1-User-defined" : "0-Standard");
    return MakeMeshOutcome::Built;
}

// The midpoint of the foreground. x and y come from the panel's boxes as typed, z from the
// project's foreground box, because the panel may hold a depth in place of z limits.
std::array<double, 3> previewCentre(const Project &p, const MeshPanel &s) {
    return {(leadingNumber(s.xMax) + leadingNumber(s.xMin)) * 0.5,
            (leadingNumber(s.yMax) + leadingNumber(s.yMin)) * 0.5,
            (p.foregroundBox[5] + p.foregroundBox[4]) * 0.5};
}
