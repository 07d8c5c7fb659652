/*
 * Draws a list of objects, each with the GL program of its kind, and answers whether a viewport
 * point hits a given object. Drawing starts in Simple3DManager::resize, which makes the object's
 * program current, records its kind, loads the uniforms and calls draw; draw reads the recorded
 * kind back through currentProgram and modelMatrixUniform, so it expects to be called from that
 * loop. Picking runs on the CPU: pick takes the object's bounds into camera space, and unproject
 * turns the viewport point into candidate points there. Both paths build on modelMatrix,
 * getCameraMatrix and getProjectionMatrix, so picking follows the same placement as drawing.
 */
#include "render/preview/simple3d.h"

#include "render/preview/simple3d_shaders.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Simple3D {

namespace {

// A singular matrix, such as a model scaled by zero on one axis, has no inverse and would divide
// by zero, so zeros are returned in its place. Only an exact zero determinant takes that path; a
// nearly flat matrix is still inverted, with very large entries.
glm::mat4 invertedOrZero(const glm::mat4& m)
{
    if (glm::determinant(m) == 0.0f)
        return glm::mat4(0.0f);
    return glm::inverse(m);
}

bool hasNaN(const glm::vec3& p)
{
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
}

// Both ends count as inside: a mesh lying in one plane has lo equal to hi on that axis, where a
// strict comparison could never hold.
bool inBounds(const glm::vec3& p, const glm::vec3& lo, const glm::vec3& hi)
{
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// A negative location is skipped, so a caller may offer a uniform that the current program does
// not have.
void setUniform4(int location, const glm::vec4& v)
{
    if (location >= 0)
        glUniform4fv(location, 1, glm::value_ptr(v));
}

// Ten depths through the camera-space bounds, nearest first; true when inside answers so
// for the point under (x, y) at one of them.
template <typename Inside>
bool sampleDepths(Simple3DManager& manager, const std::pair<glm::vec3, glm::vec3>& bounds, float x, float y,
                  int width, int height, Inside&& inside)
{
    const auto& [lo, hi] = bounds;
    for (int i = 0; i <= 9; ++i) {
        // Dividing by 9 puts the first sample on lo.z and the tenth on hi.z: bounds from -70 to
        // -61 give -70, -69 and so on up to -61. The order does not change the answer, since one
        // hit is enough.
        const float depth = lo.z + float(i) * (hi.z - lo.z) / 9.0f;
        if (inside(manager.unproject(false, x, y, depth, width, height)))
            return true;
    }
    return false;
}

} // namespace

// Objects

Simple3DObject::Simple3DObject() = default;

void Simple3DObject::draw(Simple3DManager&) {}

bool Simple3DObject::pick(Simple3DManager&, float, float, int, int)
{
    return false;
}

glm::mat4 Simple3DObject::modelMatrix() const
{
    if (useModelOverride)
        return modelOverride;
    // Each call multiplies on the right, so a vertex meets them in reverse: scale first, then the
    // turns about z, x and y, and the translation last. placeBetween computes its angles for this
    // order.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m = glm::rotate(m, glm::radians(rotation.y), glm::vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(rotation.x), glm::vec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(rotation.z), glm::vec3(0, 0, 1));
    return glm::scale(m, scale);
}

// Writes position, scale and rotation, which modelMatrix ignores while useModelOverride is set.
// The shape's x axis becomes the line from a to b; length is halved because a unit shape spans -1
// to 1, while thickness is used whole, as the half-width across.
void Simple3DObject::placeBetween(const glm::vec3& a, const glm::vec3& b, float thickness)
{
    const glm::vec3 d = b - a;
    const float length = glm::length(d);
    position = (a + b) * 0.5f;
    scale = glm::vec3(length * 0.5f, thickness, thickness);
    // Points that coincide give a round blob rather than undefined angles.
    if (length <= 0.0f) {
        rotation = glm::vec3(0.0f);
        return;
    }
    // The z turn lifts the x axis to the slope of d, and the y turn then swings it to d's heading.
    // From (0, 0, 0) to (0, 4, 0) the slope is 90 - acos(1) = 90 degrees and the heading 0. The
    // clamp keeps a ratio that rounding pushed just past 1 from making acos return NaN.
    rotation = glm::vec3(0.0f, -glm::degrees(std::atan2(d.z, d.x)),
                         90.0f - glm::degrees(std::acos(std::clamp(d.y / length, -1.0f, 1.0f))));
}

// The size is recomputed from vertexCount on each call, with a negative count taken as zero, so
// the array fits the vertices even if it was resized elsewhere.
void Simple3DObject::fillColours()
{
    colours.resize(size_t(std::max(vertexCount, 0)) * 4);
    for (size_t i = 0; i + 3 < colours.size(); i += 4) {
        colours[i] = colour.r;
        colours[i + 1] = colour.g;
        colours[i + 2] = colour.b;
        colours[i + 3] = colour.a;
    }
}

std::pair<glm::vec3, glm::vec3> Simple3DObject::transformedBounds(Simple3DManager& manager,
                                                                  const std::vector<float>& points,
                                                                  bool modelOnly) const
{
    const glm::mat4 m = modelOnly ? modelMatrix() : manager.getCameraMatrix() * modelMatrix();
    // Starting inside out lets the first usable point set both corners. With no usable point the
    // box stays inverted, the depths sampled from it come out as NaN, and a mesh pick then answers
    // false.
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const glm::vec3 p(points[i], points[i + 1], points[i + 2]);
        // One NaN component would spread to all three through the matrix product, so the point is
        // dropped before it.
        if (hasNaN(p))
            continue;
        const glm::vec3 q = glm::vec3(m * glm::vec4(p, 1.0f));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    return {lo, hi};
}

void Simple3DObject::bindAttribute(const glProgram& program, const char* name, const glBuffer& buffer,
                                   int components) const
{
    glVertexArray::attach(program.attribute(name), buffer, components);
}

void Simple3DObject::setModelMatrix(Simple3DManager& manager) const
{
    const int location = manager.modelMatrixUniform();
    if (location >= 0) {
        const glm::mat4 m = modelMatrix();
        glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
    }
}

// Sphere

Simple3DSphere::Simple3DSphere(const glm::vec4& c)
{
    colour = c;
    std::vector<float> normals, uvs;
    for (int r = 0; r <= kRings; ++r) {
        const float phi = float(M_PI) * float(r) / float(kRings);
        // The last column repeats the first one's positions so that u can reach 1 there; sharing
        // vertices would run the whole texture backwards across the final section. This gives 13 *
        // 19 = 247 vertices.
        for (int s = 0; s <= kSections; ++s) {
            const float theta = 2.0f * float(M_PI) * float(s) / float(kSections);
            normals.insert(normals.end(), {std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)});
            uvs.insert(uvs.end(), {float(s) / float(kSections), 1.0f - float(r) / float(kRings)});
        }
    }
    std::vector<uint32_t> indices;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSections; ++s) {
            // A row holds kSections + 1 = 19 vertices, so b lies directly below a on the next
            // ring. For r = 1, s = 2, a is 21 and b is 40, and the quad splits into (21, 40, 22)
            // and (22, 40, 41).
            const uint32_t a = uint32_t(r * (kSections + 1) + s), b = a + uint32_t(kSections + 1);
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    vertexCount = int32_t(normals.size() / 3);
    indexCount = int32_t(indices.size());
    // The element buffer binding is part of the bound vertex array's state, so this array is bound
    // before the index upload and released at the end.
    vertexArray.bind();
    // Radius 1: positions are the normals.
    positionBuffer.upload(normals.data(), normals.size() * sizeof(float), true);
    normalBuffer.upload(normals.data(), normals.size() * sizeof(float), true);
    uvBuffer.upload(uvs.data(), uvs.size() * sizeof(float), true);
    indexBuffer.upload(indices.data(), indices.size() * sizeof(uint32_t), true);
    fillColours();
    colourBuffer.upload(colours.data(), colours.size() * sizeof(float), false);
    glBindVertexArray(0);
}

void Simple3DSphere::draw(Simple3DManager& manager)
{
    const glProgram& program = manager.currentProgram();
    vertexArray.bind();
    bindAttribute(program, "Position", positionBuffer, 3);
    bindAttribute(program, "Normal", normalBuffer, 3);
    // Refilled on every draw, so a change to colour shows in the next frame, and values written
    // straight into colours are overwritten.
    fillColours();
    colourBuffer.upload(colours.data(), colours.size() * sizeof(float), false);
    bindAttribute(program, "Color", colourBuffer, 4);
    setModelMatrix(manager);
    setUniform4(program.uniform("AmbientColor"), ambient);
    indexBuffer.bind();
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    checkGLError("draw sphere");
}

bool Simple3DSphere::pick(Simple3DManager& manager, float x, float y, int width, int height)
{
    const auto bounds = transformedBounds(manager, {-1, -1, -1, 1, 1, 1}, false);
    // Leads from camera space through the scene to the object's own space. There the sphere has
    // radius 1 whatever its scale and rotation, so one length test also serves for stretched
    // ellipsoids.
    const glm::mat4 back = invertedOrZero(modelMatrix()) * invertedOrZero(manager.getCameraMatrix());
    return sampleDepths(manager, bounds, x, y, width, height,
                        [&](const glm::vec3& w) { return glm::length(glm::vec3(back * glm::vec4(w, 1.0f))) <= 1.0f; });
}

// Mesh

Simple3DMesh::Simple3DMesh(const glm::vec4& c, int32_t count, const uint32_t* list, int32_t listCount)
{
    colour = c;
    vertexCount = std::max(count, 0);
    indexCount = std::max(listCount, 0);
    // The list is copied, so the caller keeps ownership of its array. It must hold listCount
    // entries, each below count, because they go to glDrawElements unchanged.
    indices.assign(list, list + indexCount);
    // Both alternative lists start equal to the main one, so turning on useCustomIndices alone
    // changes nothing on screen.
    customIndices = wireIndices = indices;
    positions.assign(size_t(vertexCount) * 3, 0.0f);
    uvs.assign(size_t(vertexCount) * 2, 0.0f);
    normals.resize(size_t(vertexCount) * 3);
    for (size_t i = 0; i < normals.size(); i += 3) {
        normals[i] = normals[i + 1] = 0.0f;
        normals[i + 2] = 1.0f;
    }
    vertexAmbients.assign(size_t(vertexCount) * 4, 0.0f);
    fillColours();
    wireColours = colours;
    vertexArray.bind();
    positionBuffer.upload(positions.data(), positions.size() * sizeof(float), false);
    uvBuffer.upload(uvs.data(), uvs.size() * sizeof(float), false);
    normalBuffer.upload(normals.data(), normals.size() * sizeof(float), false);
    colourBuffer.upload(colours.data(), colours.size() * sizeof(float), false);
    ambientBuffer.upload(vertexAmbients.data(), vertexAmbients.size() * sizeof(float), false);
    indexBuffer.upload(indices.data(), indices.size() * sizeof(uint32_t), true);
    glBindVertexArray(0);
}

// Never changes the length: a shorter input leaves the remaining vertices where they were, and
// surplus values are ignored.
void Simple3DMesh::setPositions(const std::vector<float>& values)
{
    std::copy_n(values.begin(), std::min(values.size(), positions.size()), positions.begin());
}

void Simple3DMesh::setUVs(const std::vector<float>& values)
{
    std::copy_n(values.begin(), std::min(values.size(), uvs.size()), uvs.begin());
}

namespace {

// Unlike setPositions, a short input is padded with zeros: 9 normal floats for 4 vertices leave
// the fourth normal at (0, 0, 0). values must not be target itself, which is zeroed before the
// copy.
void copySized(std::vector<float>& target, const std::vector<float>& values, size_t size)
{
    target.assign(size, 0.0f);
    std::copy_n(values.begin(), std::min(values.size(), size), target.begin());
}

} // namespace

void Simple3DMesh::setNormals(const std::vector<float>& values)
{
    copySized(normals, values, size_t(vertexCount) * 3);
}

// On a mesh with vertices, even an empty input leaves a full array of zeros, which vertexColours
// still prefers over colour. Use clearCustomColours to go back to the single colour.
void Simple3DMesh::setCustomColours(const std::vector<float>& values)
{
    copySized(customColours, values, size_t(vertexCount) * 4);
}

void Simple3DMesh::setVertexAmbients(const std::vector<float>& values)
{
    copySized(vertexAmbients, values, size_t(vertexCount) * 4);
}

// The constructor copies the starting colour here, and later changes to colour do not reach the
// wire, so it has to be set separately.
void Simple3DMesh::setWireColour(const glm::vec4& c)
{
    wireColours.resize(size_t(vertexCount) * 4);
    for (size_t i = 0; i + 3 < wireColours.size(); i += 4) {
        wireColours[i] = c.r;
        wireColours[i + 1] = c.g;
        wireColours[i + 2] = c.b;
        wireColours[i + 3] = c.a;
    }
}

void Simple3DMesh::setTextureImage(Simple3DManager&, const unsigned char* pixels, int width, int height, int unit)
{
    // Checked before either texture is touched, so a rejected size leaves the old image in place.
    // Zero passes.
    if (width < 0 || height < 0)
        throw std::invalid_argument("Negative size value");
    (unit == 0 ? colourTexture : bumpTexture).upload(pixels, width, height);
}

const std::vector<float>& Simple3DMesh::vertexColours()
{
    if (!customColours.empty())
        return customColours;
    fillColours();
    return colours;
}

// Lists are told apart by address, so an equal copy still counts as custom. The plain path only
// binds the buffer, so edits made to indices after construction are not uploaded by it; vary the
// triangles through customIndices.
void Simple3DMesh::drawIndices(const std::vector<uint32_t>& list)
{
    // Custom lists go up when drawn; the constructor's list is back in the buffer afterwards.
    if (&list != &indices)
        indexBuffer.upload(list.data(), list.size() * sizeof(uint32_t), false);
    else
        indexBuffer.bind();
    glDrawElements(GL_TRIANGLES, GLsizei(list.size()), GL_UNSIGNED_INT, nullptr);
    if (&list != &indices)
        indexBuffer.upload(indices.data(), indices.size() * sizeof(uint32_t), true);
}

void Simple3DMesh::draw(Simple3DManager& manager)
{
    const glProgram& program = manager.currentProgram();
    const auto upload = [&](glBuffer& buffer, const std::vector<float>& values, const char* attribute, int components) {
        buffer.upload(values.data(), values.size() * sizeof(float), false);
        bindAttribute(program, attribute, buffer, components);
    };
    const auto uploadNormals = [&] {
        if (!normals.empty())
            upload(normalBuffer, normals, "Normal", 3);
    };
    const auto bindTexture = [&](const glTexture2D& texture, const char* uniform, int unit) {
        texture.bind(unit);
        const int location = program.uniform(uniform);
        if (location >= 0)
            glUniform1i(location, unit);
    };
    const std::vector<uint32_t>& list = useCustomIndices ? customIndices : indices;

    vertexArray.bind();
    upload(positionBuffer, positions, "Position", 3);
    setModelMatrix(manager);
    // Kinds 0 and 1 ignore the depthTest flag.
    const bool depthOff = kind >= 2 && !depthTest;
    if (depthOff)
        glDisable(GL_DEPTH_TEST);

    switch (kind) {
    case 0:
        uploadNormals();
        upload(colourBuffer, vertexColours(), "Color", 4);
        setUniform4(program.uniform("AmbientColor"), ambient);
        break;
    case 1:
        uploadNormals();
        upload(colourBuffer, vertexColours(), "Color", 4);
        upload(ambientBuffer, vertexAmbients, "AmbientColor", 4);
        break;
    case 2:
        upload(uvBuffer, uvs, "UV", 2);
        upload(colourBuffer, vertexColours(), "Color", 4);
        bindTexture(colourTexture, "TexUnit", 0);
        break;
    case 3:
    case 4:
        upload(uvBuffer, uvs, "UV", 2);
        uploadNormals();
        upload(colourBuffer, vertexColours(), "Color", 4);
        setUniform4(program.uniform("SpecularColor"), specularColour);
        if (program.uniform("SpecularPower") >= 0)
            glUniform1f(program.uniform("SpecularPower"), specularPower);
        bindTexture(colourTexture, "TexUnit", 0);
        // The colour texture already holds unit 0 here, so the bump map takes unit 1. Kind 6 has
        // no colour texture and puts its bump map on unit 0.
        if (kind == 4)
            bindTexture(bumpTexture, "MapBump", 1);
        break;
    case 5:
    case 6:
        uploadNormals();
        if (kind == 6) {
            upload(uvBuffer, uvs, "UV", 2);
            bindTexture(bumpTexture, "MapBump", 0);
        }
        break;
    default:
        break;
    }
    drawIndices(list);

    if (kind == 1 && wireOverlay) {
        upload(positionBuffer, positions, "Position", 3);
        uploadNormals();
        // The wire colour travels in the ambient attribute, which the shader adds without regard
        // to the light, so lines stay visible on faces turned away from it.
        upload(ambientBuffer, wireColours, "AmbientColor", 4);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        drawIndices(useCustomIndices ? wireIndices : indices);
        // Polygon mode is context-wide, so without this later objects would be drawn as lines too.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    // The manager enables depth testing once for the whole pass, so the objects that follow rely
    // on it being back on.
    if (depthOff)
        glEnable(GL_DEPTH_TEST);
    // Kind 4 leaves unit 1 active.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    // Comes last because an error is thrown, and by now the depth test, texture unit and vertex
    // array have been put back.
    checkGLError("draw mesh");
}

// Tests the box around the mesh in camera space, not its triangles, so a point over an empty
// corner of the box also counts as a hit.
bool Simple3DMesh::pick(Simple3DManager& manager, float x, float y, int width, int height)
{
    const auto bounds = transformedBounds(manager, positions, false);
    return sampleDepths(manager, bounds, x, y, width, height,
                        [&](const glm::vec3& w) { return inBounds(w, bounds.first, bounds.second); });
}

// Manager

Simple3DManager::Simple3DManager()
{
    for (int kind = 0; kind < kProgramKinds; ++kind) {
        const programSources sources = getProgramSources(kind);
        auto program = std::make_unique<glProgram>(sources.vertex, sources.fragment);
        // The order is fixed: resize reads entries 0 and 1, and modelMatrixUniform reads entry 2.
        // The locations are fetched before the program is moved into the map.
        uniformSets[kind] = {program->uniform("ProjectionMatrix"), program->uniform("CameraMatrix"),
                             program->uniform("ModelMatrix")};
        programs[kind] = std::move(program);
    }
    lightDirection = glm::normalize(lightDirection);
}

// The target shares the eye's x and y, so the camera moves without turning as long as the eye's z
// stays above the target's. Outside target mode cameraPosition.z is not used.
glm::mat4 Simple3DManager::getCameraMatrix() const
{
    const float x = cameraPosition.x, y = cameraPosition.y;
    if (targetMode)
        return glm::lookAt(cameraPosition, glm::vec3(x, y, -1000.0f), glm::vec3(0, 1, 0));
    return glm::lookAt(glm::vec3(x, y, eyeDistance), glm::vec3(x, y, -1.0f), glm::vec3(0, 1, 0));
}

glm::mat4 Simple3DManager::getProjectionMatrix(int width, int height) const
{
    if (projectionMode == 1) {
        // fieldOfView is the horizontal angle, and the height follows from the aspect. At 45
        // degrees, near plane 1 and 200 by 100 pixels, right is about 0.414 and top about 0.207.
        const float right = nearPlane * std::tan(glm::radians(fieldOfView) * 0.5f);
        const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
        const float top = right / aspect;
        return glm::frustum(-right, right, -top, top, nearPlane, farPlane);
    }
    if (projectionMode == 2)
        return glm::ortho(orthoLeft, orthoRight, orthoBottom, orthoTop, orthoNear, orthoFar);
    return glm::mat4(1.0f);
}

glm::vec3 Simple3DManager::unproject(bool applyCamera, float x, float y, float depth, int width, int height) const
{
    const float nx = 2.0f * x / float(width) - 1.0f;
    const float ny = 1.0f - 2.0f * y / float(height);
    const glm::mat4 camera = getCameraMatrix();
    // Only x and y are kept; in the perspective mode they are the ray's offsets at z = -1,
    // whatever the near plane.
    const glm::vec4 e = invertedOrZero(getProjectionMatrix(width, height)) * glm::vec4(nx, ny, -1.0f, 1.0f);
    const glm::vec3 d = glm::normalize(glm::vec3(invertedOrZero(camera) * glm::vec4(e.x, e.y, -1.0f, 0.0f)));
    const float c = applyCamera ? (camera * glm::vec4(0.0f, 0.0f, depth, 1.0f)).z : depth;
    // Stretches the ray until its z equals c. At the right edge, halfway down, with a 45 degree
    // field and c = -65, x comes to about 0.414 * 65 = 26.9.
    return d * (c / d.z);
}

void Simple3DManager::resize(int width, int height)
{
    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);
    const glm::mat4 projection = getProjectionMatrix(width, height);
    const glm::mat4 camera = getCameraMatrix();
    for (const std::shared_ptr<Simple3DObject>& object : objects) {
        // Must be set before draw, which looks up its program and model matrix location through
        // it. A kind with no program falls back to program 0.
        currentKind = programs.count(object->kind) ? object->kind : 0;
        const glProgram& p = *programs.at(currentKind);
        // glUniform calls act on the program in use, so this precedes the uploads below.
        p.use();
        if (currentKind == 0 || currentKind == 1 || currentKind == 3 || currentKind == 4) {
            const int location = p.uniform("LightDir");
            if (location >= 0)
                glUniform3fv(location, 1, glm::value_ptr(lightDirection));
        }
        if (currentKind == 3 || currentKind == 4 || currentKind == 6) {
            const int location = p.uniform("EyePos");
            if (location >= 0)
                glUniform3fv(location, 1, glm::value_ptr(cameraPosition));
        }
        const auto& set = uniformSets.at(currentKind);
        if (set[0] >= 0)
            glUniformMatrix4fv(set[0], 1, GL_FALSE, glm::value_ptr(projection));
        if (set[1] >= 0)
            glUniformMatrix4fv(set[1], 1, GL_FALSE, glm::value_ptr(camera));
        if (object->visible)
            object->draw(*this);
    }
    glDisable(GL_DEPTH_TEST);
    // Runs after the loop because erasing the current element would invalidate the iterator. A
    // visible object whose alive flag was cleared is therefore drawn one last time.
    objects.remove_if([](const std::shared_ptr<Simple3DObject>& o) { return !o->alive; });
}

} // namespace Simple3D
