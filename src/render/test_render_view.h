#pragma once

#include <string>

class bodyManager;
class collisionPackageManager;
class playerManager;
class renderGeneralTrianglesEntity;
class renderManager;
class shaderProgram;
class textureManager;
class textureObject;

// A bare engine set for trying the engine outside the editor: a body manager, a render
// manager with the core programs, a texture manager and a player manager. Its test meshes a
// picture on a 50 × 50 grid, keeps the triangles that cover artwork and shows them in the
// middle 80 % of the view; every drawn frame then steps the bodies once. The host owns the GL
// context and calls drawView on every refresh with the context current.
class TestRenderView {
public:
    TestRenderView() = default;
    ~TestRenderView();
    TestRenderView(const TestRenderView&) = delete;
    TestRenderView& operator=(const TestRenderView&) = delete;

    // The engine set for a view of width × height pixels, the collision packages, then the
    // test on the picture at imagePath.
    void prepareOpenGL(float width, float height, const std::string& imagePath);
    void initCore(float width, float height);
    void createCoreShaders();
    // False when the picture cannot be loaded; nothing is shown then.
    bool runTest(const std::string& imagePath);
    // Grey, one body step, the entities, then the clean-ups.
    void drawView();
    void shutDownCore();

    bodyManager* getBodyManager() const { return body_manager; }
    renderManager* getRenderManager() const { return render_manager; }
    textureManager* getTextureManager() const { return texture_manager; }
    renderGeneralTrianglesEntity* getTestEntity() const { return test_entity; }
    int getFramesDrawn() const { return framesDrawn; }

private:
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    int framesDrawn = 0;
    bodyManager* body_manager = nullptr;
    renderManager* render_manager = nullptr;
    textureManager* texture_manager = nullptr;
    playerManager* player_manager = nullptr;
    collisionPackageManager* collide_package_manager = nullptr;
    // Programs and textures belong to the render and texture managers.
    shaderProgram* standard_shader_program = nullptr;
    shaderProgram* plain_shader_program = nullptr;
    shaderProgram* plain_ambient_shader_program = nullptr;
    shaderProgram* add_normal_shader_program = nullptr;
    shaderProgram* vis_shader_program = nullptr;
    shaderProgram* particle_shader_program = nullptr;
    shaderProgram* particle_distort_shader_program = nullptr;
    shaderProgram* advanced_distort_shader_program = nullptr;
    shaderProgram* standard_blend_shader_program = nullptr;
    textureObject* plain_texture = nullptr;
    renderGeneralTrianglesEntity* test_entity = nullptr;
};
