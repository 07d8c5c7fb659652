#version 330 core
// The picture in grey, tinted by the ambient colour and faded by p_alpha (onion skins).
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
uniform float p_alpha;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec4 colour = texture(base_texture, p_texCoord) * p_color;
    float grey = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    vec3 tinted = mix(vec3(grey), grey * p_ambient_color, 0.5);
    fragColor = vec4(tinted, colour.a) * p_alpha;
}
