#version 330 core
// Shared by plain sprite draws (v_texCoord, v_color) and the composition of off-screen
// targets (v_textureCoord only). An attribute without an array reads its default
// (0, 0, 0, 1), so the sum carries whichever coordinate the caller feeds.
uniform mat4 v_mvpMatrix;
in vec3 v_position;
in vec2 v_texCoord;
in vec2 v_textureCoord;
in vec4 v_color;
out vec2 p_texCoord;
out vec4 p_color;

void main()
{
    gl_Position = v_mvpMatrix * vec4(v_position, 1.0);
    p_texCoord = v_texCoord + v_textureCoord;
    p_color = v_color;
}
