// A texture atlas container file, read on its own and then packed and drawn as the sprite
// tools would.

#include "export/texture_atlas.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quietInScratchProject();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = tvk::fuzz::inputFile(data, size, "atlas.json");
    TextureAtlas::Container atlas;
    if (!atlas.loadFromFile(path)) return 0;
    atlas.blitMembers();
    atlas.extractMemberImages();
    atlas.membersIntersect();
    atlas.packMembers(false);
    return 0;
}
