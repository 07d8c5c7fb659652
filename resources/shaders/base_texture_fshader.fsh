#version 330 core
// The picture as it is: composition of an off-screen target.
uniform sampler2D base_texture;
in vec2 p_texCoord;
out vec4 fragColor;

void main()
{
    fragColor = texture(base_texture, p_texCoord);
}
