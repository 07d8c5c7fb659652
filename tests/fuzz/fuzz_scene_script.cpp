// A scene script: loaded from the resources, then asked for its modes, handed an event and
// called by name, as a scene does.

#include "fuzz_support.h"
#include "platform/platform_services.h"
#include "scene/basic_game_lua_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tvk::fuzz::quiet();
    setResourceFolder(tvk::fuzz::scratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::fuzz::inputFile(data, size, "scene.lua");
    basicGameLuaManager manager("fuzz", nullptr);
    if (!manager.loadFile("scene.lua", false)) return 0;
    manager.obtainSceneModes();
    manager.announceEvent("start");
    manager.runPlainFunction("update");
    manager.obtainStringFromFunction("name");
    return 0;
}
