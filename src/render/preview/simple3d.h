#pragma once

// A small retained-mode 3D renderer for the tool views that show real 3D content: a manager
// owns a list of objects (spheres and meshes), a look-at camera, a light direction and seven
// programs, and draws every object in one call. Programs by kind:
//   0 lit colour, 1 lit colour with a per-vertex ambient (and an optional wire pass),
//   2 textured, 3 textured, lit and specular, 4 kind 3 with a bump map,
//   5 the camera-space normal as a colour, 6 kind 5 with a bump map.
// The camera looks down −z from (x, y, eyeDistance), or from cameraPosition in target mode.
// GL work needs the context current; GL errors are thrown as glError. Main thread only.

#include "render/preview/gl_objects.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Simple3D {

constexpr int kProgramKinds = 7;

class Simple3DManager;

class Simple3DObject {
public:
    Simple3DObject();
    virtual ~Simple3DObject() = default;
    Simple3DObject(const Simple3DObject&) = delete;
    Simple3DObject& operator=(const Simple3DObject&) = delete;

    // The base draws nothing and is never picked.
    virtual void draw(Simple3DManager& manager);
    // x, y in viewport pixels, y downwards.
    virtual bool pick(Simple3DManager& manager, float x, float y, int viewportWidth, int viewportHeight);

    // modelOverride when set; else T(position) Ry Rx Rz S(scale), angles in degrees.
    glm::mat4 modelMatrix() const;
    // Stretches a unit shape into an ellipsoid from a to b, thickness across.
    void placeBetween(const glm::vec3& a, const glm::vec3& b, float thickness);
    void setUseModelOverride(bool flag) { useModelOverride = flag; }
    void setModelOverride(const glm::mat4& m) { modelOverride = m; }
    // Every vertex colour becomes colour.
    void fillColours();
    // Component-wise (min, max) of the points (3 floats each) through CameraMatrix × model,
    // or the model alone; points with a NaN component are skipped.
    std::pair<glm::vec3, glm::vec3> transformedBounds(Simple3DManager& manager, const std::vector<float>& points,
                                                      bool modelOnly) const;

    bool alive = true;
    int32_t kind = 0;
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 scale{1.0f};
    glm::vec4 colour{1.0f};
    glm::vec4 ambient{0.0f};
    glm::mat4 modelOverride{1.0f};
    bool useModelOverride = false;
    int32_t vertexCount = 0;
    std::vector<float> colours;
    bool visible = true;

protected:
    // Attributes of the program of this object's kind, nothing for those it lacks.
    void bindAttribute(const glProgram& program, const char* name, const glBuffer& buffer, int components) const;
    void setModelMatrix(Simple3DManager& manager) const;

    glVertexArray vertexArray;
    glBuffer positionBuffer, uvBuffer, colourBuffer, ambientBuffer, normalBuffer;
    glBuffer indexBuffer{true};
    int32_t positionComponents = 3, uvComponents = 2, colourComponents = 4, normalComponents = 3;
};

// A unit UV sphere of 18 sections and 12 rings.
class Simple3DSphere : public Simple3DObject {
public:
    explicit Simple3DSphere(const glm::vec4& colour);

    void draw(Simple3DManager& manager) override;
    bool pick(Simple3DManager& manager, float x, float y, int viewportWidth, int viewportHeight) override;

    static constexpr int kSections = 18, kRings = 12;

private:
    int32_t indexCount = 0;
};

class Simple3DMesh : public Simple3DObject {
public:
    // Zero positions and uvs, normals (0, 0, 1), colours = colour, zero vertex ambients.
    Simple3DMesh(const glm::vec4& colour, int32_t vertexCount, const uint32_t* indices, int32_t indexCount);

    // Same length as now (3 and 2 floats a vertex).
    void setPositions(const std::vector<float>& values);
    void setUVs(const std::vector<float>& values);
    // Sized to the vertex count.
    void setNormals(const std::vector<float>& values);
    void setCustomColours(const std::vector<float>& values);
    void setVertexAmbients(const std::vector<float>& values);
    void clearCustomColours() { customColours.clear(); }
    void clearVertexAmbients() { vertexAmbients.clear(); }
    void setWireColour(const glm::vec4& c);
    void setDepthTest(bool flag) { depthTest = flag; }
    // RGBA8 pixels, rows from the bottom, into the colour texture (unit 0) or else the bump
    // texture; a negative size throws std::invalid_argument("Negative size value").
    void setTextureImage(Simple3DManager& manager, const unsigned char* pixels, int width, int height, int unit);

    void draw(Simple3DManager& manager) override;
    bool pick(Simple3DManager& manager, float x, float y, int viewportWidth, int viewportHeight) override;

    std::vector<float> positions, uvs, normals, customColours, vertexAmbients;
    std::vector<uint32_t> indices, customIndices, wireIndices;
    std::vector<float> wireColours;
    glm::vec4 specularColour{0.0f};
    float specularPower = 1.0f;
    bool wireOverlay = false;
    bool useCustomIndices = false;
    bool depthTest = true;
    int32_t indexCount = 0;

private:
    void drawIndices(const std::vector<uint32_t>& list);
    const std::vector<float>& vertexColours();

    glTexture2D colourTexture, bumpTexture;
    std::vector<float> filledColours;
};

class Simple3DManager {
public:
    // Builds the seven programs; camera, light and projection at their defaults.
    Simple3DManager();

    // Draws every object at that viewport size, then drops those no longer alive.
    void resize(int width, int height);
    void addObject(std::shared_ptr<Simple3DObject> object) { objects.push_back(std::move(object)); }
    glm::mat4 getCameraMatrix() const;
    glm::mat4 getProjectionMatrix(int width, int height) const;
    // The camera-space point under the viewport point (y downwards) at camera-space z = depth,
    // or, with applyCamera, at scene-space z = depth.
    glm::vec3 unproject(bool applyCamera, float x, float y, float depth, int width, int height) const;

    const glProgram& program(int kind) const { return *programs.at(kind); }
    // The program of the object being drawn; its model matrix uniform.
    const glProgram& currentProgram() const { return *programs.at(currentKind); }
    int modelMatrixUniform() const { return uniformSets.at(currentKind)[2]; }

    std::map<int, std::unique_ptr<glProgram>> programs;
    // "ProjectionMatrix", "CameraMatrix", "ModelMatrix" of each kind.
    std::map<int, std::array<int, 3>> uniformSets;
    glm::vec3 cameraPosition{0.0f};
    float eyeDistance = 65.0f;
    bool targetMode = false;
    glm::vec3 lightDirection{0.0f, 1.0f, 0.0f};
    float fieldOfView = 45.0f;
    float nearPlane = 1.0f, farPlane = 200.0f;
    float orthoLeft = -100.0f, orthoRight = 100.0f, orthoBottom = -100.0f, orthoTop = 100.0f;
    float orthoNear = -100.0f, orthoFar = 100.0f;
    int32_t projectionMode = 1;
    std::list<std::shared_ptr<Simple3DObject>> objects;

private:
    int currentKind = 0;
};

} // namespace Simple3D
