#include "engine/solver/hankeltransform.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// F5[exp(-lambda s)](r) on the points a cell at depth s (its kernel's least exponent s) reads, placed as a
// column of that one cell places them.
double transformOfImage(double r, double s) {
    const double rho2 = r * r, top = kKernelReach / s;
    TransformPoints points;
    if (trapezoidTakes(r, s))
        points.place(rho2, 0, kTrapezoidLowest / std::sqrt(rho2 + s * s), top);
    else
        points.place(rho2, top, std::numeric_limits<double>::infinity(), 0);
    const PointRange range = points.cellRange(s, s);
    double sum = 0;
    for (std::size_t p = range.first; p < range.end; ++p)
        sum += points.times[p] * std::exp(-points.lambda[p] * s);
    return sum;
}

TEST(HankelTransform, AnImagesKernelGivesTheFifthPowerOfItsDistance) {
    struct ImageCase {
        double r, s, tolerance; // relative
    };
    // The filter from s / r = 1e-3 to where the trapezoid takes over (s / r = kKernelReach /
    // kTrapezoidReach), the trapezoid beyond, at distances of a few cells to the mesh's far pads.
    for (const ImageCase &c :
         {ImageCase{1, 1e-3, 1e-7}, ImageCase{1, 0.01, 1e-8}, ImageCase{1, 0.3, 1e-8}, ImageCase{1, 1, 1e-8},
          ImageCase{1, 5, 1e-8}, ImageCase{0.25, 1, 1e-8}, ImageCase{40, 0.5, 1e-8}, ImageCase{1, 6, 1e-13},
          ImageCase{1, 20, 1e-13}, ImageCase{0.01, 3, 1e-13}, ImageCase{0, 2, 1e-13}}) {
        const double exact = std::pow(c.r * c.r + c.s * c.s, -2.5);
        EXPECT_NEAR(transformOfImage(c.r, c.s), exact, c.tolerance * exact) << "r " << c.r << ", s " << c.s;
    }
}

TEST(HankelTransform, ACellReadsOnlyThePointsOfItsRuleWhereItsKernelCounts) {
    const double r = 2, rho2 = r * r;
    TransformPoints points;
    points.place(rho2, kKernelReach / 0.5, kTrapezoidLowest / std::sqrt(rho2 + 400.0), kKernelReach / 20);
    ASSERT_GT(points.filterPoints, 0u);
    ASSERT_GT(points.lambda.size(), points.filterPoints);
    // near: the filter's points, up to lambda s = kKernelReach
    const PointRange near = points.cellRange(1, 1);
    EXPECT_EQ(near.first, 0u);
    EXPECT_LE(near.end, points.filterPoints);
    EXPECT_LE(points.lambda[near.end - 1], kKernelReach);
    EXPECT_TRUE(near.end == points.filterPoints || points.lambda[near.end] > kKernelReach);
    // deep: the trapezoid's
    const PointRange deep = points.cellRange(20, 20);
    EXPECT_GE(deep.first, points.filterPoints);
    EXPECT_LE(deep.end, points.lambda.size());
    EXPECT_LT(deep.first, deep.end);
    EXPECT_LE(points.lambda[deep.end - 1], kKernelReach / 20);
}

} // namespace
