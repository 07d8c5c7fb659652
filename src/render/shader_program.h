#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A GLSL program built lazily from a vertex and a fragment source, with a cache of its
// uniform and attribute locations. Built, used and deleted on the main thread with the
// owning canvas's context current; creating one needs no context.
class shaderProgram {
public:
    shaderProgram(std::string vertexSource, std::string fragmentSource);
    ~shaderProgram();
    shaderProgram(const shaderProgram&) = delete;
    shaderProgram& operator=(const shaderProgram&) = delete;

    // Compiles and links when the sources changed since the last attempt. A failed build
    // leaves programId 0 and is not tried again until setSources.
    void buildIfNeeded();
    void setSources(std::string vertexSource, std::string fragmentSource);

    // Cached by the name's text (a uniform and an attribute of one name share the entry);
    // -1 when the program lacks it.
    int getUniformLocation(std::string_view locationName);
    int getAttribLocation(std::string_view locationName);

    void dumpVertexSource() const;
    void dumpFragmentSource() const;

    unsigned programId = 0;
    bool needsBuild = true;
    std::string vertexSource;
    std::string fragmentSource;
    // Set by the creator; programs are found and logged by it.
    std::string name;

private:
    struct nameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, int, nameHash, std::equal_to<>> locations;
};

// The programs of one engine set, owned, in creation order.
class shaderManager {
public:
    shaderManager() = default;
    virtual ~shaderManager();
    shaderManager(const shaderManager&) = delete;
    shaderManager& operator=(const shaderManager&) = delete;

    shaderProgram* addProgram(std::string vertexSource, std::string fragmentSource);
    // The first program of that name, or null.
    shaderProgram* findProgram(std::string_view programName) const;
    void buildAllPrograms();
    const std::vector<std::unique_ptr<shaderProgram>>& getPrograms() const { return programs; }

private:
    std::vector<std::unique_ptr<shaderProgram>> programs;
};

// Compiles one shader (type GL_VERTEX_SHADER or GL_FRAGMENT_SHADER); 0, with the log
// printed, when it does not compile.
unsigned esLoadShader(unsigned type, const std::string& source);
