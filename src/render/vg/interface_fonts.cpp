#include "render/vg/interface_fonts.h"

#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "platform/platform_services.h"
#include "render/vg/nanovg.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace {

// Registers the resource file under each name; the context keeps its own copy of the
// data. Returns the handle of the first name.
int registerFont(NVGcontext* ctx, const char* resource, std::initializer_list<const char*> names)
{
    const std::string path = getResourcePathString(resource, "");
    if (path.empty()) return -1;
    std::int64_t length = 0;
    const std::unique_ptr<unsigned char[]> data(readFileBytes(path, length, fileLimits::kFont));
    if (!data || length <= 0 || length > INT32_MAX) return -1;
    int first = -1;
    for (const char* name : names) {
        const int handle = nvgCreateFontMem(ctx, name, data.get(), int(length), 0);
        if (first < 0) first = handle;
    }
    return first;
}

} // namespace

InterfaceFonts registerInterfaceFonts(NVGcontext* ctx)
{
    InterfaceFonts fonts;
    fonts.regular = registerFont(ctx, "Font-Regular.ttf", {"regular", "sans", "icons"});
    fonts.bold = registerFont(ctx, "Font-Bold.ttf", {"bold", "sans-bold"});
    return fonts;
}
