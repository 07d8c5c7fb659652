#pragma once

// The content of the start screen: a row of six picture tiles (create, open, runtimes,
// samples, tutorials, documentation), the banner, and two pieces of online content (a picture
// with its description each) that fade in once both pictures have arrived. The module opens
// nothing itself: tiles and pictures report clicks to the response object its host gives it.
//
// The host view creates it, drives its frames and feeds it events on the main thread under
// its draw lock; pictures arrive from the host's download thread. The loaded items are
// guarded by the module's own lock.

#include "widgets/qv_base_process_module.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nanogui {
class Button;
class Widget;
} // namespace nanogui

// What the host does for the start screen's clicks.
class QVStartResponse {
public:
    virtual ~QVStartResponse() = default;
    virtual void createProject() = 0;
    virtual void openProject() = 0;
    virtual void showRuntimes() = 0;
    virtual void showSamples() = 0;
    virtual void showTutorials() = 0;
    virtual void showDocumentation() = 0;
    // index: into the module's loaded items.
    virtual void openOnlineItem(int index) = 0;
};

// One online entry: where its picture and page are (paths under the online service's
// address) and, once downloaded, its picture.
class QVStartOnlineData {
public:
    QVStartOnlineData(std::string imageUrl, std::string description, std::string link)
        : imageUrl(std::move(imageUrl)), description(std::move(description)), link(std::move(link))
    {
    }
    virtual ~QVStartOnlineData() = default;

    std::string imageUrl;
    std::string description;
    std::string link;
    int32_t imageWidth = 0, imageHeight = 0;
    // Premultiplied RGBA8 rows from the top.
    std::vector<unsigned char> pixels;
    bool loaded = false;
    int32_t imageHandle = -1;
    float hoverScale = 1.0f;
    bool hovered = false;
    // Top-left corner of the picture as last drawn, and its drawn size.
    float positionX = 0.0f, positionY = 0.0f;
    float drawnWidth = 0.0f, drawnHeight = 0.0f;
};

class QVStartScreenModule : public QVBaseProcessModule {
public:
    static constexpr int kTileCount = 6;
    static constexpr float kHoverScale = 1.035f;

    explicit QVStartScreenModule(std::shared_ptr<QVStartResponse> response);
    ~QVStartScreenModule() override;

    void initUI() override;
    void createUI();
    // The built-in list of tutorial and demonstration entries.
    void buildOnlineItems();
    // From the download thread: a copy of entry [index] with the picture is appended to the
    // loaded items. An index outside the list is ignored.
    void setOnlineItemImage(int index, std::vector<unsigned char> pixels, int width, int height);
    // Exactly the expected number of items arrived, each with its picture.
    bool allOnlineItemsLoaded();
    // Without an online service nothing is fetched, the content area says so and the tiles of
    // the online pages are disabled.
    void setContentOffline(bool offline);
    // Pointer handlers for what the widget screen did not take; points in view points, origin
    // at the top left.
    void mouseDown(float x, float y);
    void mouseMoved(float x, float y);
    // One frame: the base render, the widgets, then the online content.
    void renderFrame(int width, int height);
    // The content is still fading in, or a tile still growing or shrinking under the pointer.
    bool isMoving();

    const std::vector<QVStartOnlineData>& getOnlineEntries() const { return entries; }
    // A copy, taken under the module's lock.
    std::vector<QVStartOnlineData> getLoadedItems();
    float getFade() const { return fade; }
    const std::vector<nanogui::Button*>& getTiles() const { return tiles; }
    nanogui::Window* getWindow() const { return window; }
    // The UI scale the module was laid out with.
    float getUIScale() const { return uiScale; }

private:
    void drawContent(int width, int height);
    void drawStatusText(int width, int height, const char* text);
    int loadResourceImage(const std::string& name, int width, int height);

    nanogui::Window* window = nullptr;
    int32_t bannerImage = -1;
    std::shared_ptr<QVStartResponse> response;
    std::vector<QVStartOnlineData> entries;
    std::vector<QVStartOnlineData> loadedItems;
    int32_t expectedCount = 2;
    float fade = 0.0f;
    float uiScale = 1.0f;
    bool contentOffline = false;
    std::vector<nanogui::Button*> tiles;
    std::vector<int> tileImages;
    std::mutex moduleLock;
};
