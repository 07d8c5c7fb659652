#version 330 core
// The picture keeps its own colours and the normal-mapped light is added over them.
uniform sampler2D base_texture;
uniform sampler2D normal_texture;
uniform vec3 p_ambient_color;
uniform vec3 p_ambientColor;
uniform float p_ambient_factor;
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
    vec3 light = normalize(p_lightDir);
    vec3 eye = normalize(p_eyeDir);
    float diffuse = max(dot(normal, light), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(reflect(-light, normal), eye), 0.0), p_specularPower) : 0.0;
    vec3 added = base.rgb * (p_ambientColor * p_ambient_factor + vec3(diffuse))
               + p_specularColor * specular * base.a;
    fragColor = vec4(min(base.rgb + added, vec3(base.a)) + p_ambient_color * base.a, base.a);
}
