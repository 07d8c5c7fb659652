#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ogawa_writer.h"

// Alembic scenes written on the Ogawa container: objects holding properties holding samples,
// and on top of them the two geometry schemas the exports need (Xform and PolyMesh).
//
// The archive's root group holds, in order: the archive version (int32, 0 for this layout), the
// library version (int32), the top object's group, the archive metadata, the time samplings and
// the table of metadata strings that headers name by index.
// An object's group holds its property compound, its children's groups and last a data block
// with the children's headers followed by two 16-byte hashes (properties, children).
// A compound's group holds its properties' groups and last a data block with their headers.
// A scalar property's group holds one data block per stored sample; an array property's two:
// the values and the dimensions (empty for the plain lists written here). Each sample's values
// follow a 16-byte digest of them, and equal samples are stored once.
// A property's samples fall at the times of one of the archive's time samplings; the first,
// index 0, is the default (sample i at i seconds).
namespace abc {

// Plain data types, numbered as the file stores them.
enum class podType : std::uint8_t {
    boolean = 0,
    uint8 = 1,
    int32 = 6,
    float32 = 10,
    float64 = 11,
};

std::size_t podSize(podType type);

using digest = std::array<std::uint8_t, 16>;
// MurmurHash3 (x64, 128 bits, seed 0) of the bytes.
digest hashBytes(std::span<const std::uint8_t> bytes);

// "key=value;key=value" with the keys in order, as headers store metadata.
std::string metaDataText(const std::map<std::string, std::string>& entries);

class archiveWriter;

// When the samples of a property fall: sample i at times[i % n] + (i / n) * timePerCycle for the
// n times of a cycle; one time and a step make a uniform sampling.
struct timeSampling {
    double timePerCycle = 1.0;
    std::vector<double> times{0.0};

    // Sample i at start + i * step.
    static timeSampling uniform(double start, double step) { return {step, {start}}; }
    bool operator==(const timeSampling&) const = default;
};

// A compound, scalar or array property. Samples go to the file as they are added; the
// property's header is written when the archive closes.
class property {
public:
    enum class kind : std::uint8_t { compound = 0, scalar = 1, array = 2 };

    property(archiveWriter& archive, kind type, std::string name, std::string metaData, podType pod,
             std::uint8_t extent, std::uint32_t sampling);
    property(const property&) = delete;
    property& operator=(const property&) = delete;

    // Properties of a compound, kept in the order they were made. A scalar or array samples at
    // the times of the archive's time sampling of that index (see archiveWriter::addTimeSampling).
    property& addCompound(const std::string& name, const std::string& metaData);
    property& addScalar(const std::string& name, const std::string& metaData, podType pod, std::uint8_t extent,
                        std::uint32_t sampling = 0);
    property& addArray(const std::string& name, const std::string& metaData, podType pod, std::uint8_t extent,
                       std::uint32_t sampling = 0);

    // Appends a sample of `count` elements of `extent` values each; a scalar takes one.
    void addSample(const void* values, std::size_t count);
    std::size_t sampleCount() const { return samples.size(); }

private:
    friend class archiveWriter;
    friend class object;
    struct sample {
        ogawaWriter::childRef values;
        digest key;
        std::uint64_t count;
    };
    // The first and the last sample that differ from the one before; (0, 0) when none does.
    std::pair<std::size_t, std::size_t> changedRange() const;

    archiveWriter& archive;
    kind type;
    std::string name;
    std::string metaData;
    podType pod;
    std::uint8_t extent;
    std::uint32_t sampling;
    std::vector<sample> samples;
    std::vector<std::unique_ptr<property>> children;
};

class object {
public:
    object(archiveWriter& archive, std::string name, std::string metaData);
    object(const object&) = delete;
    object& operator=(const object&) = delete;

    // Children keep the order they were made in. Names must be unique among siblings, not
    // empty and free of '/' (see isValidObjectName).
    object& addChild(const std::string& name, const std::string& metaData);
    // The object's own compound, holding its schema's properties.
    property& properties() { return *props; }
    const std::string& getName() const { return name; }

private:
    friend class archiveWriter;
    std::string name;
    std::string metaData;
    std::unique_ptr<property> props;
    std::vector<std::unique_ptr<object>> children;
};

// True for a name an object may carry: paths in a scene join names with '/'.
bool isValidObjectName(const std::string& name);

class archiveWriter {
public:
    // Starts an archive on `out`; `archiveMetaData` describes the whole scene.
    archiveWriter(ogawaWriter& out, std::string archiveMetaData);
    archiveWriter(const archiveWriter&) = delete;
    archiveWriter& operator=(const archiveWriter&) = delete;

    // The scene's top object (named "ABC"), parent of the objects written.
    object& top() { return *topObject; }
    // The index properties name the sampling by; an equal sampling added before keeps its index
    // (0 for the default).
    std::uint32_t addTimeSampling(const timeSampling& sampling);
    // Writes every header and the root, completing the file; false when a write failed
    // (then see ogawaWriter::error).
    bool close();

    ogawaWriter& output() { return out; }

private:
    friend class property;
    // The stored block of these sample bytes: written now, or the block of an equal sample.
    std::pair<ogawaWriter::childRef, digest> storeSample(std::span<const std::uint8_t> bytes);

    class metaDataTable;
    struct hashes {
        digest properties{};
        digest children{};
    };
    ogawaWriter::childRef writeObject(const object& item, metaDataTable& table, hashes& result);
    static void pushPropertyHeader(std::vector<std::uint8_t>& headers, const property& item, metaDataTable& table);
    ogawaWriter::childRef writeProperty(const property& item, metaDataTable& table, digest& result);

    ogawaWriter& out;
    std::string archiveMetaData;
    // Before the top object, whose properties check their sampling against it.
    std::vector<timeSampling> timeSamplings{timeSampling{}};
    std::unique_ptr<object> topObject;
    std::map<digest, ogawaWriter::childRef> storedSamples;
    ogawaWriter::childRef archiveVersion;
    ogawaWriter::childRef libraryVersion;
};

// An Xform object whose every sample is the identity, stored as a translation by (0, 0, 0).
class xformWriter {
public:
    xformWriter(object& parent, const std::string& name, std::uint32_t sampling = 0);
    void addIdentitySample();
    object& getObject() { return self; }

private:
    object& self;
    property& xform;
    property& inherits;
    property& ops;
    property& vals;
};

// A PolyMesh object with positions, faces, face-varying UVs and normals, and the bounds of
// its points and of its children.
class polyMeshWriter {
public:
    struct sample {
        std::span<const float> positions; // x, y, z per point
        std::span<const std::int32_t> faceIndices;
        std::span<const std::int32_t> faceCounts;
        std::span<const float> uvs; // u, v per face index
        std::span<const float> normals; // x, y, z per face index
    };

    // `uvSourceName` names the UV set for readers that keep several.
    polyMeshWriter(object& parent, const std::string& name, const std::string& uvSourceName,
                   std::uint32_t sampling = 0);
    // Also stores the bounds of the positions.
    void addSample(const sample& values);
    // The box holding the object's children, as min x, y, z then max x, y, z.
    void addChildBounds(const std::array<double, 6>& box);
    object& getObject() { return self; }

private:
    object& self;
    property& geom;
    property& selfBounds;
    property& positions;
    property& faceIndices;
    property& faceCounts;
    property& uvs;
    property& normals;
    property* childBounds = nullptr;
    std::uint32_t sampling;
};

} // namespace abc
