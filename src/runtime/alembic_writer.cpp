/*
 * Turns trees of objects and properties held in memory into an Alembic archive on an ogawaWriter.
 * Sample values go out as they are added, through property::addSample and
 * archiveWriter::storeSample, while names, headers, groups and the root wait for
 * archiveWriter::close. Closing walks the tree from the leaves up, because a group lists
 * references to blocks already written, and passes digests upwards along with one metadata table
 * shared by all headers. Time samplings must be added before the properties that use them, and
 * samples before close. The two mesh and transform writers at the end are thin layers that create
 * the schema's properties and feed them in step.
 */
#include "runtime/alembic_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace abc {

namespace {

using childRef = ogawaWriter::childRef;
using bytes = std::vector<std::uint8_t>;

// The format revisions readers check: the archive layout (readers accept only 0), and the
// library release whose layout this follows.
constexpr std::int32_t kArchiveVersion = 0;
constexpr std::int32_t kLibraryVersion = 10800;

// Property header bits.
constexpr std::uint32_t kArrayScalarLike = 0x1;
constexpr std::uint32_t kHasTimeSampling = 0x100;
// Set when the range of changed samples is not the default, so the header carries the first and
// last changed sample.
constexpr std::uint32_t kNeedsFirstLast = 0x200;
// Every sample has the same element count; the values themselves may differ.
constexpr std::uint32_t kHomogenous = 0x400;
constexpr std::uint32_t kConstant = 0x800;
// Fields of the info word: type in bits 0-1, size hint in 2-3, data type in 4-7, the flags above
// in 8-11, extent in 12-19 and metadata index in 20-27. A float32 array of extent 3 thus starts
// from 2 + (10 << 4) + (3 << 12) = 0x30A2.
constexpr int kSizeHintShift = 2;
constexpr int kPodShift = 4;
constexpr int kExtentShift = 12;
constexpr int kMetaDataIndexShift = 20;
// A metadata string stored in the header itself rather than named from the table.
constexpr std::uint32_t kInlineMetaData = 0xff;

std::uint64_t rotl64(std::uint64_t x, int r)
{
    // r must lie between 1 and 63, since shifting a 64-bit value by 64 is undefined; the callers
    // use 27, 31 and 33.
    return (x << r) | (x >> (64 - r));
}

// The final mix of MurmurHash3: every step can be undone, so different inputs keep different
// results while high bits spread into low ones.
std::uint64_t fmix64(std::uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// Assembles the value from the highest byte down, so the first byte ends up lowest whatever the
// machine's byte order; p needs 8 readable bytes and no alignment.
std::uint64_t load64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Lowest byte first: 10800 (0x2A30) becomes 30 2A 00 00.
void pushUint32(bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
}

void pushText(bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// A count in the width the header's size hint gives (1, 2 or 4 bytes).
void pushWithHint(bytes& out, std::uint32_t value, std::uint32_t hint)
{
    const int width = hint == 0 ? 1 : (hint == 1 ? 2 : 4);
    for (int i = 0; i < width; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
}

// A view of the value as it lies in memory, not a copy: the value must outlive the span, so name
// it in a variable when the span is kept.
template <class T>
std::span<const std::uint8_t> asBytes(const T& value)
{
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
}

// Counts and lengths are at most 32 bits wide in the file, so a larger one throws here instead of
// being cut short.
std::uint32_t checkedSize(std::size_t size, const std::string& what)
{
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error(what + " is too long for the archive");
    }
    return std::uint32_t(size);
}

} // namespace

std::size_t podSize(podType type)
{
    switch (type) {
    case podType::boolean:
    case podType::uint8:
        return 1;
    case podType::int32:
    case podType::float32:
        return 4;
    case podType::float64:
        return 8;
    }
    return 1;
}

// Whole 16-byte blocks are mixed first, then the 0 to 15 bytes left over, then the length. For 20
// bytes that is one block and a rest of 4, which goes into k1 alone.
digest hashBytes(std::span<const std::uint8_t> data)
{
    const std::uint64_t c1 = 0x87c37b91114253d5ULL;
    const std::uint64_t c2 = 0x4cf5ad432745937fULL;
    const std::size_t len = data.size();
    const std::size_t blocks = len / 16;
    std::uint64_t h1 = 0;
    std::uint64_t h2 = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint64_t k1 = load64(data.data() + 16 * i);
        std::uint64_t k2 = load64(data.data() + 16 * i + 8);
        k1 *= c1;
        k1 = rotl64(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        h1 = rotl64(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= c2;
        k2 = rotl64(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        h2 = rotl64(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    const std::uint8_t* tail = data.data() + 16 * blocks;
    const std::size_t rest = len & 15;
    std::uint64_t k1 = 0;
    std::uint64_t k2 = 0;
    // Bytes 9 to 15 of the rest fill k2 from its low end: with a rest of 11, tail[10], tail[9] and
    // tail[8] are shifted by 16, 8 and 0.
    for (std::size_t i = rest; i > 8; --i) {
        k2 ^= std::uint64_t(tail[i - 1]) << (8 * (i - 9));
    }
    if (rest > 8) {
        k2 *= c2;
        k2 = rotl64(k2, 33);
        k2 *= c1;
        h2 ^= k2;
    }
    for (std::size_t i = std::min<std::size_t>(rest, 8); i > 0; --i) {
        k1 ^= std::uint64_t(tail[i - 1]) << (8 * (i - 1));
    }
    if (rest > 0) {
        k1 *= c1;
        k1 = rotl64(k1, 31);
        k1 *= c2;
        h1 ^= k1;
    }
    h1 ^= len;
    h2 ^= len;
    h1 += h2;
    h2 += h1;
    h1 = fmix64(h1);
    h2 = fmix64(h2);
    h1 += h2;
    h2 += h1;
    digest out{};
    // The digest is h1 then h2, both lowest byte first, so it is the same on every machine.
    for (int i = 0; i < 8; ++i) {
        out[i] = std::uint8_t(h1 >> (8 * i));
        out[8 + i] = std::uint8_t(h2 >> (8 * i));
    }
    return out;
}

// The map hands out its keys sorted, so equal entries give equal text and share one place in the
// metadata table. After the first entry the text holds at least its '=', which is why testing for
// empty text is enough to place the separators.
std::string metaDataText(const std::map<std::string, std::string>& entries)
{
    std::string text;
    for (const auto& [key, value] : entries) {
        if (!text.empty()) {
            text += ';';
        }
        text += key + "=" + value;
    }
    return text;
}

bool isValidObjectName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos;
}

// Metadata strings short enough for the table are named by index (1 to 254; 0 is the
// empty string); the others are written into their headers.
class archiveWriter::metaDataTable {
public:
    std::uint32_t indexOf(const std::string& text)
    {
        if (text.empty()) {
            return 0;
        }
        // A table entry's length is stored in one byte, so 255 characters is the longest it can
        // take.
        if (text.size() > 255) {
            return kInlineMetaData;
        }
        // Looked up before the limit is tested, so strings already in a full table keep their
        // index.
        auto found = indices.find(text);
        if (found != indices.end()) {
            return found->second;
        }
        // Index 255 is the mark for inline metadata, which leaves 254 usable entries.
        if (order.size() >= 254) {
            return kInlineMetaData;
        }
        order.push_back(text);
        indices.emplace(text, std::uint32_t(order.size()));
        // The size after the push is the index, counted from 1: the first string added gets 1.
        return std::uint32_t(order.size());
    }

    // Each string as a length byte and its characters, in index order.
    bytes serialize() const
    {
        bytes out;
        for (const std::string& text : order) {
            out.push_back(std::uint8_t(text.size()));
            pushText(out, text);
        }
        return out;
    }

private:
    // Kept in step with the list below: the string at order[k] has index k + 1. The map answers
    // lookups, the list keeps the order serialize needs.
    std::map<std::string, std::uint32_t> indices;
    std::vector<std::string> order;
};

property::property(archiveWriter& archive, kind type, std::string name, std::string metaData, podType pod,
                   std::uint8_t extent, std::uint32_t sampling)
    : archive(archive), type(type), name(std::move(name)), metaData(std::move(metaData)), pod(pod), extent(extent),
      sampling(sampling)
{
    // Checked here because close uses this index to address its per-sampling counts without
    // testing it again.
    if (sampling >= archive.timeSamplings.size()) {
        throw std::invalid_argument("no time sampling " + std::to_string(sampling) + " in the archive");
    }
}

// Call the add methods on a compound: writeProperty visits the children of no other kind. Children
// are held by pointer, so the returned reference stays good when more siblings are added, which
// the schema writers rely on. The data type, extent and sampling passed here are placeholders that
// a compound's header leaves out.
property& property::addCompound(const std::string& childName, const std::string& childMetaData)
{
    children.push_back(
        std::make_unique<property>(archive, kind::compound, childName, childMetaData, podType::uint8, 0, 0));
    return *children.back();
}

property& property::addScalar(const std::string& childName, const std::string& childMetaData, podType childPod,
                              std::uint8_t childExtent, std::uint32_t childSampling)
{
    children.push_back(std::make_unique<property>(archive, kind::scalar, childName, childMetaData, childPod,
                                                  childExtent, childSampling));
    return *children.back();
}

property& property::addArray(const std::string& childName, const std::string& childMetaData, podType childPod,
                             std::uint8_t childExtent, std::uint32_t childSampling)
{
    children.push_back(std::make_unique<property>(archive, kind::array, childName, childMetaData, childPod,
                                                  childExtent, childSampling));
    return *children.back();
}

// The byte size follows from the property's type: 4 points of a float32 property with extent 3
// read 4 * 3 * 4 = 48 bytes from values. Only the block's reference, the digest and the count are
// kept in memory.
void property::addSample(const void* values, std::size_t count)
{
    const std::size_t size = count * extent * podSize(pod);
    const auto [stored, key] = archive.storeSample({static_cast<const std::uint8_t*>(values), size});
    samples.push_back(sample{stored, key, count});
}

// Zero can mean "none found" because sample 0 has no predecessor and the search starts at 1. For
// samples A A B B A the changes are at 2 and 4, giving (2, 4), although sample 3 repeats sample 2.
std::pair<std::size_t, std::size_t> property::changedRange() const
{
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].key != samples[i - 1].key || samples[i].count != samples[i - 1].count) {
            first = first == 0 ? i : first;
            last = i;
        }
    }
    return {first, last};
}

// The object's own compound needs no name or metadata: writeObject writes it directly, so no
// header is ever made for it.
object::object(archiveWriter& archive, std::string name, std::string metaData)
    : name(std::move(name)), metaData(std::move(metaData)),
      props(std::make_unique<property>(archive, property::kind::compound, "", "", podType::uint8, 0, 0))
{
}

// Both checks come before the child is made, so a throw leaves the object as it was. The names are
// compared one by one, which makes adding many siblings quadratic.
object& object::addChild(const std::string& childName, const std::string& childMetaData)
{
    if (!isValidObjectName(childName)) {
        throw std::invalid_argument("\"" + childName + "\" cannot name an object");
    }
    for (const auto& child : children) {
        if (child->name == childName) {
            throw std::invalid_argument("two objects are named \"" + childName + "\"");
        }
    }
    children.push_back(std::make_unique<object>(props->archive, childName, childMetaData));
    return *children.back();
}

archiveWriter::archiveWriter(ogawaWriter& out, std::string archiveMetaData)
    : out(out), archiveMetaData(std::move(archiveMetaData)), topObject(std::make_unique<object>(*this, "ABC", ""))
{
    // Versions first, so that a reader can tell the layout from the start of the file.
    archiveVersion = out.writeData(asBytes(kArchiveVersion));
    libraryVersion = out.writeData(asBytes(kLibraryVersion));
}

std::uint32_t archiveWriter::addTimeSampling(const timeSampling& sampling)
{
    // Written as a negated comparison so that a cycle that is not a number is refused too.
    if (sampling.times.empty() || !(sampling.timePerCycle > 0.0) ||
        !std::is_sorted(sampling.times.begin(), sampling.times.end())) {
        throw std::invalid_argument("a time sampling needs one or more times in order and a positive cycle");
    }
    auto found = std::find(timeSamplings.begin(), timeSamplings.end(), sampling);
    if (found == timeSamplings.end()) {
        // insert returns the new element's position, still valid if the vector moved, so the index
        // below is right in both cases. With just the default present, a new sampling gets 1.
        found = timeSamplings.insert(found, sampling);
    }
    return checkedSize(std::size_t(found - timeSamplings.begin()), "the list of time samplings");
}

std::pair<childRef, digest> archiveWriter::storeSample(std::span<const std::uint8_t> values)
{
    // An empty sample, such as the faces of a mesh without triangles, gets no block of its own,
    // only the container's reference for empty data.
    if (values.empty()) {
        return {ogawaWriter::kEmptyData, digest{}};
    }
    const digest key = hashBytes(values);
    // The map spans the whole archive, so equal bytes share a block even between different
    // properties or objects.
    auto found = storedSamples.find(key);
    if (found != storedSamples.end()) {
        return {found->second, key};
    }
    const childRef stored = out.writeData({key, values});
    storedSamples.emplace(key, stored);
    return {stored, key};
}

// A property's header as its compound lists it: an info word (type, width of the counts,
// data type, flags, extent, metadata index), then the sample count, the first and last changed
// samples unless they are the default (1 and the last), the time sampling unless it is the
// default, the name, and the metadata when it is not in the table.
void archiveWriter::pushPropertyHeader(std::vector<std::uint8_t>& headers, const property& p,
                                       metaDataTable& table)
{
    const std::uint32_t metaIndex = table.indexOf(p.metaData);
    std::uint32_t info = metaIndex << kMetaDataIndexShift;
    // Gathered before anything is written, because the largest count decides the width of them all
    // and that width is part of the info word, which comes first.
    std::vector<std::uint32_t> counts;
    if (p.type != property::kind::compound) {
        const std::size_t n = p.samples.size();
        const auto [first, last] = p.changedRange();
        const bool scalarLike = std::all_of(p.samples.begin(), p.samples.end(),
                                            [](const property::sample& s) { return s.count == 1; });
        const bool homogenous =
            std::all_of(p.samples.begin(), p.samples.end(),
                        [&](const property::sample& s) { return s.count == p.samples.front().count; });
        info |= std::uint32_t(p.type);
        // Combines with the array type 2 to give 3. A property without samples also passes this
        // test and the homogenous one, as both hold for an empty list.
        if (p.type == property::kind::array && scalarLike) {
            info |= kArrayScalarLike;
        }
        info |= std::uint32_t(p.pod) << kPodShift;
        info |= std::uint32_t(p.extent) << kExtentShift;
        if (homogenous) {
            info |= kHomogenous;
        }
        counts.push_back(checkedSize(n, "a property's sample list"));
        // No sample differs from the one before, so sample 0 stands for all. Otherwise the range
        // is written unless it is 1 to n - 1: five samples A B C D E need no extra counts, while A
        // A B B A add 2 and 4.
        if (first == 0) {
            info |= kConstant;
        } else if (first != 1 || last != n - 1) {
            info |= kNeedsFirstLast;
            counts.push_back(std::uint32_t(first));
            counts.push_back(std::uint32_t(last));
        }
        if (p.sampling != 0) {
            info |= kHasTimeSampling;
            counts.push_back(p.sampling);
        }
    }
    counts.push_back(checkedSize(p.name.size(), "a property name"));
    if (metaIndex == kInlineMetaData) {
        counts.push_back(checkedSize(p.metaData.size(), "a property's metadata"));
    }
    // The name's size is always in the list, so there is a largest element to read. A largest
    // count of 300 gives hint 1, and every count then takes 2 bytes.
    const std::uint32_t largest = *std::max_element(counts.begin(), counts.end());
    const std::uint32_t hint = largest < 256 ? 0 : (largest < 65536 ? 1 : 2);
    info |= hint << kSizeHintShift;

    pushUint32(headers, info);
    // The counts in order; the name and the inline metadata follow their sizes.
    const std::size_t nameAt = counts.size() - (metaIndex == kInlineMetaData ? 2 : 1);
    // For the name "uv", 3 samples and 300 characters of inline metadata, the counts are 3, 2, 300
    // and nameAt is 1: the header continues with 3, 2, "uv", 300 and the metadata text.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        pushWithHint(headers, counts[i], hint);
        if (i == nameAt) {
            pushText(headers, p.name);
        } else if (i == nameAt + 1) {
            pushText(headers, p.metaData);
        }
    }
}

// Writes the children first, since the group needs their references. The digest passed up covers
// the children's digests and then their headers for a compound, or the digests of the stored
// samples for the others, so a change deep in the tree alters every digest above it.
childRef archiveWriter::writeProperty(const property& item, metaDataTable& table, digest& result)
{
    std::vector<childRef> refs;
    bytes hashed;
    if (item.type == property::kind::compound) {
        bytes headers;
        for (const auto& child : item.children) {
            digest childHash;
            refs.push_back(writeProperty(*child, table, childHash));
            hashed.insert(hashed.end(), childHash.begin(), childHash.end());

            pushPropertyHeader(headers, *child, table);
        }
        hashed.insert(hashed.end(), headers.begin(), headers.end());
        // A compound without properties becomes an empty group, with no header block.
        if (!headers.empty()) {
            refs.push_back(out.writeData(headers));
        }
    } else {
        // Stored: sample 0, then every sample from the first change to the last; readers
        // map the others onto those.
        const auto [first, last] = item.changedRange();
        auto store = [&](const property::sample& s) {
            refs.push_back(s.values);
            // Plain lists carry no dimensions: readers take the length from the data.
            if (item.type == property::kind::array) {
                refs.push_back(ogawaWriter::kEmptyData);
            }
            hashed.insert(hashed.end(), s.key.begin(), s.key.end());
        };
        if (!item.samples.empty()) {
            store(item.samples.front());
        }
        // A first of 0 means nothing changed and skips the loop. With the range (2, 4), samples 0,
        // 2, 3 and 4 are listed, and sample 1 is read as sample 0.
        for (std::size_t i = first; first > 0 && i <= last; ++i) {
            store(item.samples[i]);
        }
    }
    result = hashBytes(hashed);
    return out.writeGroup(refs);
}

// An object's name and metadata are written by its parent, in the header block, so those of the
// top object never reach the file. The order of the references is fixed: properties, children,
// headers.
childRef archiveWriter::writeObject(const object& item, metaDataTable& table, hashes& result)
{
    std::vector<childRef> refs;
    refs.push_back(writeProperty(*item.props, table, result.properties));

    bytes headers;
    bytes hashed;
    for (const auto& child : item.children) {
        hashes childHashes;
        refs.push_back(writeObject(*child, table, childHashes));

        pushUint32(headers, checkedSize(child->name.size(), "an object name"));
        pushText(headers, child->name);
        const std::uint32_t metaIndex = table.indexOf(child->metaData);
        // Fits a byte, as the table returns at most 255; that value announces the length and text
        // that follow.
        headers.push_back(std::uint8_t(metaIndex));
        if (metaIndex == kInlineMetaData) {
            pushUint32(headers, checkedSize(child->metaData.size(), "an object's metadata"));
            pushText(headers, child->metaData);
        }
        // The children's digest takes in each child's name and both its digests, so renaming a
        // child changes it as well.
        pushText(hashed, child->name);
        hashed.insert(hashed.end(), childHashes.properties.begin(), childHashes.properties.end());
        hashed.insert(hashed.end(), childHashes.children.begin(), childHashes.children.end());
    }
    result.children = hashBytes(hashed);
    headers.insert(headers.end(), result.properties.begin(), result.properties.end());
    headers.insert(headers.end(), result.children.begin(), result.children.end());
    refs.push_back(out.writeData(headers));
    return out.writeGroup(refs);
}

// Call this once, after the last sample. The tree goes first because writing the headers is what
// fills the metadata table, which is serialized further down.
bool archiveWriter::close()
{
    metaDataTable table;
    hashes topHashes;
    const childRef topGroup = writeObject(*topObject, table, topHashes);

    // Each time sampling with the most samples a property of it holds, then its cycle and times.
    std::vector<std::size_t> maxSamples(timeSamplings.size(), 0);
    std::vector<const property*> pending;
    // Plain stacks instead of recursion; the visiting order does not matter, since only the
    // largest sample count per time sampling is kept.
    std::vector<const object*> objects{topObject.get()};
    while (!objects.empty()) {
        const object* o = objects.back();
        objects.pop_back();
        pending.push_back(o->props.get());
        for (const auto& child : o->children) {
            objects.push_back(child.get());
        }
    }
    while (!pending.empty()) {
        const property* p = pending.back();
        pending.pop_back();
        if (p->type != property::kind::compound) {
            maxSamples[p->sampling] = std::max(maxSamples[p->sampling], p->samples.size());
        }
        for (const auto& child : p->children) {
            pending.push_back(child.get());
        }
    }
    bytes samplings;
    // In index order, as property headers refer to them. A uniform sampling takes 4 + 8 + 4 + 8 =
    // 24 bytes.
    for (std::size_t i = 0; i < timeSamplings.size(); ++i) {
        pushUint32(samplings, checkedSize(maxSamples[i], "a property's sample list"));
        const auto cycle = asBytes(timeSamplings[i].timePerCycle);
        samplings.insert(samplings.end(), cycle.begin(), cycle.end());
        pushUint32(samplings, checkedSize(timeSamplings[i].times.size(), "a time sampling"));
        for (const double time : timeSamplings[i].times) {
            const auto t = asBytes(time);
            samplings.insert(samplings.end(), t.begin(), t.end());
        }
    }

    const std::vector<childRef> root{
        archiveVersion,
        libraryVersion,
        topGroup,
        out.writeData({reinterpret_cast<const std::uint8_t*>(archiveMetaData.data()), archiveMetaData.size()}),
        out.writeData(samplings),
        out.writeData(table.serialize()),
    };
    // The root group can be written only now, when the references to its six parts are known.
    return out.finish(out.writeGroup(root)) && out.good();
}

namespace {

const std::string kXformSchema = "AbcGeom_Xform_v3";
const std::string kPolyMeshSchema = "AbcGeom_PolyMesh_v1";
const std::string kGeomBase = "AbcGeom_GeomBase_v1";
const std::string kBox = metaDataText({{"interpretation", "box"}});

// The scope "fvr" means one value per face corner. The data type is fixed to float32_t, so this
// suits float32 properties alone. An empty source name leaves its entry out rather than writing a
// blank one.
std::string geomParamMetaData(const std::string& interpretation, int extent, const std::string& sourceName)
{
    std::map<std::string, std::string> entries{{"geoScope", "fvr"},
                                               {"interpretation", interpretation},
                                               {"isGeomParam", "true"},
                                               {"podExtent", std::to_string(extent)},
                                               {"podName", "float32_t"}};
    if (!sourceName.empty()) {
        entries["sourceName"] = sourceName;
    }
    return metaDataText(entries);
}

} // namespace

// The members are initialized in the order the class declares them, and each step uses an earlier
// one: the object, its compound, then the three properties. Keep that order when adding a member.
xformWriter::xformWriter(object& parent, const std::string& name, std::uint32_t sampling)
    : self(parent.addChild(name,
                           metaDataText({{"schema", kXformSchema}, {"schemaObjTitle", kXformSchema + ":.xform"}}))),
      xform(self.properties().addCompound(".xform", metaDataText({{"schema", kXformSchema}}))),
      inherits(xform.addScalar(".inherits", "", podType::boolean, 1, sampling)),
      ops(xform.addScalar(".ops", "", podType::uint8, 1, sampling)),
      vals(xform.addScalar(".vals", "", podType::float64, 3, sampling))
{
}

// All three properties gain one sample per call, so their counts stay equal. Repeated calls store
// no new data, and the headers mark the properties as constant.
void xformWriter::addIdentitySample()
{
    // A translation by zero, inheriting the parent's transform. An operation byte holds the
    // operation in its high four bits (0 scale, 1 translate, 2 rotate, 3 matrix) and a hint
    // for other programs in the low four.
    const std::uint8_t inherit = 1;
    const std::uint8_t translate = 1 << 4;
    const double zero[3] = {0.0, 0.0, 0.0};
    inherits.addSample(&inherit, 1);
    ops.addSample(&translate, 1);
    vals.addSample(zero, 1);
}

// The child bounds are not created here but on the first call of addChildBounds; the sampling is
// kept for that moment.
polyMeshWriter::polyMeshWriter(object& parent, const std::string& name, const std::string& uvSourceName,
                               std::uint32_t sampling)
    : self(parent.addChild(name, metaDataText({{"schema", kPolyMeshSchema},
                                               {"schemaBaseType", kGeomBase},
                                               {"schemaObjTitle", kPolyMeshSchema + ":.geom"}}))),
      geom(self.properties().addCompound(
          ".geom", metaDataText({{"schema", kPolyMeshSchema}, {"schemaBaseType", kGeomBase}}))),
      selfBounds(geom.addScalar(".selfBnds", kBox, podType::float64, 6, sampling)),
      positions(geom.addArray("P", metaDataText({{"interpretation", "point"}}), podType::float32, 3, sampling)),
      faceIndices(geom.addArray(".faceIndices", "", podType::int32, 1, sampling)),
      faceCounts(geom.addArray(".faceCounts", "", podType::int32, 1, sampling)),
      uvs(geom.addArray("uv", geomParamMetaData("vector", 2, uvSourceName), podType::float32, 2, sampling)),
      normals(geom.addArray("N", geomParamMetaData("normal", 3, ""), podType::float32, 3, sampling)),
      sampling(sampling)
{
}

// Spans are taken as they come: the caller must supply three floats per point and make UVs and
// normals match the face indices. Points (1, 5, 0) and (3, -2, 0) give the bounds 1, -2, 0, 3, 5,
// 0; without points the box stays all zeros.
void polyMeshWriter::addSample(const sample& values)
{
    std::array<double, 6> bounds{0, 0, 0, 0, 0, 0};
    const std::size_t points = values.positions.size() / 3;
    for (std::size_t i = 0; i < points; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            const double v = values.positions[3 * i + k];
            // The first point replaces the zeros; otherwise the box would always reach to the
            // origin.
            bounds[k] = i == 0 ? v : std::min(bounds[k], v);
            bounds[3 + k] = i == 0 ? v : std::max(bounds[3 + k], v);
        }
    }
    selfBounds.addSample(bounds.data(), 1);
    positions.addSample(values.positions.data(), points);
    faceIndices.addSample(values.faceIndices.data(), values.faceIndices.size());
    faceCounts.addSample(values.faceCounts.data(), values.faceCounts.size());
    // Counts are elements, not floats: 6 face indices come with 12 UV floats, which make 6
    // elements.
    uvs.addSample(values.uvs.data(), values.uvs.size() / 2);
    normals.addSample(values.normals.data(), values.normals.size() / 3);
}

void polyMeshWriter::addChildBounds(const std::array<double, 6>& box)
{
    // Created on demand, so a mesh that never calls this has no such property. Call it once per
    // mesh sample, as both use the same time sampling and a sample's time follows from its
    // position.
    if (childBounds == nullptr) {
        childBounds = &geom.addScalar(".childBnds", kBox, podType::float64, 6, sampling);
    }
    childBounds->addSample(box.data(), 1);
}

} // namespace abc
