/*
 * Uploads triangle meshes into the GL buffers of a resourceManager and draws them with a shader
 * program. A complete draw runs upload, setUp, glDrawElements and tearDown in that order;
 * beginDraw and beginLitDraw stop after setUp, so that the caller can issue its own draw calls
 * before endDraw. The counts set on a mesh decide both the buffer sizes and how much is read from
 * the caller's arrays, so they must be right before the first upload. drawQuad computes a quad's
 * texture coordinates and colours and then takes the same path.
 */
#include "render/gl3_component.h"

#include "render/shader_program.h"
#include "render/texture_object.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace gl3Component {

namespace {

// Gives the buffer new storage with undefined contents, so an upload has to follow. Floats and
// indices are both 4 bytes wide: 12 elements take 48 bytes. The buffer is still bound on return.
void allocBuffer(GLenum target, unsigned& name, int elements)
{
    if (name == 0)
        glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, GLsizeiptr(elements) * 4, nullptr, GL_DYNAMIC_DRAW);
}

void deleteBuffer(unsigned& name)
{
    if (name != 0)
        glDeleteBuffers(1, &name);
    name = 0;
}

} // namespace

// The GL context that made these names must be current when this runs.
resourceManager::~resourceManager()
{
    deleteBuffer(positionBuffer);
    deleteBuffer(uvBuffer);
    deleteBuffer(colourBuffer);
    deleteBuffer(indexBuffer);
    if (vertexArray != 0)
        glDeleteVertexArrays(1, &vertexArray);
}

void allocArrayBuffer(unsigned& name, int elements) { allocBuffer(GL_ARRAY_BUFFER, name, elements); }

void allocElementBuffer(unsigned& name, int elements) { allocBuffer(GL_ELEMENT_ARRAY_BUFFER, name, elements); }

// Reallocates all four buffers together when the positions or the indices do not fit. The other
// two are not compared: with drawMesh's counts they are a fixed multiple of the vertex count, so
// they fit whenever the positions do. The new sizes are exactly those asked for, so one may shrink
// while another grows: from 300 position floats and 30 indices, a request for 30 and 300 leaves
// room for just 30 and 300.
void resourceManager::ensureCapacity(int positionFloats, int uvFloats, int colourFloats, int indexCount)
{
    if (vertexArray == 0)
        glGenVertexArrays(1, &vertexArray);
    if (positionCapacity >= positionFloats && indexCapacity >= indexCount)
        return;
    // The element buffer binding is part of the vertex array's state, so this array is bound first
    // to keep the calls below from changing another one.
    glBindVertexArray(vertexArray);
    setCapacities(positionFloats, uvFloats, colourFloats, indexCount);
    allocArrayBuffer(positionBuffer, positionFloats);
    allocArrayBuffer(uvBuffer, uvFloats);
    allocArrayBuffer(colourBuffer, colourFloats);
    allocElementBuffer(indexBuffer, indexCount);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

void resourceManager::setCapacities(int positionFloats, int uvFloats, int colourFloats, int indexCount)
{
    positionCapacity = positionFloats;
    uvCapacity = uvFloats;
    colourCapacity = colourFloats;
    indexCapacity = indexCount;
}

drawMesh::drawMesh(int vertexCount, int triangleCount) { setCounts(vertexCount, triangleCount); }

void drawMesh::setCounts(int vertexCount, int triangleCount)
{
    setVertexCount(vertexCount);
    setTriangleCount(triangleCount);
}

// Each vertex has three position floats, two texture coordinates and four colour channels: 4
// vertices give 12, 8 and 16 floats. Arrays passed to upload must be at least this long.
void drawMesh::setVertexCount(int vertexCount)
{
    positionCount = vertexCount * 3;
    uvCount = vertexCount * 2;
    colourCount = vertexCount * 4;
}

void drawMesh::setTriangleCount(int triangleCount) { indexCount = triangleCount * 3; }

// Keeps the pointers for later: the draws read the program and drawQuad reads the first texture,
// so both must outlive those calls. A null program leaves none in use.
void drawMesh::setProgramAndTextures(shaderProgram* newProgram, textureObject* texture0, textureObject* texture1,
                                     textureObject* texture2, textureObject* texture3, bool linear)
{
    program = newProgram;
    textures[0] = texture0;
    textures[1] = texture1;
    textures[2] = texture2;
    textures[3] = texture3;
    glUseProgram(program ? program->programId : 0);
    // A null slot is skipped, and its unit keeps whatever texture was bound there before.
    for (int unit = 0; unit < 4; ++unit)
        if (textures[unit])
            bindTextureUnit(textures[unit], unit, linear);
}

void drawMesh::bindTextureUnit(textureObject* texture, int unit, bool linear)
{
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    // The filter is stored in the texture object, so it also changes how other users of the same
    // texture see it.
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// Copies the names after the capacity check, because the first check is what creates them.
void drawMesh::acquireBuffers()
{
    resources->ensureCapacity(positionCount, uvCount, colourCount, indexCount);
    vertexArray = resources->vertexArray;
    positionBuffer = resources->positionBuffer;
    uvBuffer = resources->uvBuffer;
    colourBuffer = resources->colourBuffer;
    indexBuffer = resources->indexBuffer;
}

void drawMesh::uploadArray(unsigned buffer, int floatCount, const float* data)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(floatCount) * 4, data);
}

void drawMesh::uploadIndices(unsigned buffer, const unsigned* data)
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(indexCount) * 4, data);
}

// A null array is not uploaded and its buffer keeps the earlier contents, which lets a caller skip
// unchanged data. That works only while the capacity suffices, as a reallocation discards all four
// buffers.
void drawMesh::upload(const unsigned* indices, const float* positions, const float* uvs, const float* colours)
{
    acquireBuffers();
    glBindVertexArray(vertexArray);
    if (indices)
        uploadIndices(indexBuffer, indices);
    if (positions)
        uploadArray(positionBuffer, positionCount, positions);
    if (uvs)
        uploadArray(uvBuffer, uvCount, uvs);
    if (colours)
        uploadArray(colourBuffer, colourCount, colours);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

// Expects uniformProgram to be in use already, since the glUniform calls write to the current
// program. Uniform locations are not tested, because GL ignores a write to location −1.
void drawMesh::setUp(shaderProgram* uniformProgram, const float matrix[4][4], const uniformValues& values)
{
    glBindVertexArray(vertexArray);
    const int matrixAt = uniformProgram->getUniformLocation("v_mvpMatrix");
    const int samplerAt = uniformProgram->getUniformLocation("base_texture");
    const int positionAt = uniformProgram->getAttribLocation("v_position");
    const int uvAt = uniformProgram->getAttribLocation("v_texCoord");
    const int colourAt = uniformProgram->getAttribLocation("v_color");
    // A negative location means the program has no such active attribute; enabling it would be a
    // GL error.
    for (int at : {positionAt, uvAt, colourAt})
        if (at >= 0)
            glEnableVertexAttribArray(GLuint(at));

    if (values.kind == uniformSet::plain || values.kind == uniformSet::ambient)
        glUniform3fv(uniformProgram->getUniformLocation("p_ambient_color"), 1, values.ambient);
    if (values.kind == uniformSet::ambient)
        glUniform1f(uniformProgram->getUniformLocation("p_alpha"), 0.5f);
    if (const renderShaderLightingMat* light = values.lighting) {
        glUniform3fv(uniformProgram->getUniformLocation("v_lightPos"), 1, light->lightPos);
        glUniform3fv(uniformProgram->getUniformLocation("v_eyePos"), 1, light->eyePos);
        glUniform1f(uniformProgram->getUniformLocation("p_ambient_factor"), light->ambientFactor);
        glUniform3fv(uniformProgram->getUniformLocation("p_specularColor"), 1, light->specularColor);
        glUniform1f(uniformProgram->getUniformLocation("p_specularPower"), light->specularPower);
        glUniform3fv(uniformProgram->getUniformLocation("p_ambientColor"), 1, light->ambientColor);
        if (values.kind == uniformSet::fullLit)
            glUniform1f(uniformProgram->getUniformLocation("p_ambient_texture_factor"), light->ambientTextureFactor);
    }
    // Passed untransposed, so GL takes matrix[0] to matrix[3] as the columns.
    glUniformMatrix4fv(matrixAt, 1, GL_FALSE, &matrix[0][0]);
    // Samplers take texture unit numbers, which must match the slots of setProgramAndTextures: 0
    // base, 1 normal, 2 ambient, 3 specular.
    glUniform1i(samplerAt, 0);
    if (values.lighting) {
        glUniform1i(uniformProgram->getUniformLocation("normal_texture"), 1);
        if (values.kind == uniformSet::fullLit) {
            glUniform1i(uniformProgram->getUniformLocation("ambient_texture"), 2);
            glUniform1i(uniformProgram->getUniformLocation("specular_texture"), 3);
        }
    }
    // Expects colours already multiplied by their alpha, as quadArrays makes them; others would
    // come out too bright. The setting stays in force after the draw.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    const struct {
        int at;
        unsigned buffer;
        int size;
    } arrays[] = {{positionAt, positionBuffer, 3}, {uvAt, uvBuffer, 2}, {colourAt, colourBuffer, 4}};
    for (const auto& array : arrays) {
        if (array.at < 0)
            continue;
        // glVertexAttribPointer records the buffer bound at the time of the call, so each array's
        // buffer is bound just before it.
        glBindBuffer(GL_ARRAY_BUFFER, array.buffer);
        glVertexAttribPointer(GLuint(array.at), array.size, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    // upload and tearDown clear this binding from the vertex array, so it is set again before each
    // draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
}

void drawMesh::tearDown(shaderProgram* uniformProgram)
{
    // Disabling acts on the bound vertex array, so it comes before the unbinding. With no program
    // setUp enabled nothing, and there is nothing to disable.
    if (uniformProgram)
        for (const char* attribute : {"v_position", "v_texCoord", "v_color"})
            if (const int at = uniformProgram->getAttribLocation(attribute); at >= 0)
                glDisableVertexAttribArray(GLuint(at));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

void drawMesh::endDraw() { tearDown(program); }

// Leaves the vertex array and index buffer bound for the caller's draw calls until endDraw.
// Without a program it only uploads, and nothing stays bound.
void drawMesh::beginDraw(const float matrix[4][4], const unsigned* indices, const float* positions, const float* uvs,
                         const float* colours)
{
    upload(indices, positions, uvs, colours);
    if (program)
        setUp(program, matrix, {});
}

// Sets the uniforms on the mesh's own program, whereas drawNormalLit and drawFullLit take theirs
// from the lighting block.
void drawMesh::beginLitDraw(const float matrix[4][4], const unsigned* indices, const float* positions,
                            const float* uvs, const float* colours, const renderShaderLightingMat& lighting,
                            bool fullMaps)
{
    upload(indices, positions, uvs, colours);
    uniformValues values;
    values.kind = fullMaps ? uniformSet::fullLit : uniformSet::normalLit;
    values.lighting = &lighting;
    if (program)
        setUp(program, matrix, values);
}

void drawMesh::drawRange(shaderProgram* uniformProgram, const float matrix[4][4], int count, int firstIndex,
                         const unsigned* indices, const float* positions, const float* uvs, const float* colours,
                         const uniformValues& values)
{
    upload(indices, positions, uvs, colours);
    // Without a program nothing can be drawn; the upload still happened as asked.
    if (!uniformProgram)
        return;
    setUp(uniformProgram, matrix, values);
    // count is in indices, not triangles, and the start is a byte offset into the bound index
    // buffer: firstIndex 6 gives 24 and skips two triangles.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(std::uintptr_t(firstIndex) * 4));
    tearDown(uniformProgram);
}

void drawMesh::draw(const float matrix[4][4], int count, int firstIndex, const unsigned* indices,
                    const float* positions, const float* uvs, const float* colours)
{
    drawRange(program, matrix, count, firstIndex, indices, positions, uvs, colours, {});
}

void drawMesh::drawAmbient(const float matrix[4][4], int count, int firstIndex, const unsigned* indices,
                           const float* positions, const float* uvs, float ambientRed, float ambientGreen,
                           float ambientBlue, const float* colours)
{
    uniformValues values;
    values.kind = uniformSet::ambient;
    values.ambient[0] = ambientRed;
    values.ambient[1] = ambientGreen;
    values.ambient[2] = ambientBlue;
    drawRange(program, matrix, count, firstIndex, indices, positions, uvs, colours, values);
}

void drawMesh::drawNormalLit(const float matrix[4][4], int count, int firstIndex, const unsigned* indices,
                             const float* positions, const float* uvs, const float* colours,
                             const renderShaderLightingMat& lighting)
{
    uniformValues values;
    values.kind = uniformSet::normalLit;
    values.lighting = &lighting;
    drawRange(lighting.normalProgram, matrix, count, firstIndex, indices, positions, uvs, colours, values);
}

void drawMesh::drawFullLit(const float matrix[4][4], int count, int firstIndex, const unsigned* indices,
                           const float* positions, const float* uvs, const float* colours,
                           const renderShaderLightingMat& lighting)
{
    uniformValues values;
    values.kind = uniformSet::fullLit;
    values.lighting = &lighting;
    drawRange(lighting.fullProgram, matrix, count, firstIndex, indices, positions, uvs, colours, values);
}

// Corners run (u0, v0), (u1, v0), (u0, v1), (u1, v1), so the caller's positions must come in that
// order. Without a texture the range is 0 to 1. Colours are multiplied by alpha for the blend
// function: red 1 at alpha 0.5 is stored as 0.5.
void drawQuad::quadArrays(float uvs[8], float colours[16], float red, float green, float blue, float alpha) const
{
    const textureObject* texture = textures[0];
    const float u0 = texture ? texture->u0 : 0.0f, u1 = texture ? texture->u1 : 1.0f;
    const float v0 = texture ? texture->v0 : 0.0f, v1 = texture ? texture->v1 : 1.0f;
    const float corners[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    for (int i = 0; i < 8; ++i)
        uvs[i] = corners[i];
    for (int v = 0; v < 4; ++v) {
        colours[v * 4 + 0] = red * alpha;
        colours[v * 4 + 1] = green * alpha;
        colours[v * 4 + 2] = blue * alpha;
        colours[v * 4 + 3] = alpha;
    }
}

// The mesh's counts must stand at four vertices, or upload would read past these local arrays of 8
// and 16 floats.
void drawQuad::draw(const float matrix[4][4], const float positions[12], float red, float green, float blue,
                    float alpha)
{
    float uvs[8], colours[16];
    quadArrays(uvs, colours, red, green, blue, alpha);
    // Named in full because drawQuad's own draw hides the base class's; the 6 indices make two
    // triangles.
    drawMesh::draw(matrix, 6, 0, kQuadIndices, positions, uvs, colours);
}

void drawQuad::drawLit(const float matrix[4][4], const float positions[12], const renderShaderLightingMat& lighting,
                       float red, float green, float blue, float alpha)
{
    float uvs[8], colours[16];
    quadArrays(uvs, colours, red, green, blue, alpha);
    drawNormalLit(matrix, 6, 0, kQuadIndices, positions, uvs, colours, lighting);
}

} // namespace gl3Component
