#pragma once

// The remesh preview's content: the character of a temporary runtime export and its
// reduced-resolution copy, each played from its runtime JSON file by the runtime player and
// drawn as one textured triangle mesh, one of the two shown at a time; and its small ImGui
// panel, "Animation Mesh Resampling", where the user switches wireframe drawing, picks the
// clip both versions play and reads the triangle counts and the picture's size. The module also
// writes the reduced character as an FBX scene.
//
// update runs inside the canvas's frame with its GL context current and its draw lock held;
// loadReduced and setActiveClip take the module's own mutex as well, so the panel's clip
// change (made inside the frame, after update has let go of the mutex) and a remesh on the
// main thread never meet a frame half done.

#include "render/imgui_manager.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TarvickJSONData;
class renderGeneralTrianglesEntity;
class renderManager;
class shaderProgram;
class textureObject;

namespace TarvickModule {
class Tarvick;
class TarvickManager;
} // namespace TarvickModule

class ResDisplayModule {
public:
    // Runtime time advanced per drawn frame.
    static constexpr float kTimeStep = 0.1f;

    // Loads the picture and both players from the JSON file (the reduced one is the unreduced
    // character until the first loadReduced) and adds the two meshes to the render manager.
    // GL context current.
    ResDisplayModule(renderManager* renderMgr, shaderProgram* program, std::string jsonPath, std::string imagePath,
                     bool flipIndicesOrder);
    // Takes the two meshes out of the render manager and frees the picture and the panel;
    // GL context current.
    virtual ~ResDisplayModule();
    ResDisplayModule(const ResDisplayModule&) = delete;
    ResDisplayModule& operator=(const ResDisplayModule&) = delete;

    // The reduced player from this file; false (the previous one kept) when it does not load.
    bool loadReduced(const std::string& path);
    // 0 shows the unreduced character, 1 the reduced one; other values change nothing.
    void setMode(int value);
    int getMode() const { return mode; }
    // Both players switch to the clip; a clip a player lacks leaves that one as it was.
    void setActiveClip(const std::string& name);
    // The panel's clip choice and both players back to the first clip.
    void resetPanelClip();
    // The panel with the interface scale (capped at 2).
    void createPanel(float scale);
    IMGuiManager::manager* getPanelHost() const { return panelHost.get(); }

    // Once per drawn frame: both players advance, their meshes are filled and the chosen one
    // shows; then the panel draws.
    void update();

    // The reduced character's clips as one FBX scene at the scale, its picture copied beside
    // the scene as the FBX file's name + ".png". False, with the reason in error, when
    // nothing could be written.
    bool exportFBX(const std::string& path, float scale, std::string& error);

    void setWireframe(bool on) { wireframe = on; }
    bool getWireframe() const { return wireframe; }
    // The clips of the unreduced character, in file order.
    std::vector<std::string> getClipNames() const;
    std::string getActiveClip(bool reduced) const;
    // Triangles of the unreduced and the reduced character.
    int getTriangleCount(bool reduced) const;
    int getTextureWidth() const;
    int getTextureHeight() const;
    // The panel's lines under its separator.
    std::vector<std::string> getStatisticsLines() const;
    renderGeneralTrianglesEntity* getEntity(bool reduced) const { return reduced ? reducedEntity : unreducedEntity; }
    // The posed points (three floats a point) of one player, or null without a character.
    const float* getPosedPoints(bool reduced) const;

private:
    struct player;
    static std::unique_ptr<player> loadPlayer(const std::string& path);
    void refresh(renderGeneralTrianglesEntity& entity, bool& sized, player* source);

    renderGeneralTrianglesEntity* unreducedEntity = nullptr;
    renderGeneralTrianglesEntity* reducedEntity = nullptr;
    bool unreducedSized = false;
    bool reducedSized = false;
    renderManager* renderMgr = nullptr;
    shaderProgram* program = nullptr;
    std::unique_ptr<textureObject> texture;
    std::unique_ptr<player> unreduced;
    std::unique_ptr<player> reduced;
    std::string imagePath;
    std::string jsonPath;
    bool flipIndicesOrder = false;
    mutable std::mutex mutex;
    int mode = 0;
    bool wireframe = false;
    std::unique_ptr<IMGuiManager::manager> panelHost;
};

// The "Animation Mesh Resampling" panel of one module.
class ResDisplayUI : public IMGuiManager::client {
public:
    static constexpr float kWidth = 300.0f;
    static constexpr float kHeight = 150.0f;

    ResDisplayUI(ResDisplayModule& module, float scale) : module(module), scale(scale) {}

    int update() override;

    // Where the last drawn panel's controls stood, in view points from the top left.
    struct box {
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    };
    const box& getWindowBox() const { return windowBox; }
    const box& getWireframeBox() const { return wireframeBox; }
    const box& getClipComboBox() const { return clipComboBox; }
    // The open combo box's items, empty while it is closed.
    const std::vector<box>& getClipItemBoxes() const { return clipItemBoxes; }

    int selectedClip = 0;

private:
    ResDisplayModule& module;
    float scale;
    std::vector<std::string> clipNames;
    box windowBox, wireframeBox, clipComboBox;
    std::vector<box> clipItemBoxes;
};
