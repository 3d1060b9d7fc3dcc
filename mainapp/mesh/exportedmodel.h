// The model that Export Mesh writes with the mesh. The shell's mesh commands name it too, so it stands on its
// own, free of the mesh library.
#pragma once

enum class ExportedModel { Resistivity, IP };
