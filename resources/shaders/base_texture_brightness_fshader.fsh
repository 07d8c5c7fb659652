#version 330 core
// Brightness (added, -1 to 1) and contrast (a factor around mid grey).
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
uniform float brightness;
uniform float contrast;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec4 colour = texture(base_texture, p_texCoord) * p_color;
    vec3 mid = vec3(0.5 * colour.a);
    vec3 adjusted = (colour.rgb - mid) * contrast + mid + vec3(brightness * colour.a);
    fragColor = vec4(clamp(adjusted, vec3(0.0), vec3(colour.a)) + p_ambient_color * colour.a, colour.a);
}
