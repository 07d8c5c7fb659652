/*
 * Loads an OBJ mesh, keeps named groups of its triangles together with camera and light settings,
 * and turns view positions into picked or painted triangles and regions into screen rectangles.
 * Loading checks the file step by step, then gives each triangle three corners of its own, so a
 * plain triangle number links regions, octree hits and vertex data. painted_set holds the
 * triangles taken by the regions and has to follow whatever changes them. Edits to the region list
 * take a snapshot first, and undo and redo swap whole lists. Picking and layer bounds share the
 * same projection, camera and mesh matrices, one inverting what the other applies.
 */
#include "import/mesh_project_model.h"

#include "foundation/data_serialize.h"
#include "foundation/file_limits.h"
#include "foundation/file_util.h"
#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "platform/report.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <sstream>

namespace meshProjectUI {

namespace DS = dataExSerialize;

// --- mesh ---

float meshObj::meanExtent() const
{
    // Both box corners carry w = 1, so the difference has w = 0 and only the three sides count: a
    // box of 2 by 4 by 6 gives 4.
    const glm::vec4 size = bboxMax - bboxMin;
    return (size.x + size.y + size.z) / 3.0f;
}

namespace {

// listSize counts floats and width the floats per entry: 9 floats of width 3 accept indices 0 to
// 2. The reader marks an absent normal or texture coordinate with −1, so a face lacking either is
// refused here.
bool cornerInRange(int index, size_t listSize, size_t width)
{
    return index >= 0 && size_t(index) < listSize / width;
}

// Quads become two triangles split along the shorter diagonal; faces of five corners or more
// are left as they are (and refused by the caller).
void splitQuads(tinyobj::mesh_t& faces, const std::vector<tinyobj::real_t>& points)
{
    // Needs vertex indices already checked, since the diagonals are measured from points. Only the
    // corner and count lists are rebuilt; other per-face lists of the mesh still have one entry
    // per original face.
    std::vector<tinyobj::index_t> indices;
    std::vector<unsigned char> counts;
    size_t at = 0;
    for (unsigned char n : faces.num_face_vertices) {
        const tinyobj::index_t* c = faces.indices.data() + at;
        // Moved on before the test below, so that the early continue leaves the next face starting
        // at its own first corner.
        at += n;
        if (n != 4) {
            indices.insert(indices.end(), c, c + n);
            counts.push_back(n);
            continue;
        }
        const auto point = [&](int k) {
            const size_t v = size_t(c[k].vertex_index) * 3;
            return glm::vec3(points[v], points[v + 1], points[v + 2]);
        };
        const float d02 = glm::length(point(2) - point(0)), d13 = glm::length(point(3) - point(1));
        // Both orders keep the quad's winding; equal diagonals take 1–3. For (0,0), (4,0), (5,1),
        // (1,1) diagonal 0–2 is about 5.1 and 1–3 about 3.2, so the triangles are 0 1 3 and 1 2 3.
        const std::array<int, 6> order =
            d02 < d13 ? std::array<int, 6>{0, 1, 2, 0, 2, 3} : std::array<int, 6>{0, 1, 3, 1, 2, 3};
        for (int k : order)
            indices.push_back(c[k]);
        counts.insert(counts.end(), {3, 3});
    }
    faces.indices = std::move(indices);
    faces.num_face_vertices = std::move(counts);
}

// Material libraries named by the mesh, found beside it (not in the working folder) and read
// only when they are regular files: a device or pipe named there would never end or answer.
class objMaterialReader : public tinyobj::MaterialReader {
public:
    explicit objMaterialReader(std::string folder) : folder(std::move(folder)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* byName, std::string* warning, std::string* readError) override
    {
        // folder is empty or ends with '/'.
        const std::string path = !name.empty() && name.front() == '/' ? name : folder + name;
        // The failure reason decides, not the text. It goes to the warning text rather than to
        // readError, so a missing library is not reported as a mesh error.
        std::string unread;
        std::istringstream in(readFileToString(path, fileLimits::kMeshModel, &unread));
        if (!unread.empty()) {
            if (warning) *warning += "Material library \"" + path + "\" is not read: " + unread + ".\n";
            return false;
        }
        tinyobj::LoadMtl(byName, materials, &in, warning, readError);
        return true;
    }

private:
    std::string folder;
};

std::string trimmedLines(std::string text)
{
    // The reader ends its messages with a newline; the report adds its own.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

// The outcome is left in error, empty on success. Each early return comes before the corner
// arrays, octree and box are built, so these belong to a mesh that passed all the checks.
void meshObj::load(const authorObj& author)
{
    error.clear();
    std::string warning, readError;
    const std::string& path = author.mesh_filename;
    // Read only as a regular file: a pipe or device there would block or never end.
    std::string unread;
    std::istringstream text(readFileToString(path, fileLimits::kMeshModel, &unread));
    const bool readable = unread.empty();
    // The slash stays on the folder: "a/b/m.obj" gives "a/b/", while a bare "m.obj" gives an empty
    // folder, meaning the working folder.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    objMaterialReader materialReader(folder);
    // Faces are read as written: the reader's own triangulation reads corner positions before
    // anything checks that the file has them. Quads are split here once the corners are known.
    attrib = {};
    shapes.clear();
    materials.clear();
    if (!readable) {
        tvk::reportError() << "Cannot open file [" << path << "]: " << unread;
    } else if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &readError, &text, &materialReader,
                                 false)) {
        tvk::reportError() << trimmedLines(readError);
    }
    if (!warning.empty()) tvk::report() << trimmedLines(warning);

    // A file that could not be opened leaves no shapes and so also stops here, after its own
    // report above.
    if (shapes.size() != 1) {
        materials.clear();
        error = kMultipleMeshes;
        return;
    }
    // unroll copies a position, a normal and a texture coordinate for each corner, so none of the
    // three lists may be missing.
    if (attrib.vertices.empty() || attrib.normals.empty() || attrib.texcoords.empty()) {
        error = kEmptyAttributes;
        return;
    }
    tinyobj::mesh_t& faces = shapes.front().mesh;
    // A face of 256 corners or more has its count wrapped: the counts then cover fewer corners
    // than the faces have.
    if (std::accumulate(faces.num_face_vertices.begin(), faces.num_face_vertices.end(), size_t(0)) !=
        faces.indices.size()) {
        // For example, 260 corners are stored as a count of 4 while all 260 indices remain.
        // Walking such a list would read a false quad and put the faces after it out of step.
        materials.clear();
        error = kFaceTooLong;
        return;
    }
    // Has to run before splitQuads and unroll, which index the attribute lists without further
    // checks.
    for (const tinyobj::index_t& corner : faces.indices)
        if (!cornerInRange(corner.vertex_index, attrib.vertices.size(), 3) ||
            !cornerInRange(corner.normal_index, attrib.normals.size(), 3) ||
            !cornerInRange(corner.texcoord_index, attrib.texcoords.size(), 2)) {
            error = kBadCornerIndex;
            return;
        }
    splitQuads(faces, attrib.vertices);
    // The test for an empty list matters as much as the one for triangles: the box below starts
    // from the first corner and needs at least one.
    if (faces.indices.empty() || std::any_of(faces.num_face_vertices.begin(), faces.num_face_vertices.end(),
                                             [](unsigned char n) { return n != 3; })) {
        materials.clear();
        error = kNotTriangulated;
        return;
    }
    unroll(faces);

    std::vector<glm::dvec3> points;
    points.reserve(cornerIndices.size());
    for (size_t i = 0; i < positions.size(); i += 3)
        points.emplace_back(positions[i], positions[i + 1], positions[i + 2]);
    std::vector<std::array<int, 3>> triangles;
    // Triangle t is made of points 3t to 3t + 2, the same numbering as in positions, so hit labels
    // can be compared directly with the numbers stored in regions.
    for (int t = 0; t < triangleCount(); ++t)
        triangles.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    octree = std::make_unique<COctTree::cOctree>(points, triangles);

    // Starting from a real corner rather than from zero keeps the origin out of the box when the
    // mesh lies away from it.
    bboxMin = bboxMax = glm::vec4(positions[0], positions[1], positions[2], 1.0f);
    for (size_t i = 0; i < positions.size(); i += 3) {
        const glm::vec4 p(positions[i], positions[i + 1], positions[i + 2], 1.0f);
        bboxMin = glm::min(bboxMin, p);
        bboxMax = glm::max(bboxMax, p);
    }
}

std::string meshObj::materialTexturePath(const std::string& meshPath) const
{
    const size_t slash = meshPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : meshPath.substr(0, slash + 1);
    // The first material with a diffuse texture wins, and later ones are ignored. With the mesh at
    // "models/a.obj", "skin.png" becomes "models/skin.png"; a path starting with '/' is kept.
    // Empty when no material names a texture.
    for (const tinyobj::material_t& material : materials)
        if (!material.diffuse_texname.empty())
            return material.diffuse_texname.front() == '/' ? material.diffuse_texname
                                                            : folder + material.diffuse_texname;
    return {};
}

void meshObj::unroll(const tinyobj::mesh_t& faces)
{
    // Corners are not shared: a vertex used by five triangles is copied five times, and
    // cornerIndices simply counts 0 to n − 1. That lets one position carry different normals and
    // texture coordinates in different triangles.
    const size_t n = faces.indices.size();
    positions.resize(n * 3);
    normals.resize(n * 3);
    uvs.resize(n * 2);
    cornerIndices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const tinyobj::index_t& corner = faces.indices[i];
        for (int k = 0; k < 3; ++k) {
            positions[i * 3 + k] = attrib.vertices[size_t(corner.vertex_index) * 3 + k];
            normals[i * 3 + k] = attrib.normals[size_t(corner.normal_index) * 3 + k];
        }
        uvs[i * 2] = attrib.texcoords[size_t(corner.texcoord_index) * 2];
        // Flips the vertical texture direction, from a v counted from the bottom to one counted
        // from the top: 0.25 becomes 0.75.
        uvs[i * 2 + 1] = 1.0f - attrib.texcoords[size_t(corner.texcoord_index) * 2 + 1];
        cornerIndices[i] = uint32_t(i);
    }
}

// --- regions ---

bool regionObj::addTriangle(int32_t triangle, authorObj& author)
{
    // painted_set spans all regions, so a triangle stays with the region that took it first. False
    // also when this region already has it.
    if (author.painted_set.count(triangle)) return false;
    triangles.insert(triangle);
    author.painted_set.insert(triangle);
    return true;
}

bool regionObj::removeTriangle(int32_t triangle, authorObj& author)
{
    // painted_set is touched only if this region owned the triangle; otherwise erasing here would
    // free a triangle that another region still holds.
    if (!triangles.erase(triangle)) return false;
    author.painted_set.erase(triangle);
    return true;
}

// --- author set ---

authorObj::authorObj()
{
    reset();
}

void authorObj::reset()
{
    // Restores settings and drops the regions; the loaded mesh, the file names and the undo and
    // redo lists are not touched.
    mesh_checksum = 0;
    cam_pfov = 45.0f;
    cam_oleft = -0.42f;
    cam_oright = 0.42f;
    cam_obottom = -1.1f;
    cam_otop = 0.1f;
    cam_onear = 0.0f;
    cam_ofar = 10000.0f;
    cam_type = kCameraPerspective;
    cam_pos = glm::vec3(0.0f, 0.0f, 20.0f);
    xform_mesh = glm::mat4(1.0f);
    light_angle_x = light_angle_y = 0.0f;
    ambient_intensity = 0.5f;
    specular_color = glm::vec3(1.0f);
    specular_power = 20.0f;
    use_lighting = true;
    regions.clear();
    // The pointer refers to an element of regions, so it must not outlive the clear above.
    selected_region = nullptr;
    painted_set.clear();
    paint_radius = 25.0f;
    precise_paint = true;
}

void authorObj::setMesh(const std::string& path, bool fitCam, float viewAspect)
{
    if (!fileExists(path)) {
        // Only the name and checksum are cleared; a mesh loaded earlier stays, which is why
        // readFile also tests for an empty name.
        mesh_filename.clear();
        mesh_checksum = 0;
        return;
    }
    // Set before loading, because load takes its path from this object.
    mesh_filename = path;
    mesh_checksum = int32_t(fileCrc32(path));
    // Loading into a fresh object means no arrays or error text of the previous mesh can carry
    // over.
    auto loaded = std::make_unique<meshObj>();
    loaded->load(*this);
    mesh = std::move(loaded);
    if (!mesh->isValid()) {
        // Triangle numbers mean nothing without a mesh. After a valid load the regions are kept as
        // they are, and readFile checks their range afterwards.
        regions.clear();
        selected_region = nullptr;
        painted_set.clear();
    } else if (fitCam) {
        fitCamera(viewAspect);
    }
}

void authorObj::fitCamera(float viewAspect)
{
    if (!mesh) return;
    const glm::vec3 centre = mesh->boundsCentre();
    // Half the box diagonal: sides of 2, 2 and 1 have a diagonal of 3 and a radius of 1.5.
    const float radius = 0.5f * glm::length(glm::vec3(mesh->bboxMax - mesh->bboxMin));
    // The box's enclosing sphere inside the narrower of the two fields of view (the field of
    // view is horizontal), whatever way the mesh is later turned about its centre.
    const float aspect = viewAspect > 0.0f ? viewAspect : kDefaultViewAspect;
    const float across = std::tan(glm::radians(usableFieldOfView()) * 0.5f);
    // The vertical tangent is across / aspect, so a wide view is limited by its height and a tall
    // one by its width.
    const float narrower = std::atan(std::min(across, across / aspect));
    // Its nearest point two near planes in front of the camera.
    const float distance = std::max(radius / std::sin(narrower), radius + 2.0f * kNearPlane);
    cam_pos = glm::vec3(centre.x, centre.y, centre.z + distance);
    // The distance was worked out from the unturned box, so any earlier rotation is dropped.
    xform_mesh = glm::mat4(1.0f);
}

void authorObj::rebuildPaintedSet()
{
    // Needed whenever regions are replaced as a whole, since addTriangle and removeTriangle then
    // had no chance to keep the set in step.
    painted_set.clear();
    for (const regionObj& region : regions)
        painted_set.insert(region.triangles.begin(), region.triangles.end());
}

bool authorObj::writeFile(const std::string& path) const
{
    // The brush settings, the selection and the undo and redo lists are not written. doc is passed
    // twice below: once as the owner of the memory and once as the object to fill.
    rapidjson::Document doc(rapidjson::kObjectType);
    DS::writeString(doc, doc, "mesh_filename", mesh_filename);
    DS::writeString(doc, doc, "texture_filename", texture_filename);
    DS::writeString(doc, doc, "normal_texture_filename", normal_texture_filename);
    DS::writeInt(doc, doc, "mesh_checksum", mesh_checksum);
    DS::writeFloat(doc, doc, "cam_pfov", cam_pfov);
    DS::writeFloat(doc, doc, "cam_oleft", cam_oleft);
    DS::writeFloat(doc, doc, "cam_oright", cam_oright);
    DS::writeFloat(doc, doc, "cam_obottom", cam_obottom);
    DS::writeFloat(doc, doc, "cam_otop", cam_otop);
    DS::writeFloat(doc, doc, "cam_onear", cam_onear);
    DS::writeFloat(doc, doc, "cam_ofar", cam_ofar);
    DS::writeInt(doc, doc, "cam_type", cam_type);
    DS::writeFloat(doc, doc, "cam_x", cam_pos.x);
    DS::writeFloat(doc, doc, "cam_y", cam_pos.y);
    DS::writeFloat(doc, doc, "cam_z", cam_pos.z);
    DS::writeFloat(doc, doc, "light_angle_x", light_angle_x);
    DS::writeFloat(doc, doc, "light_angle_y", light_angle_y);
    DS::writeFloat(doc, doc, "ambient_intensity", ambient_intensity);
    DS::writeGlmVec3(doc, doc, "specular_color", specular_color);
    DS::writeFloat(doc, doc, "specular_power", specular_power);
    DS::writeBool(doc, doc, "use_lighting", use_lighting);
    DS::writeMat4(doc, doc, "xform_mesh", xform_mesh);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const regionObj& region : regions) {
        rapidjson::Value entry(rapidjson::kObjectType);
        DS::writeString(doc, entry, "name", region.name);
        DS::writeIntArray(doc, entry, "triangles",
                          std::vector<int>(region.triangles.begin(), region.triangles.end()));
        // PushBack moves the value out of entry, so each region builds a new one, using the
        // allocator of the same document.
        list.PushBack(entry, doc.GetAllocator());
    }
    doc.AddMember("regions", list, doc.GetAllocator());
    return writeJsonToFile(path, doc);
}

bool authorObj::readFile(const std::string& path, std::string& message)
{
    rapidjson::Document doc;
    const std::string text = readFileToString(path, fileLimits::kLayout);
    // Nothing has been changed yet at this return. Failures further down leave the settings
    // already replaced.
    if (text.empty() || !DS::parseJson(doc, text) || !doc.IsObject()) {
        message = kAuthorSetUnreadable;
        return false;
    }
    mesh_filename = DS::readString(doc, "mesh_filename");
    texture_filename = DS::readString(doc, "texture_filename");
    normal_texture_filename = DS::readString(doc, "normal_texture_filename");
    mesh_checksum = DS::readInt(doc, "mesh_checksum");
    cam_pfov = DS::readFloat(doc, "cam_pfov");
    cam_oleft = DS::readFloat(doc, "cam_oleft");
    cam_oright = DS::readFloat(doc, "cam_oright");
    cam_obottom = DS::readFloat(doc, "cam_obottom");
    cam_otop = DS::readFloat(doc, "cam_otop");
    cam_onear = DS::readFloat(doc, "cam_onear");
    cam_ofar = DS::readFloat(doc, "cam_ofar");
    cam_type = DS::readInt(doc, "cam_type");
    cam_pos =
        glm::vec3(DS::readFloat(doc, "cam_x"), DS::readFloat(doc, "cam_y"), DS::readFloat(doc, "cam_z"));
    light_angle_x = DS::readFloat(doc, "light_angle_x");
    light_angle_y = DS::readFloat(doc, "light_angle_y");
    ambient_intensity = DS::readFloat(doc, "ambient_intensity");
    specular_color = DS::readGlmVec3(doc, "specular_color");
    const float power = DS::readFloat(doc, "specular_power");
    // Raises anything below 1 to 1, so 0.5 becomes 1; a NaN fails the comparison and becomes 1
    // too.
    specular_power = power > 1.0f ? power : 1.0f;
    use_lighting = DS::readBool(doc, "use_lighting");
    xform_mesh = DS::readMat4(doc, "xform_mesh");

    regions.clear();
    selected_region = nullptr;
    const auto found = doc.FindMember("regions");
    if (found != doc.MemberEnd() && found->value.IsArray())
        for (const rapidjson::Value& entry : found->value.GetArray()) {
            if (!entry.IsObject()) continue;
            regionObj region;
            region.name = DS::readString(entry, "name");
            for (int t : DS::readIntArray(entry, "triangles"))
                region.triangles.insert(t);
            regions.push_back(std::move(region));
        }

    // Region triangles are positions in one exact mesh file. If its contents differ from the
    // stored checksum the regions are dropped, but loading goes on with the other settings. A
    // missing file counts as checksum 0.
    const int32_t checksum = fileExists(mesh_filename) ? int32_t(fileCrc32(mesh_filename)) : 0;
    if (checksum != mesh_checksum) {
        mesh_checksum = checksum;
        regions.clear();
    }
    // Without fitting, so that the camera and mesh transform just read are kept.
    setMesh(mesh_filename, false);
    if (!hasValidMesh() || mesh_filename.empty()) {
        // This path returns without setting message; the reason for a bad mesh is in the mesh's
        // own error.
        painted_set.clear();
        return false;
    }
    // A hand-edited file may name triangles the mesh does not have: refuse it rather than
    // let the painting and projection index past the mesh.
    const int32_t count = mesh->triangleCount();
    for (const regionObj& region : regions)
        for (int32_t t : region.triangles)
            if (t < 0 || t >= count) {
                message = "Region \"" + region.name + "\" names triangle " + std::to_string(t) +
                          ", but the mesh has " + std::to_string(count) + " triangles.";
                regions.clear();
                painted_set.clear();
                return false;
            }
    // Until here the set still describes the regions held before the read.
    rebuildPaintedSet();
    return true;
}

regionObj* authorObj::findRegion(const std::string& name)
{
    // The pointer stays good while other regions are added or removed, because list elements do
    // not move. Undo, redo and reading a file replace the list and end it.
    for (regionObj& region : regions)
        if (region.name == name) return &region;
    return nullptr;
}

bool authorObj::addRegion(const std::string& name)
{
    if (name.empty() || findRegion(name)) return false;
    // The snapshot is taken after the checks and before the change, so a refused call leaves the
    // undo and redo lists alone.
    pushUndo();
    regions.push_back(regionObj{name, {}});
    return true;
}

bool authorObj::renameRegion(regionObj* region, const std::string& newName)
{
    // Giving a region the name it already has is refused too, since the search finds the region
    // itself.
    if (!region || findRegion(newName)) return false;
    pushUndo();
    region->name = newName;
    return true;
}

void authorObj::removeRegion(const std::string& name)
{
    regionObj* region = findRegion(name);
    if (!region) return;
    pushUndo();
    // Releasing the triangles and comparing the selection both have to happen while the region
    // still exists.
    for (int32_t t : region->triangles)
        painted_set.erase(t);
    if (selected_region == region) selected_region = nullptr;
    regions.remove_if([region](const regionObj& r) { return &r == region; });
}

std::vector<std::string> authorObj::regionNames() const
{
    std::vector<std::string> names;
    for (const regionObj& region : regions)
        names.push_back(region.name);
    return names;
}

std::string authorObj::nextRegionName() const
{
    return getUniqueName("region", regionNames());
}

void authorObj::pushUndo()
{
    if (undo_limit <= 0) return;
    // Makes room before adding: with a limit of 3 and three snapshots held, the oldest goes and
    // the total stays at 3. The loop also shortens a list left longer by a higher limit.
    while (int32_t(undo_stack.size()) >= undo_limit)
        undo_stack.pop_front();
    undo_stack.push_back(regions);
    // A new edit leaves the undone states with nothing to follow on from, so redo is emptied.
    redo_stack.clear();
}

void authorObj::restoreSnapshot(std::list<regionObj> snapshot)
{
    // The name is copied before the assignment destroys the region that the pointer refers to.
    const std::string selectedName = selected_region ? selected_region->name : std::string();
    regions = std::move(snapshot);
    // The selection is found again by name. A name absent from the snapshot, as after undoing the
    // rename of the selected region, leaves nothing selected.
    selected_region = selectedName.empty() ? nullptr : findRegion(selectedName);
    rebuildPaintedSet();
}

bool authorObj::undo()
{
    if (undo_stack.empty()) return false;
    // The current state goes to the other list before it is replaced. Each undo or redo moves one
    // step across, so the two lists together do not grow and no limit is checked.
    redo_stack.push_back(regions);
    std::list<regionObj> snapshot = std::move(undo_stack.back());
    undo_stack.pop_back();
    restoreSnapshot(std::move(snapshot));
    return true;
}

bool authorObj::redo()
{
    if (redo_stack.empty()) return false;
    undo_stack.push_back(regions);
    std::list<regionObj> snapshot = std::move(redo_stack.back());
    redo_stack.pop_back();
    restoreSnapshot(std::move(snapshot));
    return true;
}

void authorObj::rotateMesh(float a, float b)
{
    if (!mesh) return;
    const glm::vec3 c = mesh->boundsCentre();
    // Each call multiplies on the right, so a point meets them in reverse: centre to origin, turn
    // by b about x, turn by a about y, and back. Angles are in radians.
    glm::mat4 turn = glm::translate(glm::mat4(1.0f), c);
    turn = glm::rotate(turn, a, glm::vec3(0, 1, 0));
    turn = glm::rotate(turn, b, glm::vec3(1, 0, 0));
    turn = glm::translate(turn, -c);
    // On the left, so the new turn follows the existing ones and its axes stay fixed to the view
    // rather than turning with the mesh.
    xform_mesh = turn * xform_mesh;
}

float authorObj::farPlane() const
{
    // Callers here test for a valid mesh before they use the projection, so the 0 does not reach
    // it.
    if (!mesh) return 0.0f;
    const glm::vec4 size = mesh->bboxMax - mesh->bboxMin;
    // A mesh lying at z <= 0 would give a far plane in front of the near one.
    return 1000.0f * std::max({mesh->bboxMax.z, size.x, size.y, size.z, 0.01f});
}

float authorObj::usableFieldOfView() const
{
    // At 180 degrees the half-angle tangent has no finite value, and at 0 the view has no width;
    // such values, and NaN, fall back to 45.
    return cam_pfov > 0.0f && cam_pfov < 180.0f ? cam_pfov : 45.0f;
}

std::array<float, 4> authorObj::orthoBox(int width, int height) const
{
    const glm::vec4 lo = mesh ? mesh->bboxMin : glm::vec4(0.0f);
    const glm::vec4 hi = mesh ? mesh->bboxMax : glm::vec4(0.0f);
    const float w = hi.x - lo.x, h = hi.y - lo.y;
    const float cx = (lo.x + hi.x) / 2.0f, cy = (lo.y + hi.y) / 2.0f;
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    // The extent is widened along the longer side of the view to avoid stretching. A box of 2 by 2
    // in a view of 100 by 200 has aspect 0.5 and gives sx = 2 and sy = 4. The cam_o values are
    // fractions of these, measured from the box centre.
    const float sx = aspect < 1.0f ? w : aspect * w;
    const float sy = aspect < 1.0f ? h / aspect : h;
    return {cx + cam_oleft * sx, cx + cam_oright * sx, cy + cam_obottom * sy, cy + cam_otop * sy};
}

glm::mat4 authorObj::projectionMatrix(int mode, int width, int height) const
{
    if (isOrthographic(mode)) {
        const auto [left, right, bottom, top] = orthoBox(width, height);
        return glm::ortho(left, right, bottom, top, 1.0f, 1000.0f);
    }
    // A horizontal field of view, as the 3D preview draws it.
    const float nearPlane = kNearPlane;
    // The width comes from the angle and the height follows from it: at 200 by 100 pixels top is
    // half of right.
    const float right = nearPlane * std::tan(glm::radians(usableFieldOfView()) * 0.5f);
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    const float top = right / aspect;
    return glm::frustum(-right, right, -top, top, nearPlane, farPlane());
}

glm::mat4 authorObj::cameraMatrix() const
{
    // The target shares the camera's x and y, so the view runs straight along −z without tilt;
    // turning is left to xform_mesh.
    return glm::lookAt(cam_pos, glm::vec3(cam_pos.x, cam_pos.y, -1000.0f), glm::vec3(0, 1, 0));
}

layerBounds authorObj::computeLayerBounds(int mode, int width, int height, const regionObj& region) const
{
    // Holds smallest x, y, z and then largest x, y, z. x and y are pixels counted from the top
    // left; z is the clip value before division by w. All zeros when there is nothing to measure.
    layerBounds bounds{};
    if (!hasValidMesh() || region.triangles.empty()) return bounds;
    const glm::mat4 m = projectionMatrix(mode, width, height) * cameraMatrix() * xform_mesh;
    bool first = true;
    for (int32_t t : region.triangles) {
        if (t < 0 || t >= mesh->triangleCount()) continue;
        for (int k = 0; k < 3; ++k) {
            const size_t c = size_t(3 * t + k) * 3;
            const glm::vec4 clip =
                m * glm::vec4(mesh->positions[c], mesh->positions[c + 1], mesh->positions[c + 2], 1.0f);
            const float x = float(width) * (clip.x / clip.w + 1.0f) * 0.5f;
            // Clip space has y up and pixels have y down: at height 100 a value of 0.5 gives 100 −
            // 75 = 25.
            const float y = float(height) - (clip.y / clip.w + 1.0f) * 0.5f * float(height);
            const std::array<float, 3> v{x, y, clip.z};
            for (int a = 0; a < 3; ++a) {
                // The first corner sets both ends; comparing it with the initial zeros would pull
                // the rectangle to the view's corner.
                bounds[a] = first ? v[a] : std::min(bounds[a], v[a]);
                bounds[a + 3] = first ? v[a] : std::max(bounds[a + 3], v[a]);
            }
            first = false;
        }
    }
    return bounds;
}

// --- picking and painting ---

COctTree::cOctLine pickRay(const glm::mat4& inverseMvp, int width, int height, const glm::vec2& position)
{
    // The reverse of the pixel formulas in computeLayerBounds: in a view 200 wide, x = 50 gives
    // −0.5.
    const float nx = position.x / float(width) * 2.0f - 1.0f;
    const float ny = (float(height) - position.y) / float(height) * 2.0f - 1.0f;
    glm::vec4 a = inverseMvp * glm::vec4(nx, ny, -1.0f, 1.0f);
    glm::vec4 b = inverseMvp * glm::vec4(nx, ny, 1.0f, 1.0f);
    // After an inverse perspective matrix w is not 1, so the near and far points are real
    // positions only once divided.
    a /= a.w;
    b /= b.w;
    const glm::dvec3 start(a.x, a.y, a.z);
    const glm::dvec3 direction = glm::normalize(glm::dvec3(b.x, b.y, b.z) - start);
    return COctTree::cOctLine(start, direction, 1);
}

pickResult pickTriangles(const authorObj& author, int width, int height, const glm::vec2& position,
                         float brushRadius, bool paint)
{
    pickResult result;
    if (!author.hasValidMesh() || !author.mesh->octree || width <= 0 || height <= 0) return result;
    // Includes xform_mesh, so the ray comes out in the mesh's own coordinates and the octree need
    // not be rebuilt when the mesh is turned.
    const glm::mat4 inverse = glm::inverse(author.projectionMatrix(kModeEdit, width, height) *
                                           author.cameraMatrix() * author.xform_mesh);
    const COctTree::cOctLine ray = pickRay(inverse, width, height, position);
    const std::vector<COctTree::cOctIntersection> hits = author.mesh->octree->intersectRay(ray);

    const regionObj* selected = author.selected_region;
    glm::dvec3 firstPoint(0.0);
    for (const COctTree::cOctIntersection& hit : hits) {
        // While painting, triangles of other regions are passed over and the ray goes on. With
        // hits 7, owned elsewhere, and 12, free, only 12 is kept and the brush is centred on it.
        if (paint && selected && author.painted_set.count(hit.label) && !selected->triangles.count(hit.label))
            continue;
        if (result.rayHits.empty()) firstPoint = hit.p;
        result.rayHits.push_back(hit.label);
    }

    // Turns the brush radius from pixels into mesh units: a second ray that many pixels to the
    // right is cut with the plane z = firstPoint.z, and the distance between the two points
    // becomes the sphere's radius.
    if (brushRadius > 0.0f && !result.rayHits.empty()) {
        const COctTree::cOctLine side =
            pickRay(inverse, width, height, position + glm::vec2(brushRadius, 0.0f));
        // A ray parallel to that plane never meets it and would divide by zero; the brush then
        // adds nothing, and the ray hits still stand.
        if (std::abs(side.dir.z) > 1e-12) {
            // From z = 10 with a z direction of −0.5, reaching z = 4 takes s = 12.
            const double s = (firstPoint.z - side.p0.z) / side.dir.z;
            const glm::dvec3 q = side.p0 + side.dir * s;
            const double radius = glm::length(q - firstPoint);
            if (radius > 0.0) {
                const std::set<int> near =
                    author.mesh->octree->getListPolysIntersectSphere(firstPoint, radius);
                result.brushTriangles.assign(near.begin(), near.end());
            }
        }
    }
    return result;
}

void paintAt(authorObj& author, int width, int height, const glm::vec2& position, bool erase)
{
    // Takes no snapshot itself: for a stroke to be undone, pushUndo has to be called before it
    // starts.
    regionObj* region = author.selected_region;
    if (!author.hasValidMesh() || !region) return;
    const float radius = author.precise_paint ? 0.0f : author.paint_radius;
    const pickResult picked = pickTriangles(author, width, height, position, radius, !erase);
    if (erase) {
        // Erasing takes each triangle along the ray, including those on the far side, while
        // painting adds only the first hit. Triangles the region does not own are ignored.
        for (int32_t t : picked.rayHits)
            region->removeTriangle(t, author);
        for (int32_t t : picked.brushTriangles)
            region->removeTriangle(t, author);
        return;
    }
    if (!picked.rayHits.empty()) region->addTriangle(picked.rayHits.front(), author);
    // The sphere does not look at ownership; addTriangle turns away triangles that belong to
    // another region.
    for (int32_t t : picked.brushTriangles)
        region->addTriangle(t, author);
}

// --- projection helpers ---

glm::ivec2 projectionOutputSize(int viewWidth, int viewHeight, int resolution)
{
    if (viewWidth <= 0 || viewHeight <= 0) return {0, 0};
    // The longer side gets the full resolution and the other is rounded down: 1600 by 900 at 1024
    // gives 1024 by 576. The product is formed in 64 bits so that it cannot overflow an int.
    if (viewHeight < viewWidth) return {resolution, int(int64_t(resolution) * viewHeight / viewWidth)};
    return {int(int64_t(resolution) * viewWidth / viewHeight), resolution};
}

std::vector<uint8_t> cutOutRegion(const std::vector<uint8_t>& readBack, int width, int height,
                                  const layerBounds& bounds, int& outWidth, int& outHeight)
{
    const int x0 = int(bounds[0]), y0 = int(bounds[1]);
    // Both end pixels count: x from 10.7 to 20.2 covers columns 10 to 20, so 11. The size is set
    // even when the buffer is too short, and the result is then all zeros.
    outWidth = std::max(1, int(bounds[3]) - x0 + 1);
    outHeight = std::max(1, int(bounds[4]) - y0 + 1);
    std::vector<uint8_t> out(size_t(outWidth) * size_t(outHeight) * 4, 0);
    if (width <= 0 || height <= 0 || readBack.size() < size_t(width) * size_t(height) * 4) return out;
    for (int row = 0; row < outHeight; ++row) {
        // The buffer has its bottom row first while the bounds count from the top: at height 100,
        // y = 30 reads row 69. Parts of the rectangle outside the view repeat the nearest edge
        // pixel.
        const int sy = std::clamp(height - 1 - (y0 + row), 0, height - 1);
        for (int col = 0; col < outWidth; ++col) {
            const int sx = std::clamp(x0 + col, 0, width - 1);
            const size_t from = (size_t(sy) * size_t(width) + size_t(sx)) * 4;
            std::copy_n(readBack.begin() + std::ptrdiff_t(from), 4,
                        out.begin() + std::ptrdiff_t((size_t(row) * size_t(outWidth) + size_t(col)) * 4));
        }
    }
    return out;
}

std::vector<const regionObj*> regionsByDepth(const authorObj& author, int mode, int width, int height)
{
    std::vector<std::pair<float, const regionObj*>> keyed;
    for (const regionObj& region : author.regions) {
        const layerBounds b = author.computeLayerBounds(mode, width, height, region);
        // The middle of the region's clip depth, so 2 to 6 gives 4 and comes before 5 to 9 with 7.
        // Smaller is nearer, so near regions lead; a region without triangles gets 0.
        keyed.emplace_back((b[2] + b[5]) / 2.0f, &region);
    }
    // Stable, so regions of equal depth stay in list order. The returned pointers refer into
    // author.regions and last only as long as those elements.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const regionObj*> ordered;
    for (const auto& entry : keyed)
        ordered.push_back(entry.second);
    return ordered;
}

} // namespace meshProjectUI
