/*
 * Takes the window's button, text, mouse and menu events and turns them into changes to one shared
 * model and view. redraw projects the electrodes, stores their screen points and mark colours and
 * then calls onRedraw; hit tests and colour lookups read those stored values. scene builds the
 * full picture and keeps the quadrupole points, which count only while quadrupolesAnalysed is set.
 * Code that changes the sequence therefore has to rebuild or drop the symbols before the next
 * redraw.
 */
#include "sequencer/view/designer.h"

#include "sequencer/model/cablefile.h"
#include "sequencer/model/instrument.h"
#include "sequencer/model/seqfile.h"
#include "sequencer/model/text.h"
#include "sequencer/model/tools.h"
#include "sequencer/view/pins.h"

#include <algorithm>
#include <cmath>

namespace quarvo::seq {

// The PIN table starts with a placeholder row, which is why saveQob treats a size of 1 as no
// table. snap comes last because it fills the angle boxes and performs the first redraw.
Designer::Designer(Prompt &p, Reporter &r) : prompt(p), reporter(r) {
    model.pinTable.assign(1, PinRow{});
    configureElectrodeGrid();
    gridTableShown = false;
    snap(PlanView);
}

// ---- layout view

uint32_t Designer::electrodeColour(int e) const {
    // A mark, such as the highlight or a box selection, wins over the cable's colour.
    if (e >= 0 && static_cast<size_t>(e) < markColour.size() &&
        markColour[static_cast<size_t>(e)] != kNoMarkColour)
        return markColour[static_cast<size_t>(e)];
    // Without a mark the electrode takes the colour of the cable whose number range holds it. One
    // that belongs to no cable is black.
    for (int k = 1; k <= model.cableCounts.cables; ++k) {
        const CableRecord &r = cableAt(model, k);
        if (e >= r.firstElectrode && e <= r.lastElectrode)
            return r.colour == 255 ? kRed : kBlack;
    }
    return kBlack;
}

// Renews the stored screen points and marks from the current model and view. All marks are wiped
// and only the highlight is put back, so the blue electrodes of a box selection last until the
// next redraw.
void Designer::redraw() {
    ++redraws;
    // The window shows the boxes before the picture is painted: they take the grid's corners now, not at
    // the next command. A number the grid cannot take is reported once, when the grid is drawn.
    if (view.drawGround) {
        RecordingReporter reportedWhenDrawn;
        trapped(reportedWhenDrawn, "GeneraGriglia", [this] { settleGroundGrid(model, view); });
    }
    Scene s;
    projectElectrodes(model, view, s, reporter);
    screenPoints = std::move(s.electrodes);
    screenPresent = std::move(s.present);
    // Sized to the screen points, so one electrode number indexes both arrays.
    markColour.assign(screenPoints.size(), kNoMarkColour);
    // The highlight stays on the electrodes it names.
    for (size_t i = 0; i < 4; ++i) {
        // The first two poles are red and the other two green. Zero means no pole, and a number
        // beyond the table is skipped.
        const int p = highlight.poles[i];
        if (p > 0 && static_cast<size_t>(p) < markColour.size())
            markColour[static_cast<size_t>(p)] = i < 2 ? kRed : kGreen;
    }
    // Done after the poles, so blue wins when the highlighted electrode is also one of them.
    if (highlight.electrode > 0 && static_cast<size_t>(highlight.electrode) < markColour.size())
        markColour[static_cast<size_t>(highlight.electrode)] = kBlue;
    // Called last, so a listener finds points and colours that belong together.
    if (onRedraw)
        onRedraw();
}

// Keeps a copy of the quadrupole points, so quadrupoleAt tests clicks against the picture built
// last.
Scene Designer::scene(const TextMeasure &width, int textHeight) {
    Scene s = buildScene(model, view, quadrupolesAnalysed, width, textHeight, reporter);
    quadrupolePoints = s.quadrupoles;
    return s;
}

// Does not redraw, so the stored screen points stay those of the old size until the next redraw.
void Designer::resizeView(int32_t width, int32_t height) {
    setPixelArea(view, width, height);
    updateZoom(view);
}

void Designer::measure() {
    measureLayout(model, view, reporter);
}

// The box is refilled from the view's resulting factor, so it shows what is in effect; zoomEnter
// does the same with typed text.
void Designer::zoomButton(int direction) {
    zoomStep(view, direction);
    zoomBox = zoomText(view.zoomFactor);
    redraw();
}

void Designer::zoomEnter(const std::string &text) {
    zoomFromText(view, text);
    zoomBox = zoomText(view.zoomFactor);
    redraw();
}

// Axis 0, 1 and 2 stand for theta, gamma and phi, the order the angle boxes use too. Stepping an
// angle leaves the snapped view.
void Designer::angleButton(int axis, int direction) {
    double *angles[3] = {&view.theta, &view.gamma, &view.phi};
    *angles[axis] = angleStep(*angles[axis], direction);
    angleBoxes[static_cast<size_t>(axis)] = degreesText(*angles[axis]);
    view.snapped = FreeView;
    redraw();
}

void Designer::angleEnter(int axis, const std::string &text) {
    double *angles[3] = {&view.theta, &view.gamma, &view.phi};
    *angles[axis] = angleFromText(text);
    angleBoxes[static_cast<size_t>(axis)] = degreesText(*angles[axis]);
    redraw();
}

void Designer::snap(int which) {
    snapView(view, which);
    angleBoxes = {degreesText(view.theta), degreesText(view.gamma), degreesText(view.phi)};
    redraw();
}

// The seq:: prefix reaches the free function, which this member's name would otherwise hide. There
// is no redraw here; afterLayoutRead does one once the rest is reset.
void Designer::resetAngles() {
    seq::resetAngles(view);
    angleBoxes = {degreesText(view.theta), degreesText(view.gamma), degreesText(view.phi)};
}

// Axis 1 stretches the picture in x, and any other value stretches it in y.
void Designer::magnify(int axis) {
    if (axis == 1)
        view.picScaleX = magnified(view.picScaleX);
    else
        view.picScaleY = magnified(view.picScaleY);
    redraw();
}

void Designer::resetPicture() {
    view.picScaleX = view.picScaleY = 1;
    redraw();
}

void Designer::setElectrodeDisplay(int item) {
    seq::setElectrodeDisplay(view, item);
    redraw();
}

void Designer::setOrthographic(bool ortho) {
    view.orthographic = ortho;
    redraw();
}

// Symbols are made only when they are switched on. Switching them off keeps the analysis, and
// quadrupoleAt checks the display flag itself.
void Designer::setQuadrupolesShown(bool shown) {
    view.drawQuadrupoles = shown;
    if (shown)
        makeQuadrupoleSymbols();
    redraw();
}

// The text is stored first because groundSpacingFromText receives only the view and reads it from
// there.
void Designer::groundSpacingEnter(const std::string &text) {
    view.groundSpacingText = text;
    groundSpacingFromText(view);
    redraw();
}

void Designer::setGroundAuto(bool automatic) {
    view.groundAuto = automatic;
    redraw();
}

// Releasing the cable also saves its remote boxes. The range test covers both no selection and an
// index beyond the table.
void Designer::pictureDoubleClick() {
    if (selectedCable > 0 && selectedCable <= model.cableCounts.cables)
        deselectCable(selectedCable);
    selectedCable = 0;
}

GestureResult Designer::mouseDown(int button, int shift, float x, float y) {
    // Two presses keep the quadrupole highlight: left with Alt, and right with Shift while the
    // view is not orthographic. Other left or right presses release it before the gesture starts.
    const bool startsDrag = !(button == LeftButton && shift == AltKey) &&
                            !(button == RightButton && shift == ShiftKey && !view.orthographic);
    if (startsDrag && (button == LeftButton || button == RightButton))
        deselectQuadrupole();
    return pressPicture(model, view, gesture, button, shift, x, y, reporter);
}

GestureResult Designer::mouseMove(int buttons, int shift, float x, float y) {
    GestureResult r = movePicture(model, view, gesture, buttons, shift, x, y, reporter);
    // Outside the orthographic view the readout is not touched and keeps its last text.
    if (view.orthographic)
        readout = coordinateReadout(model, view, x, y);
    return r;
}

// A released box only colours electrodes, while a finished view gesture refreshes the boxes and
// redraws. The box case must not call redraw, which would wipe the blue marks it has just set.
GestureResult Designer::mouseUp(int button, int shift) {
    GestureResult r = releasePicture(model, view, gesture, button, shift, reporter);
    if (r == GestureResult::BoxReleased) {
        trapped(reporter, "SetElettrodiBlu", [&] {
            // Starts at 1 because electrode numbers do, and skips electrodes without a valid
            // screen point.
            for (size_t i = 1; i < screenPoints.size() && i < markColour.size(); ++i)
                if (screenPresent[i] && gesture.box.contains(screenPoints[i]))
                    markColour[i] = kBlue;
        });
    } else if (r == GestureResult::FullRedraw) {
        // The gesture worked on the view directly, so the text boxes have to catch up with it.
        angleBoxes = {degreesText(view.theta), degreesText(view.gamma), degreesText(view.phi)};
        zoomBox = zoomText(view.zoomFactor);
        redraw();
    }
    return r;
}

// Returns the electrode nearest to the point within the radius, or 0 if there is none. On a tie
// the lower number wins, because only a strictly smaller distance replaces the best.
int Designer::electrodeAt(int32_t x, int32_t y, int radius) const {
    int best = 0;
    // Distances are compared squared, which avoids a root. The extra 1 lets a point exactly on the
    // radius count: for radius 5 the limit is 26, so 25 is accepted.
    long bestDistance = static_cast<long>(radius) * radius + 1;
    for (size_t i = 1; i < screenPoints.size(); ++i) {
        if (!screenPresent[i])
            continue;
        const long dx = screenPoints[i].x - x, dy = screenPoints[i].y - y;
        const long d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int Designer::quadrupoleAt(int32_t x, int32_t y, int radius) const {
    // Points left from hidden or outdated symbols must not react to clicks.
    if (!view.drawQuadrupoles || !quadrupolesAnalysed)
        return 0;
    int best = 0;
    long bestDistance = static_cast<long>(radius) * radius + 1;
    for (size_t i = 1; i < quadrupolePoints.size(); ++i) {
        const long dx = quadrupolePoints[i].x - x, dy = quadrupolePoints[i].y - y;
        const long d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// ---- menus

void Designer::showFrame(Frame f) {
    // The Grid and Electrodes frames return early, so they skip the clearing of the grid table
    // flag and of the highlights below.
    switch (f) {
    case Frame::Grid:
        frame = f;
        configureElectrodeGrid();
        return;
    case Frame::Electrodes:
        showElectrodes();
        return;
    case Frame::Borehole: {
        // The group box is preset with the numbers of all cables in ascending order, and is empty
        // when there are none.
        std::string text;
        for (int c = 1; c <= model.cableCounts.cables; ++c)
            text += strForm(c);
        boreholeGroupText = text;
        break;
    }
    default:
        break;
    }
    gridTableShown = false;
    frame = f;
    // The Quadrupoles and Tools frames keep the current highlight; the others that get this far
    // release it.
    if (f != Frame::Quadrupoles && f != Frame::Tools) {
        deselectElectrode();
        deselectQuadrupole();
    }
}

// ---- sequence frames and tools

void Designer::makeQuadrupoleSymbols() {
    trapped(reporter, "GeneraQuadrupoliGrafici", [&] {
        analyseQuadrupoleTable(model, reporter);
        // Reached only if the analysis did not fail. An empty sequence leaves the flag off. The
        // screen points themselves come later, from scene.
        quadrupolesAnalysed = model.quadrupoleCount > 0;
    });
}

// Clears the symbols and the count but not the quadrupole list, so callers empty the sequence with
// clearSequence first.
void Designer::dropQuadrupoleSymbols() {
    quadrupolesAnalysed = false;
    quadrupolePoints.clear();
    model.quadrupoleCount = 0;
    highlight.filledSymbol = 0;
}

namespace {

// Copies the cell texts row by row, so the generator needs no access to the grid itself.
GridCells cellsOf(const Grid &grid) {
    GridCells cells(static_cast<size_t>(grid.rows()));
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.cols(); ++c)
            cells[static_cast<size_t>(r)].push_back(grid.text(r, c));
    return cells;
}

} // namespace

void Designer::createSurface() {
    createSequence([this] { generateSequence(model, surface, surfaceLists, cellsOf(eleGrid), reporter); });
}

void Designer::createBorehole() {
    createSequence([this] { generateMbsSequence(model, borehole, boreholeLists, reporter); });
}

// Both sequence frames: the selected cable is released, the generator appends to the list, and the
// drawing and the count follow.
void Designer::createSequence(const std::function<void()> &generate) {
    // Releasing the cable writes the frame's remote positions into its record, so this has to
    // happen before the generator reads the model.
    if (selectedCable > 0 && selectedCable <= model.cableCounts.cables)
        deselectCable(selectedCable);
    generate();
    if (view.drawQuadrupoles)
        makeQuadrupoleSymbols();
    deselectElectrode();
    deselectQuadrupole();
    redraw();
    // The generator appends, so this total includes quadrupoles that were in the list before.
    prompt.message(strForm(model.quadrupoleList.quadrupoleCount()) + " total quadrapoles.", kApplicationTitle,
                   PromptStyle{});
}

void Designer::emptySequence() {
    deselectQuadrupole();
    clearSequence(model);
    dropQuadrupoleSymbols();
    redraw();
}

// Groups are sorted as text, so "10" comes before "2". The added group also becomes the current
// one.
void Designer::addGroup() {
    groups.push_back(boreholeGroupText);
    std::stable_sort(groups.begin(), groups.end());
    borehole.groupText = boreholeGroupText;
}

void Designer::deleteGroup() {
    // "All Cables" is the fixed fallback choice and is never looked up for deletion. For another
    // group only the first equal entry is erased.
    if (borehole.groupText != "All Cables") {
        auto it = std::find(groups.begin(), groups.end(), borehole.groupText);
        if (it != groups.end())
            groups.erase(it);
    }
    borehole.groupText = "All Cables";
}

// Shared path of the sequence tools: the highlight goes first, because a tool may change the list
// it points into. The tool's returned text becomes the tip, and the symbols are made again before
// the redraw.
void Designer::runTool(const std::function<std::string()> &tool) {
    deselectElectrode();
    deselectQuadrupole();
    toolTip = tool();
    if (view.drawQuadrupoles)
        makeQuadrupoleSymbols();
    redraw();
}

void Designer::addReciprocals() {
    runTool([&] { return addReciprocalsCommand(model, reporter); });
}

void Designer::removeReciprocals() {
    runTool([&] { return removeReciprocalsCommand(model, reporter); });
}

void Designer::removeDuplicates() {
    runTool([&] { return removeDuplicatesCommand(model, reporter); });
}

void Designer::optimize() {
    runTool([&] { return optimizeCommand(model, channelsText, reporter); });
}

// ---- files

void Designer::afterLayoutRead() {
    // Selection, symbols and highlight refer to the layout that was just replaced, so they are
    // dropped before anything is measured or drawn.
    selectedCable = 0;
    quadrupolesAnalysed = false;
    highlight = Highlight{};
    view.picScaleX = view.picScaleY = 1;
    resetAngles();
    for (int c = 1; c <= model.cableCounts.cables; ++c)
        model.cableTable[static_cast<size_t>(c)].colour = 0;
    cable.cableCount = "Cable Count: " + strForm(model.cableCounts.cables);
    electrodeList.clear();
    measure();
    if (view.drawQuadrupoles && model.quadrupoleArrayValid == 1)
        makeQuadrupoleSymbols();
    redraw();
}

namespace {

// The open commands: clear the highlight, ask for the file, read it; the reader replaces the layout only when
// the whole file was read.
template <class Reader> void openLayout(Designer &d, const char *title, const char *pattern, Reader read) {
    d.deselectElectrode();
    d.deselectQuadrupole();
    // With no file chooser installed the path is empty, which is treated like a cancelled dialog.
    // The last argument is 1 for opening, and the save commands pass 2.
    const std::string path = d.chooseFile ? d.chooseFile(title, pattern, 1) : std::string();
    // After a cancel or a failed read the old layout stays on screen; only the highlight is gone.
    if (!path.empty() && read(path))
        d.afterLayoutRead();
}

} // namespace

void Designer::openCables() {
    openLayout(*this, "Load Cable Configuration", "*.txt",
               [&](const std::string &path) { return loadCableConfiguration(model, path, reporter); });
}

void Designer::openQuarvo() {
    openLayout(*this, "Load Sequence - Quarvo Format", "*.schd",
               [&](const std::string &path) { return openQuarvoSequence(model, path, reporter); });
}

void Designer::openElectre() {
    openLayout(*this, "Load Sequence - IRIS Electre II format", "*.txt", [&](const std::string &path) {
        return openElectreSequence(model, path, surface.commonCable, reporter);
    });
}

void Designer::saveCables() {
    const std::string path = chooseFile ? chooseFile("Save Cable Configuration", "*.txt", 2) : std::string();
    if (path.empty())
        return;
    trapped(reporter, "SaveCables_Click", [&] { saveCableConfiguration(model, path, reporter); });
}

void Designer::saveQuarvo() {
    deselectElectrode();
    deselectQuadrupole();
    trapped(reporter, "SaveQuarvo_Click", [&] {
        // Runs before the file dialog and inside the trap, so a sequence that cannot be prepared
        // is reported without asking for a name.
        ensureQuadrupoleArray(model, reporter, CodeSeqSaveProblem, kProblemCreating);
        const std::string path =
            chooseFile ? chooseFile("Save Sequence - Quarvo Format", "*.schd", 2) : std::string();
        if (!path.empty())
            saveQuarvoSequence(model, path, PlainSequence, prompt, reporter);
    });
}

// Each check returns before the file dialog opens: no electrodes, a PIN table that does not fit,
// or a failed preparation.
void Designer::saveQob() {
    if (model.cableCounts.electrodes == 0)
        return;
    // A PIN table made for another layout would give the instrument wrong addresses: refuse it.
    if (model.pinTable.size() > 1 && !pinTableMatches(model)) {
        // The placeholder row is not counted, so a table of 49 entries is reported as 48 rows.
        prompt.message(
            "The PIN table no longer matches the layout (" + std::to_string(model.pinTable.size() - 1) +
                " rows for " + std::to_string(model.cableCounts.electrodes) +
                " electrodes). Open Layout, Edit Pin/Electrode Table to rebuild it; nothing was saved.",
            kApplicationTitle, PromptStyle{});
        return;
    }
    deselectElectrode();
    deselectQuadrupole();
    if (!prepareMultiplexerSave(model, reporter))
        return;
    const std::string path =
        chooseFile ? chooseFile("Save Sequence - BRQ QOB Format", "*.schd", 2) : std::string();
    if (!path.empty())
        saveQuarvoSequence(model, path, MultiplexerSequence, prompt, reporter);
}

// The formats share one path and differ only in their table entry, which holds the dialog title,
// file pattern, error source and code, and the writer.
void Designer::saveInstrument(Instrument which) {
    struct Entry {
        const char *title, *pattern, *source;
        int32_t code;
        void (*writer)(const SequencerModel &, const std::string &, Reporter &);
    };
    // Indexed by the value of Instrument, so the entries must stay in the order of that enum; a
    // new instrument needs an entry at its own position.
    static const Entry kEntries[4] = {
        {"Save Sequence - IRIS Electre II Format", "*.txt", "SaveElectre_Click", CodeSaveProblem,
         saveElectreSequence},
        {"Save Sequence - BRQ Format", "*.sch", "SaveBRQ_Click", CodeBrqSaveProblem, saveSchSequence},
        {"Save Sequence - MAE sem Format", "*.sem", "SaveMAE_Click", CodeSaveProblem, saveMaeSequence},
        {"Save Sequence - ARES uds Format", "*.uds", "SaveARES_Click", CodeSaveProblem, saveAresSequence},
    };
    const Entry &e = kEntries[static_cast<int>(which)];
    deselectElectrode();
    deselectQuadrupole();
    // Errors are reported under the entry's source name, so each format keeps its own origin in
    // the report.
    trapped(reporter, e.source, [&] {
        ensureQuadrupoleArray(model, reporter, e.code, kProblemCreating);
        const std::string path = chooseFile ? chooseFile(e.title, e.pattern, 2) : std::string();
        if (!path.empty())
            e.writer(model, path, reporter);
    });
}

} // namespace quarvo::seq
