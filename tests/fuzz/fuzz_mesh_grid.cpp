// The mesh grid section: lattice, triangles, entities and their private grids, then saved again.

#include "foundation/json_read_write.h"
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
    if (!dataExSerialize::parseJson(doc, tvk::fuzz::text(data, size))) return 0;
    meshGrid grid;
    grid.dataRead(doc, doc);
    rapidjson::Document out;
    out.SetObject();
    dataExSerialize::dataNode::runPrepareWrite(&grid, out);
    grid.dataWrite(out);
    return 0;
}
