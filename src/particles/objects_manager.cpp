/*
 * Keeps one particle data-flow graph in m_Objects and converts it to and from JSON. Nodes come
 * from registered factories, and addObject gives them an id and a name that clash neither with
 * live nodes nor with the saved nodes of unregistered types held in unread. Loading runs in a
 * fixed order: readObject builds the nodes, dropRepeatedIdsAndNames makes the ids unique, the
 * saved wires are linked by id, and cutLoopsAndDepth removes links that close a loop or make a
 * chain too long. Damaged input is reported and left out while the rest of the graph stays.
 */
#include "particles/objects_manager.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/json_read_write.h"
#include "foundation/string_util.h"
#include "particles/data_flow_object.h"

namespace dataFlow {

using dataExSerialize::reportDamage;

namespace {

const char* const reader = "dataFlow::ObjectsManager::readData()";

// Every object of the graph and the objects embedded in them.
std::vector<Object*> withEmbedded(const std::vector<std::shared_ptr<Object>>& objects)
{
    // An owner turns up once per property it has, so seen admits it the first time only. Owners
    // can be embedded objects as well as the graph's own.
    std::vector<Object*> all;
    std::unordered_set<Object*> seen;
    for (const auto& object : objects)
        for (auto& [owner, property] : object->getAllProperties())
            if (seen.insert(owner).second) all.push_back(owner);
    // An object without properties is nobody's owner in the first pass, so it is added here.
    for (const auto& object : objects)
        if (seen.insert(object.get()).second) all.push_back(object.get());
    return all;
}

// Takes every wire and listing from source out of the node's own properties.
void cutEdge(Object& node, const Object& source)
{
    // Wires are matched by the source's address but listings by its id, so ids must already be
    // unique here, or another node's listing could go with them.
    for (const auto& property : node.properties()) {
        property->removeConnectionsFromObject(&source);
        if (property->kind() == PropertyKind::objectNode)
            static_cast<PropertyObjectNode&>(*property).removeLinkedObject(source.m_obj_id);
    }
}

} // namespace

ObjectsManager::ObjectsManager() = default;
ObjectsManager::~ObjectsManager() = default;

void ObjectsManager::registerObject(const Object& prototype, const std::string& label,
                                    std::function<std::shared_ptr<Object>()> factory)
{
    // Only a NodeUIObject has a class name to offer; for other prototypes the record's className
    // stays empty.
    const auto* node = dynamic_cast<const NodeUIObject*>(&prototype);
    m_factories[prototype.m_objType] = {prototype.m_objType, node ? node->m_className : std::string(), label,
                                        std::move(factory)};
}

std::shared_ptr<Object> ObjectsManager::createObject(const std::string& typeKey)
{
    auto it = m_factories.find(typeKey);
    // A record with an empty factory also falls through to the plain Object, because calling an
    // empty std::function throws.
    if (it != m_factories.end() && it->second.factory) return it->second.factory();
    return std::make_shared<Object>();
}

std::shared_ptr<Object> ObjectsManager::createObjectForEditor(const std::string& typeKey)
{
    std::shared_ptr<Object> object = createObject(typeKey);
    object->onCreated(*this);
    return object;
}

void ObjectsManager::addObject(const std::shared_ptr<Object>& object)
{
    // Kept objects are kept under their names.
    std::vector<std::string> names = getObjectNames();
    names.insert(names.end(), unread.getKeys().begin(), unread.getKeys().end());
    // Decided before the push: afterwards the object would find its own name in the list and be
    // renamed each time.
    const bool rename =
        object->m_objName.empty() || std::find(names.begin(), names.end(), object->m_objName) != names.end();
    // The push comes before the id is chosen. With ids up to 4 in the graph and none higher kept
    // aside, an object arriving with id 0 gets 5, and one arriving with id 9 gets 10.
    m_Objects.push_back(object);
    // Its own former id counts, so an object keeps a higher id it brought along.
    object->m_obj_id = nextObjectId();
    if (rename) {
        names.push_back(object->m_objName);
        object->m_objName = getUniqueName("Node", names);
    }
    rebuildDependencies();
}

bool ObjectsManager::removeObject(const Object& object)
{
    for (const auto& other : m_Objects)
        other->disconnectObject(&object);
    // Copied out because object may be the very one in the list: erasing it can release the last
    // reference while the predicate still has entries to compare.
    const int32_t id = object.m_obj_id;
    const std::size_t removed =
        std::erase_if(m_Objects, [&](const std::shared_ptr<Object>& o) { return o->m_obj_id == id; });
    if (removed == 0) return false;
    rebuildDependencies();
    return true;
}

void ObjectsManager::rebuildDependencies()
{
    for (const auto& object : m_Objects) {
        object->m_computed = false;
        object->buildDependencies();
    }
}

std::shared_ptr<Object> ObjectsManager::findObjectById(int32_t id) const
{
    for (const auto& object : m_Objects)
        if (object->m_obj_id == id) return object;
    return nullptr;
}

std::shared_ptr<Object> ObjectsManager::findObjectByName(const std::string& name) const
{
    for (const auto& object : m_Objects)
        if (object->m_objName == name) return object;
    return nullptr;
}

int32_t ObjectsManager::nextObjectId() const
{
    // Starting at 0 means negative ids never count. Live ids 2 and 7 with a kept 11 give 12.
    int32_t largest = 0;
    for (const auto& object : m_Objects)
        largest = std::max(largest, object->m_obj_id);
    // Saved connections name kept objects by id: a new object must not take one.
    return unread.largestInt("m_obj_id", largest) + 1;
}

std::vector<std::string> ObjectsManager::getObjectNames() const
{
    std::vector<std::string> names;
    for (const auto& object : m_Objects)
        names.push_back(object->m_objName);
    return names;
}

void ObjectsManager::dataPrepareWrite(rapidjson::Document&)
{
    // Taken from m_managerName at each write, so the latest setManagerName decides the section's
    // name.
    dataNode::setName(m_managerName);
    setType("ParticlesObjectManager");
}

void ObjectsManager::dataWrite(rapidjson::Document& doc)
{
    auto& alloc = doc.GetAllocator();
    rapidjson::Value array(rapidjson::kArrayType);
    for (const auto& object : m_Objects) {
        rapidjson::Value entry(rapidjson::kObjectType);
        object->writeJSON(doc, entry);
        // PushBack moves entry into the array and leaves it null, which is why each object gets a
        // fresh one.
        array.PushBack(entry, alloc);
    }
    // Kept objects go behind the live ones, so a load and save can change the order in the file
    // but loses none of them.
    unread.appendTo(doc, array);
    dataExSerialize::putMember(doc, getValue(), "m_Objects", array);
    if (m_afterWrite) m_afterWrite();
}

std::shared_ptr<Object> ObjectsManager::readObject(const rapidjson::Value& doc, const rapidjson::Value& element)
{
    if (!dataExSerialize::isObjectElement(element, reader, "a particle graph node")) return nullptr;
    // A missing key and a wrong type are told apart: a missing one takes whatever readString gives
    // for it, while a value that is not a string rejects the node. The explicit length keeps text
    // with embedded zero characters whole.
    auto text = [&](const char* key, std::string& out) {
        auto it = element.FindMember(key);
        if (it == element.MemberEnd()) {
            out = dataExSerialize::readString(element, key);
            return true;
        }
        if (!it->value.IsString()) return false;
        out.assign(it->value.GetString(), it->value.GetStringLength());
        return true;
    };
    std::string type;
    std::string name;
    int32_t id = 0;
    auto idIt = element.FindMember("m_obj_id");
    // The comma and && expressions store the id as a side effect, so id holds the file's value
    // whenever idOk is true.
    const bool idOk = idIt == element.MemberEnd() ? (id = dataExSerialize::readInt(element, "m_obj_id"), true)
                                                   : idIt->value.IsInt() && (id = idIt->value.GetInt(), true);
    if (!text("m_objType", type) || !text("m_objName", name) || !idOk) {
        reportDamage(std::string(reader) + " - ERROR! A node whose \"m_obj_id\", \"m_objType\" or \"m_objName\" "
                                           "is of the wrong type; it is left out.");
        return nullptr;
    }
    // Tested here because createObject would answer an unregistered type with a plain Object. The
    // id goes into keptIds so that no live node ends up sharing it and isKeptObjectId can
    // recognise wires from it.
    if (!m_factories.count(type)) {
        unread.keep(reader, name, element);
        keptIds.insert(id);
        return nullptr;
    }
    std::shared_ptr<Object> object = createObject(type);
    // Set before readJSON, so the object already carries its id, type and name while it reads the
    // rest.
    object->m_obj_id = id;
    object->m_objType = type;
    object->m_objName = name;
    object->readJSON(doc, element, this);
    return object;
}

void ObjectsManager::dropRepeatedIdsAndNames()
{
    // Both sets start with what the kept objects use, so on a clash it is the live node that
    // changes; a kept one must be written back as it was.
    std::unordered_set<int32_t> ids(keptIds);
    std::unordered_set<std::string> names(unread.getKeys().begin(), unread.getKeys().end());
    // Fresh ids count up from the largest, fresh names "Node<n>" from the first free number:
    // both only grow, so a graph of many repeats is not searched again for each.
    int32_t freshId = nextObjectId();
    long long freshName = 0;
    for (const auto& object : m_Objects) {
        if (!ids.insert(object->m_obj_id).second) {
            reportDamage(std::string(reader) + " - ERROR! Node \"" + object->m_objName +
                         "\" repeats the id " + std::to_string(object->m_obj_id) + "; it takes " +
                         std::to_string(freshId) + " and wires to that id go to the first node.");
            // freshId began above the largest id of the whole graph, so it cannot hit a node
            // further down the list. Ids 3, 3, 5 with nothing kept become 3, 6, 5.
            object->m_obj_id = freshId++;
            ids.insert(object->m_obj_id);
        }
        if (!names.insert(object->m_objName).second) {
            std::string fresh;
            // With "Node0", "A", "A", the second "A" first tries "Node0", finds it taken and
            // becomes "Node1".
            do {
                fresh = "Node" + std::to_string(freshName++);
            } while (names.count(fresh) > 0);
            reportDamage(std::string(reader) + " - ERROR! The name \"" + object->m_objName +
                         "\" is used by two nodes; the second is named \"" + fresh + "\".");
            object->m_objName = fresh;
            names.insert(fresh);
        }
    }
}

void ObjectsManager::cutLoopsAndDepth()
{
    // Depth first over the objects each node reads from; a source met while it is still open
    // closes a loop. depth: the longest chain into a finished node.
    enum class mark : uint8_t { open, done };
    std::unordered_map<Object*, mark> marks;
    std::unordered_map<Object*, int> depth;
    struct frame {
        Object* node;
        std::vector<Object*> sources;
        std::size_t next = 0;
    };
    // The walk uses its own stack instead of recursion, so a long chain in a file cannot exhaust
    // the call stack. If A and B read from each other, A is opened, then B; B meets the open A and
    // loses that link, finishing at depth 0, and A finishes at depth 1.
    for (Object* root : withEmbedded(m_Objects)) {
        if (marks.count(root)) continue;
        std::vector<frame> stack;
        stack.push_back({root, root->directSources()});
        marks[root] = mark::open;
        while (!stack.empty()) {
            frame& top = stack.back();
            if (top.next < top.sources.size()) {
                Object* source = top.sources[top.next++];
                auto it = marks.find(source);
                if (it == marks.end()) {
                    marks[source] = mark::open;
                    std::vector<Object*> sources = source->directSources();
                    // The push may reallocate the stack and leave top dangling, so top is not
                    // touched after it; the next pass fetches it again.
                    stack.push_back({source, std::move(sources)});
                } else if (it->second == mark::open && std::ranges::count(top.node->directSources(), source)) {
                    // (A source wired twice is cut at its first meeting.)
                    reportDamage(std::string(reader) + " - ERROR! The link from \"" + source->m_objName + "\" into \"" +
                                 top.node->m_objName + "\" closes a loop in the particle graph; it is left out.");
                    cutEdge(*top.node, *source);
                }
                continue;
            }
            int longest = 0;
            // Asked anew rather than taken from top.sources, because links may have been cut since
            // that list was made.
            for (Object* source : top.node->directSources())
                longest = std::max(longest, depth[source] + 1);
            // A node fed by one of depth kMaxGraphDepth would reach kMaxGraphDepth + 1; it loses
            // its links and counts as the start of a new chain.
            if (longest > kMaxGraphDepth) {
                reportDamage(std::string(reader) + " - ERROR! \"" + top.node->m_objName +
                             "\" is at the end of a chain of more than " + std::to_string(kMaxGraphDepth) +
                             " nodes; its links are left out.");
                for (Object* source : top.node->directSources())
                    cutEdge(*top.node, *source);
                longest = 0;
            }
            depth[top.node] = longest;
            marks[top.node] = mark::done;
            stack.pop_back();
        }
    }
}

void ObjectsManager::readData(const rapidjson::Value& doc, const rapidjson::Value& obj)
{
    // This is the one exit that skips m_afterRead. A missing, malformed or oversized "m_Objects"
    // keeps the graph but still runs it.
    if (!obj.IsObject()) return;
    auto it = obj.FindMember("m_Objects");
    if (it != obj.MemberEnd() && !it->value.IsArray()) {
        reportDamage(std::string(reader) + " - ERROR! \"m_Objects\" is not an array, objects kept.");
    } else if (it != obj.MemberEnd() && it->value.Size() > rapidjson::SizeType(kMaxGraphNodes)) {
        reportDamage(std::string(reader) + " - ERROR! \"m_Objects\" holds " +
                     std::to_string(it->value.Size()) + " nodes, more than a particle graph's " +
                     std::to_string(kMaxGraphNodes) + ", objects kept.");
    } else if (it != obj.MemberEnd()) {
        // The three are emptied together: leftover kept ids or names would force needless
        // renumbering and renaming on the new graph.
        m_Objects.clear();
        unread.clear();
        keptIds.clear();
        for (const auto& element : it->value.GetArray())
            if (std::shared_ptr<Object> object = readObject(doc, element)) m_Objects.push_back(std::move(object));
        dropRepeatedIdsAndNames();
        // Only now do the saved wires and listings become live, so the order of the objects in
        // the file does not matter. Ids are unique by now.
        objectsById byId;
        for (const auto& object : m_Objects)
            byId.emplace(object->m_obj_id, object);
        for (const auto& object : m_Objects)
            for (auto& [owner, property] : object->getAllProperties())
                property->relinkConnections(*this, byId);
        // Has to follow the relinking, since it walks live wires and not the saved ones.
        cutLoopsAndDepth();
    }
    if (m_afterRead) m_afterRead();
}

} // namespace dataFlow
