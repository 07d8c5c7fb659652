/*
 * Draws the start screen and tracks the pointer over it: a row of tile buttons made with nanogui,
 * and online pictures and a banner painted with NanoVG. initUI builds the widgets and the table of
 * online entries; the download thread then adds pictures through setOnlineItemImage, and
 * drawContent uploads and animates them once the expected number has arrived. moduleLock guards
 * the loaded items and the offline flag, which that thread and the main thread share. Each drawing
 * stores the rectangles it painted, and the mouse methods test against those. Clicks leave through
 * the response object.
 */
#include "app/start/start_screen_module.h"

#include "document/engine_values.h"
#include "foundation/image_file.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "render/vg/nanovg.h"
#include "widgets/button.h"
#include "widgets/layout.h"
#include "widgets/screenx.h"
#include "widgets/theme.h"
#include "widgets/window.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kTileSide = 186;
constexpr int kTileIconSide = 200;
constexpr int kTileImageWidth = 200, kTileImageHeight = 210;
constexpr float kContentTop = 160.0f;
constexpr float kPictureWidth = 450.0f;
constexpr float kDescriptionWidth = 500.0f;
constexpr float kBannerWidth = 967.0f, kBannerHeight = 169.0f;

// Pairs a tile's picture with the response method that its click calls.
struct tileSpec {
    const char* image;
    void (QVStartResponse::*action)();
};

// The order is the order on screen, and setContentOffline relies on create and open being the
// first two. Every one of the kTileCount rows must be filled, or a null image name would reach
// loadResourceImage.
const tileSpec kTileSpecs[QVStartScreenModule::kTileCount] = {
    {"ui-splash-create.png", &QVStartResponse::createProject},
    {"ui-splash-open.png", &QVStartResponse::openProject},
    {"ui-splash-runtimes.png", &QVStartResponse::showRuntimes},
    {"ui-splash-samples.png", &QVStartResponse::showSamples},
    {"ui-splash-tutorials.png", &QVStartResponse::showTutorials},
    {"ui-splash-docs.png", &QVStartResponse::showDocumentation},
};

} // namespace

QVStartScreenModule::QVStartScreenModule(std::shared_ptr<QVStartResponse> response)
    : response(std::move(response))
{
}

QVStartScreenModule::~QVStartScreenModule()
{
    // The images belong to the vector context, which the base releases.
    if (!nvgContext) return;
    // A handle above 0 is a real image; a failed load leaves -1 or 0. No lock is taken, so the
    // download thread must have ended by now, which the view's destructor sees to.
    for (int image : tileImages)
        if (image > 0) nvgDeleteImage(nvgContext, image);
    if (bannerImage > 0) nvgDeleteImage(nvgContext, bannerImage);
    for (const QVStartOnlineData& item : loadedItems)
        if (item.imageHandle > 0) nvgDeleteImage(nvgContext, item.imageHandle);
}

void QVStartScreenModule::initUI()
{
    // Read first, because the screen, the widget positions and all later drawing are scaled by it.
    uiScale = tvk::engine_state::getUIScale(2.0f);
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, uiScale);
    createUI();
    // Fills the table that the view picks its downloads from, so it has to run before
    // loadOnlineData.
    buildOnlineItems();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    // Comes last, as it places the widgets that createUI has added.
    screen->performLayout();
}

int QVStartScreenModule::loadResourceImage(const std::string& name, int width, int height)
{
    const std::string path = getResourcePathString(name, "");
    int w = 0, h = 0;
    unsigned char* pixels = path.empty() ? nullptr : loadAppleImage(path, w, h);
    // Returns -1 for a missing or unreadable picture; the callers then go on without it.
    if (!pixels) return -1;
    // The tiles are drawn at a set size; a picture of another size is taken as it is.
    const int image = nvgCreateImageRGBA(nvgContext, w, h, NVG_IMAGE_PREMULTIPLIED, pixels);
    // NanoVG has uploaded the pixels to a texture by now, so the loader's buffer can go.
    std::free(pixels);
    // A wanted size of 0 x 0, as the banner passes, turns this check off. A mismatch is only
    // logged.
    if (width > 0 && height > 0 && (w != width || h != height))
        tvk::report() << "QVStartScreenModule::createUI() - " << name << " is " << w << " x " << h << ", not "
                      << width << " x " << height;
    return image;
}

void QVStartScreenModule::createUI()
{
    // A failed load still adds its -1, so tileImages keeps the same indices as kTileSpecs.
    for (const tileSpec& spec : kTileSpecs)
        tileImages.push_back(loadResourceImage(spec.image, kTileImageWidth, kTileImageHeight));
    bannerImage = loadResourceImage("ui-splash-screen.png", 0, 0);

    const float s = uiScale;
    // Widgets are created with a parent, which owns them; the pointers kept here do not.
    window = new nanogui::Window(screen.get(), "");
    window->setPosition(nanogui::Vector2i(int(-5.0f * s), int(515.0f * s)));
    window->setLayout(new nanogui::GroupLayout(15, 6, 14, 20));

    auto* row = new nanogui::Widget(window);
    auto* grid = new nanogui::GridLayout(nanogui::Orientation::Horizontal, kTileCount,
                                         nanogui::Alignment::Middle, 0, 0);
    grid->setColAlignment({nanogui::Alignment::Maximum, nanogui::Alignment::Fill});
    row->setLayout(grid);

    const float themeScale = screen->theme()->scale();
    for (int i = 0; i < kTileCount; ++i) {
        // A missing picture becomes icon 0, which nanogui takes as no icon, so the tile still
        // works.
        auto* tile = new nanogui::Button(row, "", tileImages[size_t(i)] > 0 ? tileImages[size_t(i)] : 0);
        // Only the tile's side follows the theme: at a scale of 2 it is 372, while the icon size
        // is passed unscaled.
        tile->setFixedSize(nanogui::Vector2i(int(kTileSide * themeScale), int(kTileSide * themeScale)));
        tile->setFontSize(int(40 * themeScale));
        // Centred on the tile: this toolkit places an icon from the tile's middle already.
        tile->setIconSize(kTileIconSide, kTileIconSide);
        const auto action = kTileSpecs[i].action;
        // The method pointer is captured by value, since the loop's variables are gone when a
        // click comes. get() is needed because shared_ptr has no ->* operator.
        tile->setCallback([this, action] {
            if (response) (response.get()->*action)();
        });
        tiles.push_back(tile);
    }
}

// Each row holds a picture path, a description and a page path. The view draws one of its two
// picks from the last three rows, so a new tutorial belongs above the demonstrations.
void QVStartScreenModule::buildOnlineItems()
{
    // Pictures and pages on the online service; the paths are under its address.
    static const char* const kEntries[][3] = {
        {"start/meshing.png", "Cut a character picture into regions and mesh them in minutes.",
         "tutorials/meshing"},
        {"start/rigging.png", "Draw a bone rig over the mesh and bind the regions to it.",
         "tutorials/rigging"},
        {"start/weights.png", "Paint smooth bone weights for natural bends.", "tutorials/weights"},
        {"start/fk-motors.png", "Animate a limb with forward motors and keyed curves.",
         "tutorials/fk-motors"},
        {"start/ik-motors.png", "Plant feet and reach for targets with inverse motors.",
         "tutorials/ik-motors"},
        {"start/walk-cycle.png", "Build a looping walk cycle from a handful of keys.",
         "tutorials/walk-cycle"},
        {"start/deformers.png", "Bend and squash regions with deform motors.", "tutorials/deformers"},
        {"start/warps.png", "Shape a face with mesh warps for expressions.", "tutorials/warps"},
        {"start/physics.png", "Let hair and cloth swing with physics motors.", "tutorials/physics"},
        {"start/paths.png", "Move a character along an animated path.", "tutorials/paths"},
        {"start/psd-import.png", "Start a project from a layered picture file.", "tutorials/psd-import"},
        {"start/skins.png", "Swap skins to reuse one rig for many characters.", "tutorials/skins"},
        {"start/clips.png", "Organise an animation into clips and blend between them.", "tutorials/clips"},
        {"start/events.png", "Trigger sounds and events from the timeline.", "tutorials/events"},
        {"start/particles.png", "Add sparks and smoke with the particle tool.", "tutorials/particles"},
        {"start/lip-sync.png", "Sync a mouth to a voice recording.", "tutorials/lip-sync"},
        {"start/export.png", "Export runtime files for your game engine.", "tutorials/export"},
        {"start/demo-dragon.png", "Demonstration: a dragon rigged and animated from one picture.",
         "demos/dragon"},
        {"start/demo-runner.png", "Demonstration: a side-scrolling runner with blended clips.",
         "demos/runner"},
        {"start/demo-portrait.png", "Demonstration: a talking portrait made with warps.", "demos/portrait"},
    };
    // Emptied first, so building again does not double the entries.
    entries.clear();
    for (const auto& entry : kEntries)
        entries.emplace_back(entry[0], entry[1], entry[2]);
}

void QVStartScreenModule::setOnlineItemImage(int index, std::vector<unsigned char> pixels, int width,
                                             int height)
{
    // Called on the download thread, so it makes no GL calls and just stores the pixels for
    // drawContent to upload.
    std::lock_guard<std::mutex> hold(moduleLock);
    // Four bytes per pixel are required: a 2 x 3 picture must bring exactly 24. This also keeps
    // zero sizes away from the division in drawContent.
    if (index < 0 || size_t(index) >= entries.size() || width <= 0 || height <= 0 ||
        pixels.size() != size_t(width) * size_t(height) * 4)
        return;
    // The entry is copied with its text and link, and the table itself stays unchanged. Items are
    // kept in order of arrival, which is also their order on screen.
    QVStartOnlineData item = entries[size_t(index)];
    item.pixels = std::move(pixels);
    item.imageWidth = width;
    item.imageHeight = height;
    item.loaded = true;
    loadedItems.push_back(std::move(item));
}

bool QVStartScreenModule::allOnlineItemsLoaded()
{
    std::lock_guard<std::mutex> hold(moduleLock);
    // Items are added already marked as loaded, so in practice the count decides.
    if (loadedItems.size() != size_t(expectedCount)) return false;
    for (const QVStartOnlineData& item : loadedItems)
        if (!item.loaded) return false;
    return true;
}

void QVStartScreenModule::setContentOffline(bool offline)
{
    {
        // The lock covers just the flag, which drawing reads under it; the tiles are not touched
        // by the download thread.
        std::lock_guard<std::mutex> hold(moduleLock);
        contentOffline = offline;
    }
    // The tiles after create and open lead to online pages.
    for (size_t i = 2; i < tiles.size(); ++i) {
        tiles[i]->setEnabled(!offline);
        tiles[i]->setTooltip(offline ? "Offline: no address is set for the online pages." : "");
    }
}

std::vector<QVStartOnlineData> QVStartScreenModule::getLoadedItems()
{
    std::lock_guard<std::mutex> hold(moduleLock);
    // Returns a copy, because an append on the download thread could move the vector's storage
    // under a reader. The copy includes the pixels, so it is too heavy for every frame.
    return loadedItems;
}

void QVStartScreenModule::renderFrame(int width, int height)
{
    render(width, height, false, 0.0f);
    drawUI(width, height, 0.0f);
    // Painted last, so the pictures and banner lie over the widgets.
    drawContent(width, height);
}

bool QVStartScreenModule::isMoving()
{
    // Closer than this the steps no longer show.
    constexpr float kSettled = 0.002f;
    std::lock_guard<std::mutex> hold(moduleLock);
    // The status texts stand still, so no frames are needed until the pictures can be shown.
    if (contentOffline || loadedItems.size() != size_t(expectedCount)) return false;
    for (const QVStartOnlineData& item : loadedItems) {
        if (!item.loaded) return false;
        if (std::abs((item.hovered ? kHoverScale : 1.0f) - item.hoverScale) > kSettled) return true;
    }
    return 1.0f - fade > kSettled;
}

void QVStartScreenModule::drawStatusText(int width, int height, const char* text)
{
    // Opens and closes a NanoVG frame of its own, so it must not be called inside another;
    // drawContent returns straight after it.
    nvgBeginFrame(nvgContext, float(width), float(height), 1.0f);
    nvgFontFace(nvgContext, "sans-bold");
    nvgFontSize(nvgContext, 50.0f * uiScale);
    nvgTextAlign(nvgContext, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
    nvgFillColor(nvgContext, nvgRGBA(255, 255, 255, 255));
    nvgText(nvgContext, float(width) / 2.0f, float(height) / 2.0f, text, nullptr);
    nvgEndFrame(nvgContext);
}

void QVStartScreenModule::drawContent(int width, int height)
{
    // Held for the whole drawing, since an append by the download thread could move the items.
    // drawStatusText runs under it too and must not lock.
    std::lock_guard<std::mutex> hold(moduleLock);
    if (contentOffline) {
        drawStatusText(width, height, "Online Content is Offline");
        return;
    }
    bool ready = loadedItems.size() == size_t(expectedCount);
    for (const QVStartOnlineData& item : loadedItems)
        ready = ready && item.loaded;
    if (!ready) {
        drawStatusText(width, height, "Loading Content...");
        return;
    }

    const float s = uiScale;
    for (QVStartOnlineData& item : loadedItems) {
        // Uploaded here because this runs with the GL context, unlike the download thread. A
        // failed upload gives 0, which is not below 0, so it is not tried again on each frame.
        if (item.imageHandle < 0)
            item.imageHandle = nvgCreateImageRGBA(nvgContext, item.imageWidth, item.imageHeight,
                                                  NVG_IMAGE_PREMULTIPLIED, item.pixels.data());
        const float target = item.hovered ? kHoverScale : 1.0f;
        // Halves the gap on every frame: towards a target of 1.2, a scale of 1.0 would go to 1.1
        // and then 1.15.
        item.hoverScale += (target - item.hoverScale) * 0.5f;
    }

    nvgBeginFrame(nvgContext, float(width), float(height), 1.0f);
    // The items share the width in equal columns: 1200 wide with two items gives columns of 600,
    // centred at 300 and 900.
    const float column = float(width) / float(expectedCount);
    for (size_t i = 0; i < loadedItems.size(); ++i) {
        QVStartOnlineData& item = loadedItems[i];
        const float centreX = column / 2.0f + float(i) * column;
        const float drawnWidth = s * item.hoverScale * kPictureWidth * fade;
        const float left = centreX - drawnWidth / 2.0f;
        const float top = kContentTop * s;
        // Keeps the picture's proportions: a 900 x 600 picture drawn 450 wide is 300 high.
        const float drawnHeight = drawnWidth * float(item.imageHeight) / float(item.imageWidth);
        nvgBeginPath(nvgContext);
        nvgRect(nvgContext, left, top, drawnWidth, drawnHeight);
        nvgFillPaint(nvgContext, nvgImagePattern(nvgContext, left, top, drawnWidth, drawnHeight, 0.0f,
                                                 item.imageHandle, 1.0f));
        nvgFill(nvgContext);
        // Remembered for hits(), so the clickable area grows with the fade and the hover scale.
        item.positionX = left;
        item.positionY = top;
        item.drawnWidth = drawnWidth;
        item.drawnHeight = drawnHeight;

        nvgFontFace(nvgContext, "sans-bold");
        nvgFontSize(nvgContext, 22.0f * s * fade);
        nvgTextAlign(nvgContext, NVG_ALIGN_CENTER | NVG_ALIGN_TOP);
        // At rest and fully faded in this is 205; a hover scale of 1.02 gives 225. A scale of 1.05
        // or more reaches 256 and wraps round to dark, which limits kHoverScale. The same value is
        // used as alpha, so the text fades in with the picture.
        const unsigned char grey =
            (unsigned char)(int(((item.hoverScale - 1.0f) * 5.0f + 1.0f) * fade * 205.0f) % 256);
        nvgFillColor(nvgContext, nvgRGBA(grey, grey, grey, grey));
        nvgTextBox(nvgContext, centreX - kDescriptionWidth / 2.0f * s, top + drawnHeight + 20.0f * s,
                   kDescriptionWidth * s, item.description.c_str(), nullptr);
    }
    if (bannerImage > 0) {
        // Sized from the constants, not from the loaded file: about 870 x 152 at a scale of 1 once
        // faded in.
        const float bannerWidth = 0.9f * kBannerWidth * s * fade,
                    bannerHeight = 0.9f * kBannerHeight * s * fade;
        const float left = (float(width) - bannerWidth) / 2.0f;
        nvgBeginPath(nvgContext);
        nvgRect(nvgContext, left, 0.0f, bannerWidth, bannerHeight);
        nvgFillPaint(nvgContext, nvgImagePattern(nvgContext, left, 0.0f, bannerWidth, bannerHeight, 0.0f,
                                                 bannerImage, 1.0f));
        nvgFill(nvgContext);
    }
    nvgEndFrame(nvgContext);
    // Moves only on frames that drew the content, so the fade starts when the pictures are ready.
    // From 0 it goes to 0.3, 0.51 and 0.657.
    fade += (1.0f - fade) * 0.3f;
}

namespace {

// The drawn picture: what the user sees is what can be clicked.
bool hits(const QVStartOnlineData& item, float x, float y)
{
    // The edges count as inside. The point must be in the units of the width and height given to
    // drawContent, and the caller must hold moduleLock.
    return x >= item.positionX && x <= item.positionX + item.drawnWidth && y >= item.positionY &&
           y <= item.positionY + item.drawnHeight;
}

} // namespace

void QVStartScreenModule::mouseMoved(float x, float y)
{
    std::lock_guard<std::mutex> hold(moduleLock);
    // Cleared in a pass of its own, so that stopping at the first hit leaves at most one item
    // hovered, even where pictures overlap.
    for (QVStartOnlineData& item : loadedItems)
        item.hovered = false;
    for (QVStartOnlineData& item : loadedItems)
        if (hits(item, x, y)) {
            item.hovered = true;
            break;
        }
}

void QVStartScreenModule::mouseDown(float x, float y)
{
    int chosen = -1;
    {
        std::lock_guard<std::mutex> hold(moduleLock);
        // Needs both tests: hovered comes from the last mouse move, and the picture may have
        // changed size since then. A press with no move before it therefore chooses nothing.
        for (size_t i = 0; i < loadedItems.size(); ++i)
            if (loadedItems[i].hovered && hits(loadedItems[i], x, y)) {
                chosen = int(i);
                break;
            }
    }
    // Outside the lock: the response may ask the module for its items.
    if (chosen >= 0 && response) response->openOnlineItem(chosen);
}
