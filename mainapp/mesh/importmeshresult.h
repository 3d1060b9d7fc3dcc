// What importing a mesh file gave. The shell's mesh commands answer it too, so it stands on its own, free of
// the mesh library.
#pragma once

enum class ImportMeshResult {
    Imported,
    NotMeshFile, // the first line is not "# version_info"
    Failed,      // logged under "Explorer - Import Mesh"
};
