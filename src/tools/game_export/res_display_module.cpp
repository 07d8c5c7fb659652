/*
 * Plays a character from a runtime file beside a second, reduced one and shows either of them,
 * with a small panel for choosing the clip and reading triangle counts. Each player's points are
 * copied into its own mesh entity once per update(), and the mode only decides which entity is
 * visible. The mutex guards the two players against being replaced or switched while they are
 * read. Methods that lock it must not be called with it held, since it is not recursive. The
 * reduced player can also be written out as an FBX scene with its picture beside it.
 */
#include "tools/game_export/res_display_module.h"

#include "export/fbx_scene_export.h"
#include "foundation/file_util.h"
#include "model/mesh_render_bone_composition.h"
#include "model/mesh_render_region.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/texture_object.h"
#include "runtime/mesh_bone_export_packet.h"
#include "runtime/tarvick.h"
#include "runtime/tarvick_animation.h"
#include "runtime/tarvick_json_data.h"
#include "runtime/tarvick_manager.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// A runtime character with every clip of its file, playing and looping.
struct ResDisplayModule::player {
    // Members are destroyed in reverse order, so the manager goes first, then the character, and
    // the data they were built from last.
    std::unique_ptr<TarvickJSONData> data;
    std::shared_ptr<TarvickModule::Tarvick> character;
    std::unique_ptr<TarvickModule::TarvickManager> manager;
};

// Gives null when the file cannot be read or the character's constructor throws; callers keep that
// null as a player that shows nothing.
std::unique_ptr<ResDisplayModule::player> ResDisplayModule::loadPlayer(const std::string& path)
{
    auto loaded = std::make_unique<player>();
    loaded->data = std::make_unique<TarvickJSONData>();
    if (!LoadTarvickJSONData(path, *loaded->data)) return nullptr;
    try {
        loaded->character = std::make_shared<TarvickModule::Tarvick>(*loaded->data);
    } catch (const std::exception&) {
        return nullptr;
    }
    loaded->manager = std::make_unique<TarvickModule::TarvickManager>(loaded->character);
    const std::vector<std::string>& clips = loaded->character->GetAnimationNames();
    for (const std::string& clip : clips)
        loaded->manager->MakeAnimation(*loaded->data, clip);
    // A character without clips stands in its rest pose.
    if (!clips.empty()) loaded->manager->SetActiveAnimationName(clips.front());
    loaded->manager->SetIsPlaying(true);
    loaded->manager->SetShouldLoop(true);
    loaded->character->SetAnchorPointsActive(true);
    return loaded;
}

ResDisplayModule::ResDisplayModule(renderManager* renderMgr, shaderProgram* program, std::string jsonPath,
                                   std::string imagePath, bool flipIndicesOrder)
    : renderMgr(renderMgr), program(program), imagePath(std::move(imagePath)), jsonPath(std::move(jsonPath)),
      flipIndicesOrder(flipIndicesOrder)
{
    // The parameters were moved from in the initializer list and hide the members of the same
    // name, so the members must be reached through this->.
    texture = loadTextureFromFile(this->imagePath, "", true, false, true, -1, -1, -1, -1, 0.0f, 1.0f, 0.0f, 1.0f);
    // A white picture stands in for one that did not load, so the entities and the size getters
    // have a texture to use.
    if (!texture) texture = makePlainColourTexture(255, 255, 255, 255);
    texture->name = "res_display_picture";
    unreducedEntity = new renderGeneralTrianglesEntity(program, texture.get());
    reducedEntity = new renderGeneralTrianglesEntity(program, texture.get());
    for (renderGeneralTrianglesEntity* entity : {unreducedEntity, reducedEntity}) {
        entity->linearFiltering = true;
        renderMgr->addEntity(entity);
    }
    // Both players start from the same file, so the two modes show the same character until
    // loadReduced() succeeds.
    unreduced = loadPlayer(this->jsonPath);
    reduced = loadPlayer(this->jsonPath);
}

ResDisplayModule::~ResDisplayModule()
{
    // The panel's GL objects, the meshes and then the picture they draw with.
    panelHost.reset();
    // The entities hold a raw pointer to the texture, which is a member and so outlives this body;
    // they must leave the render manager before it goes.
    renderMgr->removeEntity(unreducedEntity);
    renderMgr->removeEntity(reducedEntity);
}

bool ResDisplayModule::loadReduced(const std::string& path)
{
    // Loading happens before the lock is taken, so a slow file does not hold up update(). On
    // failure the previous reduced player stays in place.
    std::unique_ptr<player> loaded = loadPlayer(path);
    if (!loaded) return false;
    std::lock_guard<std::mutex> lock(mutex);
    reduced = std::move(loaded);
    // The new character may have other point and triangle counts, so the next refresh() must
    // resize the entity.
    reducedSized = false;
    return true;
}

void ResDisplayModule::setMode(int value)
{
    // 0 shows the unreduced character and 1 the reduced one; other values leave the mode as it
    // was.
    if (value == 0 || value == 1) mode = value;
}

void ResDisplayModule::setActiveClip(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A player without a clip of this name goes on with the one it has.
    for (player* one : {unreduced.get(), reduced.get()})
        if (one && one->manager->GetAnimation(name)) one->manager->SetActiveAnimationName(name);
}

void ResDisplayModule::resetPanelClip()
{
    // Both players with it, so the panel names the clip that plays.
    const std::vector<std::string> clips = getClipNames();
    if (!clips.empty()) setActiveClip(clips.front());
    if (!panelHost) return;
    if (auto panel = std::dynamic_pointer_cast<ResDisplayUI>(panelHost->getClient("res_ui"))) panel->selectedClip = 0;
}

void ResDisplayModule::createPanel(float scale)
{
    const float capped = std::min(scale, 2.0f);
    panelHost = std::make_unique<IMGuiManager::manager>(capped);
    panelHost->addClient("res_ui", std::make_shared<ResDisplayUI>(*this, capped));
}

// Advances one player and copies its pose into its entity. The caller holds the mutex.
void ResDisplayModule::refresh(renderGeneralTrianglesEntity& entity, bool& sized, player* source)
{
    if (!source) {
        entity.visible = false;
        return;
    }
    TarvickModule::Tarvick& character = *source->character;
    if (!sized) {
        sized = true;
        entity.resize(character.GetPointCount(), character.GetIndexCount() / 3);
    }
    // The step is fixed, so playback speed follows how often update() is called. The hidden player
    // advances too.
    source->manager->Update(kTimeStep);
    entity.fillFromArrays(character.GetRenderPts(), reinterpret_cast<const int*>(character.GetGlobalIndices()),
                          character.GetGlobalUvs(), character.GetPointCount(), character.GetIndexCount(), false);
    // Opacity is a percentage and goes into all four channels, as premultiplied colour: 50 gives
    // 0.5 for red, green, blue and alpha. Wireframe draws at full strength whatever the opacity.
    for (const meshRenderRegion* region : character.GetRenderComposition().getRegions()) {
        const float alpha = wireframe ? 1.0f : region->getOpacity() / 100.0f;
        // The region's end index is inclusive, so it is capped at the last point, not at the
        // count.
        const int last = std::min(region->getEndPtIndex(), character.GetPointCount() - 1);
        for (int p = std::max(0, region->getStartPtIndex()); p <= last; ++p)
            entity.setPointColor(p, alpha, alpha, alpha, alpha);
    }
    entity.setWireframe(wireframe);
}

void ResDisplayModule::update()
{
    {
        // The lock ends with this block because the panel drawn below calls getters and setters
        // that take it themselves.
        std::lock_guard<std::mutex> lock(mutex);
        refresh(*unreducedEntity, unreducedSized, unreduced.get());
        refresh(*reducedEntity, reducedSized, reduced.get());
        unreducedEntity->visible = mode == 0 && unreduced;
        reducedEntity->visible = mode == 1 && reduced;
    }
    if (panelHost) panelHost->render();
}

std::vector<std::string> ResDisplayModule::getClipNames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return unreduced ? unreduced->character->GetAnimationNames() : std::vector<std::string>{};
}

std::string ResDisplayModule::getActiveClip(bool isReduced) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const player* one = isReduced ? reduced.get() : unreduced.get();
    return one ? one->manager->GetActiveAnimationName() : std::string();
}

int ResDisplayModule::getTriangleCount(bool isReduced) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const player* one = isReduced ? reduced.get() : unreduced.get();
    return one ? one->character->GetIndexCount() / 3 : 0;
}

int ResDisplayModule::getTextureWidth() const
{
    return texture->width;
}

int ResDisplayModule::getTextureHeight() const
{
    return texture->height;
}

std::vector<std::string> ResDisplayModule::getStatisticsLines() const
{
    const int before = getTriangleCount(false), after = getTriangleCount(true);
    // 2000 triangles before and 500 after give 25; 3000 and 1000 give 33.3, which is cut to 33
    // below. An empty original gives 0 instead of a division by zero.
    const float share = before > 0 ? float(after) / float(before) * 100.0f : 0.0f;
    return {"Original Tris: " + std::to_string(before), "New Tris: " + std::to_string(after),
            std::to_string(int(share)) + " percent of original",
            "Texture: " + std::to_string(getTextureWidth()) + " x " + std::to_string(getTextureHeight())};
}

const float* ResDisplayModule::getPosedPoints(bool isReduced) const
{
    // Null when that player did not load. Don't keep the reduced pointer across loadReduced(),
    // which replaces the player it came from.
    const player* one = isReduced ? reduced.get() : unreduced.get();
    return one ? one->character->GetRenderPts() : nullptr;
}

// Writes the reduced character whatever the mode. The lock is held to the end because the arrays
// passed on are pointers into that character.
bool ResDisplayModule::exportFBX(const std::string& path, float scale, std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!reduced) {
        error = "The reduced character could not be read.";
        return false;
    }
    TarvickModule::Tarvick& character = *reduced->character;
    std::vector<meshBoneExportPacket> packets;
    // One packet per clip, made of its caches and its start and end times cut to whole numbers.
    for (const std::string& name : character.GetAnimationNames()) {
        const std::shared_ptr<TarvickModule::TarvickAnimation> clip = reduced->manager->GetAnimation(name);
        if (!clip) continue;
        packets.emplace_back(clip->GetBonesCache(), clip->GetDisplacementCache(), clip->GetUVWarpCache(),
                             clip->GetOpacityCache(), name, int32_t(clip->GetStartTime()),
                             int32_t(clip->GetEndTime()));
    }
    fbxExportOptions options;
    options.scale = scale;
    options.flipOrder = flipIndicesOrder;
    const std::string textureFile = fbxTextureBeside(path);
    // Only the file name is stored, without its folder, as the picture is copied next to the
    // scene.
    options.textureName = getFileNameFromPath(textureFile);
    // The picture is copied first, so a failed copy returns before the scene export begins.
    if (!fileCopy(imagePath, textureFile)) {
        error = "The picture could not be copied to " + textureFile + ".";
        return false;
    }
    const fbxMeshArrays arrays{character.GetIndexCount(), character.GetPointCount(),
                               reinterpret_cast<const int*>(character.GetGlobalIndices()), character.GetGlobalPts(),
                               character.GetGlobalUvs()};
    return exportFbxScene(packets, character.GetRenderComposition(), arrays, options, path, error);
}

// ---- Panel ----

namespace {

ResDisplayUI::box resPanelItemBox()
{
    // Reads the rectangle of the last submitted item, so it must be called directly after the
    // widget it measures.
    const ImVec2 low = ImGui::GetItemRectMin(), high = ImGui::GetItemRectMax();
    return {low.x, low.y, high.x, high.y};
}

} // namespace

int ResDisplayUI::update()
{
    ImGui::SetNextWindowSize(ImVec2(kWidth * scale, kHeight * scale), ImGuiCond_FirstUseEver);
    ImGui::Begin("Animation Mesh Resampling", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings);
    bool wireframe = module.getWireframe();
    if (ImGui::Checkbox("WireFrame", &wireframe)) module.setWireframe(wireframe);
    wireframeBox = resPanelItemBox();

    // The names are fetched once and kept; while the list is empty it is asked for again every
    // frame.
    if (clipNames.empty()) clipNames = module.getClipNames();
    // With three names the index stays within 0 to 2. With none, the inner max turns -1 into 0, so
    // clamp still gets a valid range.
    selectedClip = std::clamp(selectedClip, 0, std::max(0, int(clipNames.size()) - 1));
    clipItemBoxes.clear();
    const char* shown = clipNames.empty() ? "" : clipNames[size_t(selectedClip)].c_str();
    const bool open = ImGui::BeginCombo("Clip", shown);
    // Taken before the list entries are submitted, as they would become the last item.
    clipComboBox = resPanelItemBox();
    if (open) {
        for (int i = 0; i < int(clipNames.size()); ++i) {
            // Picking the entry already selected does nothing, so the clip is not set again.
            if (ImGui::Selectable(clipNames[size_t(i)].c_str(), i == selectedClip) && i != selectedClip) {
                selectedClip = i;
                module.setActiveClip(clipNames[size_t(i)]);
            }
            // One box per clip in list order, filled only while the list is open.
            clipItemBoxes.push_back(resPanelItemBox());
        }
        ImGui::EndCombo();
    }

    ImGui::Separator();
    for (const std::string& line : module.getStatisticsLines())
        ImGui::TextUnformatted(line.c_str());
    // Position and size are those of the current window, so they must be read before End().
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    windowBox = {at.x, at.y, at.x + size.x, at.y + size.y};
    ImGui::End();
    return client::update();
}
