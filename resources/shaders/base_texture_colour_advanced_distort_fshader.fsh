#version 330 core
// Particles that bend what they show: the picture's own red and green shift where it
// is read, weighted by the vertex alpha.
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec4 first = texture(base_texture, p_texCoord);
    vec2 shift = (first.rg - vec2(0.5 * first.a)) * 0.05 * p_color.a;
    vec4 colour = texture(base_texture, p_texCoord + shift) * p_color;
    fragColor = vec4(colour.rgb + p_ambient_color * colour.a, colour.a);
}
