#include "engine/config/meshoptions.h"

AxisOptions axisOptions(const EngineSettings &s) {
    AxisOptions o;
    o.cellSizesX = s.dim_grid_x;
    o.cellSizesY = s.dim_grid_y;
    o.cellSizesZ = s.dim_grid_z;
    o.padsXMin = s.pads_x_min;
    o.padsXMax = s.pads_x_max;
    o.padsYMin = s.pads_y_min;
    o.padsYMax = s.pads_y_max;
    o.padsZMin = s.pads_z_min;
    o.padsZMax = s.pads_z_max;
    o.flatGrid = s.flat_grid;
    o.flatBottom = s.flat_z_bottom;
    o.depths = s.depth_of_investigation;
    return o;
}

SurfaceGridOptions surfaceGridOptions(const EngineSettings &s) {
    SurfaceGridOptions o;
    o.axes = axisOptions(s);
    o.useElectrodesInTopography = s.use_elec_in_topography;
    o.layerRef = s.layer_ref;
    o.updateSurfaceElectrodes = s.update_z_surface_electrodes;
    return o;
}

StartModelOptions startModelOptions(const EngineSettings &s) {
    StartModelOptions o;
    o.backgroundRes = s.background_res;
    o.backgroundIp = s.background_ip;
    o.ipScale = s.data_ip_scale;
    return o;
}

MeshGridOptions meshGridOptions(const EngineSettings &s) {
    MeshGridOptions o;
    o.surfaces = surfaceGridOptions(s);
    o.model = startModelOptions(s);
    o.anomaliesOnFlatGrid = s.add_anomalies_to_flat_grid;
    o.adaptToElectrodes = s.adapt_grid_to_electrodes;
    return o;
}
