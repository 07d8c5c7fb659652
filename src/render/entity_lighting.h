#pragma once

#include "render/gl3_component.h"

// The lighting block lit entities start with: light and eye at (0, 0, −1), white specular
// of power 20, no ambient light, full ambient-map strength; unlit until a caller sets it.
inline renderShaderLightingMat defaultEntityLighting()
{
    renderShaderLightingMat lighting;
    lighting.lightPos[2] = -1.0f;
    lighting.eyePos[2] = -1.0f;
    for (float& channel : lighting.specularColor)
        channel = 1.0f;
    lighting.specularPower = 20.0f;
    lighting.ambientTextureFactor = 1.0f;
    return lighting;
}
