#version 330 core
// Heat haze: a distortion map scrolled upwards over time shifts where the picture is
// read.
uniform sampler2D base_texture;
uniform vec3 p_ambient_color;
uniform sampler2D distortionMapTexture;
uniform float distortionFactor;
uniform float riseFactor;
uniform float time;
in vec2 p_texCoord;
in vec4 p_color;
out vec4 fragColor;

void main()
{
    vec2 mapAt = p_texCoord + vec2(0.0, -time * riseFactor);
    vec2 shift = (texture(distortionMapTexture, mapAt).rg * 2.0 - 1.0) * distortionFactor;
    vec4 colour = texture(base_texture, p_texCoord + shift) * p_color;
    fragColor = vec4(colour.rgb + p_ambient_color * colour.a, colour.a);
}
