#pragma once

// The clip compositor tool: the "Animation Clip Composition" window lists blend nodes (one clip
// each, with the window over which it fades into the next), "Generate new Animation Clip"
// composes them into the preview character, which plays the result in a loop, and "Create" in
// the "New Animation Clip" window makes a new clip of it (the bake itself runs later, on the
// main canvas, through runTasks).
//
// Each opening bakes every clip of the project anew, one clip per drawn frame behind a banner,
// since the bake switches the project's live clip and the engine state is the main thread's.
// The host creates the module once its GL context exists, drives render and feeds it events,
// all on the main thread under the host view's draw lock.

#include "tools/compositor/anim_compose.h"
#include "widgets/qv_base_process_module.h"
#include "widgets/widget.h"
#include "widgets/window.h"

#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tvk {
class deferredTaskList;
}

namespace nanogui {
class Button;
class CheckBox;
class Label;
class Slider;
class TextBox;
class VScrollPanel;
} // namespace nanogui

// One blend node of the list: its clip and frames, and the Start and End boxes of its window.
class BlendNodeWidget : public nanogui::Widget {
public:
    explicit BlendNodeWidget(nanogui::Widget* parent);

    // The node's values into the clip caption and the two boxes.
    void refreshLabels();
    bool mouseButtonEvent(const nanogui::Vector2i& p, int button, bool down, int modifiers) override;
    void draw(NVGcontext* ctx) override;

    AnimCompose::blendNode node;
    bool selected = false;
    nanogui::Button* clipButton = nullptr;
    nanogui::TextBox* startBox = nullptr;
    nanogui::TextBox* endBox = nullptr;
    std::function<void()> onSelect;
};

// A window whose body is a vertical scroll area over scrollFraction of its height, with a
// second panel below it.
class MainCustomScrollWindow : public nanogui::Window {
public:
    MainCustomScrollWindow(nanogui::Widget* parent, const std::string& title, float scrollFraction);
    void performLayout(NVGcontext* ctx) override;

    nanogui::VScrollPanel* scrollPanel = nullptr;
    // The parent of the BlendNodeWidgets.
    nanogui::Widget* content = nullptr;
    float scrollFraction;
};

class QVAnimCompose : public QVBaseProcessModule {
public:
    QVAnimCompose();
    ~QVAnimCompose() override;

    void render(int width, int height, bool flag, float time) override;
    void initUI() override;
    void createUI();
    void updateUIStates();

    int getSelectedBlendNodeIndex() const;
    void selectBlendNode(int index);
    std::vector<BlendNodeWidget*> blendNodeWidgets() const;
    // The nodes of the widgets in list order, with composition ranges.
    std::vector<AnimCompose::blendNode> collectBlendNodes() const;
    // These queue the new list for the next drawn frame: they are called from widget callbacks.
    void addBlendNode(const AnimCompose::blendNode& node, bool before);
    void removeSelectedBlendNode();
    void moveSelectedBlendNode(bool up);
    void clearAllBlendNodes();
    void reloadBlendNodeWidgets(const std::vector<AnimCompose::blendNode>& nodes);

    // Bakes every clip of the project again, a clip a frame; the preview goes until it is done.
    void startComputeAnimCache();
    // Ends a bake before its last clip; the clip that was active is live again.
    void cancelComputeAnimCache();
    void setStatusText(const std::string& text);
    // Queues loading a hidden preview character and emptying the list.
    void delayLoadChar();
    void loadPreviewCharacter(textureObject* charTexture, textureObject* atlasTexture);
    void removePreviewEntity();
    // "Generate new Animation Clip": the composition into the preview, playing; a composition
    // without frames leaves the preview empty and says why under it.
    void composePreview();
    // "Create": the new clip, active over the composition's frames, and its bake queued.
    void exportToNewAnimClip();
    // The bake task exportToNewAnimClip queues on runTasks: the composition into the active
    // clip's bone motors, on the main canvas's posed rig.
    static void bakeIntoActiveClip(meshBoneCacheManager& composed, const std::vector<AnimCompose::blendNode>& nodes,
                                   bool preserveFK, float detail);

    void advancePreview();
    void drawFrameLabel(int width, int height);
    void setPreviewTime(float sliderValue);
    void togglePlay();

    // Pointer events no widget took: a right-button drag pans, the wheel zooms.
    void mouseDownEvent(const glm::vec2& position, bool rightButton);
    void mouseDragEvent(const glm::vec2& position);
    void mouseUpEvent();
    void scrollZoom(int steps);

    std::vector<AnimCompose::dataClip> clips;
    std::vector<nanogui::Window*> windows;
    // Owned by the render manager.
    renderPoseMeshEntity* previewEntity = nullptr;
    bool playing = false;
    float previewSpeed = 1.0f;
    glm::vec2 lastPanPos{0.0f, 0.0f};
    bool panning = false;
    textureObject* charTexture = nullptr;
    textureObject* atlasTexture = nullptr;
    MainCustomScrollWindow* composeWindow = nullptr;
    nanogui::Window* newClipWindow = nullptr;
    nanogui::Button* addButton = nullptr;
    nanogui::Button* removeButton = nullptr;
    nanogui::Button* upButton = nullptr;
    nanogui::Button* downButton = nullptr;
    nanogui::Button* generateButton = nullptr;
    nanogui::Slider* previewSlider = nullptr;
    // Why the last composition has no frames; hidden while it has them.
    nanogui::Label* previewNote = nullptr;
    nanogui::Slider* exportDetailSlider = nullptr;
    nanogui::Button* playButton = nullptr;
    nanogui::Button* createButton = nullptr;
    nanogui::TextBox* nameBox = nullptr;
    nanogui::CheckBox* blendingBox = nullptr;
    nanogui::CheckBox* preserveFKBox = nullptr;
    bool computing = false;
    std::string statusText;
    std::vector<std::function<void()>> pendingTasks;
    std::function<void()> onAddClip;
    std::function<void(const std::string&)> onClipCreated;
    std::function<void()> onExported;
    // The main canvas's queued-task list; may be null.
    tvk::deferredTaskList* runTasks = nullptr;

private:
    bool nameIsFree(const std::string& name) const;

    std::unique_ptr<AnimCompose::sourceClipBake> sourceBake;
    int viewWidth = 1, viewHeight = 1;
};
