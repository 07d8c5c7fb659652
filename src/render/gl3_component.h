#pragma once

class shaderProgram;
class textureObject;

// The lighting values and maps of a lit entity; the lit draws send them as uniforms.
struct renderShaderLightingMat {
    float lightPos[3] = {0.0f, 0.0f, 0.0f};
    float eyePos[3] = {0.0f, 0.0f, 0.0f};
    float specularColor[3] = {0.0f, 0.0f, 0.0f};
    float ambientColor[3] = {0.0f, 0.0f, 0.0f};
    float ambientFactor = 0.0f;
    float specularPower = 0.0f;
    float ambientTextureFactor = 0.0f;
    // The entity draws lit only when set.
    bool lightingEnabled = false;
    // With lightingEnabled: the ambient and specular maps are used as well.
    bool fullMapsEnabled = false;
    // Bound on units 1, 2 and 3; not owned.
    textureObject* normalTexture = nullptr;
    textureObject* ambientTexture = nullptr;
    textureObject* specularTexture = nullptr;
    // The programs whose uniforms drawNormalLit and drawFullLit set; not owned.
    shaderProgram* normalProgram = nullptr;
    shaderProgram* fullProgram = nullptr;
};

// The one drawing layer under every entity: triangle meshes uploaded into the canvas's
// shared dynamic buffers and drawn with a program and up to four textures. Colours are
// premultiplied by alpha and blended with (one, one minus source alpha). Main thread only,
// with the canvas's context current.
namespace gl3Component {

// The shared GPU buffers of one canvas: one vertex array, three float arrays (positions
// xyz, texture coordinates uv, colours rgba) and 32-bit indices. Every draw replaces the
// start of them; they grow to exactly a larger mesh's sizes.
class resourceManager {
public:
    resourceManager() = default;
    // Deletes the GL objects it made; the canvas's context must be current then.
    virtual ~resourceManager();
    resourceManager(const resourceManager&) = delete;
    resourceManager& operator=(const resourceManager&) = delete;

    // Makes the vertex array on first use; when the position or index need exceeds the
    // capacity, reallocates all four buffers to exactly the requested sizes.
    void ensureCapacity(int positionFloats, int uvFloats, int colourFloats, int indexCount);
    // Stores the capacities without touching GL.
    void setCapacities(int positionFloats, int uvFloats, int colourFloats, int indexCount);

    int positionCapacity = 0;
    int uvCapacity = 0;
    int colourCapacity = 0;
    int indexCapacity = 0;
    unsigned vertexArray = 0;
    unsigned positionBuffer = 0, uvBuffer = 0, colourBuffer = 0;
    unsigned indexBuffer = 0;
};

// Generate the name when it is 0, bind it and allocate elements × 4 bytes without data.
void allocArrayBuffer(unsigned& name, int elements);
void allocElementBuffer(unsigned& name, int elements);

// One mesh's counts and the program and textures it draws with. The draws upload the given
// arrays (null arrays keep what the buffers hold) and draw indexed triangles; the caller
// makes the program current with setProgramAndTextures first.
class drawMesh {
public:
    drawMesh(int vertexCount, int triangleCount);
    virtual ~drawMesh() = default;

    void setCounts(int vertexCount, int triangleCount);
    void setVertexCount(int vertexCount);
    void setTriangleCount(int triangleCount);
    // The buffers belong to the resource manager: nothing to free.
    void releaseResources() {}

    // Stores the program and textures, makes the program current and binds every texture
    // given, with linear or nearest filtering.
    void setProgramAndTextures(shaderProgram* program, textureObject* texture0, textureObject* texture1,
                               textureObject* texture2, textureObject* texture3, bool linear);
    static void bindTextureUnit(textureObject* texture, int unit, bool linear);

    void acquireBuffers();
    void upload(const unsigned* indices, const float* positions, const float* uvs, const float* colours);
    void uploadArray(unsigned buffer, int floatCount, const float* data);
    void uploadIndices(unsigned buffer, const unsigned* data);

    // Upload and set-up without drawing, so that an entity can draw several index ranges
    // itself; endDraw undoes the set-up.
    void beginDraw(const float matrix[4][4], const unsigned* indices, const float* positions, const float* uvs,
                   const float* colours);
    // As beginDraw with the lit uniforms of the current program: the normal-mapped set, or with
    // fullMaps the ambient and specular maps' set too.
    void beginLitDraw(const float matrix[4][4], const unsigned* indices, const float* positions, const float* uvs,
                      const float* colours, const renderShaderLightingMat& lighting, bool fullMaps);
    void endDraw();

    void draw(const float matrix[4][4], int indexCount, int firstIndex, const unsigned* indices,
              const float* positions, const float* uvs, const float* colours);
    // "p_ambient_color" = the given colour and "p_alpha" = 0.5.
    void drawAmbient(const float matrix[4][4], int indexCount, int firstIndex, const unsigned* indices,
                     const float* positions, const float* uvs, float ambientRed, float ambientGreen,
                     float ambientBlue, const float* colours);
    void drawNormalLit(const float matrix[4][4], int indexCount, int firstIndex, const unsigned* indices,
                       const float* positions, const float* uvs, const float* colours,
                       const renderShaderLightingMat& lighting);
    void drawFullLit(const float matrix[4][4], int indexCount, int firstIndex, const unsigned* indices,
                     const float* positions, const float* uvs, const float* colours,
                     const renderShaderLightingMat& lighting);

    int positionCount = 0;
    int uvCount = 0;
    int colourCount = 0;
    int indexCount = 0;
    unsigned vertexArray = 0;
    unsigned positionBuffer = 0, uvBuffer = 0, colourBuffer = 0;
    unsigned indexBuffer = 0;
    shaderProgram* program = nullptr;
    textureObject* textures[4] = {nullptr, nullptr, nullptr, nullptr};
    // The canvas's shared buffers; set by the owner before the first upload. Not owned.
    resourceManager* resources = nullptr;

private:
    enum class uniformSet { plain, ambient, normalLit, fullLit };
    struct uniformValues {
        uniformSet kind = uniformSet::plain;
        float ambient[3] = {0.0f, 0.0f, 0.0f};
        const renderShaderLightingMat* lighting = nullptr;
    };
    // Steps 2 to 7 of every draw: vertex array, attributes, uniforms, blending, buffers.
    void setUp(shaderProgram* uniformProgram, const float matrix[4][4], const uniformValues& values);
    void tearDown(shaderProgram* uniformProgram);
    void drawRange(shaderProgram* uniformProgram, const float matrix[4][4], int count, int firstIndex,
                   const unsigned* indices, const float* positions, const float* uvs, const float* colours,
                   const uniformValues& values);
};

// Four vertices and two triangles: sprites, video frames, text and composition.
class drawQuad : public drawMesh {
public:
    drawQuad() : drawMesh(4, 2) {}

    // The two triangles of a quad over its four vertices in the order draw takes them.
    static constexpr unsigned kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

    // positions: 4 vertices × 3 floats, in the order bottom-left, bottom-right, top-left,
    // top-right. Texture coordinates from texture 0's rectangle, every colour the given one
    // premultiplied by alpha.
    void draw(const float matrix[4][4], const float positions[12], float red, float green, float blue, float alpha);
    void drawLit(const float matrix[4][4], const float positions[12], const renderShaderLightingMat& lighting,
                 float red, float green, float blue, float alpha);

private:
    void quadArrays(float uvs[8], float colours[16], float red, float green, float blue, float alpha) const;
};

} // namespace gl3Component
