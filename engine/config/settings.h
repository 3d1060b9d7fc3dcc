// The engine's settings: one member per configuration key, each holding its built-in default until a
// loaded file, a settings updater or mesh generation replaces it. A member carries its key's name in
// lowerCamel case (elecNoCable for the key elec_no_cable).
//
// Conventions of the members:
// - column members (keys ending in _col, model_entity_col excepted) count columns from 0, -1 for a
//   column that the block does not have; files write them counted from 1;
// - yes/no flags are bool (files write 1 for true and 2 for false; elec_no_cable 1 and -1);
// - the three anomaly lists hold one column of 8 values per anomaly, in the order their lines
//   arrived, and only ever grow:
//   res_anomaly_boxes / ip_anomaly_boxes: flat-grid flag (1 or 0), x min, x max, y min, y max,
//   z min, z max, value (resistivity or chargeability);
//   borehole_res_anomalies: x min, x max, y min, y max, z min, z max, resistivity, radius.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
#include "engine/core/wstring.h"
#include "engine/solver/forwardoptions.h"

struct EngineSettings {
    // ---- Electrodes input/output format ----
    bool elecNoCable = true;
    std::int64_t elecCableCol = 0;
    std::int64_t elecIdCol = 1;
    std::int64_t elecXCol = 2;
    std::int64_t elecYCol = 3;
    std::int64_t elecZCol = 4;
    std::int64_t elecElevCol = -1;
    std::int64_t elecTypeCol = -1;
    std::int64_t elecTxCol = -1;
    std::int64_t elecRxCol = -1;
    std::int64_t elecSkipCol = -1;
    std::int64_t elecRollCol = -1;

    // ---- Data input/output format ----
    std::int64_t dataIdCol = 0;
    std::int64_t dataACableCol = 1;
    std::int64_t dataAElecCol = 2;
    std::int64_t dataBCableCol = 3;
    std::int64_t dataBElecCol = 4;
    std::int64_t dataMCableCol = 5;
    std::int64_t dataMElecCol = 6;
    std::int64_t dataNCableCol = 7;
    std::int64_t dataNElecCol = 8;
    std::int64_t dataQuadXCol = -1;
    std::int64_t dataQuadYCol = -1;
    std::int64_t dataQuadZCol = -1;
    std::int64_t dataGeomFactCol = -1;
    std::int64_t dataResCol = 9;
    std::int64_t dataIpWindCol = -1;
    std::int64_t dataICurrCol = -1;
    std::int64_t dataSkipCol = -1;
    std::int64_t dataStdResCol = -1;
    std::int64_t dataStdIpCol = -1;
    std::int64_t dataCalcResCol = -1;
    std::int64_t dataCalcIpCol = -1;
    std::int64_t dataCalcStdResCol = -1;
    std::int64_t dataCalcStdIpCol = -1;
    double dataIpScale = 1000.0;
    // true: resistivity columns hold resistances V/I; false: apparent resistivities.
    bool dataAppres = true;

    // ---- Topography input/output format ----
    std::int64_t topoXCol = 0;
    std::int64_t topoYCol = 1;
    std::int64_t topoZCol = 2;
    std::int64_t layerXCol = 0;
    std::int64_t layerYCol = 1;
    std::int64_t layerZCol = 2;
    // Empty, or the point (x, y) where each layer surface takes its reference elevation.
    DoubleVector layerRef;

    // ---- Mesh settings ----
    std::uint64_t meshType = 0; // always 0
    DoubleVector dimGridX{0.5};
    DoubleVector dimGridY{0.5};
    DoubleVector dimGridZ{0.5};
    double foregroundXMin = 0.0;
    DoubleVector foregroundXMax{10.0};
    double foregroundYMin = 0.0;
    DoubleVector foregroundYMax{10.0};
    double foregroundZMin = -5.0;
    DoubleVector foregroundZMax{0.0};
    IndexVector padsXMin{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector padsXMax{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector padsYMin{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector padsYMax{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector padsZMin{1, 2, 4, 8, 16, 24, 32, 40, 48, 56, 64};
    IndexVector padsZMax{0};
    bool flatGrid = false;
    bool useElecInTopography = true;
    bool updateZSurfaceElectrodes = true;
    bool flatZBottom = true;
    // Ends of the successive vertical zones, rising strictly; the last is the total depth.
    DoubleVector depthOfInvestigation{10.0};
    bool adaptGridToElectrodes = true;

    // ---- Starting model ----
    std::uint64_t resistivityModelType = 0; // always 0
    DoubleVector backgroundRes{100.0};
    std::uint64_t ipModelType = 0; // always 0
    DoubleVector backgroundIp{0.01};
    DoubleMatrix resAnomalyBoxes;      // 8 rows, one column per box
    DoubleMatrix ipAnomalyBoxes;       // 8 rows, one column per box
    DoubleMatrix boreholeResAnomalies; // 8 rows, one column per borehole
    bool addAnomaliesToFlatGrid = false;
    std::int64_t meshNodeXSize = 0;
    std::int64_t meshNodeYSize = 0;
    std::int64_t meshNodeZSize = 0;
    std::int64_t meshNodeXCol = 0;
    std::int64_t meshNodeYCol = 1;
    std::int64_t meshNodeZCol = 2;
    std::int64_t meshNodeTypeCol = -1;
    std::int64_t modelResCol = 0;
    std::int64_t modelIpCol = 1;
    std::int64_t modelSensitivityCol = 2;
    IndexVector modelEntityCol; // counted from 0, one per entity
    WStringList modelEntityName;

    // ---- Processing parameters ----
    std::int64_t pcNumCore = ForwardSolveOptions{}.coreCount;

    // ---- Forward solver parameters ----
    // These, like pc_num_core above, start from the forward solve's own defaults, which are the keys'
    // built-in values (forwardoptions.h). boundary_conds: one code per face, -x, +x, -y, +y, -z, +z
    // (0 Dirichlet, 1 mixed, 2 Neumann), always six.
    IndexVector boundaryConds = defaultBoundaryConditions();
    double forwSsorOmega = ForwardSolveOptions{}.ssorOmega;
    double forwTolerance = ForwardSolveOptions{}.tolerance;
    std::int64_t forwMaxIterations = ForwardSolveOptions{}.maxIterations;
    bool skipTxElectrodesWithNoRx = false;
    bool modelIp = false;

    // ---- Inversion parameters ----
    IndexVector roughTrialsIter{4, 1};
    bool simpleInversion = false;
    bool simpleInversionGiven = false; // set by every simple_inversion line, never cleared
    bool constrainToStarting = true;
    bool constrainToRef = false;
    std::int64_t maxNumIterationsRho = 15;
    std::int64_t maxNumIterationsIp = 15;
    std::int64_t maxInternalPcgRho = 15;
    std::int64_t maxInternalPcgIp = 15;
    double invPcgToleranceRho = 0.001;
    double invPcgToleranceIp = 0.001;
    double optimalRoughFactorRho = 0.9;
    double optimalRoughFactorIp = 0.9;
    double roughMultiplierRho = 10.0;
    double roughMultiplierIp = 10.0;
    double initialRoughRho = 10.0;
    double initialRoughIp = 10.0;
    double xRoughWeight = 1.0;
    double yRoughWeight = 1.0;
    double zRoughWeight = 0.1;
    DoubleVector roughAnomaly; // no key fills it

    // ---- Noise parameters ----
    double resNoisePercent = 1.0;
    double resNoiseConstant = 0.0001;
    double ipNoisePercent = 5.0;
    double ipNoiseConstant = 0.00001;
    bool useRobustInv = true;
    std::int64_t reweightIterationsRho = 3;
    std::int64_t reweightIterationsIp = 3;

    // ---- Saving and plotting parameters ----
    // x min, x max, y min, y max, then z min and z max (6 values) or a depth below the terrain (5).
    DoubleVector plotBounds{0.0, 10.0, 0.0, 10.0, -5.0, 0.0};
    bool saveIterations = true;
    bool saveFullMesh = false;
};

// The process-wide settings, every default in place before first use.
EngineSettings &engineSettings();

// Number of roughness trials at inversion iteration `iteration` (counted from 0): the matching
// element of rough_trials_iter (its last element beyond its end); with an empty list 1 unless a
// simple_inversion line was read, then 4 at iteration 0 and 1 later (simple) or 4 always.
std::int64_t roughnessTrials(const EngineSettings &settings, std::size_t iteration);
