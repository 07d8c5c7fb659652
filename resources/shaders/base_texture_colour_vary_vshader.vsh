#version 330 core
// The common stage of textured draws: every vertex carries a premultiplied colour.
uniform mat4 v_mvpMatrix;
in vec3 v_position;
in vec2 v_texCoord;
in vec4 v_color;
out vec2 p_texCoord;
out vec4 p_color;

void main()
{
    gl_Position = v_mvpMatrix * vec4(v_position, 1.0);
    p_texCoord = v_texCoord;
    p_color = v_color;
}
