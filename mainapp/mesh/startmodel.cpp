#include "mainapp/mesh/startmodel.h"

#include "mainapp/project/enginerules.h"
#include "mainapp/project/loading.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// Lines end at CR LF, CR or LF.
std::vector<std::string> fileLines(const std::string &text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

struct Block {
    bool anomalies = false;
    std::string value; // the background or the count line
    std::vector<std::string> anomalyRows;
};

// Refuses line `index` (0-based) of the file with its number.
[[noreturn]] void refuseLine(std::size_t index, const std::string &why) {
    throw std::runtime_error("line " + std::to_string(index + 1) + ": " + why);
}

// The count of a count line: its leading number rounded to 16 bits (halves to even); a count beyond them
// refuses its line.
int countOf(const std::string &text, std::size_t index) {
    try {
        return toInt16(leadingNumber(text));
    } catch (const ConversionError &overflow) {
        refuseLine(index, std::string(overflow.what()) + " (" + overflow.range() + ")");
    }
}

// The refusal of a value the setting `key` would hold, as the writer words it: the engine's words of the
// refusal, the key, " setting: " and the value.
[[noreturn]] void refuseValue(std::size_t index, keyrules::Refusal refusal, const std::string &key,
                              const std::string &value) {
    refuseLine(index, keyrules::refusalWords(refusal).engine + key + " setting: " + value);
}

// A resistivity must have a finite conductivity; 0 in an anomaly row stays for the fill to refuse.
void checkConductivity(double value, bool res, std::size_t index) {
    if (res && value != 0 && !resistivityUsable(value))
        refuseLine(index, "the resistivity " + numberText(value) + " has no finite conductivity");
}

// The background becomes the value of its setting, which the engine reads: it must take it as the same
// numbers (whole words, finite, none that underflows to 0) and by the key's rule (positive), or the line is
// refused.
void checkBackground(const std::string &text, bool res, std::size_t index) {
    const std::string key = res ? "#background_res" : "#background_ip";
    if (!finiteLeadingNumber(text))
        refuseLine(index, "\"" + text + "\" is not a finite number");
    const EngineVerdict verdict = engineReadingOfText(key, text);
    if (verdict.refusal)
        refuseValue(index, *verdict.refusal, key, text);
    checkConductivity(leadingNumber(text), res, index);
}

// An anomaly row becomes a row of its setting, which the engine reads: every word a number it reads alike,
// the numbers taken by the anomaly rule (seven, or eight with a radius for a resistivity borehole along one
// axis), the six limits within the physical bound and the value a usable one; else the line is refused.
void checkAnomalyRow(const std::string &row, bool res, std::size_t index) {
    const std::string key = res ? "#res_anomaly" : "#ip_anomaly";
    std::vector<double> numbers;
    for (std::size_t i = row.find_first_not_of(" \t"); i != std::string::npos;
         i = row.find_first_not_of(" \t", i)) {
        const std::size_t end = std::min(row.find_first_of(" \t", i), row.size());
        const std::string word = row.substr(i, end - i);
        if (!finiteLeadingNumber(word))
            refuseLine(index, "\"" + word + "\" is not a finite number");
        if (!numberReadAlike(word))
            refuseValue(index, keyrules::Refusal::NoNumericValue, key, row);
        numbers.push_back(leadingNumber(word));
        i = end;
    }
    for (std::size_t t = 0; t < 6 && t < numbers.size(); ++t)
        if (!withinCoordinateBound(numbers[t]))
            refuseLine(index, "the limit " + numberText(numbers[t]) + " lies beyond +/-" +
                                  numberText(kMaxCoordinate) + " m");
    if (const std::optional<keyrules::Refusal> refusal =
            keyrules::anomalyRefusal(numbers, /*radiusAllowed=*/res))
        refuseValue(index, *refusal, key, row);
    checkConductivity(numbers[6], res, index);
}

// The background and anomaly blocks of the resistivity (res) or IP model in the file's lines, from the
// fourth line on; throws when a block promises more lines than the file holds, or when a value is not a
// finite number or breaks the arithmetic of the fill (a limit beyond the physical bound, a resistivity
// without finite conductivity).
std::vector<Block> readModelBlocks(const std::vector<std::string> &lines, bool res) {
    const std::string backgroundKey = res ? "background_res" : "background_IP";
    const std::string anomalyKey = res ? "res_anomalies" : "IP_anomalies";
    std::vector<Block> blocks;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const bool background = lines[i] == backgroundKey;
        if (!background && lines[i] != anomalyKey)
            continue;
        if (i + 1 >= lines.size())
            throw std::runtime_error("Input past end of file: line " + std::to_string(i + 2) +
                                     " should hold the value of " + lines[i]);
        Block block;
        block.anomalies = !background;
        block.value = lines[++i];
        if (!block.anomalies)
            checkBackground(block.value, res, i);
        if (block.anomalies) {
            // The count becomes the text of its setting: it must read back as the number it was.
            if (!finiteLeadingNumber(block.value))
                refuseLine(i, "\"" + block.value + "\" is not a finite number");
            const double number = leadingNumber(block.value);
            const int count = number > 0 ? countOf(block.value, i) : 0;
            if (static_cast<std::size_t>(count) > lines.size() - 1 - i)
                throw std::runtime_error("Input past end of file: " + anomalyKey + " at line " +
                                         std::to_string(i) + " promises " + std::to_string(count) +
                                         " anomalies but the file holds " +
                                         std::to_string(lines.size() - 1 - i) + " more lines");
            for (int k = 0; k < count; ++k) {
                block.anomalyRows.push_back(lines[++i]);
                checkAnomalyRow(block.anomalyRows.back(), res, i);
            }
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace

bool loadStartModel(Project &p, const MeshChannel &channel, StartModelKind kind, const std::string &path,
                    const std::string &fileTitle) {
    if (path.empty())
        return false;
    std::error_code missing;
    if (!std::filesystem::is_regular_file(path, missing)) {
        channel.message(path + " not found!", kAppTitle, quarvo::PromptIcon::Critical);
        return false;
    }
    const bool res = kind == StartModelKind::Resistivity;
    try {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream whole;
        whole << in.rdbuf();
        if (!in && !in.eof())
            throw std::runtime_error("the file cannot be read");
        const std::vector<std::string> lines = fileLines(whole.str());
        if (lines.empty() || lines[0] != "version_info") {
            channel.message("Invalid file format.", std::string(kAppTitle) + " - Error",
                            quarvo::PromptIcon::Critical);
            return false;
        }
        if (lines.size() < 3)
            throw std::runtime_error("Input past end of file: the file ends before its third line");

        // The whole file is read before any setting changes.
        const std::vector<Block> blocks = readModelBlocks(lines, res);

        const int backgroundItem = res ? meshitem::kBackgroundRes : meshitem::kBackgroundIp;
        const int countItem = res ? meshitem::kResAnomalyCount : meshitem::kIpAnomalyCount;
        const std::string &rowDescription =
            p.tables.itemDescription(res ? meshitem::kResAnomaly : meshitem::kIpAnomaly);
        quarvo::Grid &grid = p.grid();
        for (const Block &block : blocks) {
            if (!block.anomalies) {
                setSettingValue(p, backgroundItem, block.value);
                continue;
            }
            const int row = findSettingRow(p, p.tables.itemDescription(countItem), 1);
            if (row == 0)
                throw std::runtime_error("the settings grid has no row for the anomaly count");
            const double former = leadingNumber(grid.text(row, 1));
            const int formerCount = former > 0 ? toInt16(former) : 0;
            // Only the anomaly rows themselves are removed, whatever the former count says.
            for (int k = 0;
                 k < formerCount && row + 1 < grid.rows() && grid.text(row + 1, 0) == rowDescription; ++k)
                grid.removeRow(row + 1);
            grid.setText(row, 1, block.value);
            for (std::size_t k = 0; k < block.anomalyRows.size(); ++k)
                grid.insertRow(row + 1 + static_cast<int>(k), {rowDescription, block.anomalyRows[k]});
        }
        channel.message(res ? "Resistivity model correctly loaded." : "IP model correctly loaded.", kAppTitle,
                        quarvo::PromptIcon::Information);
        channel.write(std::string(res ? "Resistivity model correctly loaded from file "
                                      : "IP model correctly loaded from file ") +
                      fileTitle + "\r\n");
        return true;
    } catch (const std::exception &failure) {
        p.logError(kErrorNumber, "Explorer - Load Model", failure.what());
        return false;
    }
}
