/*
 * Checks both renumbering functions on small schedules whose results can be worked out by hand.
 * The grid tests build a scrambled 4 x 3 layout, renumber it and compare the order of the points,
 * the quadrupole entries, the cables and the numbers. Further cases fix what happens with nearly
 * equal lines, coinciding points, a single electrode and refused input. The profile test covers
 * one line sorted by x and by y. Coordinates are compared exactly, since renumbering moves the
 * values without rounding them.
 */
#include "converters/core/numbering.h"

#include <gtest/gtest.h>

namespace conv {
namespace {

// A 4 x 3 grid at x = 0..3 and y = 0, 5, 10, listed in a scrambled order, with one quadrupole per
// electrode naming it as A so that the renumbering of the quadrupoles can be followed.
Schedule grid(bool withCables) {
    Schedule s;
    const double xs[] = {2, 0, 3, 1};
    const double ys[] = {10, 0, 5};
    // The outer loop runs over y, so electrode 1 is (2, 10) and electrode 5 is (2, 0). With z = -x
    // - y the twelve z values all differ, so a z left behind by its electrode would show.
    for (double y : ys)
        for (double x : xs)
            s.xyz.push_back({x, y, -x - y});
    for (std::int32_t e = 1; e <= 12; ++e) {
        s.number.push_back(e);
        // Electrode 1 alone has cable 4, so a result of 4 throughout shows that the cable came
        // from the electrode listed first, not from the one that ends up first.
        if (withCables)
            s.cable.push_back(e == 1 ? 4 : 9);
        s.quads.push_back({e, 0, e, 0});
    }
    return s;
}

using Order = std::vector<std::pair<double, double>>; // (x, y) of electrodes 1..n

Order order(const Schedule &s) {
    Order o;
    for (const Point &p : s.xyz)
        o.emplace_back(p[0], p[1]);
    return o;
}

// Spells out an expected order line by line: each entry gives the x values in walking order and
// the y they share.
Order walk(std::initializer_list<std::pair<std::initializer_list<double>, double>> lines) {
    Order o;
    for (const auto &[xs, y] : lines)
        for (double x : xs)
            o.emplace_back(x, y);
    return o;
}

TEST(RenumberGrid, FourByThreeInEveryDirectionWithAndWithoutSnake) {
    const std::initializer_list<double> up = {0, 1, 2, 3}, down = {3, 2, 1, 0};
    const struct {
        NumberingStart start;
        bool snake;
        Order expected;
    } cases[] = {
        {NumberingStart::XMin, false, walk({{up, 0}, {up, 5}, {up, 10}})},
        {NumberingStart::XMin, true, walk({{up, 0}, {down, 5}, {up, 10}})},
        {NumberingStart::XMax, false, walk({{down, 0}, {down, 5}, {down, 10}})},
        {NumberingStart::XMax, true, walk({{down, 0}, {up, 5}, {down, 10}})},
    };
    for (const auto &c : cases) {
        Schedule s = grid(true);
        const Schedule before = s;
        Report report;
        ASSERT_EQ(renumberGrid(s, c.start, c.snake, report), StepStatus::Done);
        EXPECT_EQ(order(s), c.expected) << static_cast<int>(c.start) << " " << c.snake;
        // z travels with each electrode, and every quadrupole still names the electrode it named.
        for (std::size_t q = 0; q < s.quads.size(); ++q) {
            const Point &now = s.xyz[static_cast<std::size_t>(s.quads[q][0] - 1)];
            EXPECT_EQ(now, before.xyz[q]);
            EXPECT_EQ(s.quads[q][1], 0);
            EXPECT_EQ(s.quads[q][2], s.quads[q][0]);
        }
        EXPECT_EQ(s.cable, std::vector<std::int32_t>(12, 4));
        EXPECT_EQ(s.number, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }
}

TEST(RenumberGrid, AlongYTheLinesAreColumnsOfEqualX) {
    // The columns are taken by ascending x whichever side is chosen; the side sets the direction
    // in the first column, and snake reverses it for the second.
    const struct {
        NumberingStart start;
        bool snake;
        std::vector<double> firstColumn; // y of electrodes 1..3 (x = 0), then of 4..6 (x = 1)
    } cases[] = {
        {NumberingStart::YMin, false, {0, 5, 10, 0, 5, 10}},
        {NumberingStart::YMin, true, {0, 5, 10, 10, 5, 0}},
        {NumberingStart::YMax, false, {10, 5, 0, 10, 5, 0}},
        {NumberingStart::YMax, true, {10, 5, 0, 0, 5, 10}},
    };
    for (const auto &c : cases) {
        Schedule s = grid(false);
        Report report;
        ASSERT_EQ(renumberGrid(s, c.start, c.snake, report), StepStatus::Done);
        for (std::size_t j = 0; j < 6; ++j) {
            EXPECT_EQ(s.xyz[j][0], j < 3 ? 0 : 1) << static_cast<int>(c.start);
            EXPECT_EQ(s.xyz[j][1], c.firstColumn[j])
                << static_cast<int>(c.start) << " " << c.snake << " " << j;
        }
        // The last electrode lies in the column with the largest x, for YMax too.
        EXPECT_EQ(s.xyz[11][0], 3);
        EXPECT_TRUE(s.cable.empty());
    }
}

TEST(RenumberGrid, LinesAreExactAndTiesFollowTheHeapSort) {
    Schedule near;
    // The two points at y = 5 form the first line and are ordered by x. The third, 0.0000001
    // higher, makes a line of its own and comes last although its x is 0; grouping with a
    // tolerance would move it forward.
    near.xyz = {{0, 5.0000001, 0}, {1, 5, 0}, {0, 5, 0}};
    near.number = {1, 2, 3};
    Report report;
    ASSERT_EQ(renumberGrid(near, NumberingStart::XMin, false, report), StepStatus::Done);
    EXPECT_EQ(near.xyz, (std::vector<Point>{{0, 5, 0}, {1, 5, 0}, {0, 5.0000001, 0}}));

    // A borehole: same x and y, different z; the tie leaves them in the heap sort's order.
    Schedule hole;
    // All four share y = 0 and so form one line. The first sort meets four equal keys and leaves
    // the order 2, 3, 4, 1; the second sorts x = 0, 0, 1, 0 and picks its positions 2, 1, 4, 3.
    // Together that is electrodes 3, 2, 1, 4, so a quadrupole entry 1 goes to 4 and then to 3.
    hole.xyz = {{0, 0, -1}, {0, 0, -2}, {0, 0, -3}, {1, 0, 0}};
    hole.number = {1, 2, 3, 4};
    hole.quads = {{1, 2, 3, 4}, {4, 0, 0, 1}};
    ASSERT_EQ(renumberGrid(hole, NumberingStart::XMin, false, report), StepStatus::Done);
    EXPECT_EQ(hole.xyz, (std::vector<Point>{{0, 0, -3}, {0, 0, -2}, {0, 0, -1}, {1, 0, 0}}));
    EXPECT_EQ(hole.quads[0], (std::array<std::int32_t, 4>{3, 2, 1, 4}));
    EXPECT_EQ(hole.quads[1], (std::array<std::int32_t, 4>{4, 0, 0, 3}));
}

TEST(RenumberGrid, EdgeCasesAndFailures) {
    Schedule one;
    one.xyz = {{7, 7, 7}};
    one.number = {5};
    Report report;
    ASSERT_EQ(renumberGrid(one, NumberingStart::YMax, true, report), StepStatus::Done);
    // The number 5 is replaced, because the grid numbering writes 1..n over what was there.
    EXPECT_EQ(one.number, std::vector<std::int32_t>{1});

    Schedule none;
    EXPECT_EQ(renumberGrid(none, NumberingStart::XMin, false, report), StepStatus::Failed);
    Schedule bad = grid(false);
    // With 12 electrodes, 13 is the first value past the range.
    bad.quads[0][1] = 13; // names no electrode
    EXPECT_EQ(renumberGrid(bad, NumberingStart::XMin, false, report), StepStatus::Failed);
    // 3 matches no enumerator, so checkStart refuses it.
    Schedule badStart = grid(false);
    EXPECT_EQ(renumberGrid(badStart, static_cast<NumberingStart>(3), false, report), StepStatus::Failed);
}

TEST(RenumberProfile, OneLineByThePrimaryCoordinateKeepingNumbers) {
    Schedule s;
    s.xyz = {{2, 1, -2}, {0, 3, 0}, {3, 0, -3}, {1, 2, -1}};
    s.number = {1, 2, 3, 4};
    s.quads = {{1, 2, 0, 4}};
    // Copied before the first call, so that the second one also starts from the unsorted points.
    Schedule down = s;
    Report report;
    ASSERT_EQ(renumberProfile(s, NumberingStart::XMin, report), StepStatus::Done);
    EXPECT_EQ(s.xyz, (std::vector<Point>{{0, 3, 0}, {1, 2, -1}, {2, 1, -2}, {3, 0, -3}}));
    // Sorting x = 2, 0, 3, 1 sends old positions 1, 2, 3, 4 to 3, 1, 4, 2, so the entries 1, 2, 0,
    // 4 become 3, 1, 0, 2.
    EXPECT_EQ(s.quads[0], (std::array<std::int32_t, 4>{3, 1, 0, 2}));
    EXPECT_EQ(s.number, (std::vector<std::int32_t>{1, 2, 3, 4}));

    ASSERT_EQ(renumberProfile(down, NumberingStart::YMax, report),
              StepStatus::Done); // by y, from the largest down
    EXPECT_EQ(down.xyz, (std::vector<Point>{{0, 3, 0}, {1, 2, -1}, {2, 1, -2}, {3, 0, -3}}));
    Schedule empty;
    EXPECT_EQ(renumberProfile(empty, NumberingStart::XMin, report), StepStatus::Failed);
}

} // namespace
} // namespace conv
