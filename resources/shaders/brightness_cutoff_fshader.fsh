#version 330 core
// Keeps only the bright parts of the picture (the source of a glow).
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

const float cutoff = 0.7;

void main()
{
    vec4 colour = texture(base_texture, p_texCoord) * p_color;
    colour.rgb += p_ambient_color * colour.a;
    float brightness = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    fragColor = brightness > cutoff * colour.a ? colour : vec4(0.0);
}
