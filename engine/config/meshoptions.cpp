/*
 * Copies engine settings into the option structs for meshing and the starting model.
 * meshGridOptions gathers the most: it calls startModelOptions and surfaceGridOptions, and the
 * latter calls axisOptions, while foregroundZones stands alone. Values are assigned without
 * checks, so they need to be valid in the settings already.
 */
#include "engine/config/meshoptions.h"

ForegroundZones foregroundZones(const EngineSettings &s) {
    ForegroundZones zones;
    zones.xMin = s.foregroundXMin;
    // The foreground maxima become the zone ends, here and on the other two axes.
    zones.xZoneEnds = s.foregroundXMax;
    zones.yMin = s.foregroundYMin;
    zones.yZoneEnds = s.foregroundYMax;
    zones.zMin = s.foregroundZMin;
    zones.zZoneEnds = s.foregroundZMax;
    return zones;
}

AxisOptions axisOptions(const EngineSettings &s) {
    AxisOptions o;
    o.cellSizesX = s.dimGridX;
    o.cellSizesY = s.dimGridY;
    o.cellSizesZ = s.dimGridZ;
    o.padsXMin = s.padsXMin;
    o.padsXMax = s.padsXMax;
    o.padsYMin = s.padsYMin;
    o.padsYMax = s.padsYMax;
    o.padsZMin = s.padsZMin;
    o.padsZMax = s.padsZMax;
    o.flatGrid = s.flatGrid;
    o.flatBottom = s.flatZBottom;
    o.depths = s.depthOfInvestigation;
    return o;
}

SurfaceGridOptions surfaceGridOptions(const EngineSettings &s) {
    SurfaceGridOptions o;
    o.axes = axisOptions(s);
    o.useElectrodesInTopography = s.useElecInTopography;
    o.layerRef = s.layerRef;
    o.updateSurfaceElectrodes = s.updateZSurfaceElectrodes;
    return o;
}

StartModelOptions startModelOptions(const EngineSettings &s) {
    StartModelOptions o;
    o.backgroundRes = s.backgroundRes;
    o.backgroundIp = s.backgroundIp;
    o.ipScale = s.dataIpScale;
    return o;
}

MeshGridOptions meshGridOptions(const EngineSettings &s) {
    MeshGridOptions o;
    // Brings the axis options along, nested in the surface options.
    o.surfaces = surfaceGridOptions(s);
    o.model = startModelOptions(s);
    o.anomaliesOnFlatGrid = s.addAnomaliesToFlatGrid;
    o.adaptToElectrodes = s.adaptGridToElectrodes;
    return o;
}
