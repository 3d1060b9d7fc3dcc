/*
 * Writes the layout and sequence as TAB-separated text in blocks between # markers, and reads such
 * text back into the model. Saving settles the remote group first, because the electrode rows and
 * the quadrupole rows must name the same cable and identifiers for it; the header, electrodes,
 * pins (multiplexer format only) and quadrupoles follow. Reading fills a separate ReadSequence in
 * the order electrodes, cable ends, remote group, pins, quadrupoles, since each quadrupole pole is
 * resolved through the cables read before it. The model changes only after the whole file has been
 * parsed and has passed the list check.
 */
#include "sequencer/model/seqfile.h"

#include "platform/clock.h"
#include "sequencer/model/geometry.h"
#include "sequencer/model/install.h"
#include "sequencer/model/text.h"
#include "sequencer/model/textfile.h"

#include <algorithm>

namespace quarvo::seq {

namespace {

std::string coordinate(float v) {
    return formatFixed(v, 3, 5);
}

std::string today() {
    return localTimeText("%d/%m/%Y");
}

// Pole 0 passes the check because row 0 of the table is a blank record, so callers must handle
// remote poles before they come here. Other numbers outside the table raise Subscript out of
// range.
const ElectrodeRecord &electrodeOf(const SequencerModel &model, int pole) {
    checkIndex(pole, model.electrodeArray.size());
    return model.electrodeArray[static_cast<size_t>(pole)];
}

struct RemotePoint {
    double x = 0, y = 0, z = 0;
};

// Asks for one remote point; an empty or cancelled answer keeps the default.
RemotePoint askPoint(Prompt &prompt, RemotePoint point, const char *title, const char *question) {
    // The default is offered in the same "x; y; z" form that the parser below splits, so an answer
    // confirmed without editing can be read back.
    std::string initial = strReal(point.x) + "; " + strReal(point.y) + "; " + strReal(point.z);
    std::string reply = prompt.inputText(question, title, initial);
    if (reply.empty())
        return point;
    ParseLine parser;
    parser.addParseChar(';');
    parser.addLine(reply);
    double values[3];
    for (int i = 0; i < 3; ++i) {
        parser.setIndex(i + 1);
        values[i] = readNumber(parser.text());
    }
    return {values[0], values[1], values[2]};
}

// The remote group: one distinct identifier per remote point that the sequence needs.
struct RemoteGroup {
    RemotePoint pointA, pointB, pointR;
    // An identifier of 0 means that the sequence does not need the point, and no row is written
    // for it.
    int idA = 0, idB = 0, idR = 0;
    int cable = 0;
};

// The group follows the last cable that holds electrodes (a remote-only record read from a file is no
// cable).
int remoteGroupCable(const SequencerModel &model) {
    int lastReal = 0;
    for (int c = 1; c <= model.cableCounts.cables; ++c)
        if (cableAt(model, c).electrodeCount > 0)
            lastReal = c;
    // With cables 1 and 2 holding electrodes and a remote-only record as 3, the result is 3: the
    // new group takes the number of the old one. Without any real cable it is 1.
    return lastReal + 1;
}

// The user places the remote points the plain sequence needs; the defaults lie one layout extent off its
// corners.
void askRemotePoints(const SequencerModel &model, Prompt &prompt, bool remoteA, bool remoteB, bool remoteR,
                     RemoteGroup &group) {
    // Electrode 1 seeds the minimum and maximum, so a layout without electrodes raises Subscript
    // out of range here.
    const ElectrodeRecord &first = electrodeOf(model, 1);
    float minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (int c = 1; c <= model.cableCounts.cables; ++c) {
        const CableRecord &cable = cableAt(model, c);
        // A remote-only record has 0 as its first and last electrode; without the count test the
        // loop would visit blank row 0 and pull the origin into the corners.
        for (int g = cable.firstElectrode; g <= cable.lastElectrode && cable.electrodeCount > 0; ++g) {
            const ElectrodeRecord &e = electrodeOf(model, g);
            minX = std::min(minX, e.x);
            maxX = std::max(maxX, e.x);
            minY = std::min(minY, e.y);
            maxY = std::max(maxY, e.y);
        }
    }
    // For a line from x 0 to 10 at y 0, ex is 10 and ey is 0: A and B are offered at -10, 0, 0 and
    // the RX pole at 20, 0, 0.
    const double ex = static_cast<double>(maxX) - minX, ey = static_cast<double>(maxY) - minY;
    group.pointA = group.pointB = {minX - ex, minY - ey, 0};
    group.pointR = {maxX + ex, maxY + ey, 0};
    // Identifiers are given in turn, so B gets 2 after A but 1 when A is not remote.
    int next = 1;
    if (remoteA) {
        group.pointA = askPoint(prompt, group.pointA, "Remote A (TX+) pole detected",
                                "Insert x, y, z coordinates for A (TX+) pole (ex: -100; 0; 0): ");
        group.idA = next++;
    }
    if (remoteB) {
        group.pointB = askPoint(prompt, group.pointB, "Remote B (TX-) pole detected",
                                "Insert x, y, z coordinates for B (TX-) pole (ex: -100; 0; 0): ");
        group.idB = next++;
    }
    if (remoteR) {
        group.pointR = askPoint(prompt, group.pointR, "Remote RX pole detected",
                                "Insert x, y, z coordinates for RX pole (ex: 100; 0; 0): ");
        // The RX point gets 3 after both A and B, and 2 otherwise, even when it is the only remote
        // point.
        group.idR = std::max(next, 2);
    }
}

// Formats other than the plain one return with all identifiers at 0, so the user is not asked and
// no remote rows are written; writeQuadrupoles then marks absent poles with cable 0, electrode 0.
RemoteGroup remoteGroup(const SequencerModel &model, int format, Prompt &prompt) {
    RemoteGroup group;
    group.cable = remoteGroupCable(model);
    if (format != PlainSequence)
        return group;
    bool remoteA = false, remoteB = false, remoteR = false;
    // The records are indexed without a check; sequenceFileText has already compared the count
    // with the table's size. M and N share one remote point, so either being 0 asks for it.
    for (int q = 1; q <= model.quadrupoleCount; ++q) {
        const QuadrupoleRecord &r = model.quadrupoleArray[static_cast<size_t>(q)];
        remoteA = remoteA || r.a == 0;
        remoteB = remoteB || r.b == 0;
        remoteR = remoteR || r.m == 0 || r.n == 0;
    }
    if (remoteA || remoteB || remoteR)
        askRemotePoints(model, prompt, remoteA, remoteB, remoteR, group);
    return group;
}

// The column numbers announced here describe the rows that writeElectrodes and writeQuadrupoles
// produce, so a change of column order has to be made in both places.
void writeHeader(TextWriter &out, const std::string &date) {
    out.line("#Quarvo_Solver");
    out.line("#version_number= 1.3.0");
    // A date passed by the caller makes the text repeatable; an empty one takes the current local
    // date.
    out.line("#date= " + (date.empty() ? today() : date));
    // "#data_res_col= -1": the file holds no resistance column, where a loader would look in column 10.
    for (const char *line : {"!Electrodes input format", "#elec_no_cable= 1",    "#elec_cable_col= 1",
                             "#elec_id_col= 2",          "#elec_x_col= 3",       "#elec_y_col= 4",
                             "#elec_z_col= 5",           "#elec_elev_col= -1",   "#elec_type_col= -1",
                             "!Data input format",       "#data_id_col= 1",      "#data_a_cable_col= 2",
                             "#data_a_elec_col= 3",      "#data_b_cable_col= 4", "#data_b_elec_col= 5",
                             "#data_m_cable_col= 6",     "#data_m_elec_col= 7",  "#data_n_cable_col= 8",
                             "#data_n_elec_col= 9",      "#data_res_col= -1",    "#elec_start"})
        out.line(line);
}

// The electrode rows of every cable, then the remote group's rows, up to "#elec_end".
void writeElectrodes(TextWriter &out, const SequencerModel &model, const RemoteGroup &group) {
    out.line("! Cable\tElec\tX\tY\tZ");
    for (int c = 1; c <= model.cableCounts.cables; ++c) {
        const CableRecord &cable = cableAt(model, c);
        for (int g = cable.firstElectrode; g <= cable.lastElectrode && cable.electrodeCount > 0; ++g) {
            const ElectrodeRecord &e = electrodeOf(model, g);
            out.line(padded(e.cable) + "\t" + padded(e.numberInCable) + "\t" + coordinate(e.x) + "\t" +
                     coordinate(e.y) + "\t" + coordinate(e.z));
        }
    }
    // The identifier is written bare, unlike the padded electrode numbers of the cable rows. The
    // reader recognises remote rows by this difference, so padding it here would turn them into
    // ordinary electrodes on reading.
    auto remoteRow = [&](int id, const RemotePoint &p) {
        out.line(padded(group.cable) + "\t" + std::to_string(id) + "\t" +
                 coordinate(static_cast<float>(p.x)) + "\t" + coordinate(static_cast<float>(p.y)) + "\t" +
                 coordinate(static_cast<float>(p.z)));
    };
    if (group.idA)
        remoteRow(group.idA, group.pointA);
    if (group.idB)
        remoteRow(group.idB, group.pointB);
    if (group.idR)
        remoteRow(group.idR, group.pointR);
    out.line("#elec_end");
}

void writePins(TextWriter &out, const SequencerModel &model) {
    out.line("#trans_start");
    out.line("! PIN\tWell/Line\tElectrode");
    // Row 0 and column 0 are unused, so both loops over the table and its columns begin at 1.
    for (size_t i = 1; i < model.pinTable.size(); ++i) {
        const PinRow &row = model.pinTable[i];
        out.line(padded(row[1]) + "\t" + padded(row[2]) + "\t" + padded(row[3]));
    }
    out.line("#trans_end");
}

void writeQuadrupoles(TextWriter &out, const SequencerModel &model, int format, const RemoteGroup &group) {
    out.line("#data_start");
    out.line("! ID\tCable_A\tA\tCable_B\tB\tCable_M\tM\tCable_N\tN");
    for (int q = 1; q <= model.quadrupoleCount; ++q) {
        const QuadrupoleRecord &r = model.quadrupoleArray[static_cast<size_t>(q)];
        std::string row = padded(q);
        // Global numbers are turned into cable and number on the cable: with cables of 48 and 24
        // electrodes, pole 50 is written as 2 and 2. A remote pole becomes the group's cable with
        // its identifier, or 0 and 0 in the other formats; readQuadrupoleRow turns both back into
        // pole 0.
        auto pole = [&](int p, int remoteId) {
            if (p != 0) {
                const ElectrodeRecord &e = electrodeOf(model, p);
                row += "\t" + padded(e.cable) + "\t" + padded(e.numberInCable);
            } else if (format == PlainSequence) {
                row += "\t" + padded(group.cable) + "\t" + std::to_string(remoteId);
            } else {
                row += "\t" + padded(0) + "\t" + padded(0);
            }
        };
        pole(r.a, group.idA);
        pole(r.b, group.idB);
        // M and N pass the same identifier because the group has a single RX point.
        pole(r.m, group.idR);
        pole(r.n, group.idR);
        out.line(row);
    }
    out.line("#data_end");
}

} // namespace

// The table is rebuilt only while its valid flag is 0; otherwise the list is not consulted. A
// failed rebuild has already reported its own reason, and the error raised here adds the caller's
// code and description.
void ensureQuadrupoleArray(SequencerModel &model, Reporter &reporter, int32_t code, const char *description) {
    if (model.quadrupoleArrayValid == 0 && !buildQuadrupoleTable(model, reporter))
        raiseUser(code, description);
}

std::string sequenceFileText(const SequencerModel &model, int format, Prompt &prompt,
                             const std::string &date) {
    // Row 0 is unused, so 3 quadrupoles need a table of at least 4 rows. This one check covers the
    // unchecked indexing in remoteGroup and writeQuadrupoles.
    checkIndex(model.quadrupoleCount, model.quadrupoleArray.size());
    // The group is built once and passed to both writers, so the user is asked once and the two
    // blocks agree.
    const RemoteGroup group = remoteGroup(model, format, prompt);
    TextWriter out;
    writeHeader(out, date);
    writeElectrodes(out, model, group);
    if (format == MultiplexerSequence)
        writePins(out, model);
    writeQuadrupoles(out, model, format, group);
    return out.text();
}

// The whole text is built before saveText is called, so an error while building it, such as a pole
// outside the electrode table, leaves the target file untouched.
void saveQuarvoSequence(const SequencerModel &model, const std::string &path, int format, Prompt &prompt,
                        Reporter &reporter, const std::string &date) {
    trapped(reporter, "SaveQuarvoSequence",
            [&] { saveText(path, sequenceFileText(model, format, prompt, date)); });
}

namespace {

// The block between the last start marker before the first end marker; false when either is missing.
bool findBlock(const std::vector<std::string> &lines, const char *startMarker, const char *endMarker,
               size_t &start, size_t &end) {
    bool haveStart = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string t = trimBlanks(lines[i]);
        // A repeated start marker moves the start forward, so the block runs from the latest one.
        // An end marker met before any start marker ends the search with false, even if a complete
        // block follows. The markers' own lines are returned, so callers read from start + 1 up to
        // but not including end.
        if (t == startMarker) {
            start = i;
            haveStart = true;
        } else if (t == endMarker) {
            end = i;
            return haveStart;
        }
    }
    return false;
}

// A raw TAB field of a row written without blanks around its number: how the writer marks a remote point.
bool unpaddedIdentifier(const std::string &row) {
    size_t first = row.find('\t');
    if (first == std::string::npos)
        return false;
    // The field tested is the second one, the electrode number; when no second TAB follows, it
    // runs to the end of the row.
    size_t second = row.find('\t', first + 1);
    std::string field =
        row.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    // A bare "1" counts as unpadded, " 1" does not. A leading minus is excluded because in the Str
    // form it takes the place of the blank, so it says nothing about padding. The empty test comes
    // first, as front and back need at least one character.
    return !field.empty() && field[0] != ' ' && field.back() != ' ' && field[0] != '-';
}

struct ReadSequence : ReadLayout {
    std::vector<PinRow> pins{PinRow{}};
    bool haveData = false;
};

// What the electrode block tells the data block: how many cables, and the remote group's cable and points.
struct ElectrodeBlock {
    // Counts only cables that hold electrodes; the record that addRemoteGroup later appends to the
    // cable table is not included.
    int cableCount = 0;
    // 0 while no remote row has been met.
    int remoteCable = 0;
    std::vector<RemotePoint> remotes;
};

// Only a file whose electrode numbers are padded can mark remote points by leaving theirs bare.
bool paddedStyle(const std::vector<std::string> &lines, size_t es, size_t ee) {
    // In a file where every number is bare, the bare form would otherwise turn all rows into
    // remote points. One padded row is enough to settle the style, and the loop stops there.
    bool padded = false;
    for (size_t i = es + 1; i < ee && !padded; ++i)
        padded = readNthNumber(lines[i], {}, 1) != 0 && !unpaddedIdentifier(lines[i]);
    return padded;
}

// Electrode `number` of `cable` at line i: cables and their electrodes come numbered from 1 in turn.
void addElectrode(ReadSequence &r, ElectrodeBlock &block, size_t i, int cable, int number, float x, float y,
                  float z) {
    // Remote points must come last, so that their cable number can follow those of all real
    // cables.
    if (!block.remotes.empty())
        raiseBadLine(i, "electrode rows follow the remote electrodes.");
    // A row may continue the current cable or open the next one: after cable 2 only 2 and 3 are
    // accepted.
    if (cable < 1 || cable < block.cableCount || cable > block.cableCount + 1)
        raiseBadLine(i, "cable " + std::to_string(cable) +
                            " is out of order; cables are numbered from 1 in turn.");
    if (cable > block.cableCount) {
        CableRecord c;
        // The table's size is the global number that the electrode added below receives.
        c.firstElectrode = static_cast<int16_t>(r.electrodes.size());
        r.cables.push_back(c);
        block.cableCount = cable;
    }
    // Taken after the push_back above, which may move the records and would leave an earlier
    // reference dangling.
    CableRecord &c = r.cables.back();
    // Asking for exactly the next number rejects gaps and duplicates alike, so firstElectrode +
    // number - 1 always finds the right electrode in readQuadrupoleRow.
    if (number != c.electrodeCount + 1)
        raiseBadLine(i, "electrode " + std::to_string(number) + " of cable " + std::to_string(cable) +
                            " is out of order; electrodes are numbered from 1 in turn.");
    // The size is about to become a 16-bit electrode number, so 32767 is the last one accepted.
    if (r.electrodes.size() > static_cast<size_t>(kMaxCount))
        raiseRuntime(Overflow);
    ElectrodeRecord e;
    e.x = x;
    e.y = y;
    e.z = z;
    e.cable = static_cast<int16_t>(cable);
    e.number = static_cast<int16_t>(r.electrodes.size());
    e.numberInCable = static_cast<int16_t>(number);
    e.used = 1;
    r.electrodes.push_back(e);
    // Count and last electrode advance with each row, so the cable record is consistent whenever
    // the block ends.
    c.electrodeCount = static_cast<int16_t>(number);
    c.lastElectrode = e.number;
}

// Electrode rows, then the remote group that the writer marks by its unpadded identifiers.
ElectrodeBlock readElectrodeRows(const std::vector<std::string> &lines, size_t es, size_t ee,
                                 ReadSequence &r) {
    ElectrodeBlock block;
    const bool padded = paddedStyle(lines, es, ee);
    for (size_t i = es + 1; i < ee; ++i) {
        const std::string &row = lines[i];
        // A line whose first number reads as 0 is passed over silently, before the check for five
        // numbers could reject it.
        if (readNthNumber(row, {}, 1) == 0)
            continue;
        if (countNumbers(row) < 5)
            raiseBadLine(i, "an electrode row needs cable, electrode, x, y and z.");
        int cable = toInteger(readNthNumber(row, {}, 1));
        int number = toInteger(readNthNumber(row, {}, 2));
        float x = toSingle(readNthNumber(row, {}, 3)), y = toSingle(readNthNumber(row, {}, 4)),
              z = toSingle(readNthNumber(row, {}, 5));
        if (padded && unpaddedIdentifier(row)) {
            // The first remote row fixes the group's cable; a later one on another cable, or a
            // fourth point, is an error.
            if ((block.remoteCable != 0 && cable != block.remoteCable) || block.remotes.size() >= 3)
                raiseBadLine(i, "the remote electrodes form one group of at most three.");
            block.remoteCable = cable;
            block.remotes.push_back({x, y, z});
            continue;
        }
        addElectrode(r, block, i, cable, number, x, y, z);
    }
    return block;
}

// Each cable's ends from its first and last electrodes.
void setCableEnds(ReadSequence &r) {
    // Runs before addRemoteGroup, whose record has no electrodes and would take its ends from row
    // 0. A cable with one electrode gets equal ends and a step of 0.
    for (size_t c = 1; c < r.cables.size(); ++c) {
        CableRecord &cable = r.cables[c];
        const ElectrodeRecord &first = r.electrodes[static_cast<size_t>(cable.firstElectrode)];
        const ElectrodeRecord &last = r.electrodes[static_cast<size_t>(cable.lastElectrode)];
        cable.x1 = first.x;
        cable.y1 = first.y;
        cable.z1 = first.z;
        cable.x2 = last.x;
        cable.y2 = last.y;
        cable.z2 = last.z;
        setCableSteps(cable);
    }
}

// The remote points as one remote-only cable record after the cables.
void addRemoteGroup(ReadSequence &r, const ElectrodeBlock &block, size_t ee) {
    if (block.remotes.empty())
        return;
    // If the group shared a real cable's number, quadrupole poles on that cable would all be read
    // as remote. The rows have been consumed by now, so the message points at the end marker.
    if (block.remoteCable <= block.cableCount)
        raiseBadLine(ee, "the remote electrodes need a cable number after the cables.");
    const std::vector<RemotePoint> &remotes = block.remotes;
    CableRecord group;
    // One point is stored as Remote 1 only, more as both remotes present. With a single point the
    // second position repeats the first.
    group.remotes = remotes.size() == 1 ? 1 : 3;
    group.r1x = static_cast<float>(remotes[0].x);
    group.r1y = static_cast<float>(remotes[0].y);
    group.r1z = static_cast<float>(remotes[0].z);
    const RemotePoint &second = remotes.size() > 1 ? remotes[1] : remotes[0];
    group.r2x = static_cast<float>(second.x);
    group.r2y = static_cast<float>(second.y);
    group.r2z = static_cast<float>(second.z);
    r.cables.push_back(group);
}

// The quadrupole of data row i; a pole on cable 0 or on the remote group's cable is remote.
QuadrupoleRecord readQuadrupoleRow(const std::string &row, size_t i, const ReadSequence &r,
                                   const ElectrodeBlock &block) {
    if (countNumbers(row) < 9)
        raiseBadLine(i, "a quadrupole row needs an identifier and the cable and electrode of A, B, M and N.");
    // The identifier is converted but not kept; quadrupoles follow the order of their rows.
    toInteger(readNthNumber(row, {}, 1));
    int16_t poles[4];
    for (int p = 0; p < 4; ++p) {
        // A, B, M and N have their cables in columns 2, 4, 6 and 8 and their electrodes in 3, 5, 7
        // and 9, as the header announces.
        int cable = toInteger(readNthNumber(row, {}, 2 + 2 * p));
        int number = toInteger(readNthNumber(row, {}, 3 + 2 * p));
        // Tested before the range check, because the remote group's cable lies above cableCount
        // and would be refused there. The electrode number is ignored, so the identifiers of
        // different remote points all become pole 0.
        if (cable == 0 || (block.remoteCable != 0 && cable == block.remoteCable)) {
            poles[p] = 0;
            continue;
        }
        if (cable < 0 || cable > block.cableCount)
            raiseBadLine(i, "cable " + std::to_string(cable) + " does not exist.");
        const CableRecord &c = r.cables[static_cast<size_t>(cable)];
        if (number < 1 || number > c.electrodeCount)
            raiseBadLine(i, "cable " + std::to_string(cable) + " has no electrode " + std::to_string(number) +
                                ".");
        // Electrode 2 of a cable that starts at 49 becomes 49 + 2 - 1 = 50.
        poles[p] = static_cast<int16_t>(c.firstElectrode + number - 1);
    }
    // Only the poles come from the file; K, position and level keep their defaults.
    QuadrupoleRecord q;
    q.a = poles[0];
    q.b = poles[1];
    q.m = poles[2];
    q.n = poles[3];
    return q;
}

void readQuadrupoleRows(const std::vector<std::string> &lines, size_t ds, size_t de,
                        const ElectrodeBlock &block, ReadSequence &r) {
    for (size_t i = ds + 1; i < de; ++i) {
        const std::string &row = lines[i];
        if (readNthNumber(row, {}, 1) == 0)
            continue;
        const QuadrupoleRecord q = readQuadrupoleRow(row, i, r, block);
        if (r.quads.size() > static_cast<size_t>(kMaxCount))
            raiseRuntime(Overflow);
        r.quads.push_back(q);
    }
}

ReadSequence readSequence(const std::vector<std::string> &lines, Reporter &reporter) {
    ReadSequence r;
    size_t es = 0, ee = 0;
    // Without an electrode block nothing can be read, so this raises, whereas a missing data block
    // further down still yields the layout.
    if (!findBlock(lines, "#elec_start", "#elec_end", es, ee))
        raiseUser(CodeNoElecKeywords, "Invalid input format - no #elec keywords");
    const ElectrodeBlock block = readElectrodeRows(lines, es, ee, r);
    setCableEnds(r);
    addRemoteGroup(r, block, ee);
    // Row 0 of the cable table is no cable, hence the minus 1; the remote group's record is
    // counted.
    if (r.cables.size() - 1 > static_cast<size_t>(kMaxCount))
        raiseRuntime(Overflow);
    // Read before the search for the data block, so a file without quadrupoles still delivers its
    // pins.
    r.pins = readPinBlock(lines);
    size_t ds = 0, de = 0;
    if (!findBlock(lines, "#data_start", "#data_end", ds, de)) {
        // Shown rather than raised: the caller gets the layout with haveData still false.
        reporter.show({kUserErrorBase + CodeNoDataKeywords, "LeggiSequenzaQuarvo",
                       "Invalid input format - no #data keywords"});
        return r;
    }
    r.haveData = true;
    readQuadrupoleRows(lines, ds, de, block, r);
    return r;
}

} // namespace

// A missing block gives a table with only the unused row 0, which buildDefaultPinTable treats as
// having no table.
std::vector<PinRow> readPinBlock(const std::vector<std::string> &lines) {
    std::vector<PinRow> pins{PinRow{}};
    size_t start = 0, end = 0;
    if (!findBlock(lines, "#trans_start", "#trans_end", start, end))
        return pins;
    for (size_t i = start + 1; i < end; ++i) {
        const std::string &row = lines[i];
        if (readNthNumber(row, {}, 1) == 0)
            continue;
        pins.push_back({0, toLong(readNthNumber(row, {}, 1)), toLong(readNthNumber(row, {}, 2)),
                        toLong(readNthNumber(row, {}, 3))});
    }
    return pins;
}

// A false result from the parse leaves the model untouched, because the rows go into a local
// record. True means that the layout was installed, whatever is reported while the quadrupoles are
// appended.
bool openQuarvoSequence(SequencerModel &model, const std::string &path, Reporter &reporter) {
    ReadSequence read;
    if (!trapped(reporter, "LeggiSequenzaQuarvo",
                 [&] { read = readSequence(readTextLines(path), reporter); }))
        return false;
    // Must precede installLayout, so that a sequence refused here does not cost the user the
    // current layout.
    if (!fitsTheList(model, read, "LeggiSequenzaQuarvo", reporter))
        return false;
    installLayout(model, read, reporter);
    // Replaced even when the file has no pin block, so pins of the previous layout do not stay
    // with the new cables.
    model.pinTable = std::move(read.pins);
    appendReadSequence(model, read, /*imageFactor=*/false, "LeggiSequenzaQuarvo", "ImpSeqVskcmd_click",
                       CodeSeqOpenProblem, reporter);
    return true;
}

// A table that already holds pins is kept as it is, so pins read from a file are not overwritten.
// Otherwise each electrode gets the PIN equal to its global number: electrode 50, the second on
// cable 2, becomes 0, 50, 2, 2.
void buildDefaultPinTable(SequencerModel &model, Reporter &reporter) {
    if (model.pinTable.size() > 1)
        return;
    // The pins copy their numbers from the electrode table, so it has to be current first;
    // regenerating it resets the electrode marks.
    if (model.electrodeArrayValid == 0) {
        generateElectrodes(model, reporter);
        model.electrodeArrayValid = 1;
    }
    std::vector<PinRow> pins(static_cast<size_t>(model.cableCounts.electrodes) + 1, PinRow{});
    for (int i = 1; i <= model.cableCounts.electrodes; ++i) {
        checkIndex(i, model.electrodeArray.size());
        const ElectrodeRecord &e = model.electrodeArray[static_cast<size_t>(i)];
        pins[static_cast<size_t>(i)] = {0, e.number, e.cable, e.numberInCable};
    }
    model.pinTable = std::move(pins);
}

// Meant to run before a save in the multiplexer format, since sequenceFileText takes a const model
// and cannot build missing tables itself. A layout without electrodes returns false with no
// report; a list without quadrupoles returns false after one, and a pin table built by then stays.
bool prepareMultiplexerSave(SequencerModel &model, Reporter &reporter) {
    if (model.cableCounts.electrodes == 0)
        return false;
    return trapped(reporter, "SaveQOB_Click", [&] {
        buildDefaultPinTable(model, reporter);
        ensureQuadrupoleArray(model, reporter, CodeSeqSaveProblem,
                              "Problem encountered creating quadrupoles.");
    });
}

} // namespace quarvo::seq
