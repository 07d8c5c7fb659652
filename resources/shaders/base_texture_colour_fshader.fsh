#version 330 core
// The picture times the vertex colour (visualisation overlays).
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec4 colour = texture(base_texture, p_texCoord) * p_color;
    fragColor = vec4(colour.rgb + p_ambient_color * colour.a, colour.a);
}
