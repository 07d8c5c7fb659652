// A motor's curves ("interpolators"), evaluated across their frames.

#include "fuzz_support.h"
#include "motors/framework/basic_interpolator.h"
#include "motors/framework/curve_json.h"
#include "motors/framework/interpolator_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document doc;
    if (!tvk::fuzz::parseJson(doc, data, size)) return 0;
    if (!doc.IsObject()) return 0;
    interpolatorManager curves;
    meshBoneUtil::readDataInterpolators(doc, doc, curves);
    for (auto& [name, curve] : curves.interpolators) {
        // The steps lie before the start, on and between whole frames, and far beyond a usual
        // curve's end, so lookups outside the keys run as well as the interpolation between them.
        for (float t : {-10.0f, 0.0f, 0.5f, 1.0f, 7.0f, 1e6f})
            curve->valueAtStep(t);
        curve->valueAt(0.5f);
    }
    return 0;
}
