#version 330 core
// Outline: texels below alphaThreshold next to one at or above it take outlineColor;
// fWidth and fHeight are the picture's size in pixels.
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
uniform float fWidth;
uniform float fHeight;
uniform float alphaThreshold;
uniform vec3 outlineColor;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec4 colour = texture(base_texture, p_texCoord) * p_color;
    vec2 texel = vec2(1.0 / max(fWidth, 1.0), 1.0 / max(fHeight, 1.0));
    float nearby = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            nearby = max(nearby, texture(base_texture, p_texCoord + vec2(x, y) * texel).a);
    if (colour.a < alphaThreshold && nearby >= alphaThreshold)
        colour = vec4(outlineColor, 1.0);
    fragColor = vec4(colour.rgb + p_ambient_color * colour.a, colour.a);
}
