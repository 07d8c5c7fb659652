// The project's sprite atlas description as the animating canvas reads it: each member becomes
// a UV image of the clip's UV swap manager.

#include "export/atlas_files.h"
#include "fuzz_support.h"
#include "motors/scene/mesh_uv_motor_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshUVMotorManager manager;
    loadAtlasPortions(tvk::fuzz::inputFile(data, size, "atlas.json"), manager);
    return 0;
}
