/*
 * Turns a mesh, its pictures and the triangle regions painted on it into cut-out images, a layout
 * file and atlases for a new project. Loading fills the author object and the decoded pixels and
 * raises pending flags; renderFrame acts on those flags, draws the scene with its overlays, and
 * last rebuilds the drawable mesh. Pointer input changes the author's camera, mesh rotation and
 * painted triangles, which the next frame reads back. Projection also runs inside renderFrame,
 * because it borrows the same renderer and drawable mesh and has to put their state back. The
 * loaders and the frame share this state under renderLock.
 */
#include "tools/mesh_project/qv_mesh_project_module.h"

#include "document/engine_values.h"
#include "foundation/file_util.h"
#include "foundation/image_file.h"
#include "import/psd_util.h"
#include "platform/platform_services.h"
#include "platform/report.h"
#include "render/gl_host.h"
#include "render/preview/simple3d.h"
#include "render/render_offscreen_object.h"
#include "render/vg/nanovg.h"
#include "video/image_atlas_packer.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/listbox_panel.h"
#include "widgets/screenx.h"
#include "widgets/textbox.h"
#include "widgets/window.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <set>

namespace meshProjectUI {

namespace engine_state = tvk::engine_state;

namespace {

// Text colours of the import buttons: yellow while that input is absent, grey once it is loaded.
const nanogui::Color kMissingInputColour(1.0f, 1.0f, 0.0f, 1.0f);
const nanogui::Color kLoadedInputColour(0.8f, 0.8f, 0.8f, 1.0f);

// A region's name as a file name in the temporary folder: no separators, so a name cannot
// reach another folder, and a number added when two names come out the same.
std::string regionFileStem(const std::string& name, std::set<std::string>& used)
{
    // Works on a copy, so the layout file still gets the region's own name while only the file
    // name is altered.
    std::string stem = name;
    for (char& c : stem)
        if (c == '/' || c == '\\') c = '_';
    // The number is added to this base rather than to the last attempt, so a third "a" becomes
    // "a_2" and not "a_1_2".
    const std::string base = stem;
    // Each region writes stem and stem_normal.
    for (int n = 1; used.count(stem) || used.count(stem + "_normal"); ++n)
        stem = base + "_" + std::to_string(n);
    // Both names are reserved because a region may itself be called "a_normal". After "a", that
    // region gets "a_normal_1"; in the opposite order "a" becomes "a_1", since its normal picture
    // would overwrite the other's colour picture.
    used.insert({stem, stem + "_normal"});
    return stem;
}

} // namespace

QVMeshProjectModule::QVMeshProjectModule() : author(std::make_unique<authorObj>()) {}

// The drawable mesh must go before the renderer, because releaseDrawableMesh takes it out of the
// renderer's object list.
QVMeshProjectModule::~QVMeshProjectModule()
{
    std::free(colourPixels);
    std::free(normalPixels);
    releaseDrawableMesh();
    renderer.reset();
}

// --- loading ---

void QVMeshProjectModule::loadMesh(const std::string& path)
{
    // Held to the end of the function, which is why loadTexture is told below not to lock:
    // std::mutex cannot be taken twice by one thread.
    std::lock_guard<std::mutex> hold(renderLock);
    author->reset();
    author->setMesh(path, true, viewAspect());
    // The picture the mesh's material names is its colour; without one the loaded one stays.
    if (author->hasValidMesh())
        if (const std::string texture = author->mesh->materialTexturePath(path);
            !texture.empty() && fileExists(texture))
            loadTexture(texture, false, false);
    // Only a request; the drawable mesh is built by renderFrame at the end of a frame.
    meshRebuildPending = true;
    updateStatus();
    if (!showErrorCallback) return;
    // An empty file name after setMesh means that nothing was read. A mesh that was read can still
    // carry an error text of its own, shown as it is.
    if (author->mesh_filename.empty())
        showErrorCallback("The mesh file could not be read: " + path);
    else if (!author->mesh->error.empty())
        showErrorCallback(author->mesh->error);
}

// Replaces one of the two pictures, colour or normal. An empty path clears it, and a failed load
// leaves none rather than the previous one. Pass lock as false only when the caller already holds
// renderLock.
void QVMeshProjectModule::loadTexture(const std::string& path, bool normalMap, bool lock)
{
    std::unique_lock<std::mutex> hold(renderLock, std::defer_lock);
    if (lock) hold.lock();
    (normalMap ? author->normal_texture_filename : author->texture_filename) = path;
    // References to the chosen slot, so that the code below replaces the pixels and the size of
    // one picture and leaves the other alone.
    unsigned char*& pixels = normalMap ? normalPixels : colourPixels;
    int& width = normalMap ? normalWidth : colourWidth;
    int& height = normalMap ? normalHeight : colourHeight;
    std::free(pixels);
    // Normals are directions, not colours: premultiplying would bend them.
    pixels = path.empty() ? nullptr : loadAppleImage(path, width, height, !normalMap);
    // Keeps the size at zero whenever there are no pixels.
    if (!pixels) width = height = 0;
    updateStatus();
    meshRebuildPending = true;
}

void QVMeshProjectModule::loadAuthorSet(const std::string& path)
{
    std::lock_guard<std::mutex> hold(renderLock);
    std::string message;
    // On failure the function leaves before the pictures and the drawable mesh are touched.
    if (!author->readFile(path, message)) {
        // The general text stands alone when the reader gave no reason or only the "unreadable"
        // one; any other reason follows on a second line.
        if (showErrorCallback)
            showErrorCallback(message.empty() || message == kAuthorSetUnreadable
                                  ? std::string(kAuthorSetFailed)
                                  : std::string(kAuthorSetFailed) + "\n" + message);
        updateStatus();
        return;
    }
    // Dropped now and not left to the rebuild: rebuildMeshRender returns early when the new set
    // has no colour picture, and the old mesh would stay on screen.
    releaseDrawableMesh();
    // An empty file name in the set clears the picture left from the set before.
    loadTexture(author->texture_filename, false, false);
    loadTexture(author->normal_texture_filename, true, false);
    meshRebuildPending = true;
    // The next renderFrame builds the main window again before it draws.
    mainWindowRebuildPending = true;
}

void QVMeshProjectModule::saveAuthorSet(const std::string& path)
{
    if (author && !author->writeFile(path) && showErrorCallback)
        showErrorCallback("The author set could not be written to " + path);
}

void QVMeshProjectModule::startCreateProject(const std::string& path)
{
    // Only the request is stored here. renderFrame carries it out with the view size of that frame
    // and the values then in the text boxes.
    projectPath = path;
    createPending = true;
}

void QVMeshProjectModule::updateStatus()
{
    const bool meshOk = author->hasValidMesh();
    if (importMeshButton) importMeshButton->setTextColor(meshOk ? kLoadedInputColour : kMissingInputColour);
    if (importTextureButton)
        importTextureButton->setTextColor(colourPixels ? kLoadedInputColour : kMissingInputColour);
    if (importNormalButton)
        importNormalButton->setTextColor(normalPixels ? kLoadedInputColour : kMissingInputColour);
    // One message at a time, the mesh first: with both inputs absent, only the mesh is asked for.
    statusMessage = !meshOk ? kNoMeshLoaded : !colourPixels ? kNoTextureLoaded : "";
}

// --- frame ---

void QVMeshProjectModule::initUI()
{
    // The screen comes first, then the windows, and only then a position that depends on the main
    // window's width.
    screen = std::make_unique<nanogui::ScreenX>();
    screen->initialize(nvgContext, nullptr, 0, nullptr, 0, engine_state::getUIScale(2.0f));
    createMainWindow();
    createOtherWindows();
    setBackgroundColor(0.2f, 0.2f, 0.2f, 1.0f);
    // A first position with the right edge at x = 900: a window 250 wide starts at 650.
    // renderFrame aligns it with the real view width when windowPlacementPending is set.
    mainWindow->setPosition(nanogui::Vector2i(900 - mainWindow->width(), 10));
    screen->performLayout();
    uiBuilt = true;
    renderer = std::make_unique<Simple3D::Simple3DManager>();
    renderer->targetMode = true;
    renderer->cameraPosition = glm::vec3(0.0f, 0.0f, -3.0f);
    renderer->lightDirection = glm::vec3(0.0f, 0.0f, 1.0f);
}

void QVMeshProjectModule::renderFrame(int width, int height, float aspect)
{
    // Kept for the pointer code, which gets positions but no view size; painting and viewAspect
    // use the size of the last frame.
    viewWidth = width;
    viewHeight = height;
    if (mainWindowRebuildPending) {
        mainWindowRebuildPending = false;
        createMainWindow();
    }
    if (createPending) {
        // This lock ends with the block, so that the lock taken later in the same frame does not
        // deadlock.
        std::lock_guard<std::mutex> hold(renderLock);
        createProject(width, height, readInteger(imageResolutionText),
                      supersampleBox && supersampleBox->checked());
    }
    render(width, height, false, aspect);

    std::lock_guard<std::mutex> hold(renderLock);
    glEnable(GL_BLEND);
    // Blending for premultiplied alpha, the form in which loadTexture asks for colour pictures.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Drawing order is stacking order: the scene, the region boxes, the overlay, then the windows
    // on top.
    renderScene(width, height);
    if (uiBuilt) {
        drawRegionBoxes(width, height);
        drawOverlay(width, height);
        clampWindowsToScreen(width, height, windows);
        drawUI(width, height, aspect);
        if (windowPlacementPending && mainWindow) {
            mainWindow->setPosition(nanogui::Vector2i(width - mainWindow->width(), 10));
            windowPlacementPending = false;
        }
    }
    // Runs after drawing, so a new mesh shows from the next frame. The flag stays set while an
    // input is absent, so the rebuild is tried again each frame until it succeeds.
    if (meshRebuildPending) rebuildMeshRender();
}

void QVMeshProjectModule::releaseDrawableMesh()
{
    if (!drawableMesh) return;
    // The renderer's list holds the mesh too, so resetting our pointer alone would leave it being
    // drawn.
    if (renderer) renderer->objects.remove(drawableMesh);
    drawableMesh.reset();
}

void QVMeshProjectModule::rebuildMeshRender()
{
    // Needs a colour picture, a valid mesh and the renderer. Returning here keeps the pending flag
    // and the present drawable mesh.
    if (!colourPixels || !author->hasValidMesh() || !renderer) return;
    releaseDrawableMesh();
    const meshObj& mesh = *author->mesh;
    // Vertices are unrolled, one for each triangle corner, hence the same count twice. Triangle t
    // owns corners 3t to 3t+2, which the edit colours and the projection rely on.
    drawableMesh = std::make_shared<Simple3D::Simple3DMesh>(
        glm::vec4(1.0f), int32_t(mesh.cornerIndices.size()), mesh.cornerIndices.data(),
        int32_t(mesh.cornerIndices.size()));
    drawableMesh->setUseModelOverride(true);
    drawableMesh->setPositions(mesh.positions);
    drawableMesh->setNormals(mesh.normals);
    drawableMesh->setUVs(mesh.uvs);
    // The renderer takes rows from the bottom; the decoded pictures run from the top, which
    // the flipped v of the unrolled UVs accounts for.
    drawableMesh->setTextureImage(*renderer, colourPixels, colourWidth, colourHeight, 0);
    if (normalPixels) drawableMesh->setTextureImage(*renderer, normalPixels, normalWidth, normalHeight, 1);
    // Kind 4 uses the normal map and kind 3 does without; updateLighting chooses again each frame.
    drawableMesh->kind = normalPixels ? 4 : 3;
    drawableMesh->ambient = glm::vec4(0.1f, 0.1f, 0.1f, 1.0f);
    renderer->addObject(drawableMesh);
    // Cleared only after a complete rebuild.
    meshRebuildPending = false;
}

void QVMeshProjectModule::updateLighting()
{
    // A drawable mesh exists only if the renderer did when it was built, so the renderer needs no
    // test of its own below.
    if (!author->hasValidMesh() || !drawableMesh) return;
    const float toRadians = 0.017453292f;
    // The later rotation acts on the vector first: light_angle_y tilts about the x axis, then
    // light_angle_x swings about the y axis. With angles 90 and 0 the direction (0, 0, 1) becomes
    // (1, 0, 0). The w of 0 marks a direction.
    glm::mat4 turn = glm::rotate(glm::mat4(1.0f), author->light_angle_x * toRadians, glm::vec3(0, 1, 0));
    turn = glm::rotate(turn, author->light_angle_y * toRadians, glm::vec3(1, 0, 0));
    renderer->lightDirection = glm::normalize(glm::vec3(turn * glm::vec4(0, 0, 1, 0)));

    // Full brightness unless lighting is on outside edit mode, where the ambient intensity
    // replaces it.
    float light = 1.0f;
    if (mode == kModeEdit) {
        drawableMesh->kind = 1;
    } else {
        drawableMesh->kind = author->use_lighting ? (normalPixels ? 4 : 3) : 2;
        if (author->use_lighting) light = author->ambient_intensity;
        drawableMesh->specularColour = glm::vec4(author->specular_color, 1.0f);
        drawableMesh->specularPower = author->specular_power;
    }
    // The textured kinds take their ambient term from the vertex colour.
    drawableMesh->ambient = glm::vec4(light, light, light, 1.0f);
    drawableMesh->colour = drawableMesh->ambient;
    // Must follow the line above, since edit mode puts its own base colour over the one just set.
    updateEditColors();
    drawableMesh->setModelOverride(author->xform_mesh);
}

void QVMeshProjectModule::updateEditColors()
{
    const meshObj& mesh = *author->mesh;
    // Leaving edit mode brings back the full index list and drops the colours of each corner;
    // otherwise hidden triangles would stay hidden.
    if (mode != kModeEdit) {
        drawableMesh->useCustomIndices = false;
        drawableMesh->clearCustomColours();
        return;
    }
    const size_t corners = mesh.cornerIndices.size();
    // Four floats for each corner. These defaults give an unpainted triangle its look, with the
    // second array set to opaque black in the loop.
    editColoursA.assign(corners * 4, 1.0f);
    editColoursB.assign(corners * 4, 0.0f);
    editIndices.clear();
    const regionObj* selected = author->selected_region;
    // Writes one colour to the three corners of triangle t. For t = 2 and k = 1 the corner is 7,
    // so its floats are 28 to 31.
    const auto paint = [&](std::vector<float>& colours, int t, const glm::vec4& c) {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 4; ++i)
                colours[size_t((3 * t + k) * 4 + i)] = c[i];
    };
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        const bool painted = author->painted_set.count(t) > 0;
        const bool mine = selected && selected->triangles.count(t) > 0;
        // While a region is selected, triangles painted for other regions are left out of the
        // index list and not drawn. With no selection they stay in the list but get zero colours.
        if (painted && selected && !mine) continue;
        for (int k = 0; k < 3; ++k)
            editIndices.push_back(uint32_t(3 * t + k));
        paint(editColoursB, t, glm::vec4(0, 0, 0, 1));
        if (mine) {
            paint(editColoursA, t, glm::vec4(1, 0, 0, 1));
            paint(editColoursB, t, glm::vec4(0.5f, 0, 0, 1));
        } else if (painted) {
            paint(editColoursA, t, glm::vec4(0.0f));
            paint(editColoursB, t, glm::vec4(0.0f));
        }
    }
    drawableMesh->colour = glm::vec4(1, 1, 0, 1);
    // The colour arrays cover all corners while the indices pick those drawn, so skipped triangles
    // do not shift the colours of the rest.
    drawableMesh->customIndices = editIndices;
    drawableMesh->useCustomIndices = true;
    drawableMesh->setCustomColours(editColoursA);
    drawableMesh->setVertexAmbients(editColoursB);
}

void QVMeshProjectModule::updateCamera(int width, int height)
{
    if (!renderer) return;
    renderer->targetMode = true;
    renderer->cameraPosition = author->cam_pos;
    // The mode decides with the author's settings. The orthographic box depends on the size passed
    // in, so the projection calls this with its output size and afterwards with the view size.
    if (author->isOrthographic(mode)) {
        const auto [left, right, bottom, top] = author->orthoBox(width, height);
        renderer->projectionMode = 2;
        renderer->orthoLeft = left;
        renderer->orthoRight = right;
        renderer->orthoBottom = bottom;
        renderer->orthoTop = top;
        renderer->orthoNear = 1.0f;
        renderer->orthoFar = 1000.0f;
    } else {
        renderer->projectionMode = 1;
        renderer->fieldOfView = author->usableFieldOfView();
        renderer->nearPlane = 1.0f;
        renderer->farPlane = author->farPlane();
    }
}

void QVMeshProjectModule::renderScene(int width, int height)
{
    if (!renderer) return;
    // Light and camera are set before the renderer's resize call, the same order that
    // createProject follows before it reads pixels.
    updateLighting();
    updateCamera(width, height);
    renderer->resize(width, height);
}

void QVMeshProjectModule::drawRegionBoxes(int width, int height)
{
    if (!showLayersBox || !showLayersBox->checked() || !author->hasValidMesh() || !nvgContext) return;
    nvgBeginFrame(nvgContext, float(width), float(height), 1.0f);
    for (const regionObj& region : author->regions) {
        const layerBounds b = author->computeLayerBounds(mode, width, height, region);
        nvgBeginPath(nvgContext);
        // Entries 0 and 1 are the left and top, 3 and 4 the right and bottom: 10, 20 and 110, 70
        // give a box 100 wide and 50 high.
        nvgRect(nvgContext, b[0], b[1], b[3] - b[0], b[4] - b[1]);
        nvgStrokeWidth(nvgContext, 3.5f);
        // Compares addresses, so the loop has to take regions by reference; a copy would never
        // match the selected one.
        nvgStrokeColor(nvgContext, &region == author->selected_region ? nvgRGBA(0, 200, 200, 255)
                                                                      : nvgRGBA(0, 100, 100, 255));
        nvgStroke(nvgContext);
    }
    nvgEndFrame(nvgContext);
}

void QVMeshProjectModule::drawOverlay(int width, int height)
{
    if (!nvgContext) return;
    const float h = float(height);
    nvgBeginFrame(nvgContext, float(width), h, 1.0f);
    nvgFontFace(nvgContext, "sans-bold");
    nvgFontSize(nvgContext, 30.0f);
    nvgTextAlign(nvgContext, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
    const auto disc = [&](float radius, NVGcolor colour) {
        nvgBeginPath(nvgContext);
        nvgCircle(nvgContext, lastMouse.x, lastMouse.y, radius);
        nvgFillColor(nvgContext, colour);
        nvgFill(nvgContext);
    };
    // Dark under white, so that the words show over the white of the unpainted mesh too.
    const auto words = [&](float x, float y, const char* text, NVGcolor colour) {
        nvgFillColor(nvgContext, nvgRGBA(0, 0, 0, 200));
        nvgText(nvgContext, x + 2.0f, y + 2.0f, text, nullptr);
        nvgFillColor(nvgContext, colour);
        nvgText(nvgContext, x, y, text, nullptr);
    };
    if (mode == kModeEdit) {
        words(10.0f, h - 30.0f, author->selected_region ? "CLICK: Paint, ALT+CLICK: Remove" : kAddRegionToPaint,
              nvgRGBA(255, 255, 255, 255));
        // The brush disc is drawn before the small pointer disc, which would otherwise be covered.
        // Precise painting has no radius to show.
        if (!author->precise_paint) disc(author->paint_radius, nvgRGBA(192, 50, 192, 255));
        disc(5.0f, nvgRGBA(10, 255, 220, 255));
    } else {
        if (!statusMessage.empty()) words(10.0f, 20.0f, statusMessage.c_str(), nvgRGBA(255, 0, 255, 255));
        words(10.0f, h - 30.0f, "CTRL+DRAG: Rotate", nvgRGBA(255, 255, 255, 255));
    }
    nvgEndFrame(nvgContext);
}

// --- input ---

bool QVMeshProjectModule::nameDialogVisible() const
{
    return nameDialog && nameDialog->visible();
}

void QVMeshProjectModule::onMouseDown(const b2Vec2& position, bool rightButton)
{
    lastMouse = position;
    // An open name dialog blocks the press, but the position above is still stored, so the next
    // drag starts from it.
    if (nameDialogVisible()) return;
    if (rightButton) {
        panning = true;
        return;
    }
    // The modifier is read once at the press and fixes what the whole drag does.
    rotating = commandHeld;
    if (mode == kModeEdit) {
        // One snapshot for each press, so a complete stroke is undone in one step.
        author->pushUndo();
        painting = !optionHeld;
        erasing = optionHeld;
        // A click paints where it lands; a drag goes on from there.
        if (!rotating) paintAtPosition(position);
    }
}

void QVMeshProjectModule::onMouseDrag(const b2Vec2& position)
{
    const float dx = position.x - lastMouse.x, dy = position.y - lastMouse.y;
    const bool valid = author->hasValidMesh();
    if (panning) {
        if (valid) {
            // Scales the pan to the mesh: with a mean extent of 200 a pixel is 0.2 units, so a
            // drag of 10 pixels moves the camera by 2.
            const float e = author->mesh->meanExtent() * 0.001f;
            author->cam_pos.x -= dx * e;
            author->cam_pos.y -= dy * e;
        }
    } else if (rotating) {
        if (valid) author->rotateMesh(dx * dragSensitivity, dy * dragSensitivity);
    }
    // Rotation wins over painting, although both flags can be set by the same press.
    if (mode == kModeEdit && (painting || erasing) && !rotating) paintAtPosition(position);
    // Updated last, because the differences above are measured from the previous position.
    lastMouse = position;
}

void QVMeshProjectModule::onMouseUp()
{
    // The modifier flags are cleared too, so they must be set again before the next press that
    // needs them.
    commandHeld = optionHeld = false;
    panning = rotating = painting = erasing = false;
}

void QVMeshProjectModule::onScroll(int steps)
{
    // Only the sign of steps counts: each call moves the camera by a tenth of the mesh's mean
    // extent, or by 1 without a valid mesh.
    const float step = author->hasValidMesh() ? author->mesh->meanExtent() * 0.1f : 1.0f;
    if (steps > 0)
        author->cam_pos.z -= step;
    else if (steps < 0)
        author->cam_pos.z += step;
}

void QVMeshProjectModule::paintAtPosition(const b2Vec2& position)
{
    paintAt(*author, viewWidth, viewHeight, glm::vec2(position.x, position.y), erasing);
}

float QVMeshProjectModule::viewAspect() const
{
    // Before the first frame the view size is not known, and dividing by a zero height must be
    // avoided.
    return viewWidth > 0 && viewHeight > 0 ? float(viewWidth) / float(viewHeight) : kDefaultViewAspect;
}

bool QVMeshProjectModule::undoRegions()
{
    if (!author->undo()) return false;
    // The list is refilled before the selection, which is made again by name; an empty name stands
    // for no selected region.
    refreshRegionList();
    selectRegion(author->selected_region ? author->selected_region->name : std::string());
    return true;
}

bool QVMeshProjectModule::redoRegions()
{
    if (!author->redo()) return false;
    refreshRegionList();
    selectRegion(author->selected_region ? author->selected_region->name : std::string());
    return true;
}

// --- projection ---

std::string QVMeshProjectModule::whyNothingToProject() const
{
    // The first unmet need is returned, and an empty string means that projection can start.
    if (!author->hasValidMesh()) return kProjectNeedsMesh;
    if (!colourPixels) return kProjectNeedsTexture;
    if (author->painted_set.empty()) return kProjectNeedsRegion;
    return {};
}

int QVMeshProjectModule::readInteger(const nanogui::TextBox* box)
{
    if (!box) return 0;
    char* end = nullptr;
    const long value = std::strtol(box->value().c_str(), &end, 10);
    // Text without a leading number gives 0, "12px" gives 12 and "5000000" is limited to 1000000,
    // so the cast to int cannot overflow.
    return end == box->value().c_str() ? 0 : int(std::clamp<long>(value, -1000000, 1000000));
}

// Draws each region alone off screen, once for colour and once for normals, then writes the layout
// and packs the atlases. The caller holds renderLock.
void QVMeshProjectModule::createProject(int viewW, int viewH, int resolution, bool supersample)
{
    // Each way out goes through this; a request left pending would run again on the next frame.
    const auto finish = [this] {
        projectPath.clear();
        createPending = false;
    };
    const auto refuse = [&](const std::string& why) {
        if (showErrorCallback) showErrorCallback(why);
        finish();
    };
    if (const std::string why = whyNothingToProject(); !why.empty()) return refuse(why);
    // The picture can be loaded while the drawable mesh is still waiting for its rebuild at the
    // end of a frame.
    if (!drawableMesh || !renderer) return refuse(kProjectNeedsTexture);
    const glm::ivec2 out = projectionOutputSize(viewW, viewH, resolution);
    if (out.x <= 0 || out.y <= 0 || out.x > 16384 || out.y > 16384)
        return refuse("The image resolution must be a number from 1 to 16384.");

    const std::string folder = getTempDirectory();
    createDirector(folder);
    renderOffScreenObject target(out.x, out.y, supersample, 4);
    if (!target.isReady()) return refuse("The projection could not be rendered off screen.");

    const std::vector<const regionObj*> order = regionsByDepth(*author, mode, out.x, out.y);
    // Has to run before the kind is read below, because it sets the kind for the present mode and
    // lighting.
    updateLighting();
    updateCamera(out.x, out.y);
    const int colourKind = drawableMesh->kind;
    // Kinds 5 and 6 differ from all those updateLighting sets, so comparing with colourKind tells
    // the two passes apart.
    const int normalKind = normalPixels ? 6 : 5;
    psdLayout layout;
    layout.canvasWidth = out.x;
    layout.canvasHeight = out.y;
    std::vector<std::string> normalImages;
    const meshObj& mesh = *author->mesh;
    std::set<std::string> usedStems;
    for (const regionObj* region : order) {
        // A region without triangles would be a picture of nothing.
        if (region->triangles.empty()) continue;
        std::vector<uint32_t> corners;
        // Triangle numbers outside the mesh are skipped, since their corners would point past the
        // vertex data.
        for (int32_t t : region->triangles)
            if (t >= 0 && t < mesh.triangleCount())
                for (int k = 0; k < 3; ++k)
                    corners.push_back(uint32_t(3 * t + k));
        drawableMesh->customIndices = corners;
        drawableMesh->useCustomIndices = true;
        const layerBounds bounds = author->computeLayerBounds(mode, out.x, out.y, *region);
        const std::string stem = folder + regionFileStem(region->name, usedStems);
        for (const int kind : {colourKind, normalKind}) {
            tvk::gl::bindTargetFramebuffer(target.getFrameBuffer());
            tvk::gl::setViewport(0, 0, target.getWidth(), target.getHeight());
            // Cleared to full transparency for each pass, so nothing of the region or pass before
            // remains around the cut-out.
            tvk::gl::clearColorAndDepth(0.0f, 0.0f, 0.0f, 0.0f);
            drawableMesh->kind = kind;
            // Uses the target's own size, which is asked for separately from the output size that
            // the bounds and the cut-out use.
            renderer->resize(target.getWidth(), target.getHeight());
            glFinish();
            const std::vector<uint8_t>& pixels = target.readPixels(false);
            int w = 0, h = 0;
            const std::vector<uint8_t> cut = cutOutRegion(pixels, out.x, out.y, bounds, w, h);
            const std::string path = stem + (kind == colourKind ? ".png" : "_normal.png");
            // A failed write is reported and the loop goes on; the path is still listed.
            if (!saveAppleImage(path, cut.data(), w, h, false)) tvk::report() << "Could not write " << path;
            // The layout lists colour pictures only. Normal paths are collected in the same region
            // order, so equal positions in both lists belong together.
            if (kind == colourKind)
                layout.regions.push_back({bounds[0], bounds[1], bounds[3], bounds[4], region->name, path});
            else
                normalImages.push_back(path);
        }
    }
    // Gives the frame its framebuffer, mesh state and camera back, since renderFrame goes on to
    // draw the view.
    tvk::gl::bindHostFramebuffer();
    drawableMesh->kind = colourKind;
    drawableMesh->useCustomIndices = false;
    updateCamera(viewW, viewH);

    const std::string layoutPath = folder + kLayoutFileName;
    if (!psdUtil::writeLayoutFile(layout, layoutPath)) return refuse("Could not write " + layoutPath);
    // Without a callback the work ends with the pictures and the layout file, and no atlas is
    // packed.
    if (createProjectCallback) {
        const int atlasSize = readInteger(atlasResolutionText);
        const int padding = readInteger(paddingText);
        std::vector<std::string> images;
        for (const psdLayerRegion& layer : layout.regions)
            images.push_back(layer.imagePath);
        const auto [atlas, sheet] =
            AppSideUtil::packImagesToAtlasFiles(images, atlasSize, padding, folder, kColourAtlasName);
        // Packing counts as failed only when both returned names are empty.
        if (atlas.empty() && sheet.empty()) {
            if (packingFailedCallback) packingFailedCallback();
            return finish();
        }
        const auto normalAtlas =
            AppSideUtil::packImagesToAtlasFiles(normalImages, atlasSize, padding, folder, kNormalAtlasName);
        // Copied first because finish clears projectPath. The request is closed before the
        // callback runs, so the callback finds none pending.
        const std::string path = projectPath;
        finish();
        createProjectCallback(path, atlas, sheet, layoutPath, normalAtlas.first);
        return;
    }
    finish();
}

} // namespace meshProjectUI
