/*
 * Keeps one table of named shader programs and loads the part of it that a given kind of canvas
 * asks for. Each entry carries a bit mask of rows; loadProgramSet walks the table, picks the
 * entries whose mask has the requested bit and passes them to loadProgramSetEntry. That function
 * takes the shaders from resource files or from the sources held here, then gives the program its
 * table name, by which it can be looked up later.
 */
#include "render/program_set.h"

#include "render/render_manager.h"
#include "render/shader_program.h"

#include <cstring>

const char* const motionBlurVertexSource = R"(#version 150
uniform mat4 v_mvpMatrix;
in vec3 v_position;
in vec2 v_texCoord;
in vec4 v_color;
out vec2 p_textureCoord;
out vec4 p_color;

void main()
{
    gl_Position = v_mvpMatrix * vec4(v_position, 1.0);
    p_textureCoord = v_texCoord;
    p_color = v_color;
}
)";

// The sum is not scaled back: a base of 0.8 plus 0.5 × 0.6 gives 1.1, which a fixed-point target
// stores as 1.0.
const char* const motionBlurFragmentSource = R"(#version 150
uniform sampler2D base_texture;
uniform sampler2D add_texture;
uniform float add_blend;
in vec2 p_textureCoord;
out vec4 fragColor;

void main()
{
    fragColor = texture(base_texture, p_textureCoord) + add_blend * texture(add_texture, p_textureCoord);
}
)";

namespace {

// Short forms of the row bits, so that R | C | T reads as a column in the table.
constexpr unsigned R = programRowRig, C = programRowCanvas, T = programRowTool;

// Names must stay unique, because the lookup returns the first match. An entry gives either two
// file names or, with those null, two sources. Two names may share the same shader pair, as the
// "Base Texture" and "Base Ambient Texture" programs do. Table order is also loading order.
const programSetEntry kProgramSet[] = {
    {"Standard Program", "standard_vshader", "standard_fshader", R | C | T},
    {"Standard Ambient Program", "standard_vshader", "standard_ambient_fshader", R | T},
    {"Base Texture Program", "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader", R | C | T},
    {"Swizzle Texture Program", "base_texture_colour_vary_vshader",
     "base_texture_colour_vary_ambient_swizzled_fshader", R | T},
    {"Luminance Texture Program", "base_texture_colour_vary_vshader", "base_texture_colour_luminance_fshader", R | T},
    {"Base Ambient Texture Program", "base_texture_colour_vary_vshader", "base_texture_colour_vary_ambient_fshader",
     R | C | T},
    {"Standard Add Normal Program", "standard_vshader", "standard_add_normal_fshader", R | C | T},
    {"Vis Texture Program", "base_texture_vshader", "base_texture_colour_fshader", R | C | T},
    {"Particle Texture Program", "base_texture_colour_vary_vshader", "base_texture_colour_vary_fshader", R | C | T},
    {"Particle Distort Program", "base_texture_colour_vary_vshader", "base_texture_colour_distort_fshader", R | C | T},
    {"Advanced Distort Program", "base_texture_colour_vary_vshader", "base_texture_colour_advanced_distort_fshader",
     R | C | T},
    {"Blend Texture Program", "base_texture_colour_vary_vshader", "base_texture_blend_fshader", R | C | T},
    {"PixelArt Texture Program", "base_texture_colour_vary_vshader", "base_texture_pixelart_fshader", T},
    {"Brightness Texture Program", "base_texture_colour_vary_vshader", "base_texture_brightness_fshader", T},
    {"Heathaze Texture Program", "base_texture_colour_vary_vshader", "base_texture_heathaze_fshader", T},
    {"Outline Texture Program", "base_texture_colour_vary_vshader", "base_texture_outline_fshader", T},
    {"Motion Blur Program", nullptr, nullptr, T, motionBlurVertexSource, motionBlurFragmentSource},
};

} // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const programSetEntry> getProgramSet() { return kProgramSet; }

const programSetEntry* findProgramSetEntry(const char* name)
{
    // The comparison is exact, case included, and name must not be null.
    for (const programSetEntry& entry : kProgramSet)
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

shaderProgram* loadProgramSetEntry(renderManager& manager, const programSetEntry& entry)
{
    // The vertex file alone decides the route, so an entry must not mix a file with a source.
    shaderProgram* program = entry.vertexFile
                                 ? manager.loadShaderProgramFromFiles(entry.vertexFile, entry.fragmentFile)
                                 : manager.buildProgramFromSources(entry.vertexSource, entry.fragmentSource);
    // A failed load is passed on as null, with nothing to name.
    if (program)
        program->name = entry.name;
    return program;
}

std::vector<shaderProgram*> loadProgramSet(renderManager& manager, programSetRow row)
{
    std::vector<shaderProgram*> programs;
    for (const programSetEntry& entry : kProgramSet)
        if (entry.rows & row)
            programs.push_back(loadProgramSetEntry(manager, entry));
    return programs;
}
