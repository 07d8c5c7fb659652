#version 330 core
// One horizontal pass of a nine-tap Gaussian blur; the two passes together blur both axes.
uniform sampler2D base_texture;
in vec2 p_texCoord;
out vec4 fragColor;

const float weights[5] = float[](0.2270270, 0.1945946, 0.1216216, 0.0540541, 0.0162162);

void main()
{
    ivec2 size = textureSize(base_texture, 0);
    vec2 step = vec2(1.0 / float(size.x), 0.0);
    vec4 sum = texture(base_texture, p_texCoord) * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(base_texture, p_texCoord + step * float(i)) * weights[i];
        sum += texture(base_texture, p_texCoord - step * float(i)) * weights[i];
    }
    fragColor = sum;
}
