// Sequence generators: the common-cable surface arrays, the cross-cable surface arrays and the multi-borehole
// arrays. They walk an electrode matrix and append every candidate that passes the KGeom limit and the
// presence of its poles to the quadrupole list; they never clear, sort or deduplicate it.
#pragma once

#include "sequencer/model/errors.h"
#include "sequencer/model/matrix.h"
#include "sequencer/model/model.h"
#include "sequencer/model/text.h"

#include <string>
#include <vector>

namespace quarvo::seq {

// The parameter set of the surface generators. Direction flags: four characters "1"/"0" for along the row,
// across rows, diagonal 1 and diagonal 2.
struct GenerationParameters {
    IntList txA;
    IntList rxA{3, 1, 2, 3};
    std::string txFlags = "0000";
    std::string rxFlags = "1000";
    float kLimit = 0;
    SngList nL;
    SngList nT;
};

// Common-cable surface generators (the Wenner ones serve both options).
void dipoleDipoleSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                          const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter);
void poleDipoleSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                        const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter);
void polePoleSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                      const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter);
void wennerSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                    const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter);
void wennerSchlumbergerSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                                const ElectrodeMatrix &matrix, const GenerationParameters &p,
                                Reporter &reporter);

// Cross-cable surface generators: current and potential poles on different rows.
void dipoleDipoleCrossSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                               const ElectrodeMatrix &matrix, const GenerationParameters &p,
                               Reporter &reporter);
void poleDipoleCrossSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                             const ElectrodeMatrix &matrix, const GenerationParameters &p,
                             Reporter &reporter);
void polePoleCrossSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                           const ElectrodeMatrix &matrix, const GenerationParameters &p, Reporter &reporter);

// What the surface frame hands to a generation run: the seven array-type boxes (pole-pole, pole-dipole,
// dipole-dipole, parallel dipole-dipole, Wenner, Wenner-Schlumberger, gradient), its texts and flags.
struct SurfaceRequest {
    bool types[7] = {false, false, false, false, false, false, false};
    std::string txAText = "1 2 3";
    std::string rxAText = "1 2 3";
    std::string txFlags = "1000";
    std::string rxFlags = "1000";
    std::string kText = "0";
    std::string nLText = "1 2 3 4 5";
    bool commonCable = true; // "Tx and Rx on common cable"
};

// The parsed lists kept between two runs (a list whose text fails to parse keeps its previous content).
struct SurfaceLists {
    IntList txA, rxA;
    SngList nL;
};

// The matrix of a surface generation: the electrode grid once it made the electrodes (mode 2), otherwise the
// cables, also after a multi-borehole generation left mode 1.
ElectrodeMatrix createSurfaceMatrix(const SequencerModel &model, bool commonCable, const GridCells &grid);

// One press of the surface Create: parses the request, runs the generator of every ticked type
// (the cross-cable ones for pole-pole, pole-dipole and dipole-dipole when Tx and Rx are on different cables)
// and rebuilds the parsed sequence.
void generateSequence(SequencerModel &model, const SurfaceRequest &request, SurfaceLists &lists,
                      const GridCells &grid, Reporter &reporter);

// The parameters of the multi-borehole generators. Mode flags: "V" then "H"; cable flags: common cable then
// cross cable ("00" runs the all-pairs parts).
struct BoreholeParameters {
    IntList a;
    std::string txMode = "10";
    std::string rxMode = "10";
    float kLimit = 0;
    SngList commonN;
    SngList crossN;
    std::string cableFlags = "11";
};

void dipoleDipoleMbsSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                             const ElectrodeMatrix &matrix, const BoreholeParameters &p, Reporter &reporter);
void poleDipoleMbsSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                           const ElectrodeMatrix &matrix, const BoreholeParameters &p, Reporter &reporter);
void polePoleMbsSequence(QuadrupoleList &list, const std::vector<ElectrodeRecord> &electrodes,
                         const ElectrodeMatrix &matrix, const BoreholeParameters &p, Reporter &reporter);

// What the multi-borehole frame hands to a generation run: its texts and boxes.
struct BoreholeRequest {
    bool polePole = false, poleDipole = false, dipoleDipole = false; // types 1, 2, 3
    std::string aText = "1 2 3";
    std::string commonNText = "1 2 3 4 5";
    std::string crossNText = "1 2 3 4 5";
    std::string kText = "0";
    std::string groupText = "All Cables";
    std::string txMode = "10", rxMode = "10", cableFlags = "11";
};

// The lists kept between two runs: a list whose text fails to parse keeps its previous content.
struct BoreholeLists {
    IntList a;
    SngList commonN;
    SngList crossN;
    IntList group;
};

// One press of the multi-borehole Create: parses the request, runs the generator of every
// ticked type on the group layout and rebuilds the parsed sequence. Sets electrodeMatrixMode to 1.
void generateMbsSequence(SequencerModel &model, const BoreholeRequest &request, BoreholeLists &lists,
                         Reporter &reporter);

} // namespace quarvo::seq
