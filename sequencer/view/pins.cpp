/*
 * Works on model.pinTable, where row 0 is unused and row e belongs to electrode e; column 1 holds
 * the editable PIN, columns 2 and 3 the electrode's cable and its number there. Opening first
 * makes the table fit the layout. Single edits and renumbering then write column 1 without
 * comparing PINs, so the table can hold zero, negative or repeated PINs until closePinEditor
 * checks them.
 */
#include "sequencer/view/pins.h"

#include "sequencer/model/seqfile.h"
#include "sequencer/model/text.h"

#include <string>

namespace quarvo::seq {

bool pinTableMatches(const SequencerModel &model) {
    const int n = model.cableCounts.electrodes;
    if (static_cast<int>(model.pinTable.size()) != n + 1)
        return false;
    // Without a valid electrode array the row count alone decides, so a layout with the same
    // number of electrodes passes as a match.
    if (model.electrodeArrayValid != 1 || static_cast<int>(model.electrodeArray.size()) <= n)
        return true; // nothing finer to compare with
    for (int i = 1; i <= n; ++i) {
        const ElectrodeRecord &e = model.electrodeArray[static_cast<size_t>(i)];
        const PinRow &row = model.pinTable[static_cast<size_t>(i)];
        if (row[2] != e.cable || row[3] != e.numberInCable)
            return false;
    }
    return true;
}

bool openPinEditor(SequencerModel &model, Prompt &prompt, Reporter &reporter) {
    if (model.cableCounts.electrodes == 0)
        return false;
    if (model.pinTable.size() > 1 && !pinTableMatches(model)) {
        prompt.message("The layout has changed since the PIN table was made: the table is rebuilt with "
                       "default PINs.",
                       kApplicationTitle, PromptStyle{});
        // Cutting the table down to its unused row 0 drops the rows of the old layout, so the
        // build below starts from a table without electrodes.
        model.pinTable.assign(1, PinRow{});
    }
    buildDefaultPinTable(model, reporter);
    return model.pinTable.size() > 1;
}

bool commitPinEdit(SequencerModel &model, int row, const std::string &text) {
    if (row < 1 || static_cast<size_t>(row) >= model.pinTable.size())
        return false;
    const double v = readNumber(text);
    // A 0 read from other text counts as unreadable, so "0.0" is refused too; a typed "0" is
    // stored and left for closePinEditor to reject.
    if (v == 0 && text != "0")
        return false;
    try {
        model.pinTable[static_cast<size_t>(row)][1] = toLong(v);
    } catch (const SeqError &) {
        return false;
    }
    return true;
}

std::string renumberTitle(int first, int last) {
    return "Modify numbering for PINS: " + std::to_string(first) + "; " + std::to_string(last);
}

std::string renumberDefault(const SequencerModel &model, int row) {
    long pin = row >= 1 && static_cast<size_t>(row) < model.pinTable.size()
                   ? model.pinTable[static_cast<size_t>(row)][1]
                   : 0;
    return std::to_string(pin) + "; 1";
}

bool renumberPins(SequencerModel &model, int first, int last, const std::string &answer) {
    if (answer.empty())
        return false;
    if (first > last)
        std::swap(first, last);
    ParseLine parse;
    parse.addParseChar(';');
    parse.addLine(answer);
    if (parse.number() < 1)
        return false;
    int32_t start = 0, step = 0;
    try {
        parse.setIndex(1);
        start = toLong(readNumber(parse.text()));
        // A lone number serves as both start and step: "7" on rows 3 to 5 gives 7, 14, 21, while
        // "10; 2" gives 10, 12, 14.
        parse.setIndex(parse.number() >= 2 ? 2 : 1);
        step = toLong(readNumber(parse.text()));
    } catch (const SeqError &) {
        return false;
    }
    for (int r = first; r <= last; ++r) {
        if (r < 1 || static_cast<size_t>(r) >= model.pinTable.size())
            continue;
        // The offset counts from first even if rows outside the table were skipped, and the
        // product is formed in 64 bits so that a large step does not overflow before narrowing.
        model.pinTable[static_cast<size_t>(r)][1] =
            static_cast<int32_t>(static_cast<int64_t>(start) + static_cast<int64_t>(step) * (r - first));
    }
    return true;
}

void closePinEditor(SequencerModel &model, Prompt &prompt) {
    // An empty table gives n = -1, and then neither the checks nor the reset touch a row.
    const int n = std::min<int>(model.cableCounts.electrodes, static_cast<int>(model.pinTable.size()) - 1);
    bool wrong = false;
    for (int e = 1; e <= n && !wrong; ++e) {
        const int32_t pin = model.pinTable[static_cast<size_t>(e)][1];
        if (pin <= 0) {
            prompt.message("Negative or null PIN number detected. Defaults will be restored",
                           kApplicationTitle, PromptStyle{});
            wrong = true;
            continue;
        }
        for (int f = e + 1; f <= n; ++f) {
            if (model.pinTable[static_cast<size_t>(f)][1] == pin) {
                prompt.message("Duplicated PIN number detected. PIN nr. " + std::to_string(pin) +
                                   ". Defaults will be restored",
                               kApplicationTitle, PromptStyle{});
                wrong = true;
            }
        }
    }
    if (wrong)
        for (int e = 1; e <= n; ++e)
            model.pinTable[static_cast<size_t>(e)][1] = e;
}

} // namespace quarvo::seq
