#pragma once

// The particle tool's node dialogs, modal windows on its widget screen: the value editor
// ("Set Value"), the sprite image manager (thumbnails of the project's sprite atlas, with import
// and removal), the region picker and the barycentric point picker (both ask the user to pick on
// the rig canvas). Each reports through its closing callback; a property changes only there.
// Main thread, under the host view's draw lock.

#include "widgets/imagepanel.h"
#include "widgets/window.h"

#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QVParticlesToolModule;

namespace TextureAtlas {
class Container;
}

namespace dataFlow {
class Property;
}

namespace nanogui {
class TextBox;
}

// The property's value as the editor shows it: "STR" the text, "INT" the number, "FLOAT" four
// significant digits (0.125, 123.5, 1.235e+04); other kinds "10000".
std::string particleValueEditorText(const dataFlow::Property& property);

class setPropWindow : public nanogui::Window {
public:
    setPropWindow(NVGcontext* ctx, nanogui::Widget* parent, dataFlow::Property* property);

    // The setter when there is one, else the text assigned by the property's kind ("abc" gives
    // 0 for numbers); then the window goes and the callback hears true.
    void applyValue();

    nanogui::TextBox* textBox = nullptr;
    std::function<void(bool accepted)> onClose;
    std::function<void(dataFlow::Property*, const std::string&)> setter;

private:
    dataFlow::Property* property;
};

class SpriteSwapPanel : public nanogui::ImagePanel {
public:
    explicit SpriteSwapPanel(nanogui::Widget* parent);
    ~SpriteSwapPanel() override;

    // The atlas of the files, or a new empty one of 4096 by 4096 without the JSON file.
    void loadAtlas(const std::string& jsonPath, const std::string& pngPath);
    // A vector image per atlas member, named by its identity.
    void rebuildImages(NVGcontext* ctx);
    void selectById(int imgId);
    // The identity of the thumbnail (-1: the first selected), or -1 when it is not selected.
    int selectedImageId(int index) const;
    // The selected members taken out and the atlas repacked; false when nothing was removed
    // or a repack failed.
    bool removeSelected();
    // A click: with Control held in a several-images picker the thumbnail is added or taken
    // out; otherwise it becomes the only selection.
    void clickThumbnail(int index, int modifiers);

    std::shared_ptr<TextureAtlas::Container> container;
    std::vector<int> selection;
    bool multiSelect = false;

private:
    void releaseImages();
    NVGcontext* imageContext = nullptr;
};

class SpriteSwapWindow : public nanogui::Window {
public:
    SpriteSwapWindow(QVParticlesToolModule* module, NVGcontext* ctx, nanogui::Widget* parent, std::string jsonPath,
                     std::string pngPath);

    // Adds the images, saving only when all of them fit, and shows the atlas of the files.
    void importImages(NVGcontext* ctx, const std::vector<std::string>& paths);
    void removeSelected();

    SpriteSwapPanel* panel = nullptr;
    std::function<void(bool accepted, SpriteSwapWindow*)> onClose;
    std::string jsonPath, pngPath;
    QVParticlesToolModule* module;

private:
    NVGcontext* context;
};

// "Grab Region Mesh" with a message and "Set" / "Cancel".
class particlePickWindow : public nanogui::Window {
public:
    particlePickWindow(nanogui::Widget* parent, const std::string& text);

    std::function<void(bool accepted)> onClose;
};

// Centres a dialog in the screen (at the corner when it does not fit), modal and focused.
void showParticleDialog(NVGcontext* ctx, nanogui::Window* window);
