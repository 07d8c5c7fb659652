/*
 * Binds the joints of a BVH or FBX motion to the bones of the open character, with both shown as
 * spheres in a 3D preview. A frame first mirrors the open character if it was replaced, loads a
 * motion path left by setMotionFilePath, then maps the target's frame to a motion frame and poses
 * both sides. The mouse handlers change the same state: the selected flags on joints and bones
 * carry a binding drag from press to release. The frame and the input entry points take
 * mocapModuleMutex; the helpers they call rely on it being held.
 */
#include "tools/mocap/qv_mocap_module.h"

#include "document/engine_values.h"
#include "widgets/combobox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "capture/anim_player.h"
#include "capture/bvh_player.h"
#include "capture/fbx_player.h"
#include "capture/mocap_bind.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "foundation/string_util.h"
#include "model/mesh_bone.h"
#include "model/mesh_grid.h"
#include "model/mesh_render_bone_composition.h"
#include "render/preview/simple3d.h"
#include "render/vg/nanovg.h"
#include "state/engine_state.h"
#include "state/posed_character_mesh.h"
#include "widgets/button.h"
#include "widgets/label.h"
#include "widgets/screenx.h"
#include "widgets/window.h"

namespace engine_state = tvk::engine_state;

namespace {

const glm::vec4 kJointColour(1.0f, 1.0f, 0.5f, 1.0f), kJointAmbient(0.3f, 0.3f, 0.1f, 1.0f);
const glm::vec4 kBoneColour(1.0f), kBoneAmbient(0.3f, 0.3f, 0.3f, 1.0f);
const glm::vec4 kSelectedBoneColour(0.0f, 1.0f, 0.3f, 1.0f);
const glm::vec4 kLinkColour(0.0f, 0.3f, 0.3f, 0.5f), kSelectedLinkColour(0.0f, 0.95f, 0.95f, 0.7f);
const glm::vec4 kHandleColour(0.2f, 0.5f, 1.0f, 1.0f);
constexpr float kSphereRadius = 0.15f;
constexpr float kDefaultCameraDistance = 65.0f;
// The background, 0.2 of full scale.
constexpr int kPreviewGrey = 51;

// The preview is handed the same shared object that the caller keeps, so dropping the caller's
// pointer does not by itself take the sphere off the preview; owners set alive to false for that.
std::shared_ptr<Simple3D::Simple3DSphere> addSphere(Simple3D::Simple3DManager& preview, const glm::vec4& colour,
                                                    const glm::vec4& ambient)
{
    auto sphere = std::make_shared<Simple3D::Simple3DSphere>(colour);
    sphere->ambient = ambient;
    preview.addObject(sphere);
    return sphere;
}

void paint(Simple3D::Simple3DObject& object, const glm::vec4& colour, const glm::vec4& ambient)
{
    // The colours are refilled only when the colour changes, because this runs for the spheres on
    // every update and a selection seldom moves. Ambient is a plain assignment and is written
    // regardless.
    if (object.colour != colour) {
        object.colour = colour;
        object.fillColours();
    }
    object.ambient = ambient;
}

glm::vec3 centreOf(const Simple3D::Simple3DObject& object)
{
    return glm::vec3(object.modelMatrix() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

// Segments of no length still get a sphere to see and pick.
void stretch(Simple3D::Simple3DObject& object, const glm::vec3& start, glm::vec3 end, float radius)
{
    if (glm::distance(start, end) < 0.001f) end.z += 0.01f;
    object.placeBetween(start, end, radius);
}

} // namespace

std::mutex& mocapModuleMutex()
{
    // Created on first use. A std::mutex cannot be locked twice by one thread, so a method that
    // takes it must not be called from another that holds it: the entry points lock, while helpers
    // such as resetCamera and updateCharacters rely on their caller.
    static std::mutex mutex;
    return mutex;
}

// ---- The source motion ----

MocapCharacter::MocapCharacter(const std::string& path, Simple3D::Simple3DManager& preview)
{
    // The extension is compared in capitals, so walk.bvh and walk.BVH load alike. player is set
    // even when loading fails, which lets the joint loop and the first evaluation below run
    // without a null test; loadError is what tells callers of the failure.
    std::string extension = getFileExtension(path);
    toUpperString(extension);
    if (extension == "FBX") {
        auto fbxPlayer = std::make_shared<FBXUtils::FbxPlayer>();
        if (!fbxPlayer->loadFromFile(path)) loadError = fbxPlayer->getLoadError();
        player = fbxPlayer;
    } else {
        auto bvhPlayer = std::make_shared<bvh::Bvh>();
        if (extension != "BVH")
            loadError = "\"" + path + "\" is not a BVH or FBX motion file.";
        else if (!bvhPlayer->loadFromFile(path))
            loadError = bvhPlayer->getLoadError();
        player = bvhPlayer;
    }
    for (AnimFramework::JOINT* joint : player->joints)
        joints[joint->id] = MocapJointEntry{false, addSphere(preview, kJointColour, kJointAmbient), joint, ""};
    player->evaluateAtFrame(0.0f);
}

MocapCharacter::~MocapCharacter()
{
    for (auto& [id, entry] : joints) entry.sphere->alive = false;
}

glm::mat4 MocapCharacter::placement() const
{
    return player->computePlacementTransform(rotation, trackX, trackY, trackZ, displaySize, true,
                                             yawJoint != nullptr, yawJoint ? yawJoint->joint : nullptr);
}

void MocapCharacter::updateJointSpheres()
{
    // The joints share one placement, so it is worked out once. Outside kPoseModeChild a joint
    // with no parent is hidden: its sphere is not moved then, and pickJoint skips it because it is
    // not visible.
    const glm::mat4 x = placement();
    for (auto& [id, entry] : joints) {
        const bool shown = poseMode == AnimFramework::kPoseModeChild || entry.joint->parent;
        entry.sphere->visible = shown;
        if (shown) {
            const auto [start, end] = entry.joint->getBoneSegment(x, poseMode);
            stretch(*entry.sphere, start, end, kSphereRadius);
        }
        if (entry.selected)
            paint(*entry.sphere, glm::vec4(1.0f), glm::vec4(1.0f));
        else
            paint(*entry.sphere, kJointColour, kJointAmbient);
    }
}

// ---- The proxy of the open character ----

MocapTargetCharacter::MocapTargetCharacter(std::shared_ptr<posedCharacterMesh> posed, Simple3D::Simple3DManager& preview)
    : entity(std::move(posed))
{
    if (!entity->getRenderCompositions().empty() && entity->getPointCount() > 0) {
        mesh = std::make_shared<Simple3D::Simple3DMesh>(glm::vec4(0.7f, 0.7f, 0.7f, 0.5f), entity->getPointCount(),
                                                        entity->getIndices(), entity->getIndexCount());
        mesh->kind = 2;
        if (meshGrid* grid = engine_state::getGlobalMeshGrid()) {
            int width = 0, height = 0;
            // Premultiplied, rows from the top as the file stores them; the mesh wants them from
            // the bottom, and draws without blending: clear parts take the preview's grey.
            std::unique_ptr<unsigned char, decltype(&free)> pixels(
                loadAppleImage(grid->getTextureFilename(true), width, height, true), &free);
            if (pixels && width > 0 && height > 0) {
                const size_t rowBytes = size_t(width) * 4;
                std::vector<unsigned char> flipped(rowBytes * size_t(height));
                for (int row = 0; row < height; ++row)
                    std::copy_n(pixels.get() + size_t(height - 1 - row) * rowBytes, rowBytes,
                                flipped.data() + size_t(row) * rowBytes);
                for (size_t k = 0; k < flipped.size(); k += 4) {
                    // The colour is already multiplied by alpha, so only the grey's share is
                    // added. With alpha 128 and a channel of 100, clear is 127 and 127 * 51 / 255
                    // = 25, giving 125. A premultiplied channel is at most its alpha, so the sum
                    // stays within 255.
                    const int clear = 255 - flipped[k + 3];
                    for (size_t c = 0; c < 3; ++c)
                        flipped[k + c] = static_cast<unsigned char>(flipped[k + c] + clear * kPreviewGrey / 255);
                    flipped[k + 3] = 255;
                }
                mesh->setTextureImage(preview, flipped.data(), width, height, 0);
            }
        }
        preview.addObject(mesh);
    }
    if (!entity->getRenderCompositions().empty()) {
        if (meshBone* root = entity->getRenderCompositions().front()->getRootBone()) {
            for (meshBone* bone : root->getAllChildren()) {
                MocapTargetBone entry{bone, bone->getName(), addSphere(preview, kBoneColour, kBoneAmbient),
                                      addSphere(preview, kLinkColour, kLinkColour), false};
                entry.link->visible = false;
                bones.push_back(entry);
            }
        }
    }
    // The order of the four handles matters: update puts 0 and 3 on the left corners and 1 and 2
    // on the right, and mouseDrag picks the sign of the scaling from the index.
    for (int k = 0; k < 4; ++k) handles.push_back(addSphere(preview, kHandleColour, kHandleColour * 0.3f));
    dragLink = addSphere(preview, kLinkColour, kLinkColour);
    dragLink->visible = false;
    frame = float(engine_state::getGlobalTimeRange().first);
}

MocapTargetCharacter::~MocapTargetCharacter()
{
    if (mesh) mesh->alive = false;
    for (MocapTargetBone& bone : bones) bone.sphere->alive = bone.link->alive = false;
    for (auto& handle : handles) handle->alive = false;
    dragLink->alive = false;
}

glm::mat4 MocapTargetCharacter::placement() const
{
    return glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(scale));
}

// Poses the character at its frame, then places bone spheres, mesh, handles and links, in that
// order because the handles need the box around the bones and the links need the bone spheres'
// centres. The joint spheres must already be up to date, so updateJointSpheres has to run first.
// bind and character may be null, which hides the links.
void MocapTargetCharacter::update(Simple3D::Simple3DManager& preview, const MocapCharacter* character,
                                  MocapUtil::MocapBind* bind)
{
    entity->setRenderTime(frame);
    entity->updatePose();
    const glm::mat4 m = placement();
    // The box starts inside out, so the first bone sets both corners. high starts at -max because
    // min() of a float is the smallest positive value, not the most negative.
    glm::vec2 low(std::numeric_limits<float>::max()), high(-std::numeric_limits<float>::max());
    for (MocapTargetBone& entry : bones) {
        const glm::vec3 start(m * glm::vec4(glm::vec2(entry.bone->getWorldStartPt()), 0.0f, 1.0f));
        const glm::vec3 end(m * glm::vec4(glm::vec2(entry.bone->getWorldEndPt()), 0.0f, 1.0f));
        stretch(*entry.sphere, start, end, kSphereRadius);
        if (entry.selected)
            paint(*entry.sphere, kSelectedBoneColour, kSelectedBoneColour);
        else
            paint(*entry.sphere, kBoneColour, kBoneAmbient);
        low = glm::min(low, glm::min(glm::vec2(start), glm::vec2(end)));
        high = glm::max(high, glm::max(glm::vec2(start), glm::vec2(end)));
    }
    if (mesh) {
        mesh->position = glm::vec3(position.x, position.y, position.z - 2.0f);
        mesh->scale = glm::vec3(scale, scale, 1.0f);
        const float* points = entity->getPosedPoints();
        const float* uvs = entity->getUVs();
        if (points) mesh->setPositions(std::vector<float>(points, points + 3 * size_t(entity->getPointCount())));
        if (uvs) mesh->setUVs(std::vector<float>(uvs, uvs + 2 * size_t(entity->getPointCount())));
    }
    // With no bones the box is still inside out; collapsing it to the position keeps the handles
    // at a usable place.
    if (bones.empty()) low = high = glm::vec2(position);
    // Growing with the camera distance keeps the handles about the same size on screen: at radius
    // 0.5 and distance 65 the scale is 0.325.
    const float handleScale = handleRadius * (preview.eyeDistance / 100.0f);
    const glm::vec2 corners[4] = {{low.x, low.y}, {high.x, low.y}, {high.x, high.y}, {low.x, high.y}};
    for (int k = 0; k < 4; ++k) {
        handles[k]->position = glm::vec3(corners[k], -1.0f);
        handles[k]->scale = glm::vec3(handleScale);
        handles[k]->setUseModelOverride(false);
    }
    for (MocapTargetBone& entry : bones) {
        entry.link->visible = false;
        if (!bind || !character) continue;
        const MocapUtil::bindingEntry* binding = bind->findBindingByBone(entry.bone);
        if (!binding) continue;
        const auto joint = character->joints.find(binding->joint->id);
        if (joint == character->joints.end() || joint->second.joint != binding->joint) continue;
        stretch(*entry.link, centreOf(*entry.sphere), centreOf(*joint->second.sphere), 0.05f);
        entry.link->visible = true;
        const glm::vec4& colour = entry.selected ? kSelectedLinkColour : kLinkColour;
        paint(*entry.link, colour, colour);
    }
}

// ---- The module ----

QVMocapModule::QVMocapModule() = default;

QVMocapModule::~QVMocapModule()
{
    // What refers to other parts goes before them: bind was given the character's player as a
    // plain pointer, and the destructors of target and character mark preview objects as finished.
    // The preview is therefore released last.
    errorBones.clear();
    bind.reset();
    target.reset();
    character.reset();
    targetEntity.reset();
    preview.reset();
}

void QVMocapModule::initUI()
{
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createUI();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    screen->performLayout();
    preview = std::make_shared<Simple3D::Simple3DManager>();
    preview->cameraPosition.x = preview->cameraPosition.y = 0.0f;
}

void QVMocapModule::renderFrame(int width, int height, float time)
{
    std::lock_guard<std::mutex> hold(mocapModuleMutex());
    render(width, height, false, time);
    viewWidth = float(std::max(1, width));
    viewHeight = float(std::max(1, height));
    // The character was replaced without a reload (its rig read again): mirror the new one
    // before anything is posed from the old.
    if (engine_state::getRenderPoseEntity() != mirroredEntity) rebuildTargetEntity();
    // A waiting motion is loaded after the mirror is current, since loadPendingMotion makes the
    // target proxy from targetEntity. updateCharacters follows, so a new motion is posed in the
    // same frame, and the overlay then draws the progress it leaves.
    loadPendingMotion();
    if (preview) preview->resize(width, height);
    updateCharacters();
    drawOverlay(width, height);
    drawUI(width, height, time);
}

void QVMocapModule::setMotionFilePath(const std::string& path)
{
    std::lock_guard<std::mutex> hold(mocapModuleMutex());
    // Only the path is stored; the next renderFrame does the loading. A second path set before
    // that frame replaces the first.
    pendingMotionPath = path;
    if (character && target) resetCamera();
}

void QVMocapModule::loadPendingMotion()
{
    if (pendingMotionPath.empty() || !preview) return;
    // The path is taken and cleared before loading, so a file that fails is reported once and not
    // tried again at every frame.
    const std::string path = pendingMotionPath;
    pendingMotionPath.clear();
    character.reset();
    character = std::make_shared<MocapCharacter>(path, *preview);
    if (!character->loadError.empty() && callbacks) callbacks->showLoadError(character->loadError);
    character->frame = 0.0f;
    character->updateJointSpheres();
    target.reset();
    if (targetEntity) target = std::make_shared<MocapTargetCharacter>(targetEntity, *preview);
    mocapStart = 1.0f;
    mocapEnd = float(character->player->getFrameCount());

    posedCharacterMesh* open = engine_state::getRenderPoseEntity();
    meshBone* root = open && !open->getRenderCompositions().empty()
                         ? open->getRenderCompositions().front()->getRootBone()
                         : nullptr;
    // A bind belongs to one motion: it is given that motion's player as a plain pointer, so each
    // load makes a new one. root may be null here when no character is open.
    bind = std::make_shared<MocapUtil::MocapBind>(open, root, character->player.get());
    bind->setName(path);
    if (yawLabel) yawLabel->setCaption("<NONE>");
    reloadClipData();
    loadBindSettings();
    // Scenes this program wrote turn each joint's X axis along its bone: the "Bone" pose.
    if (const int native = character->player->isNativeScene; native != 0) {
        if (poseCombo) poseCombo->setSelectedIndex(native == 1 ? 1 : 0);
        // Written after loadBindSettings so that the scene's own pose has the last word. It goes
        // to both the bind and the character so that the two agree.
        bind->poseMode = character->poseMode = native;
    }
}

void QVMocapModule::reloadCharacter()
{
    // Noted before the rebuild sets targetEntity. The global time range is taken over only when
    // there was no mirror before; otherwise a reload keeps charStart and charEnd as they are.
    const bool first = !targetEntity;
    rebuildTargetEntity();
    if (targetClipLabel) targetClipLabel->setCaption(engine_state::getActiveClipName());
    if (first) {
        const auto [start, end] = engine_state::getGlobalTimeRange();
        charStart = float(start);
        charEnd = float(end);
    }
}

void QVMocapModule::rebuildTargetEntity()
{
    posedCharacterMesh* open = engine_state::getRenderPoseEntity();
    meshBone* root = open && !open->getRenderCompositions().empty()
                         ? open->getRenderCompositions().front()->getRootBone()
                         : nullptr;
    // Recorded even when there is no root, because renderFrame compares against it; otherwise the
    // rebuild would run again at every frame.
    mirroredEntity = open;
    if (!root) {
        // The mirror shares the rig it was made from, which may be gone: nothing is posed from
        // it until the character is there again. The bindings wait for their bones by name.
        target.reset();
        targetEntity.reset();
        if (bind) bind->setTarget(nullptr, nullptr);
        if (bindingWindow) bindingWindow->setVisible(false);
        return;
    }
    auto mirror = std::make_shared<posedCharacterMesh>();
    mirror->copyMeshFrom(*open);
    // The mirror shares the rig with the open character, so it must not take ownership of the
    // motor managers, which would then have two owners.
    mirror->setOwnsMotorManagers(false);
    mirror->setCachePlayback(true);
    targetEntity = mirror;
    if ((target || character) && preview) {
        // The proxy is made again for the new entity; its frame and placement stay.
        const std::shared_ptr<MocapTargetCharacter> previous = std::move(target);
        target = std::make_shared<MocapTargetCharacter>(targetEntity, *preview);
        if (previous) {
            target->frame = previous->frame;
            target->scale = previous->scale;
            target->position = previous->position;
        }
    }
    if (bind) {
        bind->resolveBones(root);
        bind->setTarget(open, root);
        markBoundTargetBones(getSelectedJoint());
    }
    if (bindingWindow) bindingWindow->setVisible(false);
}

void QVMocapModule::clearCharacters()
{
    character.reset();
    target.reset();
}

float QVMocapModule::targetTime() const
{
    return target ? target->frame : charStart;
}

void QVMocapModule::setTargetTime(float t)
{
    if (target) target->frame = t;
}

void QVMocapModule::updateCharacters()
{
    if (!character || !target) return;
    const float t = targetTime();
    const float span = charEnd - charStart;
    // Maps the target's place in its range to the same place in the motion. With the target at 25
    // of 0 to 50, the motion at 1 to 101 and frameRatio 1, m is 1 + 100 * 0.5 = 51. A ratio of 3
    // would give 151 and is held at 101. A target range of no length uses mocapStart.
    float m = mocapStart + (mocapEnd - mocapStart) * (span != 0.0f ? (t - charStart) / span : 0.0f) * frameRatio;
    m = std::min(m, mocapEnd);
    character->frame = m;
    character->player->evaluateAtFrame(m);
    if (playing) {
        // Playback moves one whole frame per call and wraps: past charEnd it starts again at
        // charStart, so 60 in a range of 0 to 60 is followed by 0.
        float next = t + 1.0f;
        if (next > charEnd) next = charStart;
        setTargetTime(next);
    }
    character->updateJointSpheres();
    target->update(*preview, character.get(), bind.get());
}

void QVMocapModule::setCharacterFrame(float fraction)
{
    setTargetTime(std::clamp(charStart + (charEnd - charStart) * fraction, charStart, charEnd));
    updateCharacters();
}

void QVMocapModule::drawOverlay(int width, int height)
{
    if (mainBarWindow) mainBarWindow->setPosition(nanogui::Vector2i(width - mainBarWindow->width(), 0));
    if (playbackButtonWindow)
        playbackButtonWindow->setPosition(
            nanogui::Vector2i(width - playbackButtonWindow->width(), height - playbackButtonWindow->height()));
    if (uiMode != kModeNormal || !nvgContext) return;
    // The timeline bar opens and ends its own NanoVG frame, and these do not nest, so it is drawn
    // before the frame for the text begins.
    if (character) drawTimelineBar(width, height);
    nvgBeginFrame(nvgContext, float(width), float(height), 1.0f);
    nvgFontFace(nvgContext, "sans-bold");
    nvgFontSize(nvgContext, 22.0f * engine_state::getUIScale(2.0f));
    nvgFillColor(nvgContext, nvgRGBA(255, 255, 255, 255));
    nvgTextAlign(nvgContext, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    nvgText(nvgContext, 5.0f, 30.0f, "Rotate: SPACE + DRAG", nullptr);
    nvgEndFrame(nvgContext);
}

void QVMocapModule::drawTimelineBar(int width, int height)
{
    const float h = float(height);
    // The bar's place is kept in members because mouseDown tests against it and mouseDrag divides
    // by barWidth. The vertical bounds, h - 45 to h - 20, are written out again in mouseDown, so
    // both must change together.
    barWidth = float(width) * 0.5f;
    barX = 100.0f;
    barBottom = 20.0f;
    barHeight = 25.0f;
    nvgBeginFrame(nvgContext, float(width), h, 1.0f);
    nvgBeginPath(nvgContext);
    nvgRect(nvgContext, barX, h - 45.0f, barWidth, barHeight);
    nvgFillColor(nvgContext, nvgRGBA(100, 100, 100, 200));
    nvgFill(nvgContext);
    const float span = charEnd - charStart;
    const float progress = target && span != 0.0f ? (targetTime() - charStart) / span : 0.0f;
    nvgBeginPath(nvgContext);
    nvgRect(nvgContext, barX, h - 45.0f, progress * barWidth, barHeight);
    nvgFillColor(nvgContext, nvgRGBA(235, 235, 235, 200));
    nvgFill(nvgContext);
    playButtonMin = glm::vec2(60.0f, h - 45.0f);
    playButtonMax = glm::vec2(80.0f, h - 25.0f);
    nvgBeginPath(nvgContext);
    // A circle of radius 20 around (70, h - 35) covers x from 50 to 90 and y from h - 55 to h -
    // 15, the box mouseDown tests for a press on it.
    nvgCircle(nvgContext, 70.0f, h - 35.0f, 20.0f);
    nvgFillColor(nvgContext, nvgRGBA(100, 100, 100, 200));
    nvgFill(nvgContext);
    nvgBeginPath(nvgContext);
    if (playing) {
        nvgRoundedRect(nvgContext, 60.0f, h - 45.0f, 20.0f, 20.0f, 3.0f);
    } else {
        nvgMoveTo(nvgContext, 60.0f, h - 25.0f);
        nvgLineTo(nvgContext, 83.0f, h - 35.0f);
        nvgLineTo(nvgContext, 60.0f, h - 45.0f);
        nvgClosePath(nvgContext);
    }
    nvgFillColor(nvgContext, nvgRGBA(255, 255, 95, 200));
    nvgFill(nvgContext);
    nvgEndFrame(nvgContext);
}

// ---- Selection and picking ----

MocapJointEntry* QVMocapModule::getSelectedJoint()
{
    if (!character) return nullptr;
    for (auto& [id, entry] : character->joints)
        if (entry.selected) return &entry;
    return nullptr;
}

void QVMocapModule::selectJoint(const AnimFramework::JOINT* joint)
{
    if (!character) return;
    for (auto& [id, entry] : character->joints) entry.selected = entry.joint == joint;
}

meshBone* QVMocapModule::getSelectedTargetBone() const
{
    if (!target) return nullptr;
    for (const MocapTargetBone& entry : target->bones)
        if (entry.selected) return entry.bone;
    return nullptr;
}

void QVMocapModule::markBoundTargetBones(const MocapJointEntry* entry)
{
    if (!target) return;
    for (MocapTargetBone& bone : target->bones) bone.selected = false;
    if (!entry || !bind) return;
    const MocapUtil::bindingEntry* binding = bind->findBindingByJoint(entry->joint);
    if (!binding) return;
    for (MocapTargetBone& bone : target->bones)
        if (bone.bone == binding->bone) bone.selected = true;
}

glm::vec3 QVMocapModule::worldPointAt(const glm::vec2& point, float depth) const
{
    return preview->unproject(true, point.x, point.y, depth, int(viewWidth), int(viewHeight));
}

glm::vec2 QVMocapModule::projectToView(const glm::vec3& point) const
{
    const glm::vec4 clip = preview->getProjectionMatrix(int(viewWidth), int(viewHeight)) *
                           preview->getCameraMatrix() * glm::vec4(point, 1.0f);
    // Dividing by w gives -1 to 1 on both axes. y is turned over because view pixels count down
    // from the top: ndc (0, 0.5) in an 800 by 600 view is (400, 150).
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f * viewWidth, (1.0f - ndc.y) * 0.5f * viewHeight};
}

meshBone* QVMocapModule::pickBone(const glm::vec2& point)
{
    MocapTargetBone* best = nullptr;
    float bestZ = -std::numeric_limits<float>::max();
    for (MocapTargetBone& entry : target->bones) {
        if (!entry.sphere->pick(*preview, point.x, point.y, int(viewWidth), int(viewHeight))) continue;
        const float z = centreOf(*entry.sphere).z;
        if (!best || z > bestZ) {
            best = &entry;
            bestZ = z;
        }
    }
    return best ? best->bone : nullptr;
}

MocapJointEntry* QVMocapModule::pickJoint(const glm::vec2& point)
{
    MocapJointEntry* best = nullptr;
    float bestZ = -std::numeric_limits<float>::max();
    for (auto& [id, entry] : character->joints) {
        // Picking also resets the selection, so a miss leaves no joint selected. This comes before
        // the visibility test so that hidden joints are cleared too.
        entry.selected = false;
        if (!entry.sphere->visible ||
            !entry.sphere->pick(*preview, point.x, point.y, int(viewWidth), int(viewHeight)))
            continue;
        const float z = centreOf(*entry.sphere).z;
        if (!best || z > bestZ) {
            best = &entry;
            bestZ = z;
        }
    }
    if (best) best->selected = true;
    return best;
}

// ---- Preview input ----

void QVMocapModule::mouseDown(const glm::vec2& point, bool rightButton)
{
    std::lock_guard<std::mutex> hold(mocapModuleMutex());
    if (uiMode != kModeNormal) return;
    if (rightButton) {
        panning = true;
        lastPanPoint = point;
        return;
    }
    if (!character || !preview) return;
    const float h = viewHeight;
    // The tests run from the controls drawn over the scene to the scene itself, and the first hit
    // takes the press. Moving one changes what can be reached: the play button and the bar, for
    // instance, must come before the space rotation.
    if (point.x >= 50.0f && point.x <= 90.0f && point.y >= h - 55.0f && point.y <= h - 15.0f) {
        playing = !playing;
        return;
    }
    if (point.x >= barX && point.x <= barX + barWidth && point.y >= h - 45.0f && point.y <= h - 20.0f) {
        scrubbing = true;
        lastScrubPoint = point;
        if (barWidth > 0.0f) setCharacterFrame((point.x - barX) / barWidth);
        return;
    }
    if (spaceHeld) {
        rotating = true;
        lastRotatePoint = point;
        return;
    }
    if (!target) return;
    const glm::vec3 w = worldPointAt(point, -1.0f);
    for (int k = 0; k < 4; ++k) {
        if (target->handles[k]->pick(*preview, point.x, point.y, int(viewWidth), int(viewHeight))) {
            handleIndex = k;
            lastWorldPoint = w;
            target->handleRadius = 0.8f;
            return;
        }
    }
    if (target->mesh && target->mesh->pick(*preview, point.x, point.y, int(viewWidth), int(viewHeight))) {
        meshBone* bone = pickBone(point);
        const MocapUtil::bindingEntry* binding = bone && bind ? bind->findBindingByBone(bone) : nullptr;
        // A press on the mesh away from a bound bone moves the whole character. On a bound bone it
        // selects the joint instead, and no drag begins.
        if (!binding) {
            movingTarget = true;
            lastWorldPoint = w;
            return;
        }
        selectJoint(binding->joint);
        if (bindingWindow) bindingWindow->setVisible(true);
        refreshBindingPanel();
    } else if (pickJoint(point)) {
        // The joint pickJoint has just selected is the source of the binding; mouseDrag marks the
        // bone under the cursor and mouseUp joins the two.
        bindDragging = true;
        if (bindingWindow) bindingWindow->setVisible(true);
        refreshBindingPanel();
    } else if (bindingWindow) {
        bindingWindow->setVisible(false);
    }
    markBoundTargetBones(getSelectedJoint());
}

void QVMocapModule::mouseDrag(const glm::vec2& point)
{
    std::lock_guard<std::mutex> hold(mocapModuleMutex());
    if (uiMode != kModeNormal || !character || !preview) return;
    if (scrubbing) {
        const float span = charEnd - charStart;
        const float now = span != 0.0f ? (targetTime() - charStart) / span : 0.0f;
        // Movement is added to the present fraction: 40 pixels on a 400 pixel bar add 0.1.
        // lastScrubPoint is then moved so the next event adds only its own step.
        if (barWidth > 0.0f) setCharacterFrame((point.x - lastScrubPoint.x) / barWidth + now);
        lastScrubPoint = point;
    } else if (rotating) {
        character->rotation[1] += (point.x - lastRotatePoint.x) * 0.1f;
        saveBindSettings();
        lastRotatePoint = point;
    } else if (panning) {
        preview->cameraPosition.x -= (point.x - lastPanPoint.x) * 0.1f;
        preview->cameraPosition.y -= (point.y - lastPanPoint.y) * 0.1f;
        lastPanPoint = point;
    } else if (target) {
        if (handleIndex >= 0) {
            const glm::vec3 w = worldPointAt(point, -1.0f);
            const float d = (w.x - lastWorldPoint.x) * preview->eyeDistance * 0.001f;
            lastWorldPoint = w;
            // Handles 0 and 3 are on the left, where dragging outwards means a falling x, so the
            // sign is turned and an outward drag enlarges on both sides. A step of 2 at eye
            // distance 65 changes the scale by 2 * 65 * 0.001 = 0.13.
            target->scale += (handleIndex == 0 || handleIndex == 3) ? -d : d;
        }
        if (movingTarget) {
            const glm::vec3 w = worldPointAt(point, -1.0f);
            target->position.x += w.x - lastWorldPoint.x;
            target->position.y += w.y - lastWorldPoint.y;
            lastWorldPoint = w;
        }
        if (bindDragging) {
            // The marks are cleared before picking, so letting go after a drag to empty space
            // finds no bone and binds nothing.
            for (MocapTargetBone& bone : target->bones) bone.selected = false;
            if (meshBone* hit = pickBone(point))
                for (MocapTargetBone& bone : target->bones) bone.selected = bone.bone == hit;
            if (MocapJointEntry* joint = getSelectedJoint()) {
                const glm::vec3 cursor = worldPointAt(point, preview->eyeDistance - 20.0f);
                stretch(*target->dragLink, centreOf(*joint->sphere), cursor, 0.01f);
                target->dragLink->visible = true;
            }
        }
    }
}

void QVMocapModule::mouseUp()
{
    std::lock_guard<std::mutex> hold(mocapModuleMutex());
    if (bindDragging && target) {
        MocapJointEntry* joint = getSelectedJoint();
        meshBone* bone = getSelectedTargetBone();
        if (joint && bone && bind) {
            bind->addBinding(joint->joint, bone);
            markBoundTargetBones(joint);
        }
        target->dragLink->visible = false;
        refreshBindingPanel();
    }
    // The drag states end together whichever one was active, so none can carry into the next
    // press.
    scrubbing = rotating = panning = movingTarget = bindDragging = false;
    handleIndex = -1;
    if (target) target->handleRadius = 0.5f;
}

void QVMocapModule::wheel(int steps)
{
    std::lock_guard<std::mutex> hold(mocapModuleMutex());
    if (uiMode != kModeNormal || !preview) return;
    preview->eyeDistance += float(steps) / -25.0f;
}

void QVMocapModule::resetCamera()
{
    if (!character || !target || !preview) return;
    preview->eyeDistance = kDefaultCameraDistance;
    preview->cameraPosition = glm::vec3(target->position.x * 0.5f, 0.0f, 0.0f);
}
