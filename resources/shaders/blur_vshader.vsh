#version 330 core
// The blur passes take the same inputs as the composition of off-screen targets; the
// coordinate may come as v_textureCoord or v_texCoord (an attribute without an array
// reads its default of zero, so the sum carries the one fed).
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
