#version 330 core
// Lighting with all three maps: the normal map turns the surface, the ambient map gives
// the light the picture keeps in shadow, the specular map how much it shines.
uniform sampler2D base_texture;
uniform sampler2D normal_texture;
uniform sampler2D ambient_texture;
uniform sampler2D specular_texture;
uniform vec3 p_ambient_color;
uniform vec3 p_ambientColor;
uniform float p_ambient_factor;
uniform float p_ambient_texture_factor;
uniform vec3 p_specularColor;
uniform float p_specularPower;
in vec2 p_texCoord;
in vec4 p_color;
in vec3 p_lightDir;
in vec3 p_eyeDir;
out vec4 fragColor;

void main()
{
    vec4 base = texture(base_texture, p_texCoord) * p_color;
    vec3 normal = normalize(texture(normal_texture, p_texCoord).rgb * 2.0 - 1.0);
    vec3 ambientMap = texture(ambient_texture, p_texCoord).rgb;
    float shine = texture(specular_texture, p_texCoord).r;
    vec3 light = normalize(p_lightDir);
    vec3 eye = normalize(p_eyeDir);
    float diffuse = max(dot(normal, light), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(reflect(-light, normal), eye), 0.0), p_specularPower) : 0.0;
    vec3 ambient = p_ambientColor * p_ambient_factor + ambientMap * p_ambient_texture_factor;
    vec3 lit = base.rgb * (ambient + vec3(diffuse)) + p_specularColor * specular * shine * base.a;
    fragColor = vec4(lit + p_ambient_color * base.a, base.a);
}
