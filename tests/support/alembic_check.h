#pragma once

// An Alembic scene reader for tests, standing in for the format's own library, which Debian does
// not package. It decodes the Ogawa container and the archive laid on it as the format describes
// them, independently of our writer, and refuses what that library refuses: an unfinished file,
// an archive version other than 0, a header or block that runs past its end. Scalar and array
// samples come back with their times; Xform samples come back as the transform their operations
// make, and PolyMesh samples as plain lists. Anything out of place throws with the reason.
// Header-only; one reader per file, on one thread.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace abccheck {

// ---- The Ogawa container -------------------------------------------------------------------
// A 16-byte header ("Ogawa", a byte 0xff once the file is complete, the version 1 as two bytes,
// the uint64 offset of the root group), then groups and data blocks anywhere after it. A group
// is a uint64 count and that many uint64 child offsets; a data block a uint64 size and its
// bytes. A child offset with its top bit set names data, and offset 0 an empty group or block.
// Numbers are little-endian.
class ogawa {
public:
    static constexpr std::uint64_t kData = std::uint64_t(1) << 63;

    explicit ogawa(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw std::runtime_error("cannot open " + path);
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.size() < 16 || std::memcmp(bytes.data(), "Ogawa", 5) != 0) {
            throw std::runtime_error("not an Ogawa file");
        }
        if (bytes[5] != 0xff) {
            throw std::runtime_error("the file was never finished (it is not frozen)");
        }
        if ((unsigned(bytes[6]) << 8 | bytes[7]) != 1) {
            throw std::runtime_error("Ogawa version " + std::to_string(unsigned(bytes[6]) << 8 | bytes[7]));
        }
    }

    std::uint64_t root() const { return number(8, 8); }

    std::vector<std::uint64_t> children(std::uint64_t group) const
    {
        if (group & kData) {
            throw std::runtime_error("a data block where a group belongs");
        }
        if (group == 0) {
            return {};
        }
        const std::uint64_t count = number(group, 8);
        if (count > (bytes.size() - group - 8) / 8) {
            throw std::runtime_error("a group of " + std::to_string(count) + " runs past the file");
        }
        std::vector<std::uint64_t> out;
        for (std::uint64_t i = 0; i < count; ++i) {
            out.push_back(number(group + 8 + 8 * i, 8));
        }
        return out;
    }

    std::span<const std::uint8_t> data(std::uint64_t block) const
    {
        if (!(block & kData)) {
            throw std::runtime_error("a group where a data block belongs");
        }
        const std::uint64_t at = block & ~kData;
        if (at == 0) {
            return {};
        }
        const std::uint64_t size = number(at, 8);
        if (size > bytes.size() - at - 8) {
            throw std::runtime_error("a data block of " + std::to_string(size) + " bytes runs past the file");
        }
        return {bytes.data() + at + 8, size};
    }

    std::uint64_t number(std::uint64_t at, unsigned width) const
    {
        if (at > bytes.size() || width > bytes.size() - at) {
            throw std::runtime_error("offset " + std::to_string(at) + " lies past the file");
        }
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i) {
            v |= std::uint64_t(bytes[at + i]) << (8 * i);
        }
        return v;
    }

    std::vector<std::uint8_t> bytes;
};

// Reads little-endian fields off a block in order.
struct fields {
    std::span<const std::uint8_t> block;
    std::size_t at = 0;

    bool done() const { return at == block.size(); }
    std::uint64_t next(std::size_t width)
    {
        if (width > block.size() - at) {
            throw std::runtime_error("a header runs past its block");
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) {
            v |= std::uint64_t(block[at + i]) << (8 * i);
        }
        at += width;
        return v;
    }
    double nextDouble()
    {
        const std::uint64_t bits = next(8);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string text(std::size_t size)
    {
        if (size > block.size() - at) {
            throw std::runtime_error("a name runs past its block");
        }
        std::string s(reinterpret_cast<const char*>(block.data()) + at, size);
        at += size;
        return s;
    }
};

// ---- The archive ---------------------------------------------------------------------------

// "key=value;key=value" as a map.
inline std::map<std::string, std::string> parseMetaData(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find(';', from);
        end = end == std::string::npos ? text.size() : end;
        const std::string entry = text.substr(from, end - from);
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) {
            throw std::runtime_error("metadata entry without '=': " + entry);
        }
        out[entry.substr(0, eq)] = entry.substr(eq + 1);
        from = end + 1;
    }
    return out;
}

// Sizes of the plain data types by their number in a property header.
inline std::size_t podBytes(int pod)
{
    static const std::array<int, 12> sizes{1, 1, 1, 2, 2, 4, 4, 8, 8, 2, 4, 8};
    if (pod < 0 || pod >= int(sizes.size())) {
        throw std::runtime_error("data type " + std::to_string(pod) + " is not a plain number");
    }
    return std::size_t(sizes[std::size_t(pod)]);
}

struct sampleTimes {
    std::uint32_t maxSamples = 0;
    double timePerCycle = 0.0;
    std::vector<double> times;

    double timeOf(std::uint32_t sample) const
    {
        const std::size_t n = times.size();
        return times[sample % n] + double(sample / n) * timePerCycle;
    }
};

struct property {
    enum kind { compound, scalar, array };
    kind type = compound;
    bool scalarLike = false; // an array whose every sample holds one element
    bool homogenous = false; // an array whose samples all hold as many elements
    int pod = 0;
    int extent = 0;
    std::uint32_t samples = 0;
    // Samples before firstChanged equal sample 0, and those after lastChanged equal it; 0 and 0
    // when every sample equals sample 0.
    std::uint32_t firstChanged = 0;
    std::uint32_t lastChanged = 0;
    std::uint32_t timeSampling = 0;
    std::string name;
    std::string metaData;
    std::uint64_t group = 0;
    std::vector<property> properties;

    const property& operator[](const std::string& child) const
    {
        for (const property& p : properties) {
            if (p.name == child) {
                return p;
            }
        }
        throw std::runtime_error("no property \"" + child + "\" in \"" + name + "\"");
    }
    bool has(const std::string& child) const
    {
        for (const property& p : properties) {
            if (p.name == child) {
                return true;
            }
        }
        return false;
    }
};

struct object {
    std::string name;
    std::string metaData;
    property properties;
    std::vector<object> children;

    const object& operator[](const std::string& child) const
    {
        for (const object& o : children) {
            if (o.name == child) {
                return o;
            }
        }
        throw std::runtime_error("no object \"" + child + "\" under \"" + name + "\"");
    }
};

// The archive's root group holds its version, the library version that wrote it, the top
// object, the archive's metadata, the time samplings and the metadata strings that headers
// name by number (1 up; 0 is the empty string).
class archive {
public:
    explicit archive(const std::string& path) : file(path)
    {
        const std::vector<std::uint64_t> root = file.children(file.root());
        if (root.size() < 6) {
            throw std::runtime_error("the root group holds " + std::to_string(root.size()) + " children, not 6");
        }
        fields version{file.data(root[0])};
        const auto v = std::int32_t(version.next(4));
        if (v != 0) {
            throw std::runtime_error("Unsupported file version detected: " + std::to_string(v));
        }
        libraryVersion = std::int32_t(fields{file.data(root[1])}.next(4));
        const auto meta = file.data(root[3]);
        metaData = parseMetaData(std::string(meta.begin(), meta.end()));

        fields samplings{file.data(root[4])};
        while (!samplings.done()) {
            sampleTimes& ts = timeSamplings.emplace_back();
            ts.maxSamples = std::uint32_t(samplings.next(4));
            ts.timePerCycle = samplings.nextDouble();
            const std::uint64_t n = samplings.next(4);
            for (std::uint64_t i = 0; i < n; ++i) {
                ts.times.push_back(samplings.nextDouble());
            }
            if (ts.times.empty()) {
                throw std::runtime_error("a time sampling without times");
            }
        }
        if (timeSamplings.empty()) {
            throw std::runtime_error("no time sampling, not even the default");
        }

        fields table{file.data(root[5])};
        strings.push_back("");
        while (!table.done()) {
            strings.push_back(table.text(table.next(1)));
        }

        top.name = "ABC";
        readObject(root[2], top);
    }

    // The values of a scalar's or array's sample, as the numbers of type T.
    template <class T>
    std::vector<T> values(const property& p, std::uint32_t sample) const
    {
        const std::span<const std::uint8_t> bytes = sampleBytes(p, sample);
        if (sizeof(T) != podBytes(p.pod)) {
            throw std::runtime_error("\"" + p.name + "\" holds numbers of " + std::to_string(podBytes(p.pod)) +
                                     " bytes");
        }
        std::vector<T> out(bytes.size() / sizeof(T));
        if (!out.empty()) {
            std::memcpy(out.data(), bytes.data(), bytes.size());
        }
        return out;
    }

    // The number of data blocks that store a property's samples (two per array sample).
    std::size_t storedBlocks(const property& p) const { return file.children(p.group).size(); }
    // The offsets of those blocks, equal where two samples share one.
    std::vector<std::uint64_t> blocks(const property& p) const { return file.children(p.group); }

    double timeOf(const property& p, std::uint32_t sample) const
    {
        return timeSamplings.at(p.timeSampling).timeOf(sample);
    }

    std::int32_t libraryVersion = 0;
    std::map<std::string, std::string> metaData;
    std::vector<sampleTimes> timeSamplings;
    object top;

private:
    // An object's group: its properties' compound, one group per child, and a data block of the
    // children's headers (name, metadata) ending in two 16-byte hashes.
    void readObject(std::uint64_t group, object& into)
    {
        const std::vector<std::uint64_t> parts = file.children(group);
        if (parts.empty()) {
            throw std::runtime_error("object \"" + into.name + "\" has no headers block");
        }
        into.properties.group = parts.front();
        readCompound(into.properties);
        const std::span<const std::uint8_t> headers = file.data(parts.back());
        if (headers.size() < 32) {
            throw std::runtime_error("object \"" + into.name + "\" lacks its hashes");
        }
        fields f{headers.first(headers.size() - 32)};
        while (!f.done()) {
            object& child = into.children.emplace_back();
            child.name = f.text(f.next(4));
            const std::uint64_t index = f.next(1);
            child.metaData = index == 0xff ? f.text(f.next(4)) : string(index);
        }
        if (into.children.size() + 2 != parts.size()) {
            throw std::runtime_error("object \"" + into.name + "\" names " + std::to_string(into.children.size()) +
                                     " children and holds " + std::to_string(parts.size() - 2));
        }
        for (std::size_t i = 0; i < into.children.size(); ++i) {
            readObject(parts[i + 1], into.children[i]);
        }
    }

    // A compound's group: one group per property, then a data block of their headers. A header
    // starts with a 32-bit word: bits 0-1 the kind (0 compound, 1 scalar, 2 array, 3 array of
    // one element a sample), 2-3 the width of the counts that follow (1, 2 or 4 bytes), 4-7 the
    // data type, 8 a time sampling other than 0, 9 explicit first and last changed samples,
    // 10 homogenous, 11 no sample differs from the first, 12-19 the extent, 20-27 the metadata
    // string's number (255: written in the header).
    void readCompound(property& into)
    {
        const std::vector<std::uint64_t> parts = file.children(into.group);
        if (parts.empty()) {
            return;
        }
        fields f{file.data(parts.back())};
        while (!f.done()) {
            property& p = into.properties.emplace_back();
            const auto info = std::uint32_t(f.next(4));
            const std::uint32_t hint = (info >> 2) & 3;
            if (hint == 3) {
                throw std::runtime_error("a count width of hint 3");
            }
            const std::size_t width = std::size_t(1) << hint;
            const std::uint32_t kindBits = info & 3;
            p.type = kindBits == 0 ? property::compound : kindBits == 1 ? property::scalar : property::array;
            const std::uint64_t metaIndex = (info >> 20) & 0xff;
            if (p.type != property::compound) {
                p.scalarLike = kindBits != 2;
                p.pod = int((info >> 4) & 0xf);
                p.extent = int((info >> 12) & 0xff);
                p.homogenous = (info & 0x400) != 0;
                p.samples = std::uint32_t(f.next(width));
                if (info & 0x200) {
                    p.firstChanged = std::uint32_t(f.next(width));
                    p.lastChanged = std::uint32_t(f.next(width));
                } else if (info & 0x800) {
                    p.firstChanged = p.lastChanged = 0;
                } else {
                    p.firstChanged = p.samples > 1 ? 1 : 0;
                    p.lastChanged = p.samples > 1 ? p.samples - 1 : 0;
                }
                if (info & 0x100) {
                    p.timeSampling = std::uint32_t(f.next(width));
                }
                if (p.timeSampling >= timeSamplings.size()) {
                    throw std::runtime_error("\"" + p.name + "\" names time sampling " +
                                             std::to_string(p.timeSampling));
                }
                if (p.firstChanged > p.lastChanged || (p.samples > 0 && p.lastChanged >= p.samples)) {
                    throw std::runtime_error("changed samples out of range");
                }
            }
            p.name = f.text(f.next(width));
            p.metaData = metaIndex == 0xff ? f.text(f.next(width)) : string(metaIndex);
        }
        if (into.properties.size() + 1 != parts.size()) {
            throw std::runtime_error("compound \"" + into.name + "\" has " + std::to_string(into.properties.size()) +
                                     " headers for " + std::to_string(parts.size() - 1) + " properties");
        }
        for (std::size_t i = 0; i < into.properties.size(); ++i) {
            into.properties[i].group = parts[i];
            if (into.properties[i].type == property::compound) {
                readCompound(into.properties[i]);
            }
        }
    }

    const std::string& string(std::uint64_t index) const
    {
        if (index >= strings.size()) {
            throw std::runtime_error("metadata string " + std::to_string(index) + " is not in the table");
        }
        return strings[index];
    }

    // A sample's stored values after their 16-byte key. Sample 0 is stored first, then those
    // from firstChanged to lastChanged; an array sample is a values block and a block of its
    // dimensions (none for a plain list).
    std::span<const std::uint8_t> sampleBytes(const property& p, std::uint32_t sample) const
    {
        if (p.type == property::compound || sample >= p.samples) {
            throw std::runtime_error("\"" + p.name + "\" has no sample " + std::to_string(sample));
        }
        std::uint32_t stored = 0;
        if (p.firstChanged > 0 && sample >= p.firstChanged) {
            stored = std::min(sample, p.lastChanged) - p.firstChanged + 1;
        }
        const std::size_t per = p.type == property::array ? 2 : 1;
        const std::vector<std::uint64_t> parts = file.children(p.group);
        if (per * (stored + 1) > parts.size()) {
            throw std::runtime_error("\"" + p.name + "\" stores too few samples");
        }
        std::span<const std::uint8_t> bytes = file.data(parts[per * stored]);
        const std::size_t element = podBytes(p.pod) * std::size_t(p.extent);
        if (bytes.empty()) {
            if (p.type == property::scalar) {
                throw std::runtime_error("scalar \"" + p.name + "\" has an empty sample");
            }
            return bytes;
        }
        if (bytes.size() < 16 || element == 0 || (bytes.size() - 16) % element != 0) {
            throw std::runtime_error("\"" + p.name + "\" has a sample of " + std::to_string(bytes.size()) + " bytes");
        }
        bytes = bytes.subspan(16);
        const std::size_t count = bytes.size() / element;
        if (p.type == property::scalar && count != 1) {
            throw std::runtime_error("scalar \"" + p.name + "\" holds " + std::to_string(count) + " values");
        }
        if (p.type == property::array) {
            const std::span<const std::uint8_t> dims = file.data(parts[per * stored + 1]);
            if (!dims.empty()) {
                fields d{dims};
                std::uint64_t product = 1;
                while (!d.done()) {
                    product *= d.next(8);
                }
                if (product != count) {
                    throw std::runtime_error("\"" + p.name + "\" dimensions do not match its values");
                }
            }
            if (p.scalarLike && count != 1) {
                throw std::runtime_error("\"" + p.name + "\" is marked one element a sample but holds more");
            }
        }
        return bytes;
    }

    ogawa file;
    std::vector<std::string> strings;
};

// ---- The geometry schemas ------------------------------------------------------------------

using matrix = std::array<std::array<double, 4>, 4>;

inline matrix identity()
{
    matrix m{};
    for (int i = 0; i < 4; ++i) {
        m[i][i] = 1.0;
    }
    return m;
}

inline matrix multiply(const matrix& a, const matrix& b)
{
    matrix m{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 4; ++k) {
                m[r][c] += a[r][k] * b[k][c];
            }
        }
    }
    return m;
}

// A rotation by degrees about a unit axis, for column vectors.
inline matrix rotation(double x, double y, double z, double degrees)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0.0) {
        throw std::runtime_error("a rotation about no axis");
    }
    x /= len;
    y /= len;
    z /= len;
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double t = 1.0 - c;
    matrix m = identity();
    m[0] = {t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0};
    m[1] = {t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0};
    m[2] = {t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0};
    return m;
}

// An Xform's sample as the matrix of its operations, for column vectors: each operation byte
// holds its kind in the high four bits (0 scale, 1 translate, 2 rotate about an axis, 3 a whole
// matrix, 4-6 rotate about x, y or z) and takes its values in order from ".vals" (3, 3, 4, 16
// and 1 of them).
inline matrix xformMatrix(const archive& scene, const object& xform, std::uint32_t sample)
{
    const property& x = xform.properties[".xform"];
    if (!x.has(".ops")) {
        return identity();
    }
    const std::vector<std::uint8_t> ops = scene.values<std::uint8_t>(x[".ops"], sample);
    const std::vector<double> vals = x.has(".vals") ? scene.values<double>(x[".vals"], sample) : std::vector<double>{};
    std::size_t at = 0;
    auto take = [&](std::size_t n) {
        if (at + n > vals.size()) {
            throw std::runtime_error("the operations need more values than \".vals\" holds");
        }
        at += n;
        return vals.data() + at - n;
    };
    matrix m = identity();
    for (const std::uint8_t op : ops) {
        matrix step = identity();
        switch (op >> 4) {
        case 0: {
            const double* v = take(3);
            for (int i = 0; i < 3; ++i) {
                step[i][i] = v[i];
            }
            break;
        }
        case 1: {
            const double* v = take(3);
            for (int i = 0; i < 3; ++i) {
                step[i][3] = v[i];
            }
            break;
        }
        case 2: {
            const double* v = take(4);
            step = rotation(v[0], v[1], v[2], v[3]);
            break;
        }
        case 3: {
            const double* v = take(16);
            // Stored row by row for row vectors: transposed for column vectors.
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < 4; ++c) {
                    step[c][r] = v[4 * r + c];
                }
            }
            break;
        }
        case 4:
        case 5:
        case 6: {
            const double* v = take(1);
            step = rotation(op >> 4 == 4, op >> 4 == 5, op >> 4 == 6, v[0]);
            break;
        }
        default:
            throw std::runtime_error("transform operation " + std::to_string(op >> 4));
        }
        m = multiply(m, step);
    }
    if (at != vals.size()) {
        throw std::runtime_error("\".vals\" holds values no operation takes");
    }
    return m;
}

// A PolyMesh's sample as plain lists. The "uv" and "N" parameters may be stored as a list or as
// a compound of ".vals" and ".indices" into them; both come back as one value per face corner
// when their scope is "fvr".
struct meshSample {
    std::vector<float> positions; // x, y, z a point
    std::vector<std::int32_t> faceIndices;
    std::vector<std::int32_t> faceCounts;
    std::vector<float> uvs;
    std::vector<float> normals;
    std::array<double, 6> selfBounds{};
    double time = 0.0;
};

inline std::vector<float> geomParam(const archive& scene, const property& geom, const std::string& name,
                                    std::uint32_t sample, std::size_t extent)
{
    if (!geom.has(name)) {
        return {};
    }
    const property& p = geom[name];
    if (parseMetaData(p.metaData)["isGeomParam"] != "true") {
        throw std::runtime_error("\"" + name + "\" is not marked a geometry parameter");
    }
    if (p.type != property::compound) {
        return scene.values<float>(p, sample);
    }
    const std::vector<float> vals = scene.values<float>(p[".vals"], sample);
    if (!p.has(".indices")) {
        return vals;
    }
    std::vector<float> out;
    for (const std::uint32_t i : scene.values<std::uint32_t>(p[".indices"], sample)) {
        if (extent * (i + 1) > vals.size()) {
            throw std::runtime_error("\"" + name + "\" index past its values");
        }
        out.insert(out.end(), vals.begin() + extent * i, vals.begin() + extent * (i + 1));
    }
    return out;
}

inline meshSample polyMesh(const archive& scene, const object& mesh, std::uint32_t sample)
{
    if (parseMetaData(mesh.metaData)["schema"] != "AbcGeom_PolyMesh_v1") {
        throw std::runtime_error("\"" + mesh.name + "\" is not a PolyMesh");
    }
    const property& geom = mesh.properties[".geom"];
    meshSample out;
    out.positions = scene.values<float>(geom["P"], sample);
    out.faceIndices = scene.values<std::int32_t>(geom[".faceIndices"], sample);
    out.faceCounts = scene.values<std::int32_t>(geom[".faceCounts"], sample);
    out.uvs = geomParam(scene, geom, "uv", sample, 2);
    out.normals = geomParam(scene, geom, "N", sample, 3);
    const std::vector<double> bounds = scene.values<double>(geom[".selfBnds"], sample);
    if (bounds.size() != 6) {
        throw std::runtime_error("bounds of " + std::to_string(bounds.size()) + " values");
    }
    std::copy(bounds.begin(), bounds.end(), out.selfBounds.begin());
    out.time = scene.timeOf(geom["P"], sample);

    // The faces must add up to the indices, and the indices name points.
    std::int64_t corners = 0;
    for (const std::int32_t n : out.faceCounts) {
        corners += n;
    }
    if (corners != std::int64_t(out.faceIndices.size())) {
        throw std::runtime_error("face counts add to " + std::to_string(corners) + " of " +
                                 std::to_string(out.faceIndices.size()) + " indices");
    }
    for (const std::int32_t i : out.faceIndices) {
        if (i < 0 || std::size_t(i) >= out.positions.size() / 3) {
            throw std::runtime_error("face index " + std::to_string(i) + " names no point");
        }
    }
    return out;
}

} // namespace abccheck
