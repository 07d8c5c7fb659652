/*
 * Checks shader sources, and the programs a render manager makes from them, on a real GL context.
 * The fixture gives each test a fresh manager. Tests then load a named set or raw source text, run
 * a build pass, and read the outcome from the program id, the uniform and attribute locations and
 * the captured report text. Loading and building are separate steps, so a program has no usable id
 * or locations until a build has run. Report text is compared per step, which is why captures are
 * opened just before the call under test and taken right after it.
 */
#include "foundation/file_util.h"
#include "render/program_set.h"
#include "render/render_manager.h"
#include "render/shader_program.h"
#include "support/file_bytes.h"
#include "support/gl_context.h"
#include "support/report_capture.h"
#include "support/test_paths.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using tvk::test::captureReports;
using tvk::test::takeReports;

namespace {

// Shared setup: an offscreen context and a manager holding just its built-in programs. Tests that
// need the named set load it themselves.
class ShaderPrograms : public testing::Test {
protected:
    void SetUp() override
    {
        TVK_REQUIRE_GL(context);
        tvk::test::useBuiltResources();
        // What the constructor reports is captured and dropped, so a test's later text comparisons
        // see just its own calls.
        captureReports();
        manager = std::make_unique<renderManager>(0, 0, 0, 64, 64, 0, 0, 64, 64, 0, 0, 64, 64);
        takeReports();
    }

    // Declared before the manager, so it is destroyed after it: members go in reverse order, and
    // the manager's GL objects need a living context while they are released.
    tvk::test::OffscreenGLContext context{16, 16};
    std::unique_ptr<renderManager> manager;
};

// The smallest pair that links. Both uniforms feed an output, because a linker may drop an unused
// uniform and its location would then read -1.
const char* kVertex = "#version 330 core\n"
                      "uniform mat4 v_mvpMatrix;\n"
                      "in vec3 v_position;\n"
                      "void main() { gl_Position = v_mvpMatrix * vec4(v_position, 1.0); }\n";
const char* kFragment = "#version 330 core\n"
                        "uniform vec3 p_ambient_color;\n"
                        "out vec4 fragColor;\n"
                        "void main() { fragColor = vec4(p_ambient_color, 1.0); }\n";

// Holds bare pointers, so it must be filled with string literals or other text that outlives it.
struct interfaceNames {
    std::vector<const char*> uniforms;
    std::vector<const char*> attributes;
};

// What each program of the set must answer, beyond the names every one of them draws with.
interfaceNames expectedInterface(const std::string& name)
{
    // Returns early because this program is not asked for the colour uniform or the v_color
    // attribute that the common list below demands.
    if (name == "Motion Blur Program")
        return {{"v_mvpMatrix", "base_texture", "add_texture", "add_blend"}, {"v_position", "v_texCoord"}};
    // The common list. A program that matches none of the branches below is checked for just these
    // three uniforms and three attributes.
    interfaceNames names{{"v_mvpMatrix", "base_texture", "p_ambient_color"}, {"v_position", "v_texCoord", "v_color"}};
    const auto add = [&](std::initializer_list<const char*> more) {
        names.uniforms.insert(names.uniforms.end(), more);
    };
    // These branches add up rather than exclude each other. "Standard Ambient Program" takes this
    // one and the next, so it must answer 3 + 7 + 3 = 13 uniforms.
    if (name == "Standard Program" || name == "Standard Add Normal Program" || name == "Standard Ambient Program")
        add({"v_lightPos", "v_eyePos", "p_ambient_factor", "p_specularColor", "p_specularPower", "p_ambientColor",
             "normal_texture"});
    if (name == "Standard Ambient Program")
        add({"p_ambient_texture_factor", "ambient_texture", "specular_texture"});
    if (name == "Luminance Texture Program")
        add({"p_alpha"});
    if (name == "PixelArt Texture Program")
        add({"block_size", "block_ratio"});
    if (name == "Brightness Texture Program")
        add({"brightness", "contrast"});
    if (name == "Heathaze Texture Program")
        add({"distortionMapTexture", "distortionFactor", "riseFactor", "time"});
    if (name == "Outline Texture Program")
        add({"fWidth", "fHeight", "alphaThreshold", "outlineColor"});
    return names;
}

} // namespace

TEST_F(ShaderPrograms, EveryShaderFileCompiles)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TVK_RESOURCE_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".vsh" && extension != ".fsh")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        captureReports();
        // The filter above leaves two extensions, so whatever is not .vsh is a fragment shader.
        // Each file is compiled alone here; whether the stages fit together is left to the linking
        // test.
        const GLuint shader = esLoadShader(extension == ".vsh" ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                                           tvk::test::fileBytes(entry.path().string()));
        EXPECT_EQ(takeReports(), "");
        EXPECT_NE(shader, 0u);
        // Also fine after a failed compile, since GL ignores a delete of shader 0.
        glDeleteShader(shader);
    }
    // Guards the loop itself: an empty or wrong folder would otherwise pass without compiling
    // anything. Adding or removing a shader file means changing this number.
    EXPECT_EQ(files, 24);
}

TEST_F(ShaderPrograms, TheWholeSetLinksAndAnswersTheNamesItIsDrawnWith)
{
    captureReports();
    const std::vector<shaderProgram*> programs = loadProgramSet(*manager, programRowTool);
    manager->shaders->buildAllPrograms();
    const std::string log = takeReports();
    // The search is case-sensitive, so a link failure, reported as "Error linking program", slips
    // past it. The programId check in the loop catches that case.
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // Fatal on a mismatch, because the loop pairs programs[i] with entry i of the set table. The
    // tool row is expected to yield the whole table in table order.
    ASSERT_EQ(programs.size(), 17u);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        shaderProgram* program = programs[i];
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->name, getProgramSet()[i].name);
        SCOPED_TRACE(program->name);
        ASSERT_NE(program->programId, 0u);
        const interfaceNames names = expectedInterface(program->name);
        // A location of -1 means the name is absent or was optimised away, so the shader must
        // really use each name, not just declare it.
        for (const char* uniform : names.uniforms)
            EXPECT_GE(program->getUniformLocation(uniform), 0) << "uniform " << uniform;
        for (const char* attribute : names.attributes)
            EXPECT_GE(program->getAttribLocation(attribute), 0) << "attribute " << attribute;
    }

    // The built-in programs link too, and the composition reads its own coordinate name.
    for (const auto& program : manager->shaders->getPrograms())
        EXPECT_NE(program->programId, 0u) << program->name;
    for (const char* attribute : {"v_position", "v_textureCoord"})
        EXPECT_GE(manager->baseTextureProgram->getAttribLocation(attribute), 0) << attribute;
    for (const char* uniform : {"v_mvpMatrix", "base_texture"})
        EXPECT_GE(manager->baseTextureProgram->getUniformLocation(uniform), 0) << uniform;
}

TEST_F(ShaderPrograms, RowsChooseWhichProgramsAnEngineSetBuilds)
{
    // Count, first name and last name together pin both the size of a row's selection and its
    // order.
    const struct {
        programSetRow row;
        std::size_t count;
        const char* first;
        const char* last;
    } rows[] = {{programRowRig, 12, "Standard Program", "Blend Texture Program"},
                {programRowCanvas, 9, "Standard Program", "Blend Texture Program"},
                {programRowTool, 17, "Standard Program", "Motion Blur Program"}};
    for (const auto& row : rows) {
        captureReports();
        // A new manager for each row, so the lookup by name below cannot find a program loaded for
        // an earlier row.
        auto engineSet = std::make_unique<renderManager>(0, 0, 0, 64, 64, 0, 0, 64, 64, 0, 0, 64, 64);
        const auto programs = loadProgramSet(*engineSet, row.row);
        takeReports();
        // Must stop the test on a mismatch: front() and back() on an empty vector are undefined.
        ASSERT_EQ(programs.size(), row.count);
        EXPECT_EQ(programs.front()->name, row.first);
        EXPECT_EQ(programs.back()->name, row.last);
        EXPECT_EQ(engineSet->shaders->findProgram("Swizzle Texture Program") != nullptr, row.row != programRowCanvas);
    }
    // Two programs of the same files stay two programs.
    captureReports();
    loadProgramSet(*manager, programRowCanvas);
    takeReports();
    // Comparing the pointers also fails if neither name is found, as two nulls are equal.
    EXPECT_NE(manager->shaders->findProgram("Base Texture Program"),
              manager->shaders->findProgram("Base Ambient Texture Program"));
}

TEST_F(ShaderPrograms, BuildingPrintsTheSizesAndName)
{
    shaderProgram* program = manager->buildProgramFromSources(kVertex, kFragment);
    // Named before the build, because the build report prints the name.
    program->name = "Probe";
    captureReports();
    program->buildIfNeeded();
    EXPECT_EQ(takeReports(), "shaderProgram::buildIfNeeded() - Building shader program, size: " +
                                 std::to_string(std::strlen(kVertex)) +
                                 " and fragment program, size: " + std::to_string(std::strlen(kFragment)) +
                                 "\nshaderProgram::buildIfNeeded() - Tag Name is: Probe\n\n");
    EXPECT_NE(program->programId, 0u);
    EXPECT_FALSE(program->needsBuild);
    captureReports();
    // The first build cleared needsBuild, so this call returns without reporting anything.
    program->buildIfNeeded();
    EXPECT_EQ(takeReports(), "");
}

TEST_F(ShaderPrograms, FailuresAreReportedOnceAndNotRetried)
{
    const std::string badVertex = "#version 330 core\nvoid main() { gl_Position = undefined; }\n";
    // The two stages disagree on the type of the value passed between them.
    const std::string passesVec2 = "#version 330 core\nin vec3 v_position;\nout vec2 passed;\n"
                                   "void main() { passed = v_position.xy; gl_Position = vec4(v_position, 1.0); }\n";
    const std::string takesVec3 = "#version 330 core\nin vec3 passed;\nout vec4 fragColor;\n"
                                  "void main() { fragColor = vec4(passed, 1.0); }\n";
    // Both programs now belong to the manager, so the buildAllPrograms pass further down visits
    // them again. Nothing is compiled until buildIfNeeded runs.
    shaderProgram* compileFails = manager->buildProgramFromSources(badVertex, kFragment);
    shaderProgram* linkFails = manager->buildProgramFromSources(passesVec2, takesVec3);

    captureReports();
    compileFails->buildIfNeeded();
    std::string log = takeReports();
    EXPECT_NE(log.find("esLoadShader:: Error compiling shader:"), std::string::npos) << log;
    EXPECT_NE(log.find("esLoadProgram() - ERROR! Failed to load vertex shader!\n"), std::string::npos) << log;
    EXPECT_EQ(compileFails->programId, 0u);

    captureReports();
    linkFails->buildIfNeeded();
    log = takeReports();
    const std::string linkError = "esLoadShader:: Error linking program:";
    // Fatal, because the next check would pass on a missing message: find and rfind would both
    // give npos.
    ASSERT_NE(log.find(linkError), std::string::npos) << log;
    // The first and last occurrence being the same place means the message was printed exactly
    // once.
    EXPECT_EQ(log.find(linkError), log.rfind(linkError));
    EXPECT_EQ(linkFails->programId, 0u);
    // With no linked program the lookup answers -1 instead of failing.
    EXPECT_EQ(linkFails->getUniformLocation("v_mvpMatrix"), -1);

    captureReports();
    manager->shaders->buildAllPrograms();
    log = takeReports();
    // Both the compile and the link message contain "Error" in this spelling, so a retry of either
    // program would show up here.
    EXPECT_EQ(log.find("Error"), std::string::npos) << "failed programs are not rebuilt";

    // New sources are built at the next pass and their locations asked afresh.
    linkFails->setSources(kVertex, kFragment);
    EXPECT_TRUE(linkFails->needsBuild);
    captureReports();
    manager->shaders->buildAllPrograms();
    takeReports();
    EXPECT_NE(linkFails->programId, 0u);
    // The same name gave -1 before the new sources, so a location remembered from the failed build
    // must not survive the rebuild.
    EXPECT_GE(linkFails->getUniformLocation("v_mvpMatrix"), 0);
}

// The location cache used to be keyed by the name's address, so a reused buffer answered
// the location of whatever name it held first.
TEST_F(ShaderPrograms, LocationsAreCachedByTheNameNotItsAddress)
{
    // Three uniforms stay active across the two stages, so each name written into the buffer below
    // has a location of its own.
    const std::string vertex = "#version 330 core\nuniform mat4 v_mvpMatrix;\nuniform float p_alpha;\n"
                               "in vec3 v_position;\n"
                               "void main() { gl_Position = v_mvpMatrix * vec4(v_position, p_alpha); }\n";
    shaderProgram* program = manager->buildProgramFromSources(vertex, kFragment);
    captureReports();
    program->buildIfNeeded();
    takeReports();

    // One buffer holds three names in turn: the address stays the same while the characters
    // change. The longest, "p_ambient_color", needs 16 bytes with its terminator.
    char name[32] = "v_mvpMatrix";
    const int matrixAt = program->getUniformLocation(name);
    std::strcpy(name, "p_alpha");
    const int alphaAt = program->getUniformLocation(name);
    // GL's own answer is the reference, so a stale cached value cannot pass.
    EXPECT_EQ(alphaAt, glGetUniformLocation(program->programId, "p_alpha"));
    EXPECT_NE(alphaAt, matrixAt);
    std::strcpy(name, "p_ambient_color");
    EXPECT_EQ(program->getUniformLocation(name), glGetUniformLocation(program->programId, "p_ambient_color"));
    // The reverse case: the same characters at another address must give the location found first.
    EXPECT_EQ(program->getUniformLocation(std::string("v_mvpMatrix")), matrixAt);
}

TEST_F(ShaderPrograms, MissingFilesMakeNoProgram)
{
    // Counted before the two failed loads and compared after them, to show that neither leaves a
    // half-made program in the manager's list.
    const std::size_t before = manager->shaders->getPrograms().size();
    captureReports();
    EXPECT_EQ(manager->loadShaderProgramFromFiles("standard_vshader", "no_such_fshader"), nullptr);
    std::string log = takeReports();
    EXPECT_NE(log.find("renderManager::loadShaderProgramFromFiles() - ERROR! Failed to load fragment shader \n"),
              std::string::npos)
        << log;
    captureReports();
    EXPECT_EQ(manager->loadShaderProgramFromFiles("no_such_vshader", "standard_fshader"), nullptr);
    log = takeReports();
    EXPECT_NE(log.find("renderManager::loadShaderProgramFromFiles() - ERROR! Failed to load vertex shader: \n"),
              std::string::npos)
        << log;
    EXPECT_EQ(manager->shaders->getPrograms().size(), before);
    EXPECT_EQ(manager->shaders->findProgram("Swizzle Texture Program"), nullptr);
}

TEST_F(ShaderPrograms, SourcesAreDumpedBetweenDashes)
{
    // Belongs to no manager and is never built. Dumping reads the stored text, so "frag" need not
    // be valid shader code.
    shaderProgram program("void main() {}", "frag");
    program.name = "Dumped";
    captureReports();
    program.dumpVertexSource();
    program.dumpFragmentSource();
    const std::string dashes = "-------------------------\n";
    // Each dump is framed by its own pair of dash lines, so two stand together in the middle: the
    // end of the vertex dump and the start of the fragment one.
    EXPECT_EQ(takeReports(), dashes + "Dumped source string:\nvoid main() {}\n" + dashes + dashes +
                                 "Dumped source string:\nfrag\n" + dashes);
}
