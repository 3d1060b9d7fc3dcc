// RUNINVERSION on one survey written in several row orders: the electrode rows and the data rows given,
// reversed and shuffled (the electrodes numbered anew in their new order, as a re-saved file numbers
// them), on 1, 2 and 3 threads, with IP. The survey has positions that no sum of doubles adds exactly,
// reciprocal quadrupoles and repeated readings. Every order must give the same forward values, and the
// inversion the same model, the same calculated data and weights of every datum, the same iteration
// files and the same console lines to the bit, the data in the order given.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/config/settings.h"
#include "engine/core/interpreter.h"
#include "engine/core/messagepaths.h"
#include "engine/inversion/commands/commands.h"
#include "engine/mesh/mesh.h"
#include "engine/solver/commands/commands.h"
#include "engine/testsupport/freshengine.h"
#include "engine/testsupport/scratchfolder.h"
#include "engine/testsupport/solverfixture.h"

namespace {

// One quadrupole of the survey by the electrodes' places in the survey as given, with its readings.
struct SurveyDatum {
    std::array<std::int64_t, 4> poles;
    double resistance = -1, chargeability = -1;
};

struct SurveyAsGiven {
    std::vector<std::array<double, 2>> positions;
    std::vector<SurveyDatum> data;
};

// Two lines of 8 electrodes 2 m apart, 0.1 m beside the nodes of the 1 m mesh, with dipole-dipole and
// Wenner along the lines, dipole-dipole across them, the reciprocals of four of them, one reading
// repeated as it is and one repeated with another value.
SurveyAsGiven orderSurvey() {
    SurveyAsGiven survey;
    for (int line = 0; line < 2; ++line)
        for (int e = 0; e < 8; ++e)
            survey.positions.push_back({0.1 + 2.0 * e, line == 0 ? -1.1 : 1.1});
    auto add = [&survey](std::int64_t a, std::int64_t b, std::int64_t m, std::int64_t n) {
        survey.data.push_back({{a, b, m, n}});
    };
    for (int line = 0; line < 2; ++line) {
        const int o = 8 * line;
        for (int n = 1; n <= 3; ++n)
            for (int a = 0; a + n + 2 < 8; ++a)
                add(o + a, o + a + 1, o + a + n + 1, o + a + n + 2);
        for (int a = 0; a + 3 < 8; ++a)
            add(o + a, o + a + 3, o + a + 1, o + a + 2);
    }
    for (int a = 0; a + 1 < 8; ++a)
        add(a, a + 1, 8 + a, 9 + a);
    for (std::size_t q = 0; q < 4; ++q) {
        const auto p = survey.data[3 * q].poles;
        add(p[2], p[3], p[0], p[1]);
    }
    survey.data.push_back(survey.data[5]);
    survey.data.push_back(survey.data[6]);
    return survey;
}

// A row order: entry r is the place in the survey as given of the item at row r.
using RowOrder = std::vector<std::size_t>;

RowOrder givenRows(std::size_t n) {
    RowOrder rows(n);
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    return rows;
}

RowOrder reversedRows(std::size_t n) {
    RowOrder rows = givenRows(n);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

RowOrder shuffledRows(std::size_t n, unsigned seed) {
    RowOrder rows = givenRows(n);
    std::mt19937 random(seed);
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

// Fills the global survey with the electrodes and data in the given row orders, each electrode numbered
// by its row.
void loadInOrder(const SurveyAsGiven &survey, const RowOrder &electrodeRows, const RowOrder &dataRows) {
    ElectrodeSet &electrodes = globalElectrodes();
    electrodes.clear();
    std::vector<std::int64_t> rowOf(survey.positions.size());
    for (std::size_t r = 0; r < electrodeRows.size(); ++r) {
        rowOf[electrodeRows[r]] = static_cast<std::int64_t>(r);
        addSurfaceElectrode(electrodes, survey.positions[electrodeRows[r]][0],
                            survey.positions[electrodeRows[r]][1]);
    }
    Dataset &data = globalDataset();
    data.clear();
    for (std::size_t given : dataRows) {
        const SurveyDatum &d = survey.data[given];
        ASSERT_TRUE(data.addQuadrupole(rowOf[d.poles[0]], rowOf[d.poles[1]], rowOf[d.poles[2]],
                                       rowOf[d.poles[3]], 1.0, 0, -1.0, d.resistance, d.chargeability, -1.0,
                                       -1.0));
    }
}

bool runCommand(const char *word) {
    WStringList words;
    words.append(WString(word));
    JobContext job;
    return executeCommand(words, job);
}

// The console with its LOG time stamps left out. The lines of the solved electrodes apart, sorted: the
// worker threads write them in the order they finish. The IDP lines apart, as their values.
struct RunLines {
    std::vector<std::string> lines, solves;
    std::vector<std::vector<std::string>> tables;
};

RunLines splitRunLines(const std::string &console) {
    RunLines out;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("IDP: ", 0) == 0) {
            std::vector<std::string> values;
            std::istringstream fields(line.substr(5));
            for (std::string value; std::getline(fields, value, '\t');)
                if (!value.empty())
                    values.push_back(value);
            out.tables.push_back(values);
            continue;
        }
        line = std::regex_replace(line, std::regex(R"(^LOG: \[[^\]]*\])"), "LOG:");
        const bool solve = line.rfind("FME: ", 0) == 0 || line.rfind("LOG: Electrode: ", 0) == 0 ||
                           line.rfind("LOG: Warning: Too much itarations", 0) == 0;
        (solve ? out.solves : out.lines).push_back(line);
    }
    std::sort(out.solves.begin(), out.solves.end());
    return out;
}

// The first line in which two consoles differ, both texts; empty when they are the same.
std::string firstDifferentLine(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x != y)
            return "line " + std::to_string(i + 1) + ": \"" + x + "\" against \"" + y + "\"";
    }
    return "";
}

// The calculated columns of the data rows of a saved configuration, row by row.
std::vector<std::string> calculatedColumns(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<int> columns;
    std::vector<std::string> rows;
    bool inData = false;
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (std::smatch m; std::regex_match(text, m, std::regex(R"(#data_calc_\w+_col= *(\d+))")))
            columns.push_back(std::stoi(m[1]));
        else if (text == "#data_start")
            inData = true;
        else if (text == "#data_end")
            inData = false;
        else if (inData && !text.empty() && text[0] != '!') {
            std::vector<std::string> fields;
            std::istringstream words(text);
            for (std::string word; words >> word;)
                fields.push_back(word);
            std::string row;
            for (int c : columns)
                row += (c >= 1 && static_cast<std::size_t>(c) <= fields.size() ? fields[c - 1] : "?") + " ";
            rows.push_back(row);
        }
    }
    return rows;
}

// What one run leaves: the models, the per-datum results in the order the data were given in, the
// console, and the calculated columns of the first iteration's file.
struct OrderRun {
    DoubleVector conductivity, chargeability;
    std::vector<std::vector<double>> perDatum; // forward, then inversion results, each in given order
    RunLines console;
    std::vector<std::string> iterationFile;
};

struct OrderCase {
    const char *name;
    RowOrder electrodeRows, dataRows;
    std::int64_t threads;
};

class InversionRowOrder : public ::testing::Test {
protected:
    void SetUp() override {
        freshEngine();
        installForwardCommand();
        installInversionCommand();
        EngineSettings &s = engineSettings();
        s.flatGrid = true;
        s.dimGridX = s.dimGridY = s.dimGridZ = {1.0};
        s.foregroundXMin = 0;
        s.foregroundXMax = {15.0};
        s.foregroundYMin = -2;
        s.foregroundYMax = {2.0};
        s.foregroundZMin = -4;
        s.foregroundZMax = {0.0};
        s.depthOfInvestigation = {4.0};
        s.padsXMin = s.padsXMax = s.padsYMin = s.padsYMax = s.padsZMin = {2, 4, 8};
        s.saveIterations = false;
        s.saveFullMesh = true;
        survey_ = orderSurvey();
        computeReadings();
    }
    void TearDown() override {
        MessagePaths::setOutputBase(WString());
        freshEngine();
    }

    // A 10 ohm m block of chargeability 30 in 100 ohm m of 10: the readings, the second repeat 3 % off.
    void computeReadings() {
        EngineSettings &s = engineSettings();
        s.modelIp = true;
        s.backgroundRes = {100.0};
        s.backgroundIp = {10.0};
        s.resAnomalyBoxes.appendColumn({0, 6, 9, -1, 1, -2, -1, 10});
        s.ipAnomalyBoxes.appendColumn({0, 6, 9, -1, 1, -2, -1, 30});
        const std::size_t n = survey_.data.size();
        loadInOrder(survey_, givenRows(survey_.positions.size()), givenRows(n));
        std::string console;
        bool ok = false;
        console = captureConsole([&] { ok = runCommand("RUNFORWARDMODEL"); });
        ASSERT_TRUE(ok) << console;
        const SolverWorkspace &w = globalWorkspace();
        for (std::size_t q = 0; q < n; ++q) {
            survey_.data[q].resistance = w.calcResistance[q];
            survey_.data[q].chargeability = -(w.calcIpResponse[q] / w.calcResistance[q]) * s.dataIpScale;
        }
        survey_.data[n - 1].resistance *= 1.03;
        s.resAnomalyBoxes = DoubleMatrix();
        s.ipAnomalyBoxes = DoubleMatrix();
        s.backgroundRes = {50.0};
        s.backgroundIp = {5.0};
        s.roughTrialsIter = {2, 1};
        s.maxNumIterationsRho = 3;
        s.maxNumIterationsIp = 2;
    }

    OrderRun runInOrder(const OrderCase &c) {
        OrderRun run;
        const std::filesystem::path folder = freshTestFolder("roworder");
        MessagePaths::setOutputBase(WString((folder / "run.data").string().c_str()));
        engineSettings().pcNumCore = c.threads;
        globalMesh().clear();
        globalWorkspace().clear();
        loadInOrder(survey_, c.electrodeRows, c.dataRows);
        bool ok = false;
        std::string console = captureConsole([&] { ok = runCommand("RUNFORWARDMODEL"); });
        EXPECT_TRUE(ok) << console;
        keepPerDatum(c, {&globalWorkspace().calcResistance, &globalWorkspace().calcIpResponse}, run);

        globalMesh().clear();
        globalWorkspace().clear();
        console = captureConsole([&] { ok = runCommand("RUNINVERSION"); });
        EXPECT_TRUE(ok) << console;
        const SolverWorkspace &w = globalWorkspace();
        const Dataset &data = globalDataset();
        keepPerDatum(c,
                     {&w.calcResistance, &w.calcIpResponse, &w.calcResistanceInvStd, &w.calcIpInvStd,
                      &data.resistanceStd, &data.chargeabilityStd},
                     run);
        run.conductivity = globalMesh().conductivity;
        run.chargeability = globalMesh().chargeability;
        run.console = splitRunLines(console);
        const std::vector<std::string> rows = calculatedColumns(folder / "run_Rho_Iter_1.data");
        run.iterationFile.resize(rows.size());
        for (std::size_t r = 0; r < rows.size() && r < c.dataRows.size(); ++r)
            run.iterationFile[c.dataRows[r]] = rows[r];
        std::filesystem::remove_all(folder);
        return run;
    }

    // The vectors, one value per data row, laid out in the order the data were given in.
    static void keepPerDatum(const OrderCase &c, std::initializer_list<const DoubleVector *> vectors,
                             OrderRun &run) {
        for (const DoubleVector *values : vectors) {
            std::vector<double> given(c.dataRows.size(), -2.0);
            for (std::size_t r = 0; r < c.dataRows.size() && r < values->count(); ++r)
                given[c.dataRows[r]] = (*values)[r];
            run.perDatum.push_back(given);
        }
    }

    SurveyAsGiven survey_;
};

TEST_F(InversionRowOrder, EveryRowOrderAndThreadCountGivesTheSameBits) {
    const std::size_t electrodes = survey_.positions.size(), data = survey_.data.size();
    const OrderCase reference{"given", givenRows(electrodes), givenRows(data), 1};
    const OrderCase cases[] = {
        {"reversed", reversedRows(electrodes), reversedRows(data), 2},
        {"shuffled", shuffledRows(electrodes, 11), shuffledRows(data, 12), 3},
        {"dataonly", givenRows(electrodes), shuffledRows(data, 13), 2},
    };
    const OrderRun given = runInOrder(reference);
    ASSERT_FALSE(given.console.tables.empty());
    ASSERT_EQ(given.iterationFile.size(), data);
    ASSERT_NE(
        std::find(given.console.lines.begin(), given.console.lines.end(), "LOG: IP Inversion Completed"),
        given.console.lines.end());
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        const OrderRun run = runInOrder(c);
        EXPECT_TRUE(run.conductivity == given.conductivity);
        EXPECT_TRUE(run.chargeability == given.chargeability);
        ASSERT_EQ(run.perDatum.size(), given.perDatum.size());
        for (std::size_t v = 0; v < given.perDatum.size(); ++v)
            EXPECT_EQ(run.perDatum[v], given.perDatum[v]) << "per-datum vector " << v;
        EXPECT_EQ(firstDifferentLine(run.console.lines, given.console.lines), "");
        EXPECT_EQ(firstDifferentLine(run.console.solves, given.console.solves), "");
        EXPECT_EQ(run.iterationFile, given.iterationFile);
        // The IDP lines show the data in the order of the rows.
        ASSERT_EQ(run.console.tables.size(), given.console.tables.size());
        for (std::size_t t = 0; t < given.console.tables.size(); ++t) {
            const std::vector<std::string> &shown = run.console.tables[t],
                                           &expected = given.console.tables[t];
            ASSERT_EQ(shown.size(), 4 * data);
            ASSERT_EQ(expected.size(), 4 * data);
            for (std::size_t r = 0; r < data; ++r)
                for (std::size_t value = 0; value < 4; ++value)
                    ASSERT_EQ(shown[4 * r + value], expected[4 * c.dataRows[r] + value])
                        << "IDP line " << t << ", datum " << r << ", value " << value;
        }
    }
}

// With no iteration the inversion writes back the forward values of its start, in every row order, to the
// bit: the inversion's own order reads every datum as RUNFORWARDMODEL reads it in the user's.
TEST_F(InversionRowOrder, WithNoIterationEveryOrderWritesBackTheForwardValues) {
    const std::size_t electrodes = survey_.positions.size(), data = survey_.data.size();
    engineSettings().maxNumIterationsRho = 0;
    engineSettings().maxNumIterationsIp = 0;
    for (const OrderCase &c :
         {OrderCase{"given", givenRows(electrodes), givenRows(data), 1},
          OrderCase{"shuffled", shuffledRows(electrodes, 21), shuffledRows(data, 22), 2}}) {
        SCOPED_TRACE(c.name);
        const OrderRun run = runInOrder(c);
        ASSERT_EQ(run.perDatum.size(), 8u);
        EXPECT_EQ(run.perDatum[2], run.perDatum[0]) << "resistances";
        EXPECT_EQ(run.perDatum[3], run.perDatum[1]) << "IP responses";
    }
}

} // namespace
