/*
 * Builds a small engine set, turns one picture into a textured triangle mesh and draws it frame by
 * frame. prepareOpenGL runs the whole sequence: initCore replaces any earlier set and loads the
 * programs, then runTest loads the picture, filters a grid by it and fills one entity. drawView
 * steps and draws that set until shutDownCore deletes it. Since textures and programs are created
 * and deleted along the way, the GL context must be current in all of these calls, the destructor
 * included.
 */
#include "render/test_render_view.h"

#include "model/mesh_grid.h"
#include "model/mesh_triangle_select.h"
#include "platform/report.h"
#include "render/gl_host.h"
#include "render/matrix4.h"
#include "render/plain_texture.h"
#include "render/render_general_triangles_entity.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_manager.h"
#include "render/texture_object.h"
#include "scene/body_manager.h"
#include "scene/collision_package_manager.h"
#include "scene/game_players.h"

TestRenderView::~TestRenderView()
{
    shutDownCore();
}

void TestRenderView::prepareOpenGL(float width, float height, const std::string& imagePath)
{
    initCore(width, height);
    // Has to follow initCore: it needs the new body manager, and the shutDownCore inside initCore
    // would delete one made earlier.
    collide_package_manager = new collisionPackageManager(body_manager);
    runTest(imagePath);
}

void TestRenderView::initCore(float width, float height)
{
    // Makes a repeated call start afresh; otherwise the managers of the previous set would be
    // overwritten and leaked.
    shutDownCore();
    viewWidth = width;
    viewHeight = height;

    tvk::report() << "GLKView::initCore() - Creating bodyManager.";
    body_manager = new bodyManager(0.0f, 0.0f, width, height, 0.0f, -980.0f, 5000.0f);
    body_manager->subSteps = 8;
    body_manager->worldScale = 2.0f;

    tvk::report() << "GLKView::initCore() - Creating renderManager.";
    render_manager = new renderManager(0, 0.0f, 0.0f, width, height, 0.0f, 0.0f, width, height, 0.0f, 0.0f, width,
                                       height);
    // The smallest view is a tenth of the full one in each direction, 100 × 80 for a view of 1000
    // × 800.
    render_manager->minViewWidth = 0.1f * width;
    render_manager->minViewHeight = 0.1f * height;
    const float light[3] = {0.0f, -20.0f, 500.0f};
    const float eye[3] = {500.0f, 500.0f, 40.0f};
    std::copy(light, light + 3, render_manager->lightPosition);
    std::copy(eye, eye + 3, render_manager->eyePosition);
    render_manager->resetCameraView();

    tvk::report() << "GLKView::initCore() - Creating textureManager.";
    texture_manager = new textureManager();

    tvk::report() << "GLKView::initCore() - Creating shaders.";
    createCoreShaders();

    player_manager = new playerManager();
    // release gives up the smart pointer's ownership and addTexture passes it to the texture
    // manager, so the member is a borrowed pointer that must not be deleted here.
    plain_texture = makePlainWhiteTexture().release();
    texture_manager->addTexture(plain_texture);
    tvk::report() << "GLKView::initCore() - Ready for render and simulation.";
}

void TestRenderView::createCoreShaders()
{
    struct programFiles {
        shaderProgram** program;
        const char* vertex;
        const char* fragment;
        const char* name;
    };
    // Each row holds the address of the member to fill, so one loop can load, store and name the
    // programs. Rows may share shader files and still get a program of their own.
    const programFiles programs[] = {
        {&standard_shader_program, "standard_vshader", "standard_fshader", "Standard Program"},
        {&plain_shader_program, "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader",
         "Base Texture Program"},
        {&plain_ambient_shader_program, "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader",
         "Base Ambient Texture Program"},
        {&add_normal_shader_program, "standard_vshader", "standard_add_normal_fshader", "Standard Add Normal Program"},
        {&vis_shader_program, "base_texture_vshader", "base_texture_colour_fshader", "Vis Texture Program"},
        {&particle_shader_program, "base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader",
         "Particle Texture Program"},
        {&particle_distort_shader_program, "base_texture_colour_vary_vshader", "base_texture_colour_distort_fshader",
         "Particle Distort Program"},
        {&advanced_distort_shader_program, "base_texture_colour_vary_vshader",
         "base_texture_colour_advanced_distort_fshader", "Advanced Distort Program"},
        {&standard_blend_shader_program, "base_texture_colour_vary_vshader", "base_texture_blend_fshader",
         "Blend Texture Program"},
    };
    for (const programFiles& files : programs) {
        *files.program = render_manager->loadShaderProgramFromFiles(files.vertex, files.fragment);
        // A load that gives null leaves its member null and the loop goes on; runTest checks the
        // one program it needs.
        if (*files.program)
            (*files.program)->name = files.name;
    }
    // Building here puts compile errors in the log at start-up.
    render_manager->shaders->buildAllPrograms();
}

bool TestRenderView::runTest(const std::string& imagePath)
{
    if (!render_manager || !plain_shader_program)
        return false;
    // Rows top first: v runs down the picture while the grid's y runs up.
    textureObject* image = AppSideUtil::loadPlainTexture(imagePath).release();
    if (!image)
        return false;
    // From here the texture manager owns the image, so the later steps need no clean-up for it.
    texture_manager->addTexture(image);

    test_entity = new renderGeneralTrianglesEntity(plain_shader_program, image);
    render_manager->addEntity(test_entity);
    test_entity->useModelMatrix = true;

    meshGrid grid(50, 50);
    meshTriangleImageSelectCriteria criteria(imagePath);
    criteria.setMatchColor(0, 0, 0, 40);
    criteria.applyToGrid(grid);

    const std::vector<glm::vec2>& points = grid.getGridPts();
    const std::vector<meshGridTri>& triangles = grid.getGridTris();
    test_entity->resize(int(points.size()), int(triangles.size()));
    // The grid point serves as both position and texture coordinate, with only the vertical one
    // reversed: a point at y = 0.25 samples v = 0.75, and y = 0 samples v = 1, the last row of the
    // picture.
    for (size_t i = 0; i < points.size(); ++i)
        test_entity->setPoint(int(i), points[i].x, points[i].y, points[i].x, 1.0f - points[i].y);
    // Triangles keep their grid index t, and the entity was sized for all of them, so an inactive
    // one leaves its slot unset instead of moving the later ones up.
    for (size_t t = 0; t < triangles.size(); ++t)
        if (triangles[t].getActive())
            test_entity->setTriangle(int(t), unsigned(triangles[t].getIndex(0)), unsigned(triangles[t].getIndex(1)),
                                     unsigned(triangles[t].getIndex(2)));

    matrix4LoadIdentity(test_entity->modelMatrix);
    // Scales the unit grid to 80 % of the view and shifts it by the 10 % margin: in a view 1000
    // wide, x = 0 lands at 100 and x = 1 at 900.
    matrix4Translate(test_entity->modelMatrix, 0.1f * viewWidth, 0.1f * viewHeight, 1.0f);
    matrix4Scale(test_entity->modelMatrix, 0.8f * viewWidth, 0.8f * viewHeight, 1.0f);
    return true;
}

void TestRenderView::drawView()
{
    // initCore and shutDownCore set and clear both managers together, so this test covers
    // body_manager as well.
    if (!render_manager)
        return;
    tvk::gl::bindHostFramebuffer();
    tvk::gl::clearColorAndDepth(0.5f, 0.5f, 0.5f, 0.5f);
    body_manager->update();
    render_manager->drawFrame(body_manager, 0);
    // Both clean-ups wait until drawFrame, which is given the body manager too, has returned.
    render_manager->removeMarkedEntities();
    body_manager->cleanupBodies();
    ++framesDrawn;
}

void TestRenderView::shutDownCore()
{
    // Users go before what they use: the collision packages were built on the body manager, and
    // the entity holds a texture of the texture manager. Deleting null does nothing, so this also
    // works before the first initCore.
    delete collide_package_manager;
    delete player_manager;
    delete render_manager;
    delete texture_manager;
    delete body_manager;
    // Nulling makes a second call harmless, such as the destructor's after an explicit shutdown,
    // and makes drawView and runTest return early.
    collide_package_manager = nullptr;
    player_manager = nullptr;
    render_manager = nullptr;
    texture_manager = nullptr;
    body_manager = nullptr;
    plain_texture = nullptr;
    test_entity = nullptr;
    standard_shader_program = plain_shader_program = plain_ambient_shader_program = add_normal_shader_program =
        vis_shader_program = particle_shader_program = particle_distort_shader_program =
            advanced_distort_shader_program = standard_blend_shader_program = nullptr;
}
