// The electrode grid, the electrode and quadrupole lists, the selection highlight and the skip and roll
// marks.
#include "sequencer/model/text.h"
#include "sequencer/view/designer.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace quarvo::seq {

// ---- electrode grid

void Designer::configureElectrodeGrid() {
    // One extra row and column hold the coordinates, and createGridElectrodes reads positions back
    // from these headings, so their text is data and not just decoration.
    eleGrid.resize(grid.ySize + 1, grid.xSize + 1);
    eleGrid.setFixedRows(1);
    eleGrid.setFixedCols(1);
    for (int c = 1; c <= grid.xSize; ++c)
        eleGrid.setText(0, c, formatFixed((c - 1) * static_cast<double>(grid.xSpacing), 2, 2));
    // Row 1 is the far edge and the last row is y = 0: with ySize 5 and spacing 2, row 1 reads 8
    // and row 5 reads 0.
    for (int r = 1; r <= grid.ySize; ++r)
        eleGrid.setText(r, 0, formatFixed((grid.ySize - r) * static_cast<double>(grid.ySpacing), 2, 2));
    gridTableShown = true;
}

void Designer::showGridFrame() {
    showFrame(Frame::Grid);
}

// A left click numbers the cell with the next counter value; a right click steps the counter back,
// not below 1, and writes that. With the counter at 7, a left click writes 8 and a right click
// after it writes 7. Heading cells and other buttons are ignored, and a left click at kMaxCount
// changes nothing.
void Designer::gridMouseDown(int row, int col, int button) {
    if (row < 1 || col < 1 || row >= eleGrid.rows() || col >= eleGrid.cols())
        return;
    if (button == LeftButton) {
        if (grid.counter >= kMaxCount)
            return;
        ++grid.counter;
    } else if (button == RightButton) {
        grid.counter = static_cast<int16_t>(std::max(grid.counter - 1, 1));
    } else {
        return;
    }
    eleGrid.setCurrent(row, col);
    eleGrid.setText(row, col, bareForm(grid.counter));
}

// The counter is not stepped back, so the next left click carries on from the last number given.
void Designer::gridDelete(int row, int col) {
    if (row < 1 || col < 1 || row >= eleGrid.rows() || col >= eleGrid.cols())
        return;
    eleGrid.setText(row, col, "");
}

void Designer::resetGrid() {
    // Zero makes the next left click write 1.
    grid.counter = 0;
    // Bounded by both the grid size and the table size, because the grid settings can differ from
    // the table until configureElectrodeGrid resizes it.
    for (int r = 1; r <= grid.ySize && r < eleGrid.rows(); ++r)
        for (int c = 1; c <= grid.xSize && c < eleGrid.cols(); ++c)
            eleGrid.setText(r, c, "");
    removeAllCables();
}

// Works in two passes. The first reads the cells into values and checks the numbering while the
// model is untouched; the second, run once the old cables are gone, builds a single cable and one
// record per numbered cell. An error in the checks therefore leaves the present layout as it was.
void Designer::createGridElectrodes() {
    trapped(reporter, "CreateElCmd", [&] {
        const int rows = eleGrid.rows(), cols = eleGrid.cols();
        // Validate the numbering before anything of the present layout is touched.
        int lo = INT_MAX, hi = 0, count = 0;
        std::vector<std::vector<int>> values(static_cast<size_t>(rows),
                                             std::vector<int>(static_cast<size_t>(cols)));
        for (int r = 1; r < rows; ++r)
            for (int c = 1; c < cols; ++c) {
                const int v = toInteger(readNumber(eleGrid.text(r, c)));
                values[static_cast<size_t>(r)][static_cast<size_t>(c)] = v;
                if (v > 0) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                    ++count;
                }
            }
        // More numbers than the range can hold means a repeat: 1, 2, 2, 3 has four numbers in a
        // range of three. 1, 2, 2, 4 passes here, but the gap check below then finds 3 missing.
        // Past both checks the numbers run from 1 to hi, each once. An empty grid raises this same
        // error, and count is tested first because lo is then still INT_MAX.
        if (count == 0 || hi - lo + 1 < count)
            raiseUser(CodeDuplicateElectrodes, "Some electrode duplicate");
        // The cable runs through electrodes 1 to n: a number left out, or a first number above 1,
        // would stand for an electrode nowhere on the grid.
        std::vector<char> numbered(static_cast<size_t>(hi) + 1, 0);
        for (const auto &row : values)
            for (int v : row)
                if (v > 0)
                    numbered[static_cast<size_t>(v)] = 1;
        for (int v = 1; v <= hi; ++v)
            if (!numbered[static_cast<size_t>(v)])
                raiseUser(CodeGridNumberMissing,
                          "Electrode n. " + strForm(v) +
                              " missing: number the grid's electrodes from 1 without gaps");
        // removeAllCables may be refused by the user, so the cable count is read again afterwards
        // to learn the answer.
        if (model.cableCounts.cables > 0) {
            removeAllCables();
            if (model.cableCounts.cables > 0)
                return; // answered No: the layout stays as it was
        }
        model.resetLayout();
        CableRecord one;
        one.firstElectrode = static_cast<int16_t>(lo);
        one.lastElectrode = static_cast<int16_t>(hi);
        one.electrodeCount = static_cast<int16_t>(hi - lo + 1);
        // electrodeDoubleClick indexes cableTable from 1, so this record has to land in slot 1;
        // the push depends on resetLayout leaving just slot 0 in the table.
        model.cableTable.push_back(one);
        model.cableCounts.cables = 1;
        // The index is the electrode number itself, hence the extra element; slot 0 stays unused.
        model.electrodeArray.assign(static_cast<size_t>(hi) + 1, ElectrodeRecord{});
        for (int r = 1; r < rows; ++r)
            for (int c = 1; c < cols; ++c) {
                const int v = values[static_cast<size_t>(r)][static_cast<size_t>(c)];
                // Skips cells without an electrode, whose value is zero or negative.
                if (v < lo)
                    continue;
                ElectrodeRecord &e = model.electrodeArray[static_cast<size_t>(v)];
                if (e.number != 0)
                    reporter.show({kUserErrorBase + CodeDuplicateElectrode, "CreateElCmd",
                                   "Electrode n. " + strForm(v) + " duplicate"});
                e.x = static_cast<float>(readNumber(eleGrid.text(0, c)));
                e.y = static_cast<float>(readNumber(eleGrid.text(r, 0)));
                e.z = 0;
                e.cable = 1;
                e.number = static_cast<int16_t>(v);
                e.numberInCable = static_cast<int16_t>(v);
                e.used = 1;
            }
        model.cableCounts.electrodes = static_cast<int16_t>(hi - lo + 1);
        // Marks the table as current so that showElectrodes and markBox do not call
        // generateElectrodes, which would rebuild it from the cable record and lose the grid
        // positions.
        model.electrodeArrayValid = 1;
        gridTableShown = false;
        selectedCable = 0;
        cable.cableCount = "Cable Count: " + strForm(1);
        // The table has one heading column and one interval fewer than electrodes, hence the 2:
        // five columns at spacing 2 give cols = 6 and a width of 8.
        measureGridLayout(model, view, grid.xSpacing * static_cast<float>(cols - 2),
                          grid.ySpacing * static_cast<float>(rows - 2), reporter);
        model.electrodeMatrixMode = MatrixGrid;
        // The old lines describe the previous layout; showElectrodes fills the list again from the
        // new records.
        electrodeList.clear();
        frame = Frame::Surface;
        deselectElectrode();
        deselectQuadrupole();
        snap(PlanView);
    });
}

// ---- electrode list

std::string Designer::electrodeLine(int i) const {
    if (i == 0)
        return "N.\tCable\tEl.\tX\tY\tZ\tusd\tRoll";
    const ElectrodeRecord &e = model.electrodeArray.at(static_cast<size_t>(i));
    return strForm(e.number) + "\t" + strForm(e.cable) + "\t" + strForm(e.numberInCable) + "\t" +
           formatFixed(e.x, 0, 1) + "\t" + formatFixed(e.y, 0, 1) + "\t" + formatFixed(e.z, 0, 1) + "\t" +
           strForm(e.used) + "\t" + strForm(e.roll);
}

void Designer::fillElectrodeList() {
    trapped(reporter, "RiempiListaElettrodi", [&] {
        electrodeList.clear();
        electrodeList.push_back(electrodeLine(0));
        // The smaller of the two counts keeps at() in range. An empty array gives -1, so the list
        // then holds just the heading.
        const int n =
            std::min<int>(model.cableCounts.electrodes, static_cast<int>(model.electrodeArray.size()) - 1);
        for (int i = 1; i <= n; ++i)
            electrodeList.push_back(electrodeLine(i));
    });
}

void Designer::rewriteElectrodeLine(int i) {
    // Does nothing while the list is empty or shorter, which loses nothing because
    // fillElectrodeList reads the records afresh.
    if (i >= 1 && static_cast<size_t>(i) < electrodeList.size())
        electrodeList[static_cast<size_t>(i)] = electrodeLine(i);
}

void Designer::showElectrodes() {
    trapped(reporter, "Electrodes_Click", [&] {
        // Generates only when the table is out of date, so skip and roll marks and edited
        // positions survive reopening the list.
        if (model.electrodeArrayValid == 0) {
            generateElectrodes(model, reporter);
            model.electrodeArrayValid = 1;
        }
        fillElectrodeList();
        gridTableShown = false;
        frame = Frame::Electrodes;
        deselectElectrode();
        deselectQuadrupole();
    });
}

void Designer::electrodeListClick(int line) {
    if (model.electrodeArrayValid != 1)
        return;
    trapped(reporter, "List2_Click", [&] {
        // Must come before highlight.electrode is overwritten, since deselectElectrode uses the
        // old value to find the colour to clear. Clicking the heading just deselects, because
        // selectElectrode ignores 0.
        deselectElectrode();
        highlight.electrode = static_cast<int16_t>(line);
        selectElectrode(line);
    });
}

void Designer::electrodeListDoubleClick(int line) {
    if (model.electrodeArrayValid != 1 || line < 1)
        return;
    trapped(reporter, "List2_DblClick", [&] {
        highlight.electrode = static_cast<int16_t>(line);
        selectElectrode(line);
        ElectrodeRecord &e = model.electrodeArray.at(static_cast<size_t>(line));
        // Anything other than 1 becomes 1, so the flag is always 0 or 1 after the toggle.
        e.used = e.used == 1 ? 0 : 1;
        rewriteElectrodeLine(line);
    });
}

void Designer::electrodeListRightClick(int line) {
    // Passed on as a left click with Shift, which is the combination that opens the position
    // prompt in electrodeMouseDown.
    if (line >= 1)
        electrodeMouseDown(line, LeftButton, ShiftKey);
}

// ---- quadrupole list

void Designer::quadrupoleListClick(int line) {
    if (model.quadrupoleArrayValid != 1)
        return;
    trapped(reporter, "List1_Click", [&] {
        deselectQuadrupole();
        model.quadrupoleList.selected = line;
        highlight.quadrupoleLine = line;
        // Zero stands for an absent pole, so a line outside the list selects nothing and leaves
        // the old highlight cleared.
        int16_t a = 0, b = 0, m = 0, n = 0;
        float k = 0;
        if (line >= 1 && line <= model.quadrupoleList.quadrupoleCount()) {
            const QuadrupoleLine &q = model.quadrupoleList.line(line);
            a = q.a, b = q.b, m = q.m, n = q.n, k = q.k;
        }
        highlight.k = k;
        selectQuadrupole(a, b, m, n, line);
    });
}

void Designer::quadrupoleListDelete() {
    const int line = model.quadrupoleList.selected;
    if (line < 1 || line > model.quadrupoleList.quadrupoleCount())
        return;
    deselectQuadrupole();
    model.quadrupoleList.remove(line);
    buildQuadrupoleTable(model, reporter);
    if (quadrupolesAnalysed)
        makeQuadrupoleSymbols();
    const int remaining = model.quadrupoleList.quadrupoleCount();
    if (remaining == 0) {
        model.quadrupoleList.selected = -1;
    } else {
        // The line that took the removed line's place, or the new last line.
        quadrupoleListClick(std::min(line, remaining));
    }
    redraw();
}

void Designer::symbolRightDown(int k) {
    quadrupoleListClick(k);
}

void Designer::symbolUp() {
    deselectQuadrupole();
    model.quadrupoleList.selected = 0;
}

// ---- highlight

std::vector<int> poleLabelRows(const std::vector<int> &left, const std::vector<int> &width, int gap) {
    // Places labels greedily from left to right, each in the first row where it clears the last
    // label by gap. With lefts 0, 10, 30, widths of 20 and gap 2, the rows are 0, 1, 0: the second
    // label overlaps the first, while the third starts past 20 + 2. Sorting indices instead of
    // labels lets the result keep the input order. width needs as many entries as left.
    std::vector<size_t> order(left.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return left[a] < left[b]; });
    std::vector<int> rows(left.size(), 0);
    std::vector<int> rowEnd; // the right end of the last label placed in each row
    for (size_t i : order) {
        size_t row = 0;
        while (row < rowEnd.size() && left[i] < rowEnd[row] + gap)
            ++row;
        if (row == rowEnd.size())
            rowEnd.push_back(0);
        rowEnd[row] = left[i] + width[i];
        rows[i] = static_cast<int>(row);
    }
    return rows;
}

void Designer::selectQuadrupole(int16_t a, int16_t b, int16_t m, int16_t n, int32_t line) {
    trapped(reporter, "SelezionaQuadrupolo", [&] {
        // Remembered so that deselectQuadrupole knows which colours to reset. Labels are appended
        // and earlier ones are kept, so callers deselect before selecting another quadrupole.
        highlight.poles = {a, b, m, n};
        highlight.quadrupoleLine = line;
        static const char kLetters[4] = {'A', 'B', 'M', 'N'};
        const int16_t poles[4] = {a, b, m, n};
        for (size_t i = 0; i < 4; ++i) {
            const int p = poles[i];
            if (p == 0)
                continue;
            // A and B are marked red, M and N green. The bounds test covers a markColour shorter
            // than the pole number.
            if (static_cast<size_t>(p) < markColour.size())
                markColour[static_cast<size_t>(p)] = i < 2 ? kRed : kGreen;
            highlight.labels.push_back({std::string(1, kLetters[i]) + bareForm(p), p, surface.commonCable});
        }
        // A symbol is filled only if symbols can be on show: the table is valid and analysed,
        // drawing is switched on and the line exists.
        if (line >= 1 && line <= model.quadrupoleCount && model.quadrupoleArrayValid == 1 &&
            view.drawQuadrupoles && quadrupolesAnalysed)
            highlight.filledSymbol = line;
    });
}

// Does not set highlight.electrode; the caller must, or deselectElectrode cannot find the colour
// to reset.
void Designer::selectElectrode(int e) {
    trapped(reporter, "SelezionaElettrodo", [&] {
        if (e < 1 || e > model.cableCounts.electrodes)
            return;
        if (static_cast<size_t>(e) < markColour.size())
            markColour[static_cast<size_t>(e)] = kBlue;
        highlight.labels.push_back({"n." + bareForm(e), e, surface.commonCable});
    });
}

void Designer::deselectQuadrupole() {
    for (int16_t p : highlight.poles)
        if (p > 0 && static_cast<size_t>(p) < markColour.size())
            markColour[static_cast<size_t>(p)] = kNoMarkColour;
    highlight.poles = {};
    // Electrode labels start with "n." and pole labels with a capital letter, and this prefix is
    // all that tells them apart in the shared list. Changing either text means changing both
    // deselect methods.
    std::erase_if(highlight.labels, [](const PoleLabel &l) { return l.text.rfind("n.", 0) != 0; });
    highlight.filledSymbol = 0;
}

void Designer::deselectElectrode() {
    const int e = highlight.electrode;
    if (e > 0 && static_cast<size_t>(e) < markColour.size())
        markColour[static_cast<size_t>(e)] = kNoMarkColour;
    highlight.electrode = 0;
    std::erase_if(highlight.labels, [](const PoleLabel &l) { return l.text.rfind("n.", 0) == 0; });
}

// ---- skip and roll marks

void Designer::clearMarks() {
    std::fill(markColour.begin(), markColour.end(), kNoMarkColour);
}

void Designer::markBox(Mark mark) {
    // Indexed by the numeric value of mark, so the names must stay in the order of the Mark
    // enumerators.
    static const char *sources[4] = {"SetAsSkipCmd_Click", "ResetSkipCmd_Click", "SetRollCmd_Click",
                                     "ResetRollCmd_Click"};
    trapped(reporter, sources[static_cast<int>(mark)], [&] {
        // The marks live in the electrode table: build it from the cables first, so a later generation does
        // not rebuild it and lose them.
        if (model.electrodeArrayValid == 0) {
            generateElectrodes(model, reporter);
            model.electrodeArrayValid = 1;
            fillElectrodeList();
        }
        const int n =
            std::min<int>(model.cableCounts.electrodes, static_cast<int>(model.electrodeArray.size()) - 1);
        for (int i = 1; i <= n; ++i) {
            // Electrodes with no screen position cannot be in the box and are skipped.
            // screenPresent is read under the size check of screenPoints, so the two must be kept
            // equally long. Points on the box edge count as inside.
            if (static_cast<size_t>(i) >= screenPoints.size() || !screenPresent[static_cast<size_t>(i)] ||
                !gesture.box.contains(screenPoints[static_cast<size_t>(i)]))
                continue;
            ElectrodeRecord &e = model.electrodeArray[static_cast<size_t>(i)];
            switch (mark) {
            case Mark::SetSkip:
                e.used = 0;
                break;
            case Mark::ResetSkip:
                e.used = 1;
                break;
            case Mark::SetRoll:
                e.roll = 1;
                break;
            case Mark::ResetRoll:
                e.roll = 0;
                break;
            }
            rewriteElectrodeLine(i);
        }
        clearMarks();
    });
}

// ---- electrode symbols

void Designer::electrodeDoubleClick(int electrode) {
    trapped(reporter, "El_DblClick", [&] {
        // Runs before the electrode is checked, so a call with 0 or less simply clears the cable
        // selection.
        for (int c = 1; c <= model.cableCounts.cables; ++c)
            if (model.cableTable[static_cast<size_t>(c)].selected == -1)
                deselectCable(c);
        if (electrode <= 0)
            return;
        int c = 0;
        for (int k = 1; k <= model.cableCounts.cables; ++k) {
            const CableRecord &r = cableAt(model, k);
            // There is no early exit, so if ranges overlap the highest-numbered cable wins. With
            // cables 1 to 24 and 25 to 48, electrode 30 gives cable 2.
            if (electrode >= r.firstElectrode && electrode <= r.lastElectrode)
                c = k;
        }
        if (c >= 1) {
            selectedCable = static_cast<int16_t>(c);
            selectCable(c);
        }
    });
}

// Doubles as the pattern that applyPositionAnswer parses, so the X=, Y= and Z= keys, their order
// and the semicolons must stay in step with it.
std::string positionDefault(const ElectrodeRecord &e) {
    return "N. " + strForm(e.number) + " Cable. " + strForm(e.cable) + "  X= " + formatFixed(e.x, 0, 1) +
           "; Y= " + formatFixed(e.y, 0, 1) + "; Z= " + formatFixed(e.z, 0, 1);
}

void applyPositionAnswer(ElectrodeRecord &e, const std::string &answer) {
    std::string upper = answer;
    // The parameter is unsigned char because toupper is undefined for negative values. The copy
    // keeps its length, so positions found in upper also fit answer.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return std::toupper(ch); });
    auto between = [&](const char *key) {
        const size_t p = upper.find(key);
        if (p == std::string::npos)
            raiseRuntime(TypeMismatch);
        const size_t q = upper.find(';', p);
        if (q == std::string::npos)
            raiseRuntime(TypeMismatch);
        // Takes the text between the two-character key and the next semicolon: in "X= 12.5; Y= 3;
        // Z= 0" the key is at 0 and the semicolon at 7, leaving the five characters " 12.5". Z
        // comes last and is read to the end, so it needs no semicolon.
        return readNumber(answer.substr(p + 2, q - p - 2));
    };
    e.x = toSingle(between("X="));
    e.y = toSingle(between("Y="));
    const size_t z = upper.find("Z=");
    if (z == std::string::npos)
        raiseRuntime(TypeMismatch);
    e.z = toSingle(readNumber(answer.substr(z + 2)));
}

void Designer::electrodeMouseDown(int electrode, int button, int shift) {
    if (model.electrodeArrayValid != 1)
        return;
    trapped(reporter, "El_MouseDown", [&] {
        ElectrodeRecord &e = model.electrodeArray.at(static_cast<size_t>(electrode));
        if (button == RightButton && shift == ShiftKey) {
            e.used = e.used == 1 ? 0 : 1;
            rewriteElectrodeLine(electrode);
        } else if (button == LeftButton && shift == ShiftKey) {
            const std::string standard = positionDefault(e);
            const auto answer = prompt.input("Set electrode's position", "Elec. data", standard);
            // Cancelling, clearing or accepting the text unchanged leaves the record alone. The
            // comparison matters because the prompt shows formatted figures, and reading them back
            // could replace the stored coordinates with rounded ones.
            if (!answer || answer->empty() || *answer == standard)
                return;
            applyPositionAnswer(e, *answer);
            rewriteElectrodeLine(electrode);
            redraw();
        }
    });
}

} // namespace quarvo::seq
