#version 330 core
// Lit drawing: the picture lies in the xy plane, so directions towards the light and the
// eye taken in world units are already in the normal map's frame.
uniform mat4 v_mvpMatrix;
uniform vec3 v_lightPos;
uniform vec3 v_eyePos;
in vec3 v_position;
in vec2 v_texCoord;
in vec4 v_color;
out vec2 p_texCoord;
out vec4 p_color;
out vec3 p_lightDir;
out vec3 p_eyeDir;

void main()
{
    gl_Position = v_mvpMatrix * vec4(v_position, 1.0);
    p_texCoord = v_texCoord;
    p_color = v_color;
    p_lightDir = v_lightPos - v_position;
    p_eyeDir = v_eyePos - v_position;
}
