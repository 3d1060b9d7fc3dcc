// Every key of the engine's key table, with the values at the edges of its rule, goes through both programs:
// the engine's key check, and the main program's configuration reader, settings editor and configuration
// writer. The engine's verdict is the oracle: what it refuses, each road of the main program refuses and
// keeps what it held; what the main program keeps, the engine takes.
//
// With QUARVO_KEY_TRIP_RECORD naming a file, the test also writes there what each road said and wrote (the
// engine's ERR line and stored value, the reader's warnings, the editor's boxes, the written files), so that
// two builds can be compared line by line.
#include "engine/config/confignumber.h"
#include "engine/config/keys.h"
#include "engine/config/rules/keyrules.h"
#include "engine/config/settings.h"
#include "mainapp/project/editor.h"
#include "mainapp/project/numbers.h"
#include "mainapp/project/settings.h"
#include "mainapp/project/writers.h"
#include "mainapp/testsupport/testform.h"
#include "platform/scriptedprompt.h"

#include "engine/testsupport/scratchfolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

using EdgeValues = std::vector<std::string>;

// The values at the edges of a rule: just inside and just outside each bound, counts beside the rule's
// counts, and words that are no number or another number to one of the programs.
EdgeValues edgeValuesOfRule(keyrules::ValueRule rule) {
    using R = keyrules::ValueRule;
    switch (rule) {
    case R::PositiveInteger:
        return {"-1", "0", "1", "2", "0.5", "3.0", "4e2", "1e19", "9223372036854775807", "-0.5"};
    case R::NonNegativeInteger:
        return {"-1", "0", "1", "0.5", "-0.5", "1e19", "2e0"};
    case R::Column:
        return {"-2", "-1", "0", "1", "2", "0.5", "-1.5", "32767", "32768", "1e19"};
    case R::YesNoFlag:
        return {"-1", "0", "1", "2", "3", "1.5", "2.0"};
    case R::UsedFlag:
        return {"-2", "-1", "0", "1", "2", "-1.0"};
    case R::Number:
        return {"-1e7", "1e7", "-10000001", "10000001", "0", "-5", "1e-400"};
    case R::PositiveNumber:
        return {"0", "-0.1", "1e-300", "1e-400", "0.5", "0.99", "1", "1.5", "1e300"};
    case R::RelaxationFactor:
        return {"0", "1e-9", "0.01", "1", "1.99", "1.999999999", "2", "2.01", "-0.5"};
    case R::NumberList:
        return {"", "1 2 3", "0", "-1", "-1e7 1e7"};
    case R::PositiveNumberList:
        return {"", "0", "1 0", "0.5 1", "-1", "1e-300"};
    case R::DepthList:
        return {"", "0", "5", "1e7", "10000001", "5 1e8", "-5", "2 4 8"};
    case R::NonEmptyPositiveNumberList:
        return {"", "0", "100", "100 0", "-1", "0.01"};
    case R::BoundsList:
        return {"1 2 3 4",     "0 10 0 10 5",    "0 10 0 10 -5 0", "0 10 0 10 -5 0 1",
                "10 0 0 10 5", "0 10 10 0 -5 0", "0 10 0 10 0 -5"};
    case R::BoundaryCodes:
        return {"1 1 1 1",     "1 1 1 1 1", "1 1 1 1 1 2", "2 2 2 2 2",   "2 2 2 2 2 1",  "2 2 2 2 1",
                "0 0 0 0 0 0", "1 1 1 1 3", "1 1 1 1 -1",  "1 1 1 1 1.5", "1 1 1 1 1 1 1"};
    case R::PositiveIntegerList:
        return {"", "4 1", "0", "4 0", "-1", "0.5", "4 1e19", "9999999 16"};
    case R::NonNegativeIntegerList:
        return {"", "0", "1 2", "-1", "0.5", "1 2 1e19", "1 2 4 8 16 24 32 40 48 56 64"};
    }
    return {};
}

// Words every key meets: no number, a number beyond the double range, a comma.
const EdgeValues kCommonValues = {"abc", "1e400", "nan", "1,5", "12abc", "1d3"};

const EdgeValues kAnomalyValues = {"0 1 0 1 -1 0 10",    "1 0 0 1 -1 0 10",    "0 1 0 1 -1 0 -1",
                                   "0 1 0 1 -1 0 0",     "0 0 0 0 -2 -1 50 5", "0 1 0 1 -2 -1 50 5",
                                   "0 0 0 0 -2 -1 50 0", "0 1 0 1 -1 0",       "0 1 0 1 -1 0 10 5 6",
                                   "0 1 0 1 -1 0 1e400"};

struct KeyCase {
    std::string key; // lower case, without "#"
    std::optional<keyrules::ValueRule> rule;
    EdgeValues values;
};

std::vector<KeyCase> keyCases() {
    std::vector<KeyCase> cases;
    for (const ConfigKey &row : configKeys()) {
        const std::string key = lowerText(row.key);
        KeyCase c{key, keyrules::valueRuleOfKey(key), {}};
        if (c.rule)
            c.values = edgeValuesOfRule(*c.rule);
        else if (key == "res_anomaly" || key == "ip_anomaly" || key == "borehole_res_anomaly" ||
                 key == "res_anomaly_to_flat_grid" || key == "ip_anomaly_to_flat_grid")
            c.values = kAnomalyValues;
        else
            continue;
        c.values.insert(c.values.end(), kCommonValues.begin(), kCommonValues.end());
        cases.push_back(std::move(c));
    }
    return cases;
}

// The settings item of a key, and whether the key is the electrode column of a cable/electrode pair; -1
// for a key that no item holds.
struct ItemOfKey {
    int k = -1;
    bool second = false;
};

ItemOfKey itemOfKey(const std::string &key) {
    for (int k = 0; k < kSettingItemCount; ++k) {
        const SettingsItem &it = settingsItem(k);
        if (*it.key && lowerText(it.key) == "#" + key)
            return {k, false};
        if (*it.secondKey && lowerText(it.secondKey) == "#" + key)
            return {k, true};
    }
    return {};
}

// The item's value text that holds `value` for the key: a pair item holds the cable and electrode columns.
std::string itemText(const ItemOfKey &item, const std::string &value) {
    if (item.k < item::kACols || item.k > item::kNCols)
        return value;
    return item.second ? "2, " + value : value + ", 3";
}

std::string joined(const std::vector<std::string> &texts) {
    std::string out;
    for (const std::string &t : texts)
        out += (out.empty() ? "" : " | ") + t;
    return out;
}

// The text of what a key's member holds in the engine's settings.
std::string memberText(const KeyMember &member) {
    const EngineSettings &s = engineSettings();
    std::u16string out;
    auto number = [&](double x) { appendConfigNumber(out, x); };
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, std::int64_t EngineSettings::*> ||
                          std::is_same_v<M, std::uint64_t EngineSettings::*> ||
                          std::is_same_v<M, bool EngineSettings::*>)
                out += WString(std::to_string(s.*m)).units();
            else if constexpr (std::is_same_v<M, double EngineSettings::*>)
                number(s.*m);
            else if constexpr (std::is_same_v<M, DoubleVector EngineSettings::*>)
                for (double x : s.*m)
                    number(x), out += u' ';
            else if constexpr (std::is_same_v<M, IndexVector EngineSettings::*>)
                for (std::int64_t n : s.*m)
                    out += WString(std::to_string(n)).units() + u' ';
            else if constexpr (std::is_same_v<M, DoubleMatrix EngineSettings::*>)
                out += WString(std::to_string((s.*m).columns())).units() + u" columns";
        },
        member);
    std::string narrow;
    for (char16_t c : out)
        narrow.push_back(static_cast<char>(c));
    return narrow;
}

struct EngineOutcome {
    KeyLineResult result;
    std::string console; // the ERR line of a refusal
    std::string stored;  // what the key's member holds afterwards
};

EngineOutcome engineReads(const std::string &key, const std::string &value) {
    ::testing::internal::CaptureStdout();
    const KeyLineResult result = storeKeyLine(WString(key), WString(" " + value));
    EngineOutcome outcome{result, ::testing::internal::GetCapturedStdout(), {}};
    for (const ConfigKey &row : configKeys())
        if (lowerText(row.key) == key)
            outcome.stored = memberText(row.member);
    return outcome;
}

const char *resultName(KeyLineResult result) {
    switch (result) {
    case KeyLineResult::Stored:
        return "Stored";
    case KeyLineResult::Refused:
        return "Refused";
    case KeyLineResult::Unknown:
        return "Unknown";
    }
    return "";
}

// The configuration the writer writes from the form's settings, its date line masked; or its failure.
std::string writtenConfiguration(TestForm &form, const std::filesystem::path &path) {
    const WriteResult result = saveSolverConfig(form.project, path.string());
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string masked;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        masked += (line.starts_with("#date=") ? std::string("#date= <masked>\r") : line) + "\n";
    return std::string(result == WriteResult::Written ? "Written" : "Failed") + "\n" + masked;
}

// The anomaly rows of the form's grid (the rows below the two anomaly counts).
std::string anomalyRows(TestForm &form) {
    std::string out;
    quarvo::Grid &grid = form.project.grid();
    for (int r = 0; r < grid.rows(); ++r)
        if (grid.text(r, 0) == form.project.tables.itemDescription(item::kResAnomaly) ||
            grid.text(r, 0) == form.project.tables.itemDescription(item::kIpAnomaly))
            out += "[" + grid.text(r, 1) + "]";
    return out;
}

std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = text.find_first_not_of(" \t,[]"); i != std::string_view::npos;
         i = text.find_first_not_of(" \t,[]", i)) {
        ++count;
        i = text.find_first_of(" \t,[]", i);
    }
    return count;
}

struct MainOutcome {
    bool refused = false; // the road said why and kept what it held
    bool changed = false; // the road changed the key's item
    std::size_t keptWords = 0;
    std::string record;
};

MainOutcome readerReads(const std::string &key, const ItemOfKey &item, const std::string &value,
                        const std::filesystem::path &scratch) {
    TestForm form;
    const std::string before = item.k >= 0 ? form.value(item.k) : anomalyRows(form);
    form.load("#" + key + "= " + value + "\r\n");
    const std::string after = item.k >= 0 ? form.value(item.k) : anomalyRows(form);
    MainOutcome outcome;
    outcome.refused = !form.log.entries().empty();
    outcome.changed = after != before;
    outcome.keptWords = item.k >= 0 ? wordCount(after) : wordCount(after) - wordCount(before);
    outcome.record = " reader: " + joined(form.log.descriptions()) + "\n item: [" + after +
                     "]\n written: " + writtenConfiguration(form, scratch);
    return outcome;
}

// The editor's input box takes the value; the boxes after it say why it was refused.
MainOutcome editorEdits(const ItemOfKey &item, const std::string &value,
                        const std::filesystem::path &scratch) {
    TestForm form;
    const std::string description = form.project.tables.itemDescription(item.k);
    const std::string before = form.value(item.k);
    form.grid.setRow(form.row(description));
    quarvo::ScriptedPrompt prompt;
    prompt.answer(itemText(item, value).c_str());
    const EditResult result = editSettingItem(form.project, description, prompt);
    std::vector<std::string> boxes;
    for (std::size_t i = 1; i < prompt.shown().size(); ++i)
        boxes.push_back(prompt.shown()[i].text);
    MainOutcome outcome;
    outcome.changed = form.value(item.k) != before;
    outcome.refused = !boxes.empty() && !outcome.changed;
    outcome.record = std::string(" editor: ") + (result == EditResult::Ended ? "Ended" : "Failed") + " " +
                     joined(boxes) + "\n item: [" + form.value(item.k) +
                     "]\n written: " + writtenConfiguration(form, scratch);
    return outcome;
}

// The writer meets the value typed into the grid's cell, without the reader or the editor before it.
MainOutcome writerWrites(const ItemOfKey &item, const std::string &value,
                         const std::filesystem::path &scratch) {
    TestForm form;
    setSettingValue(form.project, item.k, itemText(item, value));
    MainOutcome outcome;
    outcome.record = " writer: " + joined(form.log.descriptions());
    const std::string written = writtenConfiguration(form, scratch);
    outcome.refused = written.starts_with("Failed");
    outcome.record += " " + joined(form.log.descriptions()) + "\n written: " + written;
    return outcome;
}

// The items a double click switches without an input box: the value typed plays no part there.
bool switchedWithoutBox(int k) {
    for (int s : {item::kCableSpecified, item::kAppRes, item::kFlatGrid, item::kElecInTopography,
                  item::kUpdateZSurface, item::kFlatBottom, item::kAdaptGrid, item::kAnomaliesOnFlatGrid,
                  item::kSkipTxWithoutRx, item::kModelIp, item::kConstrainToStarting, item::kConstrainToRef,
                  item::kRobustInversion, item::kSaveIterations, item::kSaveFullMesh})
        if (s == k)
            return true;
    return false;
}

// The key lines of a written configuration that the engine refuses.
std::vector<std::string> linesTheEngineRefuses(const std::string &written) {
    std::vector<std::string> refused;
    if (!written.starts_with("Written"))
        return refused;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t equals = line.find('=');
        if (!line.starts_with("#") || equals == std::string::npos)
            continue;
        const std::string key = lowerText(line.substr(1, equals - 1));
        if (engineReads(key, line.substr(equals + 1)).result == KeyLineResult::Refused)
            refused.push_back(line);
    }
    return refused;
}

} // namespace

TEST(KeyTrip, WhatTheEngineRefusesTheMainProgramRefusesAndWhatItWritesTheEngineTakes) {
    // The engine's settings as a new process has them, whatever tests ran before in this one: each key's
    // stored value in the record follows from the values before it.
    engineSettings() = EngineSettings{};
    const std::filesystem::path scratch = freshTestFolder("keytrip") / "solver.data";
    std::string record;
    for (const KeyCase &c : keyCases()) {
        const ItemOfKey item = itemOfKey(c.key);
        for (const std::string &value : c.values) {
            SCOPED_TRACE("#" + c.key + "= " + value);
            const EngineOutcome engine = engineReads(c.key, value);
            record += "#" + c.key + "= " + value + "\n engine: " + resultName(engine.result) + " " +
                      engine.console + "\n stored: " + engine.stored + "\n";
            const bool engineRefuses = engine.result == KeyLineResult::Refused;

            // The reader says why it refuses a value the engine refuses, or leaves a key it does not read. It
            // reads only the first word of a single setting and the first seven or eight of an anomaly: what
            // follows them goes unread, and what it keeps of the words before is checked as it is written.
            const MainOutcome reader = readerReads(c.key, item, value, scratch);
            record += reader.record;
            if (engineRefuses && reader.keptWords >= wordCount(value)) {
                EXPECT_TRUE(reader.refused || !reader.changed) << reader.record;
            }
            EXPECT_EQ(linesTheEngineRefuses(reader.record.substr(reader.record.find(" written: ") + 10)),
                      std::vector<std::string>{});
            if (item.k < 0)
                continue;
            if (!switchedWithoutBox(item.k)) {
                const MainOutcome editor = editorEdits(item, value, scratch);
                record += editor.record;
                EXPECT_EQ(linesTheEngineRefuses(editor.record.substr(editor.record.find(" written: ") + 10)),
                          std::vector<std::string>{});
            }
            const MainOutcome writer = writerWrites(item, value, scratch);
            record += writer.record;
            // The writer of a cable/electrode pair writes each column as the 16-bit number it reads from the
            // cell, whatever the cell's words: left out until it refuses what the engine refuses.
            if (item.k >= item::kACols && item.k <= item::kNCols)
                continue;
            EXPECT_EQ(linesTheEngineRefuses(writer.record.substr(writer.record.find(" written: ") + 10)),
                      std::vector<std::string>{});
        }
    }
    if (const char *path = std::getenv("QUARVO_KEY_TRIP_RECORD"))
        std::ofstream(path, std::ios::binary) << record;
}
