// The mesh grid section: lattice, triangles, entities and their private grids, then saved again.

#include "fuzz_support.h"
#include "model/mesh_grid.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document doc;
    if (!tvk::fuzz::parseJson(doc, data, size)) return 0;
    meshGrid grid;
    grid.dataRead(doc, doc);
    tvk::fuzz::writeAgain(grid);
    return 0;
}
