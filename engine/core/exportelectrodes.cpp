/*
 * Converts the electrode block of a text file into a JSON object with one array per column. Rows
 * between the start and end markers are split into fields and spread over parallel lists, which
 * are then added to the object and written out. A row appends once to each list, so entries at the
 * same index belong to the same electrode.
 */
#include "engine/core/exportelectrodes.h"

#include "engine/core/json.h"
#include "engine/core/messages.h"
#include "engine/core/vector.h"

namespace {

struct ElectrodeColumns {
    WStringList cable;
    IndexVector subEl;
    DoubleVector posX, posY, posZ, posZ0, type;
};

// Reads one row of the electrode block by position; false when a present field is no number.
bool readRow(const WString &line, ElectrodeColumns &columns) {
    WStringList fields;
    line.splitWords(fields);
    std::uint64_t subEl = 0;
    double numbers[5] = {0, 0, 0, 0, 0};
    // An absent field is no error: the count is tested before the conversion and the value stays
    // 0. The row "C1 3 1.5" gives cable C1, subEl 3, posX 1.5 and zeros for the rest.
    if (fields.count() > 1 && !fields[1].toUnsigned(subEl))
        return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (fields.count() > i + 2 && !fields[i + 2].toDouble(numbers[i]))
            return false;
    // Appending starts only after all conversions have passed, so a refused row leaves no partial
    // entry in the columns.
    columns.cable.append(fields.count() > 0 ? fields[0] : WString());
    columns.subEl.append(static_cast<std::int64_t>(subEl));
    columns.posX.append(numbers[0]);
    columns.posY.append(numbers[1]);
    columns.posZ.append(numbers[2]);
    columns.posZ0.append(numbers[3]);
    columns.type.append(numbers[4]);
    return true;
}

} // namespace

bool exportElectrodes(const FilePath &input, const FilePath &output) {
    WStringList lines;
    if (!readTextLines(lines, input)) {
        printConsole(WString("Can't load the file: ") + input.text());
        return false;
    }
    ElectrodeColumns columns;
    bool inBlock = false;
    for (std::size_t i = 0; i < lines.count(); ++i) {
        WString line = lines[i];
        // Trimmed first, so that indented markers and comment lines are recognised too.
        line.trim(blankSet());
        if (line == WString("#elec_start")) {
            inBlock = true;
            continue;
        }
        if (line == WString("#elec_end")) {
            inBlock = false;
            continue;
        }
        if (!inBlock || line.isEmpty() || line.startsWith(u'!'))
            continue;
        if (!readRow(line, columns))
            break; // the rows before it are exported
    }

    JsonObject object;
    object.addStringList("Cable", columns.cable);
    object.addUnsignedList("SubEl", columns.subEl);
    object.addDoubleList("PosX", columns.posX);
    object.addDoubleList("PosY", columns.posY);
    object.addDoubleList("PosZ", columns.posZ);
    object.addDoubleList("PosZ0", columns.posZ0);
    object.addDoubleList("Type", columns.type);

    TextOutFile file;
    if (!file.open(output)) {
        printConsole(WString("Can't save the file: ") + output.text());
        return false;
    }
    // The result is kept so that close runs after a failed write as well; close can still report
    // an error that appears only on flushing.
    bool written = file.write(object.toText());
    if (!file.close() || !written) {
        printConsole(WString("Can't save the file: ") + output.text());
        return false;
    }
    return true;
}
