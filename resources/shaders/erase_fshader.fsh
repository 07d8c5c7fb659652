#version 330 core
// Clears the target where the picture covers it: with the blend (one, one minus source
// alpha) a black source of alpha a leaves the target times (1 - a).
uniform sampler2D base_texture;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    fragColor = vec4(0.0, 0.0, 0.0, texture(base_texture, p_texCoord).a * p_color.a);
}
