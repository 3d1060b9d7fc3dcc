#include "engine/inversion/dataweights.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/testsupport/consolelines.h"

namespace {

// A data set of the given values; the quadrupoles themselves play no part in the weights.
Dataset dataOf(const DoubleVector &res, const DoubleVector &ip, const DoubleVector &stdRes,
               const DoubleVector &stdIp) {
    Dataset data;
    data.count = res.count();
    data.resistance = res;
    data.chargeability = ip;
    data.resistanceStd = stdRes;
    data.chargeabilityStd = stdIp;
    return data;
}

const DataNoiseOptions kDefaultNoise;

// Resistance weights with the default noise model: sigma from the percentage, the measured deviation
// and the constant, added in quadrature; an absent value is not data.
TEST(DataWeights, ResistanceSigmaFromMeasuredDeviationOrNoiseModel) {
    struct Case {
        double res, measured, sigma, stdAfter;
    } cases[] = {
        {100, -1, std::sqrt(1 + 1e-8), std::sqrt(1 + 1e-8)},        // no measured deviation
        {-250, -1, std::sqrt(6.25 + 1e-8), std::sqrt(6.25 + 1e-8)}, // a negative reading: |R| counts
        {0, -1, 0.0001, 0.0001},                                    // R = 0: the constant alone
        {100, 0.5, std::sqrt(1 + 0.25 + 1e-8), 0.5},                // measured deviation kept
        {100, 0, std::sqrt(1 + 1e-8), std::sqrt(1 + 1e-8)},         // 0 is not a measured deviation
        {-1, 0.5, INFINITY, 0.5},                                   // absent: weight 0, deviation kept
        {-1, -1, INFINITY, -1},
    };
    DoubleVector res, stdRes;
    for (const Case &c : cases) {
        res.append(c.res);
        stdRes.append(c.measured);
    }
    Dataset data = dataOf(res, {}, stdRes, {});
    SolverWorkspace workspace;
    ASSERT_TRUE(assignDataWeights(data, workspace, false, kDefaultNoise, {}));
    ASSERT_EQ(workspace.calcResistanceInvStd.count(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_DOUBLE_EQ(workspace.calcResistanceInvStd[i], 1 / cases[i].sigma) << i;
        EXPECT_DOUBLE_EQ(data.resistanceStd[i], cases[i].stdAfter) << i;
    }
    EXPECT_NEAR(workspace.calcResistanceInvStd[0], 0.999999995, 1e-12);
    EXPECT_TRUE(workspace.calcIpInvStd.isEmpty()); // no IP weights without IP
}

TEST(DataWeights, DeviationVectorOfTheWrongLengthStartsUnmeasured) {
    Dataset data = dataOf({100, 200}, {}, {0.5}, {});
    SolverWorkspace workspace;
    ASSERT_TRUE(assignDataWeights(data, workspace, false, kDefaultNoise, {}));
    EXPECT_DOUBLE_EQ(data.resistanceStd[0], std::sqrt(1 + 1e-8));
    EXPECT_DOUBLE_EQ(data.resistanceStd[1], std::sqrt(4 + 1e-8));
}

// Chargeabilities become voltages -(R m) / scale, are weighted in that unit, and their deviations go
// back to chargeability units afterwards.
TEST(DataWeights, IpCarriedAsVoltagesAndDeviationsBroughtBack) {
    struct Case {
        double res, m, measured;
        double voltage, sigma, stdAfter;
    } cases[] = {
        // m = 10, R = 50: v = -0.5, sigma = sqrt(0.05^2 0.25 + 1e-8^2), back 0.025 x 1000 / 50 = 0.5.
        {50, 10, -1, -0.5, std::sqrt(0.0025 * 0.25 + 1e-16), std::sqrt(0.0025 * 0.25 + 1e-16) * 20},
        // A measured deviation enters in voltage units (s R / scale) and comes back unchanged.
        {50, 10, 2, -0.5, std::sqrt(0.0025 * 0.25 + 0.01 + 1e-16), 2},
        // A voltage of exactly -1 is data, not the absent marker.
        {100, 10, -1, -1, std::sqrt(0.0025 + 1e-16), std::sqrt(0.0025 + 1e-16) * 10},
        // m = 0: the constant alone, sigma = 1e-8.
        {50, 0, -1, 0, 1e-8, 1e-8 * 20},
        // R close to 0: the deviation becomes 0.
        {1e-11, 10, -1, -1e-11 * 10 / 1000, 1e-8, 0},
        // Absent chargeability, or absent resistance: never a voltage, weight 0, deviation kept.
        {50, -1, 0.3, -1, INFINITY, 0.3},
        {-1, 10, -1, -1, INFINITY, -1},
    };
    DoubleVector res, ip, stdIp;
    for (const Case &c : cases) {
        res.append(c.res);
        ip.append(c.m);
        stdIp.append(c.measured);
    }
    Dataset data = dataOf(res, ip, {}, stdIp);
    SolverWorkspace workspace;
    IpVoltageMarks marks;
    ASSERT_TRUE(convertIpToVoltage(data, kDefaultNoise.dataIpScale, marks));
    ASSERT_TRUE(assignDataWeights(data, workspace, true, kDefaultNoise, marks));
    ASSERT_EQ(workspace.calcIpInvStd.count(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_DOUBLE_EQ(data.chargeability[i], cases[i].voltage) << i;
        EXPECT_NEAR(workspace.calcIpInvStd[i], 1 / cases[i].sigma, 1e-9 / cases[i].sigma) << i;
    }
    convertIpFromVoltage(data, kDefaultNoise.dataIpScale, marks);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(data.chargeabilityStd[i], cases[i].stdAfter, 1e-12) << i;
    EXPECT_NEAR(data.chargeabilityStd[0], 0.5, 1e-9);
}

TEST(WeightedResidual, WeightedDifferencesAndTheirSquaredNorm) {
    const DoubleVector computed{10, 20, 5, 7}, observed{12, 17, -1, 7}, weights{0.5, 2, 0, 3};
    DoubleVector r;
    ASSERT_TRUE(weightedResidual(computed, observed, weights, r));
    EXPECT_EQ(r, (DoubleVector{1, -6, -0.0, 0}));
    EXPECT_EQ(dotProduct(r, r), 37.0); // the absent third datum adds nothing
    EXPECT_EQ(dotProduct(DoubleVector{}, DoubleVector{1}), 0.0);
}

// One pass on a table of residuals: weights move towards sqrt(w / e), are rescaled so that the sum of
// e w keeps its value, and are capped by the start-of-phase weights.
TEST(RobustReweight, TableOfResiduals) {
    struct Case {
        const char *name;
        DoubleVector w0, computed, observed, weights;
    } cases[] = {
        {"equal residuals", {1, 1, 1}, {0, 0, 0}, {4, -4, 4}, {1, 1, 1}},
        {"one outlier", {1, 1, 1, 1}, {0, 0, 0, 0}, {1, -1, 1, 100}, {1, 1, 1, 1}},
        {"a zero weight", {2, 0, 2}, {1, 1, 1}, {2, 9, 0}, {2, 0, 2}},
        {"capped", {0.1, 1, 1}, {0, 0, 0}, {0.01, 1, 1}, {0.1, 1, 1}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.weights.count();
        DoubleVector before = c.weights, factors{7.0};
        double sumBefore = 0, sumScaled = 0;
        DoubleVector scaled = before;
        for (std::size_t i = 0; i < n; ++i) {
            const double e = std::abs(c.observed[i] - c.computed[i]);
            sumBefore += e * before[i];
            scaled[i] = before[i] / std::sqrt(e * before[i] + 1e-20);
            sumScaled += e * scaled[i];
        }
        testing::internal::CaptureStdout();
        const double f = robustReweight(c.w0, c.computed, c.observed, c.weights, factors);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_DOUBLE_EQ(f, sumBefore / (sumScaled + 1e-20));
        EXPECT_EQ(linesWith(console, "LOG: "),
                  std::vector<std::string>{"  " + formatDouble(f, "15", "f").toNarrow()});
        EXPECT_EQ(factors, (DoubleVector{7.0, f}));
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_DOUBLE_EQ(c.weights[i], std::min(f * scaled[i], c.w0[i])) << i;
    }
    // Equal residuals e and weights w: f = sqrt(e w + 1e-20) and the weights stay.
    EXPECT_EQ(cases[0].weights, (DoubleVector{1, 1, 1}));
    // The outlier loses weight against the others.
    EXPECT_LT(cases[1].weights[3], 0.8 * cases[1].weights[0]);
    EXPECT_EQ(cases[2].weights[1], 0.0);
    EXPECT_EQ(cases[3].weights[0], 0.1);
}

// The IDP line: per datum the four values, each followed by a tab, then the two tabs of the line end.
TEST(DataTable, OneLineOfObservedAndComputedData) {
    SolverWorkspace workspace;
    auto idp = [&](const Dataset &data) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(logDataTable(data, workspace, 1000));
        return testing::internal::GetCapturedStdout();
    };
    // Without IP: rows 1 and 3 are -1.
    workspace.calcResistance = DoubleVector{101.5, 49};
    EXPECT_EQ(idp(dataOf({100, 50}, {-1, -1}, {}, {})),
              "IDP: 100\t-1\t101.5\t-1\t\t\t50\t-1\t49\t-1\t\t\t\r\n");
    // With IP voltages and weights: chargeabilities shown; an absent one (weight 0) stays -1.
    workspace.calcIpResponse = DoubleVector{-0.25, -0.5};
    workspace.calcIpInvStd = DoubleVector{40, 0};
    EXPECT_EQ(idp(dataOf({100, 50}, {-0.5, -1}, {}, {})),
              "IDP: 100\t5\t101.5\t2.46305418719212\t\t\t50\t-1\t49\t10.2040816326531\t\t\t\r\n");
    // Computed data of another length are not shown.
    workspace.calcResistance = DoubleVector{1};
    EXPECT_EQ(idp(dataOf({100}, {-1}, {}, {})), "IDP: 100\t-1\t1\t-1\t\t\t\r\n");
}

} // namespace
