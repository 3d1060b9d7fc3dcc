// The cable frame: inserting, updating, selecting, moving, turning and removing cables.
#include "sequencer/model/text.h"
#include "sequencer/view/designer.h"

#include <algorithm>
#include <cmath>

namespace quarvo::seq {

namespace {

// Goes through double and narrows once at the end, because the cable records hold float
// coordinates.
float single(const std::string &text) {
    return toSingle(readNumber(text));
}

std::string endText(float v) {
    return formatFixed(v, 0, 2);
}

// The box order is a contract for the whole frame: indices 0 to 2 are x, y, z of the first end,
// and 3 to 5 are those of the second. cableFromForm, updateSpacing and spacingEnter read the boxes
// back by the same indices.
void setEnds(CableForm &form, const CableRecord &c) {
    const float v[6] = {c.x1, c.y1, c.z1, c.x2, c.y2, c.z2};
    for (size_t i = 0; i < 6; ++i)
        form.ends[i] = endText(v[i]);
}

} // namespace

// Rebuilds the remotes mask from the frame's ticks: 1 for the first remote, 2 for the second, 3
// for both. An unticked remote loses only its bit; its old coordinates stay in the record. The
// frame must be showing this very cable, or it receives another one's remotes.
void Designer::storeRemotes(CableRecord &record) const {
    record.remotes = 0;
    if (cable.remote[0]) {
        record.r1x = single(cable.remotes[0][0]), record.r1y = single(cable.remotes[0][1]);
        record.r1z = single(cable.remotes[0][2]);
        record.remotes = static_cast<int16_t>(record.remotes + 1);
    }
    if (cable.remote[1]) {
        record.r2x = single(cable.remotes[1][0]), record.r2y = single(cable.remotes[1][1]);
        record.r2z = single(cable.remotes[1][2]);
        record.remotes = static_cast<int16_t>(record.remotes + 2);
    }
}

// Numbering goes on from the preceding cable: with previousLast 24 and a count of 12 the new cable
// gets electrodes 25 to 36. The count and both ends are filled in before setCableSteps, which has
// only the record to work from. The selected flag and the colour are left for the caller to set.
CableRecord Designer::cableFromForm(int16_t previousLast) const {
    CableRecord r;
    r.electrodeCount = toInteger(readNumber(cable.count));
    r.firstElectrode = static_cast<int16_t>(previousLast + 1);
    r.lastElectrode = static_cast<int16_t>(previousLast + r.electrodeCount);
    r.x1 = single(cable.ends[0]), r.y1 = single(cable.ends[1]), r.z1 = single(cable.ends[2]);
    r.x2 = single(cable.ends[3]), r.y2 = single(cable.ends[4]), r.z2 = single(cable.ends[5]);
    setCableSteps(r);
    r.borehole = cable.borehole ? 1 : 0;
    storeRemotes(r);
    return r;
}

// n electrodes have n - 1 gaps, so ends 46 apart with 24 electrodes give 46 / 23 = 2. A single
// electrode gives the full length, and a count below one gives -1. The result is assigned last, so
// a box that cannot be read also leaves -1. Nothing is written to the spacing box; callers do
// that.
float Designer::updateSpacing() const {
    float s = -1;
    trapped(reporter, "AggiornaSpacing", [&] {
        const double dx = readNumber(cable.ends[3]) - readNumber(cable.ends[0]);
        const double dy = readNumber(cable.ends[4]) - readNumber(cable.ends[1]);
        const double dz = readNumber(cable.ends[5]) - readNumber(cable.ends[2]);
        const int n = toInteger(readNumber(cable.count));
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        s = n >= 2 ? static_cast<float>(length / (n - 1)) : n == 1 ? static_cast<float>(length) : -1.0f;
    });
    return s;
}

// Bold marks a box whose edit has not been taken yet. boxKey, countEnter and spacingEnter clear
// the mark of their own box, while insertCable and updateCable clear all of them.
void Designer::boxEdited(int box) {
    cable.bold[static_cast<size_t>(box)] = true;
    cable.enterShown = true;
}

// The enter flag decides only whether the spacing is worked out again. For a coordinate box the
// edit mark is cleared and the update button enabled either way.
void Designer::boxKey(int box, bool enter) {
    if (box < BoxX1)
        return;
    if (enter) {
        const float s = updateSpacing();
        // Comparing a float for equality works here because -1 is assigned as a literal, and a
        // real length is never negative.
        cable.spacing = s == -1 ? std::string() : formatFixed(s, 0, 2);
    }
    cable.enterShown = false;
    cable.bold[static_cast<size_t>(box)] = false;
    cable.updateEnabled = true;
    // Boreholes run towards negative z in this frame, so a z above zero is shown in red; zero
    // itself is not.
    if (box == BoxZ1)
        cable.z1Red = readNumber(cable.ends[2]) > 0;
    if (box == BoxZ2)
        cable.z2Red = readNumber(cable.ends[5]) > 0;
}

void Designer::setCableLabels(int c) {
    const CableRecord &r = cableAt(model, c);
    cable.selectedText = std::to_string(c);
    cable.cableLabel =
        "Cable Selected: (" + strForm(r.firstElectrode) + " - " + strForm(r.lastElectrode) + ")";
}

// Both refusals come before the model is touched, so a rejected count leaves the layout and the
// selection as they were. After them the order matters: old selections are released, the record is
// built from the frame and appended, and only then is it measured and drawn.
void Designer::insertCable() {
    trapped(reporter, "InsertCableCmd_Click", [&] {
        cable.bold.fill(false);
        cable.enterShown = false;
        const double typed = readNumber(cable.count);
        // The typed value is tested before rounding, so 1.9 is refused even though it would round
        // to 2.
        if (typed < 2)
            raiseUser(CodeCableTooShort, "A minimum of two electrodes is needed to insert a cable.");
        // Counts that do not fit the 16-bit numbering are refused before anything changes.
        if (roundHalfEven(typed) + totalElectrodeCount(model) > kMaxCount ||
            model.cableCounts.cables >= kMaxCount - 1)
            raiseRuntime(Overflow);
        // The electrode table does not cover the new cable. While this is not 1, updateCable and
        // moveCable change only the cable records and leave the table alone.
        model.electrodeArrayValid = 0;
        // The frame now describes the new cable: its remote boxes are not the selected cable's.
        for (int c = 1; c <= model.cableCounts.cables; ++c)
            if (model.cableTable[static_cast<size_t>(c)].selected != 0)
                deselectCable(c, /*keepRemotes=*/true);
        // The table keeps a placeholder at index 0, so back() exists even before the first cable,
        // and that cable's numbering starts from the placeholder's last electrode.
        CableRecord r = cableFromForm(model.cableTable.back().lastElectrode);
        // Flags are -1 for selected and 0 for not, and readers test against 0. Colour 255 is what
        // electrodeColour shows as red.
        r.selected = -1;
        r.colour = 255;
        model.addCable(r);
        // The new cable is at the end of the table, so its index equals the count once addCable
        // has run.
        selectedCable = model.cableCounts.cables;
        cable.cableCount = "Cable Count: " + strForm(model.cableCounts.cables);
        setCableLabels(selectedCable);
        measure();
        redraw();
    });
}

// Replaces the selected cable's record with what the frame describes, except for its electrode
// count. Since the count cannot change here, the numbers of later cables and the electrodes named
// in the sequence stay valid.
void Designer::updateCable() {
    cable.bold.fill(false);
    cable.enterShown = false;
    const int c = selectedCable;
    if (c >= 1 && c <= model.cableCounts.cables) {
        trapped(reporter, "ModificaCavo", [&] {
            CableRecord &r = model.cableTable[static_cast<size_t>(c)];
            // Must come before cableFromForm, which reads this box. If 30 was typed for a cable of
            // 24, the box goes back to 24 and the cable keeps 24 electrodes.
            cable.count = std::to_string(r.electrodeCount);
            // The preceding record supplies the start number; for cable 1 that is the placeholder
            // at index 0.
            CableRecord fresh = cableFromForm(model.cableTable[static_cast<size_t>(c - 1)].lastElectrode);
            fresh.selected = -1;
            fresh.colour = r.colour;
            r = fresh;
            // Electrodes built from the cables follow the cable's new ends (their marks stay).
            if (model.electrodeArrayValid == 1)
                for (int e = r.firstElectrode; e <= r.lastElectrode; ++e) {
                    // A table shorter than the numbering ends the loop quietly; electrodes beyond
                    // it have no entry to move.
                    if (static_cast<size_t>(e) >= model.electrodeArray.size())
                        break;
                    ElectrodeRecord &el = model.electrodeArray[static_cast<size_t>(e)];
                    const int step = e - r.firstElectrode;
                    // The first electrode has step 0 and sits exactly on the first end. With x1 =
                    // 10 and dx = 2, electrode 27 of a cable starting at 25 has step 2 and lands
                    // at x = 14.
                    el.x = r.x1 + r.dx * static_cast<float>(step);
                    el.y = r.y1 + r.dy * static_cast<float>(step);
                    el.z = r.z1 + r.dz * static_cast<float>(step);
                }
            measure();
            redraw();
        });
    }
    // Runs even when no cable was selected, so the button is disabled after every press.
    cable.updateEnabled = false;
}

// Loads a cable into the frame and marks it. It neither changes selectedCable nor releases the
// previous cable, so the caller does both first, as selectCableFromText does.
void Designer::selectCable(int c) {
    trapped(reporter, "SelezionaCavo", [&] {
        CableRecord &r = model.cableTable.at(static_cast<size_t>(c));
        cable.rotation = strForm(cableInclination(c));
        setEnds(cable, r);
        cable.count = std::to_string(r.electrodeCount);
        const float remotes[2][3] = {{r.r1x, r.r1y, r.r1z}, {r.r2x, r.r2y, r.r2z}};
        // Bit k of the mask belongs to remote k, so a mask of 2 fills only the second remote and
        // resets the first.
        for (size_t k = 0; k < 2; ++k) {
            // A remote the cable lacks is cleared, so the next deselect or update does not give it one.
            cable.remote[k] = (r.remotes & (1 << k)) != 0;
            for (size_t i = 0; i < 3; ++i)
                cable.remotes[k][i] = cable.remote[k] ? formatFixed(remotes[k][i], 0, 2) : "0.0";
        }
        // updateSpacing works from the boxes, not the record, so the ends and the count have to be
        // in place by now.
        const float s = updateSpacing();
        cable.spacing = s == -1 ? std::string() : formatFixed(s, 0, 2);
        // Set before redraw, because its callback may ask electrodeColour for the new colour.
        r.colour = 255;
        r.selected = -1;
        redraw();
        setCableLabels(c);
    });
}

// Unless keepRemotes is set, releasing a cable also saves the frame's remote boxes into its
// record. That is right only while the frame still shows cable c; insertCable passes true because
// its frame already describes the new cable.
void Designer::deselectCable(int c, bool keepRemotes) {
    trapped(reporter, "DeselezionaCavo", [&] {
        CableRecord &r = model.cableTable.at(static_cast<size_t>(c));
        r.selected = 0;
        r.colour = 0;
        if (!keepRemotes)
            storeRemotes(r);
        redraw();
    });
}

// Rounds half to even, so "2.5" selects cable 2. A number outside the table leaves the current
// selection alone. The old cable is released before the new one is loaded, because releasing it
// saves remote boxes that selectCable overwrites.
void Designer::selectCableFromText(const std::string &text) {
    const double v = roundHalfEven(readNumber(text));
    // Checked while still a double, so the later cast to 16 bits cannot overflow.
    if (v < 1 || v > model.cableCounts.cables)
        return;
    for (int c = 1; c <= model.cableCounts.cables; ++c)
        if (model.cableTable[static_cast<size_t>(c)].selected != 0)
            deselectCable(c);
    selectedCable = static_cast<int16_t>(v);
    selectCable(selectedCable);
}

// Keeps the first end and the spacing and moves one coordinate of the second end. With 24
// electrodes at spacing 2 and a start of 0, x2 becomes 23 * 2 = 46, or z2 becomes -46 for a
// borehole. Only the boxes change, not the cable record.
void Designer::countEnter() {
    const double n = roundHalfEven(readNumber(cable.count)), s = readNumber(cable.spacing);
    if (cable.borehole)
        cable.ends[5] = formatFixed(readNumber(cable.ends[2]) - (n - 1) * s, 0, 2);
    else
        cable.ends[3] = formatFixed(readNumber(cable.ends[0]) + (n - 1) * s, 0, 2);
    cable.enterShown = false;
    cable.bold[BoxCount] = false;
    cable.updateEnabled = true;
}

// Stretches or shortens the cable along its present direction, with the first end fixed. From (0,
// 0, 0) to (3, 4, 0) the direction is (0.6, 0.8, 0); 11 electrodes at spacing 2 span 20, so the
// second end becomes (12, 16, 0).
void Designer::spacingEnter() {
    trapped(reporter, "Spacinglbl_Click", [&] {
        const float s = single(cable.spacing);
        // Written as a negation so that a NaN is rejected along with zero and negative spacings.
        // The boxes and the edit mark then stay as they are.
        if (!(s > 0))
            return;
        double start[3], end[3];
        for (size_t i = 0; i < 3; ++i)
            start[i] = single(cable.ends[i]), end[i] = single(cable.ends[i + 3]);
        const int n = toInteger(readNumber(cable.count));
        const double length =
            std::sqrt((end[0] - start[0]) * (end[0] - start[0]) + (end[1] - start[1]) * (end[1] - start[1]) +
                      (end[2] - start[2]) * (end[2] - start[2]));
        double direction[3] = {1, 0, 0}; // coinciding ends: lay the cable along x
        // Coinciding ends have no direction, and dividing by their zero length would spoil all
        // three coordinates.
        if (length > 0)
            for (size_t i = 0; i < 3; ++i)
                direction[i] = (end[i] - start[i]) / length;
        for (size_t i = 0; i < 3; ++i)
            cable.ends[i + 3] =
                strReal(static_cast<float>(start[i] + (n - 1) * static_cast<double>(s) * direction[i]), 7);
        cable.enterShown = false;
        cable.bold[BoxSpacing] = false;
        cable.updateEnabled = true;
    });
}

// Lays the cable out afresh from its first end, so an earlier slope is lost in both cases. Ticked,
// it hangs straight down: 5 electrodes at spacing 2 from z1 = -1 end at z2 = -9. Unticked, it runs
// level along x.
void Designer::boreholeClicked(bool ticked) {
    trapped(reporter, "CrossHoleChk", [&] {
        cable.borehole = ticked;
        const double n = roundHalfEven(readNumber(cable.count)), s = readNumber(cable.spacing);
        if (ticked) {
            cable.ends[3] = cable.ends[0];
            cable.ends[4] = cable.ends[1];
            cable.ends[5] = strReal(static_cast<float>(readNumber(cable.ends[2]) - (n - 1) * s), 7);
        } else {
            cable.ends[3] = strReal(static_cast<float>(readNumber(cable.ends[0]) + (n - 1) * s), 7);
            cable.ends[4] = cable.ends[1];
            cable.ends[5] = cable.ends[2];
        }
        cable.updateEnabled = true;
    });
}

// The codes are compared for equality, so a value that is neither of the two keys gives the plain
// factor 1.
void Designer::moveFactorFromShift(int shift) {
    moveStepFactor = shift == ShiftKey ? 0.1f : shift == CtrlKey ? 10.0f : 1.0f;
}

// One press shifts the cable by the distance between neighbouring electrodes times the factor,
// whichever way the cable points. With steps (3, 4, 0) and factor 0.1 that is 0.5.
void Designer::move(MoveButton button) {
    const int c = selectedCable;
    if (model.cableCounts.cables == 0 || c < 1 || c > model.cableCounts.cables) {
        // Cleared here too, so a key held during a press without a cable does not affect the next
        // press.
        moveStepFactor = 1;
        return;
    }
    const CableRecord &r = cableAt(model, c);
    const float step = moveStepFactor * std::sqrt(r.dx * r.dx + r.dy * r.dy + r.dz * r.dz);
    // The factor chosen at the mouse-down applies to this one press.
    moveStepFactor = 1;
    switch (button) {
    case MoveXMinus:
        return moveCable(c, -step, 0, 0, 0, 1);
    case MoveXPlus:
        return moveCable(c, step, 0, 0, 0, 1);
    case MoveYMinus:
        return moveCable(c, 0, -step, 0, 0, 1);
    case MoveYPlus:
        return moveCable(c, 0, step, 0, 0, 1);
    case MoveZMinus:
        return moveCable(c, 0, 0, -step, 0, 1);
    case MoveZPlus:
        return moveCable(c, 0, 0, step, 0, 1);
    // Both flips are half turns about the cable's middle. Plane 1 turns x and y and leaves each z
    // alone; plane 0 turns x and z and leaves each y alone.
    case FlipHorizontal:
        return moveCable(c, 0, 0, 0, 180, 1);
    case FlipVertical:
        return moveCable(c, 0, 0, 0, 180, 0);
    }
}

// The angle is a turn from the present position, not a target: entering 30 twice turns the cable
// by 60 degrees.
void Designer::rotationEnter(const std::string &text) {
    const int c = selectedCable;
    if (model.cableCounts.cables == 0 || c < 1 || c > model.cableCounts.cables)
        return;
    int angle = 0;
    // Reading the number has its own trap, so text that is not a usable number is reported and the
    // cable does not move.
    if (!trapped(reporter, "Rotationtxt_KeyPress", [&] { angle = toInteger(readNumber(text)); }))
        return;
    moveCable(c, 0, 0, 0, angle, 1);
}

// Applies a shift, a turn about the middle, or both, to the cable's ends and to its electrodes if
// their table is valid. The steps and the end boxes are then derived again from the moved ends.
// Zero arguments change no coordinates but still measure and redraw.
void Designer::moveCable(int c, float dx, float dy, float dz, int angle, int plane) {
    trapped(reporter, "MuoviCavo", [&] {
        CableRecord &r = model.cableTable.at(static_cast<size_t>(c));
        const bool electrodes = model.electrodeArrayValid == 1;
        // Passes every point of the cable through the same function, which keeps the electrodes
        // lined up with the ends.
        auto each = [&](auto &&f) {
            f(r.x1, r.y1, r.z1);
            f(r.x2, r.y2, r.z2);
            if (electrodes)
                for (int e = r.firstElectrode; e <= r.lastElectrode; ++e) {
                    checkIndex(e, model.electrodeArray.size());
                    ElectrodeRecord &el = model.electrodeArray[static_cast<size_t>(e)];
                    f(el.x, el.y, el.z);
                }
        };
        bool changed = false;
        if (dx != 0 || dy != 0 || dz != 0) {
            each([&](float &x, float &y, float &z) { x += dx, y += dy, z += dz; });
            changed = true;
        }
        if (angle != 0) {
            // The box shows the turn just applied, whereas selectCable fills it with the cable's
            // inclination.
            cable.rotation = strForm(angle) + "\u00b0";
            const double a = angle / 180.0 * kViewPi, ca = std::cos(a), sa = std::sin(a);
            // The centre is fixed before any point is turned, because the turn rewrites the ends
            // it is computed from. Adding in double avoids a float rounding of the sum.
            const double cx = (static_cast<double>(r.x1) + r.x2) / 2;
            const double cv =
                plane == 1 ? (static_cast<double>(r.y1) + r.y2) / 2 : (static_cast<double>(r.z1) + r.z2) / 2;
            each([&](float &x, float &y, float &z) {
                float &v = plane == 1 ? y : z;
                // Both offsets are taken before x is overwritten, since the new v still needs the
                // old x. Turning (0, 0) to (10, 0) by 90 degrees about (5, 0) gives (5, 5) and (5,
                // -5).
                const double ux = x - cx, uv = v - cv;
                x = static_cast<float>(cx + ca * ux + sa * uv);
                v = static_cast<float>(cv - sa * ux + ca * uv);
            });
            changed = true;
        }
        if (changed) {
            // The steps still describe the old direction until this runs, and move and updateCable
            // rely on them.
            setCableSteps(r);
            setEnds(cable, r);
        }
        measure();
        redraw();
    });
}

// Gives the direction from first to second end in whole degrees, in the x-y plane for a common
// cable and the x-z plane otherwise. Offsets (1, -1) give -45 + 360 = 315, (-1, 1) gives 180 - 45
// = 135, and (-1, -1) gives 180 + 45 = 225.
int Designer::cableInclination(int c) const {
    int angle = 0;
    trapped(reporter, "inclinazioneCavo", [&] {
        const CableRecord &r = cableAt(model, c);
        const double u = static_cast<double>(r.x2) - r.x1;
        const double v =
            surface.commonCable ? static_cast<double>(r.y2) - r.y1 : static_cast<double>(r.z2) - r.z1;
        auto deg = [](double t) { return static_cast<int>(roundHalfEven(t * 180 / kViewPi)); };
        // Handled apart because the slope would divide by zero. Coinciding ends count as 0
        // degrees.
        if (u == 0)
            angle = v < 0 ? 270 : v > 0 ? 90 : 0;
        else if (u > 0)
            angle = v >= 0 ? deg(std::atan(v / u)) : deg(std::atan(v / u)) + 360;
        else
            angle = 180 - deg(std::atan(v / -u));
    });
    return angle;
}

// Removes a cable only if it is marked selected, then closes the gap in cables, electrodes and
// quadrupoles in that order. The caller still has to measure, rebuild symbols and redraw, as
// removeCable does.
void Designer::deleteCable(int c) {
    trapped(reporter, "CancellaCavo", [&] {
        if (c < 1 || c > model.cableCounts.cables || model.cableTable[static_cast<size_t>(c)].selected == 0)
            return;
        // A copy, not a reference: the old numbers are needed long after the erase has shifted the
        // table.
        const CableRecord gone = model.cableTable[static_cast<size_t>(c)];
        const int first = gone.firstElectrode, last = gone.lastElectrode, n = gone.electrodeCount;
        model.cableTable.erase(model.cableTable.begin() + c);
        model.cableCounts.cables = static_cast<int16_t>(model.cableTable.size() - 1);
        // Each cable is numbered from its predecessor, so the loop must run upwards. With cables
        // 1-24, 25-36 and 37-48, removing the second turns the third into 25-36.
        for (size_t v = static_cast<size_t>(c); v < model.cableTable.size(); ++v) {
            CableRecord &r = model.cableTable[v];
            r.firstElectrode = static_cast<int16_t>(model.cableTable[v - 1].lastElectrode + 1);
            r.lastElectrode = static_cast<int16_t>(model.cableTable[v - 1].lastElectrode + r.electrodeCount);
        }
        // The electrode table loses the cable's electrodes; the later ones take the new numbers.
        auto renumber = [&](int e) { return e < first ? e : e > last ? e - n : 0; };
        // The table must reach the cable's last electrode, or the erase would run past its end.
        // Entries sit at their own number. When 25 to 36 go, renumber maps 37 to 25, leaves 10
        // alone and gives 0 for a removed one.
        if (model.electrodeArray.size() > static_cast<size_t>(last) && n > 0) {
            auto &a = model.electrodeArray;
            a.erase(a.begin() + first, a.begin() + last + 1);
            for (size_t e = static_cast<size_t>(first); e < a.size(); ++e) {
                a[e].number = static_cast<int16_t>(renumber(a[e].number));
                if (a[e].cable > c)
                    a[e].cable = static_cast<int16_t>(a[e].cable - 1);
            }
        }
        model.cableCounts.electrodes = totalElectrodeCount(model);
        // Quadrupoles on the removed electrodes are dropped; the others follow the new numbering.
        const int lines = model.quadrupoleList.quadrupoleCount();
        if (lines > 0) {
            // The new list is built aside because the old one is still being read, and it replaces
            // the old one in a single step.
            QuadrupoleList rebuilt;
            rebuilt.addHeader();
            int dropped = 0;
            for (int i = 1; i <= lines; ++i) {
                const QuadrupoleLine &q = model.quadrupoleList.line(i);
                const int poles[4] = {q.a, q.b, q.m, q.n};
                bool hit = false;
                for (int p : poles)
                    hit = hit || (p >= first && p <= last);
                if (hit) {
                    ++dropped;
                    continue;
                }
                // A pole of 0 lies below the removed range, so it stays 0. The k value is carried
                // over unchanged.
                rebuilt.append(static_cast<int16_t>(renumber(q.a)), static_cast<int16_t>(renumber(q.b)),
                               static_cast<int16_t>(renumber(q.m)), static_cast<int16_t>(renumber(q.n)), q.k);
            }
            model.quadrupoleList = std::move(rebuilt);
            // The highlight holds electrode numbers, which may now belong to other electrodes.
            highlight = Highlight{};
            if (model.quadrupoleList.quadrupoleCount() > 0) {
                buildQuadrupoleTable(model, reporter);
            } else {
                // An empty sequence drops even the header just added, and the array goes back to
                // its single placeholder entry.
                model.quadrupoleList.clear();
                model.quadrupoleCount = 0;
                model.quadrupoleArray.assign(1, QuadrupoleRecord{});
            }
            // Stops quadrupoleAt from using points of the old sequence until the symbols are made
            // again.
            quadrupolesAnalysed = false;
            prompt.message(std::to_string(dropped) +
                               " quadrapoles used the electrodes of the removed cable and were deleted; the "
                               "electrodes after it were renumbered in the sequence.",
                           kApplicationTitle, PromptStyle{});
        }
        // The last cable becomes the current one, or 0, meaning none, when the table is empty.
        selectedCable = model.cableCounts.cables;
        electrodeList.clear();
    });
}

void Designer::removeCable() {
    if (model.cableCounts.cables < 1)
        return;
    trapped(reporter, "RemoveCable", [&] {
        deleteCable(selectedCable);
        measure();
        // deleteCable marks the symbols stale, so they are made again before the redraw if they
        // are being shown.
        if (view.drawQuadrupoles && model.quadrupoleArrayValid == 1 && model.quadrupoleCount > 0)
            makeQuadrupoleSymbols();
        redraw();
        cable.cableCount = "Cable Count: " + strForm(model.cableCounts.cables);
    });
}

void Designer::removeAllCables() {
    trapped(reporter, "NoCableCmd_Click", [&] {
        // Any answer other than Yes leaves everything untouched, since nothing has been changed
        // yet.
        if (prompt.message("Remove all cables and quadrupoles?", "Quarvo Seqencer",
                           PromptStyle{PromptButtons::YesNo, PromptIcon::Exclamation}) != PromptAnswer::Yes)
            return;
        electrodeList.clear();
        highlight = Highlight{};
        clearSequence(model);
        dropQuadrupoleSymbols();
        model.resetLayout();
        model.cableCounts = {};
        model.electrodeArrayValid = 0;
        selectedCable = 0;
        cable.cableCount = "Cable Count: " + strForm(0);
        measure();
        redraw();
    });
}

} // namespace quarvo::seq
