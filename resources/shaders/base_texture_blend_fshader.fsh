#version 330 core
// The picture blended half-way towards the vertex colour.
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec4 picture = texture(base_texture, p_texCoord);
    vec4 colour = vec4(mix(picture.rgb, p_color.rgb * picture.a, 0.5), picture.a) * p_color.a;
    fragColor = vec4(colour.rgb + p_ambient_color * colour.a, colour.a);
}
