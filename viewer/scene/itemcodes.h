// The codes the scene's items and their add operations share with the viewer scripts, free of VTK so that
// the script interpreter and writer read them too.
#pragma once

// How a section draws the model.
enum SectionMode { ContoursClipped = 100, ContoursUnclipped = 200, CellScalars = 300, NodeScalars = 400 };

// Item result codes of the add operations.
enum ItemResult {
    ItemDone = 100,
    ItemNoDocument = 200,
    ItemListFull = 300,
    ItemNameInUse = 400,
    ItemNoData = 500
};
