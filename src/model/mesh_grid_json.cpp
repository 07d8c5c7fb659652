// The JSON forms of the mesh grid, its triangles and its regions.

#include <cstdint>

#include "foundation/index_checks.h"
#include "foundation/string_util.h"
#include "model/mesh_grid.h"
#include "platform/report.h"

using rapidjson::Document;
using rapidjson::Value;

namespace {

// RapidJSON's AddMember appends without looking for the same key, so an older member is removed
// first to keep the key unique. The key text is copied into the document's allocator, while value
// is moved and left null for the caller.
void putValue(Document& doc, Value& target, const char* key, Value& value)
{
    auto found = target.FindMember(key);
    if (found != target.MemberEnd()) target.RemoveMember(found);
    target.AddMember(Value(key, doc.GetAllocator()), value, doc.GetAllocator());
}

// Replaces the list by the nodes stored under key, each read into a fresh node, when the
// member is there. False when it is there but not an array.
template <class Node>
bool readNodeArray(const Value& root, const Value& obj, const char* key, std::vector<Node>& list)
{
    // A missing member leaves the list as it is. meshGrid::dataRead relies on this to keep the
    // generated lattice triangles when none are stored.
    auto found = obj.FindMember(key);
    if (found == obj.MemberEnd()) return true;
    if (!found->value.IsArray()) return false;
    list.clear();
    list.reserve(found->value.Size());
    for (const Value& stored : found->value.GetArray()) {
        // A refused element leaves no gap: the nodes after it move up one place in the list.
        if (!dataExSerialize::isObjectElement(stored, "meshGrid::dataRead()", std::string("an element of ") + key))
            continue;
        Node node;
        node.dataRead(root, stored);
        list.push_back(node);
    }
    return true;
}

} // namespace

// meshGridTri

void meshGridTri::dataPrepareWrite(Document&)
{
    dataNode::setName("");
    setType("meshGridTri");
}

void meshGridTri::dataWrite(Document& doc)
{
    dataExSerialize::writeIntArray(doc, node_value, "indices", {indices[0], indices[1], indices[2]});
    dataExSerialize::writeBool(doc, node_value, "active", active);
}

void meshGridTri::dataRead(const Value&, const Value& obj)
{
    const std::vector<int> stored = dataExSerialize::readIntArray(obj, "indices");
    // With fewer than three numbers the indices keep their previous values and the flag is still
    // read; numbers past the third are ignored.
    if (stored.size() >= 3)
        indices = {stored[0], stored[1], stored[2]};
    else
        tvk::report() << "meshGridTri::dataRead() - ERROR! \"indices\" holds fewer than 3 numbers.";
    active = dataExSerialize::readBool(obj, "active");
}

// meshGridEntity

void meshGridEntity::dataPrepareWrite(Document& doc)
{
    dataNode::setName(name);
    setType("meshGridEntity");
    for (auto& entry : tris)
        runPrepareWrite(&entry.second, doc);
    // Asks the same question as dataWrite, so the private grid is prepared exactly when it is
    // going to be written.
    if (writesPrivateGrid()) runPrepareWrite(private_grid.get(), doc);
}

void meshGridEntity::dataWrite(Document& doc)
{
    auto& alloc = doc.GetAllocator();
    Value table(rapidjson::kObjectType);
    // JSON member names are strings, so triangle 17 is stored under "17" and dataRead turns the
    // name back into a number. Each triangle has to write itself before its value is moved into
    // the table.
    for (auto& [key, tri] : tris) {
        tri.dataWrite(doc);
        table.AddMember(Value(intToString(key), alloc), tri.getValue(), alloc);
    }
    putValue(doc, node_value, "tris", table);
    // The flag is only stored with the grid it announces, so the file always loads.
    dataExSerialize::writeBool(doc, node_value, "use_private_grid", writesPrivateGrid());
    if (writesPrivateGrid())
        dataExSerialize::writeDataNode(doc, node_value, "private_grid", private_grid.get());
}

// Adds to the table without clearing it, so it expects a fresh region, as readNodeArray provides.
// Keys and point indices are taken as stored; the owning grid checks them in findStructuralFault
// once its own lists are complete.
void meshGridEntity::dataRead(const Value& root, const Value& obj)
{
    name = dataExSerialize::readString(obj, "name");
    auto table = obj.FindMember("tris");
    if (table != obj.MemberEnd()) {
        if (table->value.IsObject()) {
            for (auto m = table->value.MemberBegin(); m != table->value.MemberEnd(); ++m) {
                if (!dataExSerialize::isObjectElement(m->value, "meshGridEntity::dataRead()",
                                                      "a triangle of " + name))
                    continue;
                meshGridTri tri;
                tri.dataRead(root, m->value);
                tris[stringToInt(std::string(m->name.GetString(), m->name.GetStringLength()))] = tri;
            }
        } else {
            // The damage is reported and reading goes on, leaving the region with no triangles
            // from the file.
            dataExSerialize::reportDamage("meshGridEntity::dataRead() - ERROR! \"tris\" of " + name +
                                          " is not an object.");
        }
    }
    use_private_grid = dataExSerialize::readBool(obj, "use_private_grid");
    if (!use_private_grid) return;
    auto stored = obj.FindMember("private_grid");
    if (stored == obj.MemberEnd()) {
        // Left without a grid: the owning grid's check refuses the region.
        tvk::report() << "meshGridEntity::dataRead() - ERROR! " << name
                      << " uses a private grid that the file does not hold.";
        return;
    }
    auto grid = std::make_shared<meshGrid>();
    // The private grid reads and checks itself in the same way as the main one. If it refuses its
    // data it ends up without triangles, so a region that still holds keys fails the owner's
    // check.
    grid->dataRead(root, stored->value);
    setPrivateGrid(std::move(grid));
}

// Both conditions count: a region flagged as private but holding no grid is written with the flag
// false.
bool meshGridEntity::writesPrivateGrid() const
{
    return use_private_grid && private_grid;
}

// meshGrid

void meshGrid::dataPrepareWrite(Document& doc)
{
    // One call prepares the whole tree, since each region passes it on to its triangles and to the
    // private grid it will write.
    dataNode::setName("Mesh Grid");
    setType("meshGrid");
    for (meshGridTri& tri : grid_tris)
        runPrepareWrite(&tri, doc);
    for (meshGridEntity& region : grid_entities)
        runPrepareWrite(&region, doc);
}

void meshGrid::dataWrite(Document& doc)
{
    using namespace dataExSerialize;
    writeInt(doc, node_value, "res_x", res_x);
    writeInt(doc, node_value, "res_y", res_y);
    writeInt(doc, node_value, "image_width", image_width);
    writeInt(doc, node_value, "image_height", image_height);
    writeInt(doc, node_value, "mesh_type", mesh_type);
    // Holds pointers into the grid's own vectors, so neither may grow or shrink until the arrays
    // are written.
    std::vector<dataNode*> nodes;
    nodes.reserve(grid_tris.size());
    for (meshGridTri& tri : grid_tris)
        nodes.push_back(&tri);
    writeDataNodeArray(doc, node_value, "grid_tris", nodes);
    nodes.clear();
    for (meshGridEntity& region : grid_entities)
        nodes.push_back(&region);
    writeDataNodeArray(doc, node_value, "grid_entities", nodes);
    writeGlmVec2Array(doc, node_value, "grid_pts", grid_pts);
    writeGlmVec2Array(doc, node_value, "polycustom_border_pts", polycustom_border_pts);
    writeString(doc, node_value, "texture_filename", texture_filename);
}

// Reads the resolution first, then settles where the triangles come from, then reads the regions
// and the points, and checks the indices last, when everything they refer to is there. Each
// refusal goes through refuseRead and returns nothing to the caller, who is left with an empty
// grid.
void meshGrid::dataRead(const Value& root, const Value& obj)
{
    using namespace dataExSerialize;
    res_x = readInt(obj, "res_x");
    res_y = readInt(obj, "res_y");
    image_width = readInt(obj, "image_width");
    image_height = readInt(obj, "image_height");
    mesh_type = readInt(obj, "mesh_type");
    // The stored points always replace the lattice's, and its triangles only stand in for a
    // list the file lacks: a lattice is built for that case alone, and only as large as the
    // points stored for it.
    const bool storesTris = obj.IsObject() && obj.HasMember("grid_tris");
    if (res_x >= 2 && res_y >= 2) {
        // Read here just for the count, before any lattice is built. A 10 x 10 lattice needs 100
        // points, so a file with 99 and no triangles is refused. The product is taken in 64 bits
        // because 100000 x 100000 does not fit in 32.
        const std::size_t storedPts = readGlmVec2Array(obj, "grid_pts").size();
        if (!storesTris && std::int64_t(res_x) * res_y > std::int64_t(storedPts)) {
            refuseRead("the stored resolution " + std::to_string(res_x) + " x " + std::to_string(res_y) +
                       " needs more points than the " + std::to_string(storedPts) + " stored");
            return;
        }
    }
    // Lists left from before are emptied so that nothing old mixes with the file's. A resolution
    // below 2 goes to generateGrid() even with triangles stored, and its failure refuses the file.
    if (storesTris && res_x >= 2 && res_y >= 2) {
        grid_pts.clear();
        grid_tris.clear();
    } else if (!generateGrid()) {
        refuseRead("the stored resolution is below 2");
        return;
    }

    if (!readNodeArray(root, obj, "grid_tris", grid_tris)) {
        refuseRead("\"grid_tris\" is not an array");
        return;
    }
    if (!readNodeArray(root, obj, "grid_entities", grid_entities)) {
        refuseRead("\"grid_entities\" is not an array");
        return;
    }
    // Replaces the points of a generated lattice, whose triangles then index the stored points.
    grid_pts = readGlmVec2Array(obj, "grid_pts");
    polycustom_border_pts = readGlmVec2Array(obj, "polycustom_border_pts");
    texture_filename = readString(obj, "texture_filename");

    const std::string fault = findStructuralFault();
    if (!fault.empty()) refuseRead(fault);
}

// Returns a description of the first fault met, or an empty string. Region triangles carry their
// own copies of the point indices, so these are checked apart from the grid's triangles. In a grid
// of 8 triangles, key 7 passes and key 8 is a fault.
std::string meshGrid::findStructuralFault() const
{
    for (size_t t = 0; t < grid_tris.size(); ++t)
        for (int v : grid_tris[t].getIndices())
            if (!inRange(v, grid_pts.size()))
                return "triangle " + std::to_string(t) + " refers to point " + std::to_string(v) + " of " +
                       std::to_string(grid_pts.size());
    for (const meshGridEntity& region : grid_entities) {
        // Has to come before getMeshingGrid, which is then asked about regions whose flag and grid
        // agree.
        if (region.getUsePrivateGrid() && !region.hasPrivateGrid())
            return "region " + region.getName() + " has no private grid";
        const meshGrid& meshing = region.getMeshingGrid(*this);
        for (const auto& [key, tri] : region.getTable()) {
            if (!inRange(key, meshing.grid_tris.size()))
                return "region " + region.getName() + " holds triangle " + std::to_string(key) +
                       " that its grid does not have";
            for (int v : tri.getIndices())
                if (!inRange(v, meshing.grid_pts.size()))
                    return "region " + region.getName() + " refers to point " + std::to_string(v) + " of " +
                           std::to_string(meshing.grid_pts.size());
        }
    }
    return "";
}

// The four lists go together, because regions index triangles and triangles index points.
// Resolution, image size, mesh type and texture name keep what has been read so far.
void meshGrid::refuseRead(const std::string& reason)
{
    dataExSerialize::reportDamage("ERROR! meshGrid::dataRead() - " + reason + "; the mesh grid is left empty.");
    grid_pts.clear();
    grid_tris.clear();
    grid_entities.clear();
    polycustom_border_pts.clear();
}
