/*
 * Turns two kinds of instrument file into one header and a list of records. In both readers a
 * LineReader yields a line, a ParseLine splits it, and a FieldReader tied to that ParseLine
 * converts numbered fields and holds the line number for messages. readAmp relies on fixed line
 * and token positions, while readAbemTxt derives its positions from a line of column titles. Both
 * empty the record list at the start and again on an exception, which ends as a report. The header
 * is not reset, so an earlier file's values stay where the new one gives none.
 */
#include "converters/core/abem.h"

#include "converters/core/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace conv {

namespace {

std::string fileBaseOf(const std::string &path, const std::string &fileName) {
    std::string name = fileName.empty() ? fileNameOf(path) : fileName;
    // Without this check the unsigned subtraction below would wrap for a short name. Exactly four
    // characters pass and give an empty base.
    if (name.size() < 4)
        throw StepError("Invalid file name: " + name);
    return name.substr(0, name.size() - 4);
}

// Voltage (given in volts, in field `voltageField`) in mV, and the resistance V/I; 0 for a current of
// exactly 0.
void setVoltage(AbemAmpRecord &r, double volts, const FieldReader &fields, int voltageField,
                int currentField) {
    const std::string voltage = "field " + std::to_string(voltageField);
    // A finite number of volts can still overflow here: 1e308 times 1000 is infinite, and that
    // fails the whole file instead of refusing one line.
    r.voltage = fields.finite(volts * 1000.0, "the voltage in mV, " + voltage + " times 1000,");
    // Millivolts over milliamperes give ohms directly: 1.25 V at 50 mA is 1250 / 50 = 25. The
    // caller must have stored r.current before the call.
    r.resistance = r.current != 0.0 ? fields.finite(r.voltage / r.current,
                                                    "the resistance, " + voltage + " in mV over field " +
                                                        std::to_string(currentField) + ",")
                                    : 0.0;
}

// Minimum number of tokens of a data line and the IP windows read, by data type code.
bool dataTypeLayout(const std::string &type, int &minimum, int &windows) {
    // The codes are matched exactly, so "2r" is unknown. Each minimum is 18 common tokens, plus,
    // with IP windows, two more and three per window: 20 + 3 = 23 and 20 + 30 = 50.
    if (type == "2" || type == "2R") {
        minimum = 18, windows = 0;
        return true;
    }
    if (type == "3") {
        minimum = 23, windows = 1;
        return true;
    }
    if (type == "4") {
        minimum = 50, windows = 10;
        return true;
    }
    return false;
}

} // namespace

StepStatus readAmp(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
                   const std::string &fileName) {
    records.clear();
    report.warnings.clear();
    try {
        // Inside the try block, so that a name that is too short is reported like any other
        // failure.
        header.fileBase = fileBaseOf(path, fileName);
        LineReader in(path);
        ParseLine p;
        FieldReader fields(p, "the ABEM file");
        std::string line;
        std::size_t lineNumber = 0;
        // The order matters: the count rises before setLine, so messages name the line just read,
        // counted from 1, and the line is split before any field is asked for.
        auto nextLine = [&]() {
            in.nextRequired(line);
            ++lineNumber;
            p.addLine(line);
            fields.setLine(lineNumber);
        };
        auto number = [&](int position) { return fields.number(position); };
        // Values are taken by line and token number. The captions in front of them are not
        // checked, so a caption with more or fewer words would shift the values.
        for (int l = 1; l <= 10; ++l) {
            nextLine();
            switch (l) {
            case 4:
                header.base[1] = number(3), header.base[2] = number(4), header.base[3] = number(5);
                header.baseLine = lineNumber;
                break;
            case 5:
                header.headerLines = fields.int32(3);
                header.dataLines = fields.int32(4);
                header.line5Value3 = fields.int32(5);
                break;
            case 6:
                header.dataType = p.text(3);
                break;
            case 9:
                header.line9Text = p.text(3);
                header.line9Value = fields.int16(4);
                break;
            case 10:
                header.spacing = number(4);
                header.spacingLine = lineNumber;
                break;
            default:
                break;
            }
        }
        int minimum = 0, windows = 0;
        // This must come before the data lines, because the type decides how many tokens a record
        // needs and how many windows are read.
        if (!dataTypeLayout(header.dataType, minimum, windows))
            throw StepError("Unknown data type \"" + header.dataType + "\" in the AMP file.");
        // Ten lines are already read, so a count of 12 skips two more and a count of 10 or less
        // skips none. A count beyond the end of the file fails in nextRequired.
        for (std::int64_t l = 10; l < header.headerLines; ++l)
            nextLine();
        if (header.dataLines < 0)
            throw StepError("Invalid number of data lines: " + std::to_string(header.dataLines));
        // The promised count is only an upper bound: records grow as lines are read. A data line left out
        // is named with its reason; a blank line is no line of data.
        auto refuse = [&](const std::string &why) {
            report.warnings.push_back("Line " + std::to_string(lineNumber) + " refused: " + why);
        };
        // The last token that a record uses: 18 without windows, 23 with one, 50 with ten. Tokens
        // after it are neither checked nor read.
        const int lastField = windows >= 1 ? 3 * windows + 20 : 18;
        // Blank and refused lines count towards the promised number too. With 5 promised and 2
        // refused, 3 records result and no sixth line is fetched.
        for (std::int32_t l = 0; l < header.dataLines; ++l) {
            nextLine();
            const int n = p.number();
            if (n == 0)
                continue;
            if (n < minimum) {
                refuse("it has " + std::to_string(n) + " fields, a record of data type \"" + header.dataType +
                       "\" has at least " + std::to_string(minimum) + ".");
                continue;
            }
            // All used fields are checked before the first is converted, so a damaged token costs
            // its own line and not the file. Despite its name, isWholeNumber accepts fractions
            // such as 1.25; what it asks is that the entire token be a number.
            int bad = 0;
            for (int position = 1; position <= std::min(n, lastField) && bad == 0; ++position)
                if (!isWholeNumber(p.text(position)))
                    bad = position;
            if (bad != 0) {
                refuse("field " + std::to_string(bad) + " " + quotedField(p.text(bad)) + " is not a number.");
                continue;
            }
            AbemAmpRecord r;
            r.line = lineNumber;
            r.number = fields.int32(1);
            // Tested after the conversion to an integer, so the rounded number counts and not the
            // text.
            if (r.number == 0) {
                refuse("its measurement number is 0.");
                continue;
            }
            r.time = fields.int32(2);
            // Tokens 3 to 14 hold x, y and z of A, B, M and N in turn, so k = 0 is A's x and k =
            // 11 is N's z.
            for (int k = 0; k < 12; ++k)
                r.value(k) = number(3 + k);
            r.current = number(15);
            setVoltage(r, number(16), fields, 16, 15);
            r.apparentResistivity = number(17);
            r.var = number(18);
            if (windows >= 1) {
                r.token19 = number(19), r.token20 = number(20);
                // Each window takes three tokens from 21 on: window 1 uses 21 to 23, window 10
                // uses 48 to 50. Element 0 of the arrays stays unused.
                for (int k = 1; k <= windows; ++k) {
                    r.ipWeight[k] = number(3 * k + 18);
                    r.ipValue[k] = number(3 * k + 19);
                    r.ipThird[k] = number(3 * k + 20);
                }
            }
            records.push_back(r);
        }
    } catch (const std::exception &e) {
        records.clear();
        return reportFailure(report, "", e);
    }
    return StepStatus::Done;
}

namespace {

// The twelve coordinates from ColumnAx to ColumnNz must stay together and in the order of
// PoleValues::value, because readAbemTxt reaches them as ColumnAx + k.
enum Column {
    ColumnN,
    ColumnTime,
    ColumnAx,
    ColumnAy,
    ColumnAz,
    ColumnBx,
    ColumnBy,
    ColumnBz,
    ColumnMx,
    ColumnMy,
    ColumnMz,
    ColumnNx,
    ColumnNy,
    ColumnNz,
    ColumnI,
    ColumnV,
    ColumnRho,
    ColumnVar,
    ColumnCount
};

// The lookup is exact, including case. A title that is not listed, such as R(Ohm), is passed over
// but still takes up a token position.
const std::map<std::string, int> &columnNames() {
    static const std::map<std::string, int> kNames = {
        {"N", ColumnN},          {"Time", ColumnTime},       {"A(x)", ColumnAx},
        {"A(y)", ColumnAy},      {"A(z)", ColumnAz},         {"B(x)", ColumnBx},
        {"B(y)", ColumnBy},      {"B(z)", ColumnBz},         {"M(x)", ColumnMx},
        {"M(y)", ColumnMy},      {"M(z)", ColumnMz},         {"N(x)", ColumnNx},
        {"N(y)", ColumnNy},      {"N(z)", ColumnNz},         {"I(mA)", ColumnI},
        {"Voltage(V)", ColumnV}, {"App.R(Ohmm)", ColumnRho}, {"Var(%)", ColumnVar}};
    return kNames;
}

// Columns without which the records would carry made-up values.
constexpr Column kRequiredColumns[] = {ColumnN, ColumnAx, ColumnBx, ColumnMx, ColumnNx, ColumnI, ColumnV};

} // namespace

StepStatus readAbemTxt(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
                       const std::string &fileName) {
    records.clear();
    report.warnings.clear();
    try {
        header.fileBase = fileBaseOf(path, fileName);
        LineReader in(path);
        ParseLine p;
        FieldReader fields(p, "the ABEM file");
        std::string line;
        std::size_t lineNumber = 0;
        bool headerFound = false;
        while (in.next(line)) {
            ++lineNumber;
            p.addLine(line);
            fields.setLine(lineNumber);
            const std::string &first = p.text(1);
            if (first == "Base") {
                header.base[1] = fields.number(3);
                header.base[2] = fields.number(4);
                header.base[3] = fields.number(5);
                header.baseLine = lineNumber;
            } else if (first == "Smallest") {
                header.spacing = fields.number(4);
                header.spacingLine = lineNumber;
            } else if (first == "N") {
                headerFound = true;
                // Leaving the loop here keeps the title line in p, which the search for columns
                // below depends on.
                break;
            }
        }
        if (!headerFound)
            throw StepError("No column-header line (first column N) in the exported text file.");

        // Token positions in the data lines; 0 = the column is not named.
        int position[ColumnCount] = {};
        int ipPosition[11] = {};
        const auto &names = columnNames();
        for (int t = 1; t <= p.number(); ++t) {
            const std::string &name = p.text(t);
            auto it = names.find(name);
            if (it != names.end()) {
                // Apart from N and Time, a value stands one token right of its title: with A(x) as
                // token 3 of the titles, its number is token 4 of a data line.
                position[it->second] = it->second == ColumnN || it->second == ColumnTime ? t : t + 1;
                continue;
            }
            // Token 1 is N, so an IP title stands at token 2 or later and t - 1 cannot be mistaken
            // for the 0 that marks a missing column.
            for (int k = 1; k <= 10; ++k)
                if (name == "IP#" + std::to_string(k) + "(mV/V)")
                    ipPosition[k] = t - 1;
        }
        for (Column c : kRequiredColumns)
            if (position[c] == 0) {
                std::string name;
                for (const auto &[text, column] : names)
                    if (column == c)
                        name = text;
                throw StepError("Missing column " + name + " in the exported text file.");
            }
        // The highest window named sets the count, and a gap below it is an error: IP#2 without
        // IP#1 gives windows = 2 and fails at k = 1.
        int windows = 0;
        for (int k = 1; k <= 10; ++k)
            if (ipPosition[k] != 0)
                windows = k;
        for (int k = 1; k <= windows; ++k)
            if (ipPosition[k] == 0)
                throw StepError("Missing column IP#" + std::to_string(k) +
                                "(mV/V) in the exported text file.");
        if (windows >= 1)
            header.dataType = "4";

        std::string columnName[ColumnCount];
        for (const auto &[text, column] : names)
            columnName[column] = text;
        // A missing optional column gives 0 here, before its position 0 could be used as a token
        // number.
        auto value = [&](int column) {
            return position[column] == 0 ? 0.0 : fields.number(position[column], columnName[column]);
        };
        auto whole = [&](int column) {
            return position[column] == 0 ? 0 : fields.int32(position[column], columnName[column]);
        };
        while (in.next(line)) {
            ++lineNumber;
            p.addLine(line);
            fields.setLine(lineNumber);
            // The first blank line ends the data, so text below it is not read. No count is
            // promised in this format, and the end of the file is an equally good end.
            if (p.number() == 0)
                break;
            AbemAmpRecord r;
            r.line = lineNumber;
            r.number = whole(ColumnN);
            r.time = whole(ColumnTime);
            for (int k = 0; k < 12; ++k)
                r.value(k) = value(ColumnAx + k);
            r.current = value(ColumnI);
            // The positions found in the titles are passed on, so that an error names the field
            // really read and not a fixed one.
            setVoltage(r, value(ColumnV), fields, position[ColumnV], position[ColumnI]);
            r.apparentResistivity = value(ColumnRho);
            r.var = value(ColumnVar);
            for (int k = 1; k <= windows; ++k) {
                // The text file has no weights: named windows get 1, and the others keep 0, which
                // tells them apart from a measured value of 0.
                r.ipWeight[k] = 1;
                r.ipValue[k] = fields.number(ipPosition[k], "IP#" + std::to_string(k) + "(mV/V)");
            }
            records.push_back(r);
        }
    } catch (const std::exception &e) {
        records.clear();
        return reportFailure(report, "", e);
    }
    return StepStatus::Done;
}

StepStatus readAbem(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
                    const std::string &fileName) {
    // The test uses the path and not fileName, and needs no dot. A path under three characters is
    // taken whole, since the subtraction would wrap.
    std::string ending = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    // tolower is undefined for negative values, hence the unsigned char parameter for bytes above
    // 127.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == "amp")
        return readAmp(path, header, records, report, fileName);
    return readAbemTxt(path, header, records, report, fileName);
}

} // namespace conv
