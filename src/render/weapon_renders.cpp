/*
 * Passes touches to the user's weapons and sets up GL state for drawing their effects. touch
 * converts the view point to world space once and gives it to each user-controlled weapon, while
 * prepareAll runs the hook of each render in list order. Both managers delete what their lists
 * hold, so a pointer must not be in a list twice.
 */
#include "render/weapon_renders.h"

#include "render/render_manager.h"
#include "render/shader_program.h"
#include "render/texture_object.h"
#include "scene/game_weapons.h"

#include <epoxy/gl.h>

weaponManager::~weaponManager()
{
    for (baseWeapon* weapon : weapons)
        delete weapon;
}

void weaponManager::updateWeapons()
{
    for (baseWeapon* weapon : weapons)
        weapon->update();
}

void weaponManager::touch(bool pressed, float x, float y)
{
    touching = pressed;
    const b2Vec2 world = renderer->viewportToWorld(b2Vec2(x, y));
    for (baseWeapon* weapon : weapons) {
        auto* user = dynamic_cast<userWeapon*>(weapon);
        if (!user || !user->userControlled) continue;
        // The aim is set before the event, so the handler already sees the new point.
        user->aimPoint = world;
        user->touchEvent(pressed ? 100 : 101, world);
    }
}

void baseWeaponRender::prepareDraw(const float[4][4]) {}

flameWeaponRender::flameWeaponRender(float flameScale, shaderProgram* program, textureObject* flameTexture)
    : flameScale(flameScale), program(program), flameTexture(flameTexture)
{
}

void flameWeaponRender::prepareDraw(const float viewProjection[4][4])
{
    if (!program || !flameTexture) return;
    // Building comes first because programId and the locations below are read from the built
    // program.
    program->buildIfNeeded();
    glUseProgram(program->programId);
    // A negative location means the program does not use that attribute, and enabling it would be
    // a GL error.
    for (const char* attribute : {"v_position", "v_texCoord", "v_color"})
        if (const int location = program->getAttribLocation(attribute); location >= 0)
            glEnableVertexAttribArray(GLuint(location));
    glUniformMatrix4fv(program->getUniformLocation("v_mvpMatrix"), 1, GL_FALSE, &viewProjection[0][0]);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, flameTexture->glName);
    glUniform1i(program->getUniformLocation("base_texture"), 0);
    glEnable(GL_BLEND);
    // Colour is added in full and alpha only dims what lies behind: alpha 0.25 keeps 75% of the
    // background, alpha 0 purely adds light.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

weaponRenderManager::~weaponRenderManager()
{
    for (baseWeaponRender* render : renders)
        delete render;
}

void weaponRenderManager::prepareAll(const float viewProjection[4][4])
{
    for (baseWeaponRender* render : renders)
        render->prepareDraw(viewProjection);
}
