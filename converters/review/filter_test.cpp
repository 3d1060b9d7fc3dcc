/*
 * Checks the removal panel's rules on a small data set whose voltages and poles are set by hand,
 * so that the expected ids can be worked out on paper. The helpers build a panel choice for each
 * mode, applyFilter runs on it, and the ids left with a skip flag are compared. Cases that must
 * not affect each other start from a fresh set, while others reuse one to show that flags
 * accumulate.
 */
#include "converters/review/filter.h"

#include "converters/review/fixture_test.h"

#include <gtest/gtest.h>
#include <iterator>
#include <tuple>
#include <utility>

using namespace conv;
using namespace conv::review;

namespace {

// Eight quadrupoles over cables 1 and 2; V runs -300, -200, ... 400.
ConverterDataset eight() {
    ConverterDataset data = fixture::lineDataset({"A", "B"}, 6);
    fixture::addQuads(data, 8, 6);
    for (std::size_t q = 0; q < 8; ++q)
        data.quads[q].v = (static_cast<double>(q) - 3) * 100;
    // Ids are one more than the index. Quadrupole 7 alone has electrode 5 on cable 2; quadrupole 8
    // has electrode 5 on cable 1, so a filter that ignored the cable would wrongly take it.
    // Quadrupole 6 touches cable 2 in a single role, which is enough for the whole-cable case.
    data.quads[6].cable = {2, 2, 1, 1};
    data.quads[6].electrode = {5, 1, 2, 3};
    data.quads[7].cable = {1, 1, 1, 1};
    data.quads[7].electrode = {5, 4, 3, 2};
    data.quads[5].cable = {1, 1, 2, 1};
    data.quads[5].electrode = {1, 2, 3, 4};
    return data;
}

std::vector<int> skipped(const ConverterDataset &data) {
    std::vector<int> ids;
    for (const Quadrupole &q : data.quads)
        if (q.skip)
            ids.push_back(q.id);
    return ids;
}

FilterChoice byElectrode(int cable, const char *electrode) {
    // The cable text and the last three values are fillers, since this mode does not read them.
    return {FilterMode::ByElectrode, "x", cable, electrode, "V", ">", ""};
}
FilterChoice byValue(const char *criterion, const char *op, const char *value) {
    // The cable and electrode entries here would reset the panel in the other mode, so a Done also
    // shows that this mode ignores them.
    return {FilterMode::ByMeasurement, "Cable", kNoCableEntry, "Electrode", criterion, op, value};
}

} // namespace

TEST(DataFilter, ByElectrodeOrWholeCable) {
    ConverterDataset data = eight();
    FilterResult r = applyFilter(data, byElectrode(2, "5"));
    EXPECT_EQ(r.outcome, FilterOutcome::Done);
    EXPECT_EQ(skipped(data), std::vector<int>{7});
    // Lower-case "all" is not the literal "All"; it goes through the number reader, comes out as 0
    // and so means the whole cable. Quadrupole 7 is already skipped, so the total becomes 2, not
    // 3.
    r = applyFilter(data, byElectrode(2, "all"));
    EXPECT_EQ(skipped(data), (std::vector<int>{6, 7}));
    EXPECT_EQ(r.removed, 2);
    for (FilterChoice c : {byElectrode(kCableHeadingEntry, "all"), byElectrode(2, "Electrode")}) {
        EXPECT_EQ(applyFilter(data, c).outcome, FilterOutcome::ResetPanel);
        // A panel reset concerns the inputs only and must keep the flags already set.
        EXPECT_EQ(skippedCount(data), 2);
    }
}

TEST(DataFilter, ByMeasurementComparesTheChosenValue) {
    struct Case {
        FilterChoice choice;
        std::vector<int> ids;
    };
    // The comparison is strict, so quadrupole 5 with exactly 100 stays, while abs(V) also takes
    // -300 and -200. V/I is read as stored: eight() changes v without touching vi. The unknown
    // operator "#" selects nothing yet ends as Done.
    for (const Case &c :
         {Case{byValue("V", ">", "100"), {6, 7, 8}}, Case{byValue("abs(V)", ">", "100"), {1, 2, 6, 7, 8}},
          Case{byValue("V", "=", "-300"), {1}}, Case{byValue("V/I", "<", "2.5"), {1, 2}},
          Case{byValue("V", "#", "0"), {}}}) {
        ConverterDataset data = eight();
        EXPECT_EQ(applyFilter(data, c.choice).outcome, FilterOutcome::Done);
        EXPECT_EQ(skipped(data), c.ids) << c.choice.criterion << c.choice.op << c.choice.value;
    }
    ConverterDataset data = eight();
    // So close to 0.1 that any tolerance in "=" would match it.
    data.quads[0].vi = 0.1000000001;
    applyFilter(data, byValue("V/I", "=", "0.1"));
    EXPECT_EQ(skippedCount(data), 0);
}

// Every entry of the list tests its own value: each of the quadrupole's values is distinct, so an entry that
// read another value, or its sign where it should read its size, would match nothing.
TEST(DataFilter, EveryCriterionTestsItsOwnValue) {
    const std::pair<const char *, const char *> entries[] = {
        {"V", "-11"},       {"abs(V)", "11"},  {"I", "-12"},     {"abs(I)", "12"}, {"V/I", "-13"},
        {"abs(V/I)", "13"}, {"K", "-14"},      {"abs(K)", "14"}, {"Rho", "-15"},   {"abs(Rho)", "15"},
        {"IP", "-16"},      {"abs(IP)", "16"}, {"q", "-17"}};
    ASSERT_EQ(criteria().size(), std::size(entries));
    for (std::size_t e = 0; e < std::size(entries); ++e) {
        EXPECT_EQ(criteria()[e], entries[e].first) << "the panel's list order";
        ConverterDataset data = eight();
        Quadrupole &q = data.quads[4];
        // The order here has to follow the numbers in `entries`. All values are negative, so an
        // abs entry matches its positive threshold only if the sign is dropped, and a plain entry
        // only if it is kept.
        std::tie(q.v, q.i, q.vi, q.k, q.rho, q.ip, q.q) = std::tuple(-11, -12, -13, -14, -15, -16, -17);
        EXPECT_EQ(applyFilter(data, byValue(entries[e].first, "=", entries[e].second)).outcome,
                  FilterOutcome::Done);
        EXPECT_EQ(skipped(data), std::vector<int>{q.id}) << entries[e].first;
    }
}

TEST(DataFilter, RefusesAnUnknownCriterionOrANonNumericThreshold) {
    for (FilterChoice c :
         {byValue("Volts", "<", "1"), byValue("V", "<", "abc"), byValue("V", "<", "12abc")}) {
        ConverterDataset data = eight();
        const FilterResult r = applyFilter(data, c);
        EXPECT_EQ(r.outcome, FilterOutcome::Refused) << c.criterion << " " << c.value;
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(skippedCount(data), 0);
    }
    ConverterDataset data = eight();
    // An empty threshold is a missing input, not a bad one, so it resets the panel where "abc" is
    // refused.
    EXPECT_EQ(applyFilter(data, byValue("V", "<", "")).outcome, FilterOutcome::ResetPanel);
}

TEST(DataFilter, RunningTwiceAddsNothingAndResetClearsEverything) {
    ConverterDataset data = eight();
    // Values 200, 300 and 400 pass, and the blanks around the threshold do not matter. The repeat
    // also reports 3, because the result is the total of skipped quadrupoles, not the number newly
    // skipped.
    EXPECT_EQ(applyFilter(data, byValue("V", ">", " 150 ")).removed, 3);
    EXPECT_EQ(applyFilter(data, byValue("V", ">", "150")).removed, 3);
    EXPECT_TRUE(resetSkips(data));
    EXPECT_EQ(skippedCount(data), 0);
    ConverterDataset empty;
    EXPECT_FALSE(resetSkips(empty));
}
