// The 3D projection tool's OBJ mesh, loaded as the tool loads it (material libraries named by
// the file looked for beside it) and posed for one view. Seeds: tests/data/mesh_project.

#include <string>

#include "fuzz_support.h"
#include "import/mesh_project_model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    // A material library the inputs may name.
    tvk::fuzz::inputFile(reinterpret_cast<const uint8_t*>("newmtl skin\nKd 1 0 0\n"), 20, "skin.mtl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "mesh.obj");
    meshProjectUI::authorObj author;
    author.setMesh(path, true);
    if (author.hasValidMesh() && author.addRegion("region")) {
        meshProjectUI::regionObj* region = author.findRegion("region");
        region->addTriangle(0, author);
        author.computeLayerBounds(meshProjectUI::kModePose, 64, 48, *region);
    }
    return 0;
}
