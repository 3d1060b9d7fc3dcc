// The option records of the mesh kernels, filled from the engine's settings.
#pragma once

#include "engine/config/settings.h"
#include "engine/mesh/axes.h"
#include "engine/mesh/lattice.h"
#include "engine/mesh/startmodel.h"
#include "engine/mesh/surfacegrid.h"

// The foreground box of the settings, in the frame the settings give it.
ForegroundZones foregroundZones(const EngineSettings &settings);
AxisOptions axisOptions(const EngineSettings &settings);
SurfaceGridOptions surfaceGridOptions(const EngineSettings &settings);
StartModelOptions startModelOptions(const EngineSettings &settings);
MeshGridOptions meshGridOptions(const EngineSettings &settings);
