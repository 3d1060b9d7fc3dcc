// The data side of the inversion: the standard deviation and weight (1 / sigma) of every datum, IP
// data carried as voltages while they are inverted, the weighted residual and its squared norm, the
// robust reweighting passes and the IDP line of observed and computed data.
//
// Every data vector has one entry per quadrupole of the inversion's data set, in data-set order. A
// measured value of -1 is absent: it is never fitted (its weight is 0, so it adds nothing to the
// residual or to the gradient) and an absent chargeability is never turned into a voltage.
#pragma once

#include <cstdint>

#include "engine/core/survey.h"
#include "engine/core/vector.h"
#include "engine/solver/workspace.h"

// The noise model of the data and the unit of the chargeabilities (the settings' defaults).
struct DataNoiseOptions {
    double resNoisePercent = 1;       // res_noise_percent
    double resNoiseConstant = 0.0001; // res_noise_constant
    double ipNoisePercent = 5;        // ip_noise_percent
    double ipNoiseConstant = 0.00001; // ip_noise_constant
    double dataIpScale = 1000;        // data_ip_scale: chargeability unit of the data files per pure ratio
};

// What the IP data were before they became voltages: one byte per datum each. Filled by
// convertIpToVoltage, read by assignDataWeights and convertIpFromVoltage.
struct IpVoltageMarks {
    ByteVector absent;      // 1: no chargeability (or no resistance to turn it into a voltage)
    ByteVector measuredStd; // 1: the data file gives the chargeability's standard deviation (above 0)
};

// True where a measured value is absent (exactly -1).
inline bool isAbsentValue(double value) {
    return value == -1.0;
}

// Turns every chargeability m of quadrupole i with resistance R into the IP voltage
// -(R x m) / dataIpScale, the quantity the IP forward response computes. An absent chargeability, or
// one whose resistance is absent, becomes -1 and is marked absent. False, with ERR "Error: Memory",
// when the marks cannot be made (the data are then unchanged).
bool convertIpToVoltage(Dataset &dataset, double dataIpScale, IpVoltageMarks &marks);

// Fills the standard deviations and the weights 1 / sigma: resistanceStd and calcResistanceInvStd
// and, with modelIp, chargeabilityStd and calcIpInvStd (the chargeabilities already voltages, with
// the marks of convertIpToVoltage). sigma adds in quadrature the percentage of the datum, the
// measured standard deviation where there is one (for IP scaled to voltage units) and the constant
// (for IP divided by dataIpScale); a datum of 0 without a measured deviation takes the constant
// alone. A standard deviation that is not measured becomes the computed sigma; an absent datum keeps
// its standard deviation and gets the weight 0. A standard-deviation vector of the wrong length is
// first reset to -1 for every datum. False, with ERR "Error: Memory", when a vector cannot be sized.
bool assignDataWeights(Dataset &dataset, SolverWorkspace &workspace, bool modelIp,
                       const DataNoiseOptions &noise, const IpVoltageMarks &marks);

// Brings the IP standard deviations back to chargeability units after the IP phase: a computed one
// becomes sigma x dataIpScale / |R|, a measured one stays; 0 where |R| <= 1e-10. An absent datum
// keeps what it had.
void convertIpFromVoltage(Dataset &dataset, double dataIpScale, const IpVoltageMarks &marks);

// out[i] = (observed[i] - computed[i]) x weights[i], one entry per observed value. computed and
// weights must be at least as long. False, with ERR "Error: Memory", when out cannot be sized.
bool weightedResidual(const DoubleVector &computed, const DoubleVector &observed, const DoubleVector &weights,
                      DoubleVector &out);

// The sum of a[i] x b[i] over the length of a, in index order (b at least as long).
double dotProduct(const DoubleVector &a, const DoubleVector &b);

// One pass of robust reweighting with e = |observed - computed|: every weight w becomes
// w / sqrt(e w + 1e-20), then all are scaled by f = (sum of e w before) / (sum of e w after + 1e-20)
// and capped at their start-of-phase value w0. Writes the LOG line of f, appends f to factors and
// answers f. A weight of 0 stays 0.
double robustReweight(const DoubleVector &w0, const DoubleVector &computed, const DoubleVector &observed,
                      DoubleVector &weights, DoubleVector &factors);

// The coded IDP line: per datum the observed resistance, the observed chargeability, the computed
// resistance and the computed chargeability (chargeabilities from the voltages: ip / res x
// -dataIpScale), each followed by a tab, and two tabs after every datum. A row whose source is
// missing, has the wrong length, or is -1 everywhere holds -1. The observed chargeability is shown
// only for the data that the IP weights (one per datum) take part with a weight above 0: without IP
// weights the chargeabilities are not voltages, and an absent one is not data. With an order of one
// entry per datum, the line's i-th datum is datum order[i] (the order the user gave the data in).
// Always true.
bool logDataTable(const Dataset &dataset, const SolverWorkspace &workspace, double dataIpScale,
                  const IndexVector *order = nullptr);
