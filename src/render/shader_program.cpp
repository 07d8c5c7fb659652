/*
 * Compiles and links GLSL programs on demand and remembers where their variables are. A
 * shaderProgram holds its sources until buildIfNeeded turns them into a GL program, and the
 * location getters then query that program through a shared cache. Changing the sources marks the
 * program for another build without touching GL. The shaderManager owns the programs, finds them
 * by name and can build them in one pass. Building, querying and destroying a built program need
 * its GL context current.
 */
#include "render/shader_program.h"
#include "platform/report.h"

#include <epoxy/gl.h>

#include <utility>

namespace {

void printInfoLog(const char* prefix, const std::string& log)
{
    // A log of a single character, such as a lone line break, is not worth a message.
    if (log.size() > 1) tvk::report() << prefix << log;
}

// The info log of a shader or program, through the matching pair of queries.
std::string infoLog(GLuint object, void (*getParameter)(GLuint, GLenum, GLint*),
                    void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*))
{
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        getLog(object, length, nullptr, log.data());
    // The length GL reports includes the closing null, and building the result from c_str drops
    // it, so an empty log really has size 0.
    return log.c_str();
}

void dumpSource(const std::string& name, const std::string& source)
{
    const char* dashes = "-------------------------";
    tvk::report() << dashes << "\n" << name << " source string:\n" << source << "\n" << dashes;
}

} // namespace

// Returns the shader's name, which the caller must delete, or 0 when creating or compiling failed.
unsigned esLoadShader(unsigned type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    if (shader == 0)
        return 0;
    const char* text = source.c_str();
    // The null length array tells GL that the source ends at its null character.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    printInfoLog("esLoadShader:: Error compiling shader:", infoLog(shader, glGetShaderiv, glGetShaderInfoLog));
    glDeleteShader(shader);
    return 0;
}

shaderProgram::shaderProgram(std::string vertexSource, std::string fragmentSource)
    : vertexSource(std::move(vertexSource)), fragmentSource(std::move(fragmentSource))
{
}

shaderProgram::~shaderProgram()
{
    if (programId != 0)
        glDeleteProgram(programId);
}

// The old program stays usable until the next buildIfNeeded replaces it.
void shaderProgram::setSources(std::string vertex, std::string fragment)
{
    vertexSource = std::move(vertex);
    fragmentSource = std::move(fragment);
    needsBuild = true;
}

void shaderProgram::buildIfNeeded()
{
    if (!needsBuild)
        return;
    // Deleted before the new sources are compiled, so a failed build leaves programId at 0 rather
    // than the previous program.
    if (programId != 0)
        glDeleteProgram(programId);
    tvk::report() << "shaderProgram::buildIfNeeded() - Building shader program, size: " << vertexSource.size()
                  << " and fragment program, size: " << fragmentSource.size();
    tvk::report() << "shaderProgram::buildIfNeeded() - Tag Name is: " << name << "\n";

    GLuint result = 0;
    const GLuint vertex = esLoadShader(GL_VERTEX_SHADER, vertexSource);
    if (vertex == 0) {
        tvk::report() << "esLoadProgram() - ERROR! Failed to load vertex shader!";
    } else if (const GLuint fragment = esLoadShader(GL_FRAGMENT_SHADER, fragmentSource); fragment == 0) {
        tvk::report() << "esLoadProgram() - ERROR! Failed to load fragment shader!";
        // The vertex shader compiled, but no program will take it over, so it has to be deleted
        // here.
        glDeleteShader(vertex);
    } else {
        result = glCreateProgram();
        if (result != 0) {
            glAttachShader(result, vertex);
            glAttachShader(result, fragment);
            glLinkProgram(result);
            GLint linked = 0;
            glGetProgramiv(result, GL_LINK_STATUS, &linked);
            if (!linked) {
                printInfoLog("esLoadShader:: Error linking program:", infoLog(result, glGetProgramiv, glGetProgramInfoLog));
                glDeleteProgram(result);
                result = 0;
            }
        }
        // Attached shaders live on with the program; the names are no longer needed.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
    }
    // Still 0 when any step failed; the getters then answer -1.
    programId = result;
    // Locations hold for one link only. This also drops the -1 entries cached before the program
    // was built.
    locations.clear();
    // Cleared after a failure too, so broken sources are not compiled and reported again on each
    // call; setSources allows another try.
    needsBuild = false;
}

// Names that are not found are cached as -1 as well, which spares GL a repeated query. Uniforms
// and attributes share the map, so one name must not be asked for as both.
int shaderProgram::getUniformLocation(std::string_view locationName)
{
    if (auto found = locations.find(locationName); found != locations.end())
        return found->second;
    // A string_view need not end in a null character, which GL requires, hence the copy.
    const std::string key(locationName);
    const int location = programId ? glGetUniformLocation(programId, key.c_str()) : -1;
    locations.emplace(key, location);
    return location;
}

int shaderProgram::getAttribLocation(std::string_view locationName)
{
    if (auto found = locations.find(locationName); found != locations.end())
        return found->second;
    const std::string key(locationName);
    const int location = programId ? glGetAttribLocation(programId, key.c_str()) : -1;
    locations.emplace(key, location);
    return location;
}

void shaderProgram::dumpVertexSource() const { dumpSource(name, vertexSource); }

void shaderProgram::dumpFragmentSource() const { dumpSource(name, fragmentSource); }

shaderManager::~shaderManager() = default;

// The program is held by its own pointer, so the returned address stays valid as the list grows.
// The name is not set here; the caller must set it for findProgram to match it.
shaderProgram* shaderManager::addProgram(std::string vertexSource, std::string fragmentSource)
{
    programs.push_back(std::make_unique<shaderProgram>(std::move(vertexSource), std::move(fragmentSource)));
    return programs.back().get();
}

// Searches in the order of adding: with duplicate names the earliest program wins, and an unknown
// name gives null.
shaderProgram* shaderManager::findProgram(std::string_view programName) const
{
    for (const auto& program : programs)
        if (program->name == programName)
            return program.get();
    return nullptr;
}

// Can be called repeatedly, since programs that are up to date cost one flag test.
void shaderManager::buildAllPrograms()
{
    for (const auto& program : programs)
        program->buildIfNeeded();
}
