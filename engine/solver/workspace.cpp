/*
 * Returns the solver's working data and the inversion's weights to their empty state, and hands
 * out one shared instance of each. The two are cleared separately, so resetting the workspace
 * leaves the roughness weights alone.
 */
#include "engine/solver/workspace.h"

void SolverWorkspace::clear() {
    skipTxWithoutRx = false;
    potentials.clear();
    calcResistance.clear();
    readingGap.clear();
    calcIpResponse.clear();
    calcResistanceInvStd.clear();
    calcIpInvStd.clear();
    systemMatrix.clear();
    centroidFixed = false;
    dataCentroid = {};
    electrodeLocation.pairCount = 0;
    for (IndexVector *list :
         {&electrodeLocation.pairFirst, &electrodeLocation.pairSecond, &electrodeLocation.pairDatum,
          &electrodeLocation.electrodeNode, &electrodeLocation.pairStart, &electrodeLocation.pairLength,
          &electrodeLocation.pairSlot})
        list->clear();
    electrodeLocation.pairWeight.clear();
    electrodeLocation.weightSlope.clear();
    elementMatrices.clear();
    pointSourceFields = true;
    // The two "current" flags must fall together with the data they vouch for; one left true would
    // present emptied fields or layer readings as ready to use.
    readingFieldsCurrent = false;
    readingCorrections = false;
    readingFields.clear();
    unitBand.clear();
    fieldConductivity.clear();
    layerReadingsCurrent = false;
    layerReadings.clear();
    layerQuadrupoleReadings.clear();
    fieldOptions = {};
}

void InversionState::clear() {
    roughnessWeightX.clear();
    roughnessWeightY.clear();
    roughnessWeightZ.clear();
}

SolverWorkspace &globalWorkspace() {
    // Built on the first call and then kept, so every caller gets a reference to the same object.
    static SolverWorkspace workspace;
    return workspace;
}

InversionState &globalInversion() {
    static InversionState inversion;
    return inversion;
}
