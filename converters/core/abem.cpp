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
    if (name.size() < 4)
        throw StepError("Invalid file name: " + name);
    return name.substr(0, name.size() - 4);
}

double finite(double value) {
    if (!std::isfinite(value))
        throw StepError("Overflow");
    return value;
}

// Voltage (given in volts) in mV, and the resistance V/I; 0 for a current of exactly 0.
void setVoltage(AbemAmpRecord &r, double volts) {
    r.dVoltage = finite(volts * 1000.0);
    r.dResistance = r.dCurrent != 0.0 ? finite(r.dVoltage / r.dCurrent) : 0.0;
}

// Minimum number of tokens of a data line and the IP windows read, by data type code.
bool dataTypeLayout(const std::string &type, int &minimum, int &windows) {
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

int readAmp(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
            const std::string &fileName) {
    records.clear();
    try {
        header.sFileBase = fileBaseOf(path, fileName);
        LineReader in(path);
        ParseLine p;
        std::string line;
        auto nextLine = [&]() {
            in.nextRequired(line);
            p.addLine(line);
        };
        auto number = [&](int position) { return readNumber(p.text(position)); };
        for (int l = 1; l <= 10; ++l) {
            nextLine();
            switch (l) {
            case 4:
                header.dBase[1] = number(3), header.dBase[2] = number(4), header.dBase[3] = number(5);
                break;
            case 5:
                header.lHeaderLines = roundToInt32(number(3));
                header.lDataLines = roundToInt32(number(4));
                header.lLine5Value3 = roundToInt32(number(5));
                break;
            case 6:
                header.sDataType = p.text(3);
                break;
            case 9:
                header.sLine9Text = p.text(3);
                header.iLine9Value = roundToInt16(number(4));
                break;
            case 10:
                header.dSpacing = number(4);
                break;
            default:
                break;
            }
        }
        int minimum = 0, windows = 0;
        if (!dataTypeLayout(header.sDataType, minimum, windows))
            throw StepError("Unknown data type \"" + header.sDataType + "\" in the AMP file.");
        for (std::int64_t l = 10; l < header.lHeaderLines; ++l)
            nextLine();
        if (header.lDataLines < 0)
            throw StepError("Invalid number of data lines: " + std::to_string(header.lDataLines));
        // The promised count is only an upper bound: records grow as lines are read.
        for (std::int32_t l = 0; l < header.lDataLines; ++l) {
            nextLine();
            if (p.number() < minimum)
                continue;
            AbemAmpRecord r;
            r.lNumber = roundToInt32(number(1));
            if (r.lNumber == 0)
                continue;
            r.lTime = roundToInt32(number(2));
            for (int k = 0; k < 12; ++k)
                r.value(k) = number(3 + k);
            r.dCurrent = number(15);
            setVoltage(r, number(16));
            r.dAppRes = number(17);
            r.dVar = number(18);
            if (windows >= 1) {
                r.dToken19 = number(19), r.dToken20 = number(20);
                for (int k = 1; k <= windows; ++k) {
                    r.dIPWeight[k] = number(3 * k + 18);
                    r.dIPValue[k] = number(3 * k + 19);
                    r.dIPThird[k] = number(3 * k + 20);
                }
            }
            records.push_back(r);
        }
    } catch (const std::exception &e) {
        records.clear();
        return reportFailure(report, "", e);
    }
    return 0;
}

namespace {

enum Column {
    cN,
    cTime,
    cAx,
    cAy,
    cAz,
    cBx,
    cBy,
    cBz,
    cMx,
    cMy,
    cMz,
    cNx,
    cNy,
    cNz,
    cI,
    cV,
    cRho,
    cVar,
    cCount
};

const std::map<std::string, int> &columnNames() {
    static const std::map<std::string, int> names = {
        {"N", cN},          {"Time", cTime},       {"A(x)", cAx},   {"A(y)", cAy}, {"A(z)", cAz},
        {"B(x)", cBx},      {"B(y)", cBy},         {"B(z)", cBz},   {"M(x)", cMx}, {"M(y)", cMy},
        {"M(z)", cMz},      {"N(x)", cNx},         {"N(y)", cNy},   {"N(z)", cNz}, {"I(mA)", cI},
        {"Voltage(V)", cV}, {"App.R(Ohmm)", cRho}, {"Var(%)", cVar}};
    return names;
}

// Columns without which the records would carry made-up values.
constexpr Column requiredColumns[] = {cN, cAx, cBx, cMx, cNx, cI, cV};

} // namespace

int readAbemTxt(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
                const std::string &fileName) {
    records.clear();
    try {
        header.sFileBase = fileBaseOf(path, fileName);
        LineReader in(path);
        ParseLine p;
        std::string line;
        bool headerFound = false;
        while (in.next(line)) {
            p.addLine(line);
            const std::string &first = p.text(1);
            if (first == "Base") {
                header.dBase[1] = readNumber(p.text(3));
                header.dBase[2] = readNumber(p.text(4));
                header.dBase[3] = readNumber(p.text(5));
            } else if (first == "Smallest") {
                header.dSpacing = readNumber(p.text(4));
            } else if (first == "N") {
                headerFound = true;
                break;
            }
        }
        if (!headerFound)
            throw StepError("No column-header line (first column N) in the exported text file.");

        // Token positions in the data lines; 0 = the column is not named.
        int position[cCount] = {};
        int ipPosition[11] = {};
        const auto &names = columnNames();
        for (int t = 1; t <= p.number(); ++t) {
            const std::string &name = p.text(t);
            auto it = names.find(name);
            if (it != names.end()) {
                position[it->second] = it->second == cN || it->second == cTime ? t : t + 1;
                continue;
            }
            for (int k = 1; k <= 10; ++k)
                if (name == "IP#" + std::to_string(k) + "(mV/V)")
                    ipPosition[k] = t - 1;
        }
        for (Column c : requiredColumns)
            if (position[c] == 0) {
                std::string name;
                for (const auto &[text, column] : names)
                    if (column == c)
                        name = text;
                throw StepError("Missing column " + name + " in the exported text file.");
            }
        int windows = 0;
        for (int k = 1; k <= 10; ++k)
            if (ipPosition[k] != 0)
                windows = k;
        for (int k = 1; k <= windows; ++k)
            if (ipPosition[k] == 0)
                throw StepError("Missing column IP#" + std::to_string(k) +
                                "(mV/V) in the exported text file.");
        if (windows >= 1)
            header.sDataType = "4";

        auto value = [&](int column) {
            return position[column] == 0 ? 0.0 : readNumber(p.text(position[column]));
        };
        while (in.next(line)) {
            p.addLine(line);
            if (p.number() == 0)
                break;
            AbemAmpRecord r;
            r.lNumber = roundToInt32(value(cN));
            r.lTime = roundToInt32(value(cTime));
            for (int k = 0; k < 12; ++k)
                r.value(k) = value(cAx + k);
            r.dCurrent = value(cI);
            setVoltage(r, value(cV));
            r.dAppRes = value(cRho);
            r.dVar = value(cVar);
            for (int k = 1; k <= windows; ++k) {
                r.dIPWeight[k] = 1;
                r.dIPValue[k] = readNumber(p.text(ipPosition[k]));
            }
            records.push_back(r);
        }
    } catch (const std::exception &e) {
        records.clear();
        return reportFailure(report, "", e);
    }
    return 0;
}

int readAbem(const std::string &path, AbemAmpHeader &header, AbemRecords &records, Report &report,
             const std::string &fileName) {
    std::string ending = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == "amp")
        return readAmp(path, header, records, report, fileName);
    return readAbemTxt(path, header, records, report, fileName);
}

} // namespace conv
