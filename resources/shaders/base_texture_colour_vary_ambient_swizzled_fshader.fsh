#version 330 core
// As the plain draw, for pictures whose bytes arrive as ARGB (video frames).
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec4 argb = texture(base_texture, p_texCoord);
    vec4 colour = vec4(argb.g, argb.b, argb.a, argb.r) * p_color;
    fragColor = vec4(colour.rgb + p_ambient_color * colour.a, colour.a);
}
