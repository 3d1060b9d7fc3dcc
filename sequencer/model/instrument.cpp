/*
 * Writes the quadrupole sequence in four text layouts and reads one of them back. Each save
 * function builds the whole text in memory, saves it inside a trap, and for two layouts reports
 * the rows that could not be expressed. Opening runs the other way: the lines are parsed into a
 * separate ReadLayout, split into cables, checked against the room in the list, and only then
 * installed in the model and appended. A parse error therefore leaves the model as it was.
 */
#include "sequencer/model/instrument.h"

#include "sequencer/model/geometry.h"
#include "sequencer/model/install.h"
#include "sequencer/model/text.h"
#include "sequencer/model/textfile.h"

#include <cctype>

namespace quarvo::seq {

namespace {

// Pole 0 is a valid index in a filled array and returns element 0, so brqText can look up a remote
// pole like an electrode.
const ElectrodeRecord &electrodeAtPole(const SequencerModel &model, int pole) {
    checkIndex(pole, model.electrodeArray.size());
    return model.electrodeArray[static_cast<size_t>(pole)];
}

const QuadrupoleRecord &quadOf(const SequencerModel &model, int q) {
    checkIndex(q, model.quadrupoleArray.size());
    return model.quadrupoleArray[static_cast<size_t>(q)];
}

std::string coordinateText(float v) {
    return formatFixed(v, 1, 5);
}

void reportLeftOut(Reporter &reporter, const char *source, int leftOut) {
    if (leftOut > 0)
        reporter.show(
            {kUserErrorBase + CodeQuadrupolesLeftOut, source,
             std::to_string(leftOut) +
                 " quadrupoles with a remote pole beside electrode 1 cannot be written in this format "
                 "and were left out."});
}

} // namespace

std::string electreText(const SequencerModel &model) {
    TextWriter out;
    out.line(" #\t X\t Y\t Z");
    for (int i = 1; i <= model.cableCounts.electrodes; ++i) {
        const ElectrodeRecord &e = electrodeAtPole(model, i);
        out.line(padded(i) + "\t" + coordinateText(e.x) + "\t" + coordinateText(e.y) + "\t" +
                 coordinateText(e.z));
    }
    // readElectreElectrodes ends the electrode rows at the line that starts with #, so this
    // heading must stay between the two tables.
    out.line(" #\t A \t B \t M \t N ");
    for (int q = 1; q <= model.quadrupoleCount; ++q) {
        const QuadrupoleRecord &r = quadOf(model, q);
        out.line(padded(q) + "\t" + padded(r.a) + "\t" + padded(r.b) + "\t" + padded(r.m) + "\t" +
                 padded(r.n));
    }
    return out.text();
}

std::string maeText(const SequencerModel &model, int &leftOut) {
    TextWriter out;
    leftOut = 0;
    for (int q = 1; q <= model.quadrupoleCount; ++q) {
        const QuadrupoleRecord &r = quadOf(model, q);
        // With B = 0 the row is written as -1000 first, then A, M and N: 5, 0, 6, 7 becomes
        // -1000;5;6;7. If such a row also uses electrode 1, as in 1, 0, 2, 3, it is only counted
        // in leftOut.
        if (r.b != 0 && r.m != 0 && r.n != 0)
            out.line(std::to_string(r.a) + ";" + std::to_string(r.b) + ";" + std::to_string(r.m) + ";" +
                     std::to_string(r.n));
        else if (r.a != 1 && r.b != 1 && r.m != 1 && r.n != 1)
            out.line("-1000;" + std::to_string(r.a) + ";" + std::to_string(r.m) + ";" + std::to_string(r.n));
        else
            ++leftOut;
    }
    return out.text();
}

std::string aresText(const SequencerModel &model, int &leftOut) {
    TextWriter out;
    leftOut = 0;
    for (const char *line : {"NoWhere", "QuarvoSeq", "Pozn", "01/01", "1", "0", "0", "0"})
        out.line(line);
    // Poles are written one lower than in the model, so 48 electrodes give 47, the number of the
    // last one.
    out.line(std::to_string(model.cableCounts.electrodes - 1));
    out.line("1");
    out.line("0");
    for (int q = 1; q <= model.quadrupoleCount; ++q) {
        const QuadrupoleRecord &r = quadOf(model, q);
        // A remote B is written as 0, the same number electrode 1 gets after the shift. Poles 5,
        // 0, 6, 7 give 4, 0, 5, 6, while a row with B = 0 that uses electrode 1 is counted and
        // left out.
        if (r.b != 0)
            out.line(std::to_string(r.a - 1) + "\t" + std::to_string(r.b - 1) + "\t" +
                     std::to_string(r.m - 1) + "\t" + std::to_string(r.n - 1));
        else if (r.a != 1 && r.m != 1 && r.n != 1)
            out.line(std::to_string(r.a - 1) + "\t0\t" + std::to_string(r.m - 1) + "\t" +
                     std::to_string(r.n - 1));
        else
            ++leftOut;
    }
    return out.text();
}

std::string brqText(const SequencerModel &model) {
    TextWriter out;
    out.line(strForm(model.quadrupoleCount));
    for (int q = 1; q <= model.quadrupoleCount; ++q) {
        const QuadrupoleRecord &r = quadOf(model, q);
        std::string row = padded(q);
        // Each pole becomes two fields, the cable and number of its record. A pole 0 takes them
        // from element 0, so rows with a remote pole need not be left out.
        for (int pole : {r.a, r.b, r.m, r.n}) {
            const ElectrodeRecord &e = electrodeAtPole(model, pole);
            row += "\t" + padded(e.cable) + "\t" + padded(e.number);
        }
        out.line(row + "\t0\t0");
    }
    return out.text();
}

void saveElectreSequence(const SequencerModel &model, const std::string &path, Reporter &reporter) {
    // The text is built before saveText is entered, so a bad index in the model is trapped before
    // the file is touched.
    trapped(reporter, "SalvaSequenzaElectre", [&] { saveText(path, electreText(model)); });
}

void saveMaeSequence(const SequencerModel &model, const std::string &path, Reporter &reporter) {
    int leftOut = 0;
    // leftOut is filled inside the trap and reported only after a successful save, so a failed
    // save gives no count.
    if (trapped(reporter, "SalvaSequenzaMAE", [&] { saveText(path, maeText(model, leftOut)); }))
        reportLeftOut(reporter, "SalvaSequenzaMAE", leftOut);
}

void saveAresSequence(const SequencerModel &model, const std::string &path, Reporter &reporter) {
    int leftOut = 0;
    if (trapped(reporter, "SalvaSequenzaARES", [&] { saveText(path, aresText(model, leftOut)); }))
        reportLeftOut(reporter, "SalvaSequenzaARES", leftOut);
}

void saveSchSequence(const SequencerModel &model, const std::string &path, Reporter &reporter) {
    trapped(reporter, "SaveBRQ_Click", [&] { saveText(path, brqText(model)); });
}

namespace {

// The numbers of a row: fields end at a blank, a TAB or a comma.
std::vector<double> rowNumbers(const std::string &line) {
    std::vector<double> values;
    size_t i = 0;
    while (i < line.size()) {
        // A run of separators counts as one, so padding adds no fields; 1,,2 yields two numbers.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ','))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',')
            ++i;
        if (i > start)
            values.push_back(readNumber(line.substr(start, i - start)));
    }
    return values;
}

// The electrode rows up to the line that opens the quadrupoles; returns that line's index.
size_t readElectreElectrodes(const std::vector<std::string> &lines, ReadLayout &r) {
    size_t i = 1;
    for (; i < lines.size(); ++i) {
        std::string t = trimBlanks(lines[i]);
        if (!t.empty() && t[0] == '#')
            break;
        if (t.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::vector<double> v = rowNumbers(lines[i]);
        if (v.size() < 4)
            raiseBadLine(i, "an electrode row needs its number, x, y and z.");
        const int number = toInteger(v[0]);
        // Element 0 is already present, so the table's size is the next number due: after
        // electrodes 1 and 2 it is 3. This keeps number and index equal, which the pole lookups
        // rely on.
        if (number != static_cast<int>(r.electrodes.size()))
            raiseBadLine(i, "electrode " + std::to_string(number) +
                                " is out of order; electrodes are numbered from 1 in turn.");
        if (r.electrodes.size() > static_cast<size_t>(kMaxCount))
            raiseRuntime(Overflow);
        ElectrodeRecord e;
        e.number = static_cast<int16_t>(number);
        e.x = toSingle(v[1]);
        e.y = toSingle(v[2]);
        e.z = toSingle(v[3]);
        e.used = 1;
        r.electrodes.push_back(e);
    }
    return i;
}

// The quadrupole rows after line `header`; every pole names one of the `count` electrodes or 0.
void readElectreQuadrupoles(const std::vector<std::string> &lines, size_t header, int count, ReadLayout &r) {
    for (size_t i = header + 1; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(" \t\r") == std::string::npos)
            continue;
        std::vector<double> v = rowNumbers(lines[i]);
        if (v.size() < 5)
            raiseBadLine(i, "a quadrupole row needs its number and A, B, M and N.");
        QuadrupoleRecord q;
        // Fields 1 to 4 go to A, B, M and N in turn; field 0, the row number, is required but not
        // compared. k is filled in later by appendReadSequence.
        int16_t *poles[4] = {&q.a, &q.b, &q.m, &q.n};
        for (int p = 0; p < 4; ++p) {
            int value = toInteger(v[static_cast<size_t>(p + 1)]);
            // 0 is allowed and means a remote pole. The range is tested on the int, before the
            // narrowing below.
            if (value < 0 || value > count)
                raiseBadLine(i, "electrode " + std::to_string(value) + " does not exist.");
            *poles[p] = static_cast<int16_t>(value);
        }
        if (r.quads.size() > static_cast<size_t>(kMaxCount))
            raiseRuntime(Overflow);
        r.quads.push_back(q);
    }
}

// Cables: a new one starts where the x or y spacing changes. Returns the number of cables.
int splitIntoCables(std::vector<ElectrodeRecord> &e, int count) {
    int cable = 1;
    e[1].cable = 1;
    int k = 2;
    // Stops at count - 1 because e[k + 1] is read; the last electrode gets its cable after the
    // loop.
    while (k <= count - 1) {
        float dx1 = e[static_cast<size_t>(k + 1)].x - e[static_cast<size_t>(k)].x;
        float dx0 = e[static_cast<size_t>(k)].x - e[static_cast<size_t>(k - 1)].x;
        float dy1 = e[static_cast<size_t>(k + 1)].y - e[static_cast<size_t>(k)].y;
        float dy0 = e[static_cast<size_t>(k)].y - e[static_cast<size_t>(k - 1)].y;
        e[static_cast<size_t>(k)].cable = static_cast<int16_t>(cable);
        if (dx1 != dx0 || dy1 != dy0) {
            ++cable;
            e[static_cast<size_t>(k + 1)].cable = static_cast<int16_t>(cable);
            // The changed step belongs to no cable, so electrode k + 1 must not be compared across
            // it again. For x = 0, 1, 2, 10, 11, 12 the split falls at k = 3: electrode 4 opens
            // cable 2, and k = 5 then sees equal steps of 1.
            k += 2;
        } else {
            ++k;
        }
    }
    if (count > 1)
        e[static_cast<size_t>(count)].cable = static_cast<int16_t>(cable);
    return cable;
}

// The cable records of the split: each cable's electrodes, ends and steps, and each electrode's number in it.
void buildElectreCables(ReadLayout &r, int count, int cables) {
    auto &e = r.electrodes;
    r.cables.assign(static_cast<size_t>(cables) + 1, CableRecord{});
    // Cable numbers never fall along the list, so each cable is one run and its first and last j
    // are its ends. A firstElectrode of 0 means not met yet.
    for (int j = 1; j <= count; ++j) {
        CableRecord &c = r.cables[static_cast<size_t>(e[static_cast<size_t>(j)].cable)];
        if (c.firstElectrode == 0)
            c.firstElectrode = static_cast<int16_t>(j);
        c.lastElectrode = static_cast<int16_t>(j);
    }
    for (int c = 1; c <= cables; ++c) {
        CableRecord &rec = r.cables[static_cast<size_t>(c)];
        rec.electrodeCount = static_cast<int16_t>(rec.lastElectrode - rec.firstElectrode + 1);
        const ElectrodeRecord &first = e[static_cast<size_t>(rec.firstElectrode)];
        const ElectrodeRecord &last = e[static_cast<size_t>(rec.lastElectrode)];
        rec.x1 = first.x;
        rec.y1 = first.y;
        rec.z1 = first.z;
        rec.x2 = last.x;
        rec.y2 = last.y;
        rec.z2 = last.z;
        // A cable of one electrode (a spacing change just before the last electrode) has no step.
        setCableSteps(rec);
    }
    // With cable 2 starting at electrode 4, electrode 5 gets number 2 in it.
    for (int j = 1; j <= count; ++j) {
        ElectrodeRecord &rec = e[static_cast<size_t>(j)];
        rec.numberInCable =
            static_cast<int16_t>(j - r.cables[static_cast<size_t>(rec.cable)].firstElectrode + 1);
    }
}

ReadLayout readElectre(const std::vector<std::string> &lines) {
    ReadLayout r;
    if (lines.empty())
        raiseRuntime(InputPastEnd);
    const size_t header = readElectreElectrodes(lines, r);
    if (header >= lines.size())
        raiseRuntime(InputPastEnd);
    const int count = static_cast<int>(r.electrodes.size()) - 1;
    if (count < 1)
        raiseBadLine(header, "the file holds no electrode.");
    readElectreQuadrupoles(lines, header, count, r);
    // The split is an argument and so runs first; it writes the cable numbers that
    // buildElectreCables reads. It needs at least one electrode, which the test above ensures.
    buildElectreCables(r, count, splitIntoCables(r.electrodes, count));
    return r;
}

} // namespace

bool openElectreSequence(SequencerModel &model, const std::string &path, bool commonCable,
                         Reporter &reporter) {
    ReadLayout read;
    if (!trapped(reporter, "LeggiSequenzaElectre", [&] { read = readElectre(readTextLines(path)); }))
        return false;
    // Tested before anything is installed, so a sequence that is too long leaves the current
    // layout in place.
    if (!fitsTheList(model, read, "LeggiSequenzaElectre", reporter))
        return false;
    installLayout(model, read, reporter);
    appendReadSequence(model, read, !commonCable, "LeggiSequenzaElectre", "ImpSeqElectrecmd_click",
                       CodeElectreOpenProblem, reporter);
    // True means the layout was installed; errors while appending went to the reporter and do not
    // change the result.
    return true;
}

} // namespace quarvo::seq
