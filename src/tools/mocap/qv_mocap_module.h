#pragma once

// The motion-capture retarget tool: one motion file (BVH or FBX) loaded as a source skeleton and
// shown beside a 3D proxy of the open character in a small lit preview; the user binds motion
// joints to rig bones by pressing on a joint and releasing over a bone, sets the frame ranges
// that map motion frames onto character frames (with a loop search), and runs the transfer,
// which keys the bound bones' FK or IK motors (capture/mocap_bind.h). The bindings live in the
// project through the bindings store.
//
// The host view (app/capture/anim_mocap_window.h) creates the module once its GL context
// exists, drives render and feeds it events, all on the main thread under its draw lock; the
// module's own mutex nests inside that lock for the frame and the preview's pointer entries.

#include "widgets/qv_base_process_module.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class meshBone;
class posedCharacterMesh;

namespace AnimFramework {
class JOINT;
class Player;
} // namespace AnimFramework

namespace MocapUtil {
class MocapBind;
}

namespace Simple3D {
class Simple3DManager;
class Simple3DMesh;
class Simple3DSphere;
} // namespace Simple3D

namespace nanogui {
class Button;
class CheckBox;
class ComboBox;
class Label;
class ListBox;
class Slider;
class TextBox;
class Window;
} // namespace nanogui

// What the module asks of its host.
class CMocapCallbacks {
public:
    virtual ~CMocapCallbacks() = default;
    // Let the user choose a motion file; the host then calls setMotionFilePath.
    virtual void openMotionFileDialog() = 0;
    // Around a long computation (loop search, transfer).
    virtual void setBusy(bool busy) = 0;
    // A motion file could not be read: the reader's message.
    virtual void showLoadError(const std::string& message) {}
};

struct MocapJointEntry {
    bool selected = false;
    std::shared_ptr<Simple3D::Simple3DSphere> sphere;
    // Owned by the player.
    AnimFramework::JOINT* joint = nullptr;
    // Empty until first shown, then the joint's name.
    std::string label;
};

// The source motion and its joint spheres.
class MocapCharacter {
public:
    // The player reads the file; a file it refuses leaves a player without joints, and
    // loadError says why.
    MocapCharacter(const std::string& path, Simple3D::Simple3DManager& preview);
    virtual ~MocapCharacter();

    void updateJointSpheres();
    glm::mat4 placement() const;

    // By joint id, so iteration runs in id order.
    std::map<int, MocapJointEntry> joints;
    std::shared_ptr<AnimFramework::Player> player;
    std::string loadError;
    float frame = 0.0f;
    glm::vec3 rotation{0.0f};
    float displaySize = 15.0f;
    bool trackX = true, trackY = false, trackZ = true;
    MocapJointEntry* yawJoint = nullptr;
    int poseMode = 0;
};

struct MocapTargetBone {
    // In the entity's rig.
    meshBone* bone = nullptr;
    std::string name;
    std::shared_ptr<Simple3D::Simple3DSphere> sphere;
    std::shared_ptr<Simple3D::Simple3DSphere> link;
    bool selected = false;
};

// The 3D proxy of the open character: its textured mesh, its bones, and four corner handles
// that scale it.
class MocapTargetCharacter {
public:
    MocapTargetCharacter(std::shared_ptr<posedCharacterMesh> entity, Simple3D::Simple3DManager& preview);
    virtual ~MocapTargetCharacter();

    // Poses the entity at frame and places every object; links join bound bones to their joints.
    void update(Simple3D::Simple3DManager& preview, const MocapCharacter* character, MocapUtil::MocapBind* bind);
    glm::mat4 placement() const;

    std::shared_ptr<posedCharacterMesh> entity;
    std::vector<MocapTargetBone> bones;
    std::vector<std::shared_ptr<Simple3D::Simple3DSphere>> handles;
    std::shared_ptr<Simple3D::Simple3DMesh> mesh;
    std::shared_ptr<Simple3D::Simple3DSphere> dragLink;
    float frame = 0.0f;
    float scale = 1.0f;
    glm::vec3 position{5.0f, 5.0f, 0.0f};
    float handleRadius = 0.5f;
};

class QVMocapModule : public QVBaseProcessModule {
public:
    enum : int { kModeNormal = 0, kModeFrameRanges = 1, kModeErrors = 2 };

    QVMocapModule();
    ~QVMocapModule() override;

    // One frame: the pending motion, the preview as the last step left it, the characters
    // stepped, the overlay and the windows.
    void renderFrame(int width, int height, float time);
    void initUI() override;
    void createUI();

    // Host entries, under the host's draw lock.
    void setMotionFilePath(const std::string& path);
    // A fresh mirror of the open character; the first one takes the global time range.
    void reloadCharacter();
    void clearCharacters();
    void mouseDown(const glm::vec2& point, bool rightButton);
    void mouseDrag(const glm::vec2& point);
    void mouseUp();
    void wheel(int steps);

    // Operations of the windows.
    // The clips of the motion file (an FBX file may hold several, a BVH file holds one) and the
    // project's clip the transfer keys.
    void reloadClipData();
    void loadBindSettings();
    void refreshBindingPanel();
    void syncBindSettings();
    void saveBindSettings();
    void setCharacterFrame(float fraction);
    void markBoundTargetBones(const MocapJointEntry* entry);
    MocapJointEntry* getSelectedJoint();
    void selectJoint(const AnimFramework::JOINT* joint);
    meshBone* getSelectedTargetBone() const;
    void showPlaybackDialog();
    void applyPlaybackRanges(bool apply);
    void showErrorWindow(bool show);
    void cycleBinding(bool forward);
    void removeBinding();
    void removeAllBindings();
    void autoBind();
    void setYawJoint();
    void clearYawJoint();
    void findLoop();
    void runTransfer(meshBone* bone);
    void resetCamera();

    // Where a joint's or a bone's sphere stands on the view, y downwards; for the host's tests.
    glm::vec2 projectToView(const glm::vec3& point) const;

    bool spaceHeld = false;
    bool rotating = false, panning = false, movingTarget = false;
    int handleIndex = -1;
    bool bindDragging = false;
    glm::vec3 lastWorldPoint{0.0f};
    std::shared_ptr<Simple3D::Simple3DManager> preview;
    std::shared_ptr<MocapCharacter> character;
    std::shared_ptr<MocapTargetCharacter> target;
    glm::vec2 playButtonMin{0.0f}, playButtonMax{0.0f};
    float charStart = 0.0f, charEnd = 0.0f;
    float mocapStart = 0.0f, mocapEnd = 0.0f;
    float frameRatio = 1.0f;
    bool playing = false;
    bool scrubbing = false;
    glm::vec2 lastScrubPoint{0.0f}, lastRotatePoint{0.0f}, lastPanPoint{0.0f};
    float barWidth = 0.0f, barX = 100.0f, barBottom = 20.0f, barHeight = 25.0f;
    float viewWidth = 1.0f, viewHeight = 1.0f;
    int uiMode = kModeNormal;
    std::shared_ptr<CMocapCallbacks> callbacks;
    std::string pendingMotionPath;
    // A mirror of the open character's posed entity, rebuilt on each reload.
    std::shared_ptr<posedCharacterMesh> targetEntity;
    // The open character the mirror was made from; compared, never dereferenced.
    const posedCharacterMesh* mirroredEntity = nullptr;
    std::shared_ptr<MocapUtil::MocapBind> bind;
    std::vector<meshBone*> errorBones;
    // Transfers that keyed the clip, counted from the module's making.
    int transfersRun = 0;

    nanogui::Window* mainBarWindow = nullptr;
    nanogui::Window* frameRangeDialog = nullptr;
    nanogui::Window* playbackButtonWindow = nullptr;
    nanogui::Window* bindingWindow = nullptr;
    nanogui::Window* errorWindow = nullptr;
    nanogui::Button* importButton = nullptr;
    nanogui::Button* removeButton = nullptr;
    nanogui::Button* runButton = nullptr;
    nanogui::Button* runAllButton = nullptr;
    nanogui::Button* findLoopButton = nullptr;
    nanogui::Button* okButton = nullptr;
    nanogui::Button* cancelButton = nullptr;
    nanogui::Button* autoBindButton = nullptr;
    nanogui::Button* dismissButton = nullptr;
    nanogui::Label* targetLabel = nullptr;
    nanogui::Label* yawLabel = nullptr;
    nanogui::Label* sourceLabel = nullptr;
    nanogui::TextBox* charStartBox = nullptr;
    nanogui::TextBox* charEndBox = nullptr;
    nanogui::TextBox* mocapStartBox = nullptr;
    nanogui::TextBox* mocapEndBox = nullptr;
    nanogui::Slider* displacementSlider = nullptr;
    nanogui::Slider* rotateSlider = nullptr;
    nanogui::Slider* detailSlider = nullptr;
    nanogui::ListBox* errorList = nullptr;
    nanogui::ComboBox* clipCombo = nullptr;
    // The project's clip a transfer keys: the one open on the animating page.
    nanogui::Label* targetClipLabel = nullptr;
    nanogui::ComboBox* poseCombo = nullptr;
    nanogui::CheckBox* justRootCheckBox = nullptr;

private:
    void loadPendingMotion();
    void updateCharacters();
    void drawOverlay(int width, int height);
    void drawTimelineBar(int width, int height);
    void rebuildTargetEntity();
    meshBone* pickBone(const glm::vec2& point);
    MocapJointEntry* pickJoint(const glm::vec2& point);
    glm::vec3 worldPointAt(const glm::vec2& point, float depth) const;
    float targetTime() const;
    void setTargetTime(float t);
    void showMainWindows(bool show);
};

// Serialises the module's frame and its preview input across every instance.
std::mutex& mocapModuleMutex();
