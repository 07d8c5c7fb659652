#version 330 core
// Particles that ripple: the picture is read through a small wave.
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec2 wave = vec2(sin(p_texCoord.y * 31.4), cos(p_texCoord.x * 31.4)) * 0.01;
    vec4 colour = texture(base_texture, p_texCoord + wave) * p_color;
    fragColor = vec4(colour.rgb + p_ambient_color * colour.a, colour.a);
}
