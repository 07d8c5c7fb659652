// The JSON node layer: a document loaded, its header and typed members read, and written
// again in place the way a save keeps the text it read.

#include "foundation/data_serialize.h"
#include "fuzz_support.h"

using namespace dataExSerialize;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    baseNode node(1, "");
    if (!node.loadString(tvk::fuzz::text(data, size))) return 0;
    const rapidjson::Document& doc = node.getDoc();
    for (auto m = doc.MemberBegin(); m != doc.MemberEnd(); ++m) {
        const std::string key(m->name.GetString(), m->name.GetStringLength());
        readBool(doc, key);
        readInt(doc, key);
        readFloat(doc, key);
        readString(doc, key);
        readIntArray(doc, key);
        readFloatArray(doc, key);
        readStringArray(doc, key);
        readStringMap(doc, key);
        readFloatMap(doc, key);
        readIntMap(doc, key);
        readGlmVec2Array(doc, key);
        readGlmVec4(doc, key);
        readMat4(doc, key);
    }
    node.prepareWrite(true, nullptr);
    node.writeNodes();
    node.getJsonString();
    return 0;
}
