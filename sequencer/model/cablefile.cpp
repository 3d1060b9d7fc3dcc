/*
 * Turns the cable layout into rows of text and back. Writing walks the cable table twice, remotes
 * before electrodes, and takes the positions from the electrode array. Reading parses the whole
 * file into rows first, then builds a separate layout from them in passes, so a bad row stops the
 * work before the model is touched. Both directions run under trapped(), which turns a raised
 * failure into a report.
 */
#include "sequencer/model/cablefile.h"

#include "sequencer/model/install.h"
#include "sequencer/model/text.h"
#include "sequencer/model/textfile.h"

namespace quarvo::seq {

namespace {

// The closing space is part of the field: 0.5 is written as " .5 " and -100 as "-100 ".
std::string real(float v) {
    return strReal(v, 7) + " ";
}

std::string row(int cable, int number, float x, float y, float z) {
    return printZones({padded(cable), padded(number), real(x), real(y), real(z)});
}

} // namespace

std::string cableFileText(SequencerModel &model, Reporter &reporter) {
    if (model.electrodeArrayValid == 0)
        generateElectrodes(model, reporter);
    // The text is built whole in memory, so a failure on a later cable cannot leave a half-written
    // file.
    TextWriter out;
    for (int c = 1; c <= model.cableCounts.cables; ++c) {
        const CableRecord &cable = cableAt(model, c);
        if (cable.remotes & 1)
            out.line(row(c, 0, cable.r1x, cable.r1y, cable.r1z));
        // With both remotes set, the two rows carry 0 and their order alone tells them apart, so
        // Remote 1 must be written first.
        if (cable.remotes & 2)
            out.line(row(c, (cable.remotes & 1) ? 0 : -2, cable.r2x, cable.r2y, cable.r2z));
    }
    for (int c = 1; c <= model.cableCounts.cables; ++c) {
        const CableRecord &cable = cableAt(model, c);
        // The count is tested as well as the range, because a record that holds only remote points
        // has no electrodes to write.
        for (int j = cable.firstElectrode; j <= cable.lastElectrode && cable.electrodeCount > 0; ++j) {
            checkIndex(j, model.electrodeArray.size());
            const ElectrodeRecord &e = model.electrodeArray[static_cast<size_t>(j)];
            out.line(row(c, j, e.x, e.y, e.z));
        }
    }
    return out.text();
}

void saveCableConfiguration(SequencerModel &model, const std::string &path, Reporter &reporter) {
    trapped(reporter, "SaveCableConfiguration", [&] { saveText(path, cableFileText(model, reporter)); });
}

namespace {

ReadLayout readCables(const std::vector<std::string> &lines) {
    struct Row {
        size_t line;
        int cable, number;
        float x, y, z;
    };
    std::vector<Row> rows;
    int cableCount = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &text = lines[i];
        // Skipped lines still advance i, so a reported line number matches the file as an editor
        // shows it.
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        if (countNumbers(text) < 5)
            raiseBadLine(i, "a row needs cable, electrode, x, y and z.");
        Row r{i,
              toInteger(readNthNumber(text, {}, 1)),
              toInteger(readNthNumber(text, {}, 2)),
              toSingle(readNthNumber(text, {}, 3)),
              toSingle(readNthNumber(text, {}, 4)),
              toSingle(readNthNumber(text, {}, 5))};
        if (r.cable < 1)
            raiseBadLine(i,
                         "cable " + std::to_string(r.cable) + " does not exist; cables are numbered from 1.");
        if (r.number < -2)
            raiseBadLine(i, "electrode " + std::to_string(r.number) +
                                " does not exist; remote electrodes are numbered 0, -1 or -2.");
        cableCount = std::max(cableCount, r.cable);
        rows.push_back(r);
    }
    if (rows.empty())
        raiseRuntime(InputPastEnd);
    // Every cable up to the highest number holds a row of its own: a number beyond the rows of the file
    // names cables that are nowhere in it.
    if (static_cast<size_t>(cableCount) > rows.size())
        for (const Row &r : rows)
            if (static_cast<size_t>(r.cable) > rows.size())
                raiseBadLine(r.line, "cable " + std::to_string(r.cable) + " is more than the file's " +
                                         std::to_string(rows.size()) + " rows can hold.");
    // One element more than the highest cable number, so that a cable's number is its index;
    // element 0 stands for no cable.
    ReadLayout out;
    out.cables.assign(static_cast<size_t>(cableCount) + 1, CableRecord{});
    // Remote rows belong to the cable they name: 0 takes the first free remote, -1 and -2 name theirs.
    for (const Row &r : rows) {
        if (r.number > 0)
            continue;
        CableRecord &c = out.cables[static_cast<size_t>(r.cable)];
        // Two rows numbered 0 fill Remote 1 and then Remote 2. After a -2 row, a 0 row still finds
        // Remote 1 free.
        int slot = r.number == -1 ? 1 : r.number == -2 ? 2 : !(c.remotes & 1) ? 1 : !(c.remotes & 2) ? 2 : 0;
        if (slot == 1 && !(c.remotes & 1)) {
            c.remotes = static_cast<int16_t>(c.remotes | 1);
            c.r1x = r.x, c.r1y = r.y, c.r1z = r.z;
        } else if (slot == 2 && !(c.remotes & 2)) {
            c.remotes = static_cast<int16_t>(c.remotes | 2);
            c.r2x = r.x, c.r2y = r.y, c.r2z = r.z;
        }
    }
    // Electrode rows: grouped by cable in cable order, numbered on without gaps.
    int current = 0;
    for (const Row &r : rows) {
        if (r.number <= 0)
            continue;
        // Going back is refused, but a jump forward is allowed: a cable with remote rows alone has
        // no electrode row here.
        if (r.cable < current)
            raiseBadLine(r.line,
                         "cable " + std::to_string(r.cable) + " is out of order; rows are grouped by cable.");
        // The list starts with an unused element 0, so its size is the next number due: 1 at
        // first, 49 after 48 electrodes.
        if (r.number != static_cast<int>(out.electrodes.size()))
            raiseBadLine(r.line, "electrode " + std::to_string(r.number) +
                                     " is out of order; electrodes are numbered from 1 in turn.");
        current = r.cable;
        CableRecord &c = out.cables[static_cast<size_t>(r.cable)];
        if (c.electrodeCount == 0) {
            c.firstElectrode = static_cast<int16_t>(r.number);
            c.x1 = r.x, c.y1 = r.y, c.z1 = r.z;
        }
        c.lastElectrode = static_cast<int16_t>(r.number);
        c.electrodeCount = static_cast<int16_t>(c.electrodeCount + 1);
        // Overwritten by each row of the cable, so the last one leaves the end point; a single
        // electrode is both start and end.
        c.x2 = r.x, c.y2 = r.y, c.z2 = r.z;
        ElectrodeRecord e;
        e.x = r.x, e.y = r.y, e.z = r.z;
        e.cable = static_cast<int16_t>(r.cable);
        e.number = static_cast<int16_t>(r.number);
        // The count was raised just above, so numbering within the cable starts at 1: electrode
        // 49, first on cable 2, gets 1.
        e.numberInCable = c.electrodeCount;
        e.used = 1;
        out.electrodes.push_back(e);
    }
    // Done last, since the end points and counts are final only after the last electrode row.
    for (CableRecord &c : out.cables) {
        setCableSteps(c);
    }
    return out;
}

} // namespace

bool loadCableConfiguration(SequencerModel &model, const std::string &path, Reporter &reporter) {
    ReadLayout read;
    // Reads into a local layout; the model changes only after the trap has returned true.
    if (!trapped(reporter, "CaricaConfigurazioneCavi", [&] { read = readCables(readTextLines(path)); }))
        return false;
    installLayout(model, read, reporter);
    return true;
}

} // namespace quarvo::seq
