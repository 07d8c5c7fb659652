#version 330 core
// Pixel art: the picture read in blocks, block_size across and block_ratio as many
// down.
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
uniform float block_size;
uniform float block_ratio;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec2 blocks = max(vec2(block_size, block_size * block_ratio), vec2(1.0));
    vec2 at = (floor(p_texCoord * blocks) + 0.5) / blocks;
    vec4 colour = texture(base_texture, at) * p_color;
    fragColor = vec4(colour.rgb + p_ambient_color * colour.a, colour.a);
}
