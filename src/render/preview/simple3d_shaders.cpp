/*
 * Holds the GLSL sources as string literals and hands out a vertex and fragment pair for each
 * kind. Every vertex stage takes positions through the model, camera and projection matrices, and
 * those that use normals pass them on in camera space, where the fragment stage shades them or
 * shows them as colours. Uniform and attribute names are the contract with the drawing code, which
 * looks them up by string, and the vert... names have to match between the two stages of a pair.
 * The two bump fragments share one function, pasted in by a macro.
 */
#include "render/preview/simple3d_shaders.h"

namespace Simple3D {

namespace {

// Lit kinds turn normals by the inverse transpose of the model-view matrix and the light by
// the camera's rotation.
const char* const litVertex = R"(#version 150
uniform mat4 ProjectionMatrix, CameraMatrix, ModelMatrix;
uniform vec3 LightDir;
in vec4 Position;
in vec3 Normal;
in vec4 Color;
out vec3 vertNormal;
out vec3 vertLight;
out vec4 vertColor;
void main()
{
    mat4 modelView = CameraMatrix * ModelMatrix;
    vertNormal = mat3(transpose(inverse(modelView))) * Normal;
    vertLight = normalize(mat3(CameraMatrix) * LightDir);
    vertColor = Color;
    gl_Position = ProjectionMatrix * modelView * Position;
}
)";

// The normal is normalised again because interpolation between vertices shortens it; the light is
// the same at every vertex and needs no such step. Facing away clamps diffuse to 0 and leaves only
// the ambient. Alpha goes through the same sum: vertex alpha 1 at diffuse 0.5 with ambient alpha 0
// gives 0.5.
const char* const litFragment = R"(#version 140
uniform vec4 AmbientColor;
in vec3 vertNormal;
in vec3 vertLight;
in vec4 vertColor;
out vec4 fragColor;
void main()
{
    float diffuse = max(dot(normalize(vertNormal), vertLight), 0.0);
    fragColor = vertColor * diffuse + AmbientColor;
}
)";

// AmbientColor is a vertex attribute here but a uniform in the kind 0 program, so the mesh feeds
// it from a buffer, while a uniform lookup under that name finds nothing in this program.
const char* const ambientVertex = R"(#version 150
uniform mat4 ProjectionMatrix, CameraMatrix, ModelMatrix;
uniform vec3 LightDir;
in vec4 Position;
in vec3 Normal;
in vec4 Color;
in vec4 AmbientColor;
out vec3 vertNormal;
out vec3 vertLight;
out vec4 vertColor;
out vec4 vertAmbient;
void main()
{
    mat4 modelView = CameraMatrix * ModelMatrix;
    vertNormal = mat3(transpose(inverse(modelView))) * Normal;
    vertLight = normalize(mat3(CameraMatrix) * LightDir);
    vertColor = Color;
    vertAmbient = AmbientColor;
    gl_Position = ProjectionMatrix * modelView * Position;
}
)";

// The mesh's wire pass runs through this stage too, with the wire colour as vertAmbient. The lit
// vertex colour is still added, so lines brighten on faces turned to the light.
const char* const ambientFragment = R"(#version 140
in vec3 vertNormal;
in vec3 vertLight;
in vec4 vertColor;
in vec4 vertAmbient;
out vec4 fragColor;
void main()
{
    float diffuse = max(dot(normalize(vertNormal), vertLight), 0.0);
    fragColor = vertColor * diffuse + vertAmbient;
}
)";

// Declares no normal and no light, which is why the mesh uploads neither normals nor ambients for
// kind 2.
const char* const texturedVertex = R"(#version 140
uniform mat4 ProjectionMatrix, CameraMatrix, ModelMatrix;
in vec4 Position;
in vec4 Color;
in vec2 UV;
out vec4 vertColor;
out vec2 vertUV;
void main()
{
    vertColor = Color;
    vertUV = UV;
    gl_Position = ProjectionMatrix * CameraMatrix * ModelMatrix * Position;
}
)";

// The texel is multiplied by the vertex colour, alpha included, so opaque white shows the image
// unchanged and a lower vertex alpha fades it.
const char* const texturedFragment = R"(#version 140
uniform sampler2D TexUnit;
in vec4 vertColor;
in vec2 vertUV;
out vec4 fragColor;
void main()
{
    fragColor = texture(TexUnit, vertUV) * vertColor;
}
)";

// Kinds 3 and 4 pass the camera-space surface position and the view vector to EyePos.
const char* const specularVertex = R"(#version 150
uniform mat4 ProjectionMatrix, CameraMatrix, ModelMatrix;
uniform vec3 LightDir;
uniform vec3 EyePos;
in vec4 Position;
in vec3 Normal;
in vec4 Color;
in vec2 UV;
out vec3 vertNormal;
out vec3 vertLight;
out vec3 vertView;
out vec3 vertSurface;
out vec4 vertColor;
out vec2 vertUV;
void main()
{
    mat4 modelView = CameraMatrix * ModelMatrix;
    vec4 surface = modelView * Position;
    vertNormal = mat3(transpose(inverse(modelView))) * Normal;
    vertLight = normalize(mat3(CameraMatrix) * LightDir);
    vertView = (CameraMatrix * vec4(EyePos, 1.0)).xyz - surface.xyz;
    vertSurface = surface.xyz;
    vertColor = Color;
    vertUV = UV;
    gl_Position = ProjectionMatrix * surface;
}
)";

// The vertex colour acts as a light-independent level for the texture, and the diffuse term is
// added untinted: texel 0.5, vertex colour 0.4 and diffuse 0.6 give 0.2 + 0.3 = 0.5 before the
// highlight. The max keeps a negative base out of pow, whose result GLSL leaves undefined; it is
// undefined for a zero base with a zero exponent too, so SpecularPower has to be above 0.
const char* const specularFragment = R"(#version 140
uniform sampler2D TexUnit;
uniform vec4 SpecularColor;
uniform float SpecularPower;
in vec3 vertNormal;
in vec3 vertLight;
in vec3 vertView;
in vec3 vertSurface;
in vec4 vertColor;
in vec2 vertUV;
out vec4 fragColor;
void main()
{
    vec3 n = normalize(vertNormal);
    vec4 t = texture(TexUnit, vertUV);
    vec3 r = reflect(n, vertLight);
    float s = pow(max(0.0, dot(normalize(-vertView), r)), SpecularPower);
    fragColor = t * vertColor + t * max(dot(n, vertLight), 0.0) + s * SpecularColor;
}
)";

// The bump map holds a normal in a tangent frame built per pixel from the screen-space
// derivatives of the surface position and of UV; no tangents are stored.
#define TVK_BUMP_NORMAL                                                                                      \
    "vec3 bumpNormal(vec3 n, vec3 surface, vec2 uv)\n"                                                      \
    "{\n"                                                                                                    \
    "    vec3 m = texture(MapBump, uv).rgb * (255.0 / 127.0) - (128.0 / 127.0);\n"                           \
    "    vec3 dp1 = dFdx(surface);\n"                                                                        \
    "    vec3 dp2 = dFdy(surface);\n"                                                                        \
    "    vec2 duv1 = dFdx(uv);\n"                                                                            \
    "    vec2 duv2 = dFdy(uv);\n"                                                                            \
    "    vec3 dp2perp = cross(dp2, n);\n"                                                                    \
    "    vec3 dp1perp = cross(n, dp1);\n"                                                                    \
    "    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;\n"                                                    \
    "    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;\n"                                                    \
    "    float invmax = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));\n"                               \
    "    return normalize(mat3(t * invmax, b * invmax, n) * m);\n"                                           \
    "}\n"

// Same shading as kind 3 with the normal taken from the map. A stored byte of 128 decodes to 0 and
// 255 to 1, so the texel (128, 128, 255) leaves the surface normal as it was. The pasted function
// samples MapBump, so it must follow that declaration. Its 1e-20 floor avoids dividing by zero
// where UV does not vary across pixels.
const char* const bumpSpecularFragment = "#version 150\n"
                                         "uniform sampler2D TexUnit;\n"
                                         "uniform sampler2D MapBump;\n"
                                         "uniform vec4 SpecularColor;\n"
                                         "uniform float SpecularPower;\n"
                                         "in vec3 vertNormal;\n"
                                         "in vec3 vertLight;\n"
                                         "in vec3 vertView;\n"
                                         "in vec3 vertSurface;\n"
                                         "in vec4 vertColor;\n"
                                         "in vec2 vertUV;\n"
                                         "out vec4 fragColor;\n" TVK_BUMP_NORMAL
                                         "void main()\n"
                                         "{\n"
                                         "    vec3 n = bumpNormal(normalize(vertNormal), vertSurface, vertUV);\n"
                                         "    vec4 t = texture(TexUnit, vertUV);\n"
                                         "    vec3 r = reflect(n, vertLight);\n"
                                         "    float s = pow(max(0.0, dot(normalize(-vertView), r)), SpecularPower);\n"
                                         "    fragColor = t * vertColor + t * max(dot(n, vertLight), 0.0) + s * SpecularColor;\n"
                                         "}\n";

// Takes neither light nor colour, so the picture depends only on the shape and how it is turned
// towards the camera.
const char* const normalVertex = R"(#version 150
uniform mat4 ProjectionMatrix, CameraMatrix, ModelMatrix;
in vec4 Position;
in vec3 Normal;
out vec3 vertNormal;
void main()
{
    mat4 modelView = CameraMatrix * ModelMatrix;
    vertNormal = mat3(transpose(inverse(modelView))) * Normal;
    gl_Position = ProjectionMatrix * modelView * Position;
}
)";

// Moves each component from -1..1 into the displayable 0..1: a normal pointing straight at the
// camera, (0, 0, 1), becomes (0.5, 0.5, 1.0).
const char* const normalFragment = R"(#version 140
in vec3 vertNormal;
out vec4 fragColor;
void main()
{
    fragColor = vec4((normalize(vertNormal) + vec3(1.0)) * 0.5, 1.0);
}
)";

// Subtracting the transformed EyePos shifts every vertex of a draw by the same amount. The bump
// function uses only differences of vertSurface between neighbouring pixels, so the shift does not
// alter its tangent frame.
const char* const bumpNormalVertex = R"(#version 150
uniform mat4 ProjectionMatrix, CameraMatrix, ModelMatrix;
uniform vec3 EyePos;
in vec4 Position;
in vec3 Normal;
in vec2 UV;
out vec3 vertNormal;
out vec3 vertSurface;
out vec2 vertUV;
void main()
{
    mat4 modelView = CameraMatrix * ModelMatrix;
    vec4 surface = modelView * Position;
    vertNormal = mat3(transpose(inverse(modelView))) * Normal;
    vertSurface = surface.xyz - (CameraMatrix * vec4(EyePos, 1.0)).xyz;
    vertUV = UV;
    gl_Position = ProjectionMatrix * surface;
}
)";

// bumpNormal already returns a unit vector, so it is mapped to a colour without being normalised
// again.
const char* const bumpNormalFragment = "#version 140\n"
                                       "uniform sampler2D MapBump;\n"
                                       "in vec3 vertNormal;\n"
                                       "in vec3 vertSurface;\n"
                                       "in vec2 vertUV;\n"
                                       "out vec4 fragColor;\n" TVK_BUMP_NORMAL
                                       "void main()\n"
                                       "{\n"
                                       "    vec3 n = bumpNormal(normalize(vertNormal), vertSurface, vertUV);\n"
                                       "    fragColor = vec4((n + vec3(1.0)) * 0.5, 1.0);\n"
                                       "}\n";

#undef TVK_BUMP_NORMAL

} // namespace

// Kind 0 and any number outside 1 to 6 get the lit pair, in line with resize, which also falls
// back to program 0. A new kind needs a case here, a higher kProgramKinds, and its place in the
// kind checks of resize and Simple3DMesh::draw.
programSources getProgramSources(int kind)
{
    switch (kind) {
    case 1:
        return {ambientVertex, ambientFragment};
    case 2:
        return {texturedVertex, texturedFragment};
    case 3:
        return {specularVertex, specularFragment};
    case 4:
        // Shares its vertex stage with kind 3; vertSurface is passed on for this fragment, which
        // derives the tangent frame from it.
        return {specularVertex, bumpSpecularFragment};
    case 5:
        return {normalVertex, normalFragment};
    case 6:
        return {bumpNormalVertex, bumpNormalFragment};
    default:
        return {litVertex, litFragment};
    }
}

} // namespace Simple3D
