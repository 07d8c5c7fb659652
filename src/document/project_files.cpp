#include "document/project_files.h"
#include "platform/report.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "document/engine_values.h"
#include "foundation/data_serialize.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "import/psd_util.h"
#include "model/mesh_anim_pose_capture.h"
#include "model/mesh_bone_composition.h"
#include "model/mesh_grid.h"
#include "model/mesh_tri_package.h"
#include "model/mesh_triangle_select.h"
#include "motors/animation_cache_bake.h"
#include "motors/scene/mesh_guide_motor.h"
#include "platform/assertion.h"
#include "platform/work_progress.h"
#include "sound/sound_asset_manager.h"
#include "state/engine_state.h"
#include "state/engine_state_side_files.h"
#include "state/guide_canvas.h"
#include "state/project_state.h"

namespace tvk::engine_state {

namespace {

std::string inProject(const std::string& name)
{
    return getProjectPath() + "/" + name;
}

// The side of the transparent picture a project made without one starts from.
constexpr int kBlankPictureSide = 100;
// Points a side of a new project's grid.
constexpr int kNewGridResolution = 50;

// A new project's grid shows the picture the project keeps in its folder.
void showProjectPicture(meshGrid& grid, const std::string& folder)
{
    grid.setTextureFolder(folder);
    grid.setTextureFilename("character.png");
}

std::string existingOrEmpty(const std::string& path, bool mustExist)
{
    return (!mustExist || fileExists(path)) ? path : std::string();
}

} // namespace

std::string getCharacterImagePath(bool& nameChanged)
{
    nameChanged = getCharacterImageNameChanged();
    return inProject(getCharacterImageName());
}

std::string makeUniqueCharacterImageName()
{
    for (int n = 0;; ++n) {
        std::string name = "character_img_" + std::to_string(n) + ".png";
        if (!fileExists(inProject(name))) return name;
    }
}

std::string getPsdLayoutDataPath(bool mustExist)
{
    return existingOrEmpty(inProject("psd_layout_data.json"), mustExist);
}

std::string getPsdRigDataPath(bool mustExist)
{
    return existingOrEmpty(inProject("psd_rig_data.json"), mustExist);
}

void copyPsdDataFiles(const std::string& layoutFile, const std::string& rigFile)
{
    if (!fileExists(layoutFile) || !fileExists(rigFile)) return;
    fileCopy(layoutFile, getPsdLayoutDataPath(false));
    fileCopy(rigFile, getPsdRigDataPath(false));
}

bool importPsdData(const std::string& layoutFile, const std::string& psdFile, std::string* error)
{
    if (!fileExists(layoutFile) || !fileExists(psdFile)) {
        if (error) *error = "the layout file or the PSD file is missing";
        return false;
    }
    // The layer layout is written first: a PSD that gives none leaves both files as they were.
    if (!psdUtil::exportLayersAndLayout(psdFile, getPsdRigDataPath(false), error)) return false;
    if (fileCopy(layoutFile, getPsdLayoutDataPath(false))) return true;
    if (error) *error = "the layout file could not be copied into the project";
    return false;
}

void removePsdDataFiles()
{
    removeFile(getPsdLayoutDataPath(false));
    removeFile(getPsdRigDataPath(false));
}

std::pair<std::string, std::string> getAtlasPaths()
{
    return {inProject("atlas.json"), inProject("atlas.png")};
}

std::string getProjectMetaPath()
{
    return inProject("project_meta.json");
}

std::vector<std::string> getProjectFolderFileNames()
{
    TVK_ASSERT_MAIN_THREAD();
    const std::string folder = getProjectPath();
    if (folder.empty()) return {};
    std::set<std::string> names = {"atlas.json", "atlas.png", "psd_layout_data.json", "psd_rig_data.json",
                                   "particles_meta.json"};
    for (const std::string& cache : getParticleCacheFileNames()) names.insert(cache);
    for (const meshAnimPoseCapture& capture : getPoseCaptureManager()->getCaptures())
        names.insert(capture.img_filename);
    if (const soundAssetManager* sounds = getSoundAssetManager(); sounds->getFolder() == folder)
        for (const auto& [id, sound] : sounds->getSounds()) names.insert(sound.filename);
    for (const meshGuideMotor* guide : getGuideMotorManager()->getMotors())
        if (getFolderFromPath(guide->getAssetFilename()) == folder)
            names.insert(getFileNameFromPath(guide->getAssetFilename()));
    std::vector<std::string> present;
    // Names read from the project file: only plain names in the folder. Whatever is there is
    // listed, so that one that cannot be read stops a copy rather than being left behind.
    for (const std::string& name : names) {
        std::error_code error;
        if (isPlainFileName(name) && std::filesystem::exists(inProject(name), error)) present.push_back(name);
    }
    return present;
}

void moveGuideAssetsToFolder(const std::string& from, const std::string& to)
{
    TVK_ASSERT_MAIN_THREAD();
    for (meshGuideMotor* guide : getGuideMotorManager()->getMotors())
        if (getFolderFromPath(guide->getAssetFilename()) == from)
            guide->setAssetFilename(to + "/" + getFileNameFromPath(guide->getAssetFilename()));
}

bool hasCharacterFile(const std::string& folder)
{
    return fileExists(folder + "/character.csf");
}

std::string getGuideCanvasPath()
{
    return inProject("guide_canvas.data");
}

void loadGuideCanvas(const std::string& clipName)
{
    if (GuideCanvas* canvas = getGuideCanvas()) canvas->loadFromFile(getGuideCanvasPath(), clipName);
}

bool saveGuideCanvas()
{
    return saveGuideCanvas(getGuideCanvasPath());
}

bool saveGuideCanvas(const std::string& writeTo)
{
    GuideCanvas* canvas = getGuideCanvas();
    // Without a project there is no folder to write into.
    if (!canvas || getProjectPath().empty()) return true;
    const std::string clip = canvas->getClipName().empty() ? getActiveClipName() : canvas->getClipName();
    if (clip.empty()) return true;
    const std::string target = getGuideCanvasPath(), source = canvas->getFilePath();
    // Saved into another folder: the other clips' strokes, which the canvas does not hold, come
    // along.
    const bool fromSource = !source.empty() && source != target && !fileExists(target);
    return canvas->saveToFile(target, clip, fromSource ? source : target, writeTo);
}

void createNewProject(const std::string& folder, const std::string& imagePath)
{
    TVK_ASSERT_MAIN_THREAD();
    std::unique_ptr<meshGrid> grid = meshNewProjectPicture(folder, imagePath);
    // A picture that cannot be read gives a grid with nothing selected.
    if (!grid) {
        grid = std::make_unique<meshGrid>(kNewGridResolution, kNewGridResolution);
        showProjectPicture(*grid, folder);
    }
    writeNewProjectPicture(folder, imagePath);
    createNewProject(folder, std::move(grid));
}

std::unique_ptr<meshGrid> meshNewProjectPicture(const std::string& folder, const std::string& imagePath,
                                                tvk::workProgress* progress, decodedPicture* decoded)
{
    auto grid = std::make_unique<meshGrid>(kNewGridResolution, kNewGridResolution);
    if (imagePath.empty()) {
        // The blank picture covers nothing: no triangle to select.
        grid->setImageSize(kBlankPictureSide, kBlankPictureSide);
    } else {
        // Read where it is: nothing is written into the folder before the project is made.
        grid->setTextureFolder(getFolderFromPath(imagePath));
        grid->setTextureFilename(getFileNameFromPath(imagePath));
        grid->loadImageSize(true);
        // Decoding the picture cannot be counted; it takes most of the time.
        const tvk::workSpan whole(progress, 0.0f, 1.0f);
        if (whole.cancelled()) return nullptr;
        meshTrianglePixelAccurateImageCriteria criteria(imagePath);
        if (!criteria.hasImage() || whole.cancelled()) return nullptr;
        whole.reach(0.65f);
        criteria.setMatchColor(0, 0, 0, 40);
        criteria.setProgress(whole.part(0.65f, 1.0f));
        if (!criteria.applyToGrid(*grid)) return nullptr;
        grid->rebuildGridEntities(false);
        if (decoded) *decoded = criteria.takeDecodedPicture();
    }
    showProjectPicture(*grid, folder);
    auto& entities = grid->getGridEntities();
    for (std::size_t i = 0; i < entities.size(); ++i)
        entities[i].setName("TextureMesh" + std::to_string(i));
    tvk::report() << "Number of entities: " << entities.size();
    return grid;
}

bool writeNewProjectPicture(const std::string& folder, const std::string& imagePath)
{
    std::string image = imagePath;
    if (image.empty()) {
        image = folder + "/tarvick_blank_1_img.png";
        const std::vector<unsigned char> blank(kBlankPictureSide * kBlankPictureSide * 4, 0);
        if (!saveAppleImage(image, blank.data(), kBlankPictureSide, kBlankPictureSide, false)) return false;
    }
    return fileCopy(image, folder + "/character.png");
}

void createNewProject(const std::string& folder, std::unique_ptr<meshGrid> grid)
{
    TVK_ASSERT_MAIN_THREAD();
    // A background bake may be reading the grid and managers about to be replaced.
    meshBoneUtil::cancelCacheBakes();
    resetCharacterImageName();
    setProjectPath(folder);
    delete getGlobalMeshGrid();
    setGlobalMeshGrid(grid.release());

    getSelectedBones().clear();
    getSelectedRegions().clear();
    freeBoneComposition(getGlobalBoneComposition());
    setGlobalBoneComposition(new meshBoneComposition());
    resetMotorManagers();
    // Nothing of the project open before may be saved into the new one: its captures name its
    // pictures, its anchors, attachments, swaps and groups its regions and bones, and its
    // sounds stay in its folder.
    clearProjectLists(folder);
    resetAnimClips();
    clearClipSnapshot();
    // The guide strokes of the project open before would otherwise be saved into this one.
    loadGuideCanvas(getActiveClipName());
}

bool transferRigFromCharacterFile(const std::string& sourceFile, const std::string& targetFile)
{
    TVK_ASSERT_MAIN_THREAD();
    dataExSerialize::baseNode source(1, "");
    const rapidjson::Value* sourceRig = nullptr;
    if (source.loadFile(sourceFile)) {
        auto found = source.getDoc().FindMember("MeshBoneComposition");
        if (found != source.getDoc().MemberEnd() && found->value.IsObject()) sourceRig = &found->value;
    }
    // Without a rig to take, the target would be written with an empty one.
    if (!sourceRig) {
        tvk::report() << "engine_state::transferRigFromCharacterFile() - ERROR! " << sourceFile
                      << " holds no rig; nothing was written.";
        return false;
    }
    // A rig written by a newer program may hold what this one would drop.
    if (source.getVersion() > characterDocumentVersion) {
        tvk::report() << "engine_state::transferRigFromCharacterFile() - ERROR! " << sourceFile
                      << " is of format version " << source.getVersion()
                      << ", newer than this program reads (" << characterDocumentVersion
                      << "); nothing was written.";
        return false;
    }

    // The source's bones over this project's regions, every weight reset.
    meshBoneComposition rig;
    rig.dataRead(source.getDoc(), *sourceRig);
    rig.clearTriPackages(true);
    if (meshBoneComposition* current = getGlobalBoneComposition())
        for (const meshTriPackage* region : current->getTriPackages())
            rig.addTriPackage(new meshTriPackage(*region));
    rig.resetAllBoneWeights();

    dataExSerialize::baseNode target(1, "");
    target.setCharacterImgBaseFilename(getCharacterImageName());
    if (meshGrid* grid = getGlobalMeshGrid()) target.addDataNode("MeshGrid", grid);
    target.addDataNode("MeshBoneComposition", &rig);
    target.prepareWrite(false, nullptr);
    target.writeNodes();

    rapidjson::Document& doc = source.getDoc();
    for (const char* key : {"MeshGrid", "MeshBoneComposition"}) {
        auto written = target.getDoc().FindMember(key);
        if (written == target.getDoc().MemberEnd()) continue;
        while (doc.RemoveMember(key)) {
        }
        doc.AddMember(rapidjson::Value(key, doc.GetAllocator()),
                      rapidjson::Value(written->value, doc.GetAllocator()), doc.GetAllocator());
    }
    // These sections name the source's regions, whichever clip they belong to: the source's
    // clips come along, not only those this project shares with it.
    std::vector<std::string> regionSections;
    for (const auto& member : doc.GetObject()) {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        for (const char* prefix : {"DeformMotorManager.", "UVMotorManager.", "OpacityMotorManager."})
            if (key.rfind(prefix, 0) == 0) regionSections.push_back(key);
    }
    for (const std::string& key : regionSections)
        doc.RemoveMember(rapidjson::StringRef(key.data(), key.size()));

    const bool saved = source.saveFile(targetFile);
    rig.clearTriPackages(true);
    rig.deleteRootBone();
    return saved;
}

} // namespace tvk::engine_state
