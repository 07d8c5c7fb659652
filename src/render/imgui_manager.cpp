/*
 * Runs ImGui frames and draws their output with plain OpenGL calls. render drives a frame: it
 * switches to the manager's own ImGui context, builds the GL objects while fontTexture is 0, opens
 * the frame, lets the clients issue their ImGui calls and hands the resulting triangles to
 * renderDrawData. The view size and the pointer must be set before render, because NewFrame reads
 * them from io. savedState brackets the drawing and writes back the GL state it read.
 * invalidateDeviceObjects zeroes the names, which makes the next render build everything again.
 */
#include "render/imgui_manager.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdint>
#include <vector>

namespace IMGuiManager {

namespace {

const char* const kVertexSource = R"(#version 150
uniform mat4 ProjMtx;
in vec2 Position;
in vec2 UV;
in vec4 Color;
out vec2 Frag_UV;
out vec4 Frag_Color;

void main()
{
    Frag_UV = UV;
    Frag_Color = Color;
    gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

const char* const kFragmentSource = R"(#version 150
uniform sampler2D Texture;
in vec2 Frag_UV;
in vec4 Frag_Color;
out vec4 Out_Color;

void main()
{
    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);
}
)";

// Makes the manager's ImGui context current for the scope and puts the previous one back, so
// that several canvases' managers never see each other's windows.
class contextScope {
public:
    explicit contextScope(ImGuiContext* context) : previous(ImGui::GetCurrentContext())
    {
        ImGui::SetCurrentContext(context);
    }
    ~contextScope() { ImGui::SetCurrentContext(previous); }
    contextScope(const contextScope&) = delete;
    contextScope& operator=(const contextScope&) = delete;

private:
    ImGuiContext* previous;
};

GLuint compileShader(GLenum type, const char* source)
{
    // The caller owns the returned name; the manager keeps it until invalidateDeviceObjects.
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// What the draw changes, read before it and written back after.
struct savedState {
    GLint program, activeTexture, texture, arrayBuffer, vertexArray;
    GLint blendSourceRgb, blendDestinationRgb, blendSourceAlpha, blendDestinationAlpha;
    GLint blendEquationRgb, blendEquationAlpha;
    GLint viewport[4], scissorBox[4];
    GLboolean blend, cullFace, depthTest, scissorTest;

    savedState()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        // The active unit must be read before unit 0 is selected, or the canvas's own choice would
        // be lost. The texture binding is per unit, and the draw only binds on unit 0.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSourceRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDestinationRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSourceAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDestinationAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        blend = glIsEnabled(GL_BLEND);
        cullFace = glIsEnabled(GL_CULL_FACE);
        depthTest = glIsEnabled(GL_DEPTH_TEST);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    }

    void restore() const
    {
        glUseProgram(GLuint(program));
        glActiveTexture(GL_TEXTURE0);
        // The texture goes back on unit 0, where it was read, and only then is the canvas's unit
        // selected again.
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        glActiveTexture(GLenum(activeTexture));
        glBindVertexArray(GLuint(vertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
        glBlendEquationSeparate(GLenum(blendEquationRgb), GLenum(blendEquationAlpha));
        glBlendFuncSeparate(GLenum(blendSourceRgb), GLenum(blendDestinationRgb), GLenum(blendSourceAlpha),
                            GLenum(blendDestinationAlpha));
        for (const auto& [capability, on] :
             {std::pair(GL_BLEND, blend), std::pair(GL_CULL_FACE, cullFace),
              std::pair(GL_DEPTH_TEST, depthTest), std::pair(GL_SCISSOR_TEST, scissorTest)})
            on ? glEnable(capability) : glDisable(capability);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    }
};

} // namespace

// After restartCountdown sets 30, the first call answers 29, the thirtieth answers 0, which is
// when isCountdownDone holds, and the next one goes to -1 and stays there.
int client::update()
{
    if (countdown >= 0) --countdown;
    return countdown;
}

manager::manager(float scale) : context(ImGui::CreateContext())
{
    const contextScope scope(context);
    // The pointer stays valid as long as the context, so the setters can write through it without
    // making the context current.
    io = &ImGui::GetIO();
    // Window positions are the canvas's business; nothing is written beside the program.
    io->IniFilename = nullptr;
    ImVec4* colours = ImGui::GetStyle().Colors;
    const ImVec4 dark(0.2f, 0.2f, 0.2f, 1.0f);
    colours[ImGuiCol_Button] = dark;
    colours[ImGuiCol_ButtonHovered] = ImVec4(0.35f, 0.35f, 0.35f, 1.0f);
    for (const ImGuiCol darkened :
         {ImGuiCol_ButtonActive, ImGuiCol_TitleBg, ImGuiCol_TitleBgCollapsed, ImGuiCol_TitleBgActive})
        colours[darkened] = dark;
    colours[ImGuiCol_Text] = ImVec4(1.0f, 1.0f, 0.7f, 1.0f);
    // Scales the glyphs when they are drawn and leaves the atlas as it is; a scale of 2 gives 2.2.
    io->FontGlobalScale = scale * 1.1f;
    // ImGui's timers therefore count rendered frames, not real time: thirty frames pass for one
    // second however long they took.
    io->DeltaTime = 1.0f / 30.0f;
}

manager::~manager()
{
    // Clients with no other owner are destroyed here, while the ImGui context and the GL objects
    // still exist.
    clients.clear();
    {
        const contextScope scope(context);
        invalidateDeviceObjects();
    }
    // Comes last, because invalidateDeviceObjects still reaches the font atlas through io, which
    // dies with the context.
    ImGui::DestroyContext(context);
}

void manager::setDisplaySize(float width, float height)
{
    io->DisplaySize = ImVec2(width, height);
    // With a scale of 1, renderDrawData takes points and pixels as the same. A zero width or
    // height makes it return before it touches GL.
    io->DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
}

void manager::setMouse(float x, float y, bool leftDown)
{
    io->MousePos = ImVec2(x, y);
    io->MouseDown[0] = leftDown;
}

void manager::addClient(const std::string& name, std::shared_ptr<client> window)
{
    // Done before the move, which leaves window empty. The window must not be null.
    window->setManager(this);
    clients[name] = std::move(window);
}

int manager::removeClient(const std::string& name)
{
    return int(clients.erase(name));
}

void manager::removeAllClients()
{
    clients.clear();
}

std::shared_ptr<client> manager::getClient(const std::string& name) const
{
    const auto found = clients.find(name);
    return found == clients.end() ? nullptr : found->second;
}

void manager::render()
{
    if (clients.empty()) return;
    const contextScope scope(context);
    // Must precede NewFrame, which needs a built font atlas; fetching the atlas pixels in there
    // builds it.
    if (fontTexture == 0) buildDeviceObjects();
    ImGui::NewFrame();
    // A window may remove itself or others while it draws; each runs from its own share.
    std::vector<std::shared_ptr<client>> windows;
    // The list is fixed before the first update: a window removed during the loop still gets its
    // update this frame, and one added waits for the next frame.
    windows.reserve(clients.size());
    for (const auto& entry : clients)
        windows.push_back(entry.second);
    for (const std::shared_ptr<client>& window : windows)
        window->update();
    // Closes the frame and fills the draw data, which stays valid until the next NewFrame.
    ImGui::Render();
    renderDrawData(*ImGui::GetDrawData());
}

void manager::buildDeviceObjects()
{
    // render calls this before renderDrawData makes its savedState, so the bindings changed here
    // have to be saved and put back here.
    GLint lastTexture = 0, lastArrayBuffer = 0, lastVertexArray = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &lastTexture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &lastArrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &lastVertexArray);

    vertexShader = compileShader(GL_VERTEX_SHADER, kVertexSource);
    fragmentShader = compileShader(GL_FRAGMENT_SHADER, kFragmentSource);
    program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    textureLocation = glGetUniformLocation(program, "Texture");
    projectionLocation = glGetUniformLocation(program, "ProjMtx");
    positionLocation = glGetAttribLocation(program, "Position");
    uvLocation = glGetAttribLocation(program, "UV");
    colorLocation = glGetAttribLocation(program, "Color");

    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glGenVertexArrays(1, &vertexArray);
    // The vertex array must be bound before the index buffer and the attribute pointers, since it
    // records both. Later, binding it alone brings them back.
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // The offsets and types below rest on this layout: 8 bytes of position, 8 of texture
    // coordinates and 4 of colour make 20, and 2-byte indices match GL_UNSIGNED_SHORT in the draw
    // call.
    static_assert(sizeof(ImDrawVert) == 20 && sizeof(ImDrawIdx) == 2);
    // A failed link leaves the locations at -1; nothing is drawn then.
    const struct {
        int location, size;
        GLenum type;
        // Set for the colour, so that its bytes reach the shader as 0 to 1, with 255 read as 1.0.
        GLboolean normalised;
        std::uintptr_t offset;
    } attributes[] = {{positionLocation, 2, GL_FLOAT, GL_FALSE, 0},
                      {uvLocation, 2, GL_FLOAT, GL_FALSE, 8},
                      {colorLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16}};
    // Each pointer also captures the buffer bound to GL_ARRAY_BUFFER, so vertexBuffer has to be
    // bound by now.
    for (const auto& attribute : attributes)
        if (attribute.location >= 0)
            glVertexAttribPointer(GLuint(attribute.location), attribute.size, attribute.type,
                                  attribute.normalised, sizeof(ImDrawVert),
                                  reinterpret_cast<const void*>(attribute.offset));

    // The atlas keeps ownership of the pixels; they are not freed here.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io->Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    GLint lastRowLength = 0, lastAlignment = 0;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &lastRowLength);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &lastAlignment);
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    // There is only one mipmap level, and the default minifying filter would leave such a texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The atlas rows are tightly packed. Unpack settings left by other code would make GL read
    // them skewed, so both are set for this upload and then put back.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, lastRowLength);
    glPixelStorei(GL_UNPACK_ALIGNMENT, lastAlignment);
    // ImGui copies this id into the draw commands that use the font, and renderDrawData casts it
    // back to a GL name.
    io->Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::uintptr_t(fontTexture)));

    glBindTexture(GL_TEXTURE_2D, GLuint(lastTexture));
    glBindVertexArray(GLuint(lastVertexArray));
    // The array buffer binding is not part of a vertex array, so it needs its own restore; the
    // element buffer came back with the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(lastArrayBuffer));
}

// Can run when nothing has been built, or twice in a row, because names that are 0 are skipped.
// Needs the GL context in which the objects were made.
void manager::invalidateDeviceObjects()
{
    if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
    for (unsigned* buffer : {&vertexBuffer, &indexBuffer})
        if (*buffer != 0) glDeleteBuffers(1, buffer);
    for (unsigned* shader : {&vertexShader, &fragmentShader})
        if (*shader != 0) {
            // A shader still attached to a program would only be marked for deletion, so it is
            // detached first.
            if (program != 0) glDetachShader(program, *shader);
            glDeleteShader(*shader);
        }
    if (program != 0) glDeleteProgram(program);
    if (fontTexture != 0) {
        glDeleteTextures(1, &fontTexture);
        io->Fonts->SetTexID(nullptr);
    }
    // fontTexture at 0 is what tells render to build again.
    vertexArray = vertexBuffer = indexBuffer = vertexShader = fragmentShader = program = fontTexture = 0;
    textureLocation = projectionLocation = positionLocation = uvLocation = colorLocation = 0;
}

void manager::renderDrawData(const ImDrawData& data)
{
    const float framebufferWidth = data.DisplaySize.x * data.FramebufferScale.x;
    const float framebufferHeight = data.DisplaySize.y * data.FramebufferScale.y;
    if (framebufferWidth <= 0.0f || framebufferHeight <= 0.0f) return;
    // Taken after the size check and before the first GL change, so the early return has nothing
    // to undo.
    const savedState saved;

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Ordinary blending for colours not multiplied by their alpha: at alpha 0.25 a window adds a
    // quarter of its colour to three quarters of what lies beneath.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, GLsizei(framebufferWidth), GLsizei(framebufferHeight));
    const float left = data.DisplayPos.x, top = data.DisplayPos.y;
    // For an 800 by 600 display with its origin at 0, the matrix below takes x from 0..800 to
    // -1..1 and y from 0..600 to 1..-1.
    const float width = data.DisplaySize.x, height = data.DisplaySize.y;
    // Display points to clip space, y down.
    const float projection[4][4] = {{2.0f / width, 0.0f, 0.0f, 0.0f},
                                    {0.0f, -2.0f / height, 0.0f, 0.0f},
                                    {0.0f, 0.0f, -1.0f, 0.0f},
                                    {-1.0f - 2.0f * left / width, 1.0f + 2.0f * top / height, 0.0f, 1.0f}};
    glUseProgram(program);
    // The sampler reads unit 0, the unit selected above, where each command's texture is bound.
    glUniform1i(textureLocation, 0);
    glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, &projection[0][0]);
    glBindVertexArray(vertexArray);
    for (const int location : {positionLocation, uvLocation, colorLocation})
        if (location >= 0) glEnableVertexAttribArray(GLuint(location));
    // Binding the vertex array does not bind this buffer, and the glBufferData calls below fill
    // whatever is bound.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);

    for (int list = 0; list < data.CmdListsCount; ++list) {
        const ImDrawList& commands = *data.CmdLists[list];
        // Each list replaces the whole contents of both buffers. The attribute pointers stay good,
        // because they refer to the buffer's name and not to its storage.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(commands.VtxBuffer.Size) * GLsizeiptr(sizeof(ImDrawVert)),
                     commands.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     GLsizeiptr(commands.IdxBuffer.Size) * GLsizeiptr(sizeof(ImDrawIdx)),
                     commands.IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& command : commands.CmdBuffer) {
            if (command.UserCallback) {
                command.UserCallback(&commands, &command);
                continue;
            }
            // Clip rectangles arrive in display points as left, top, right and bottom; they become
            // pixels relative to the display's origin.
            const float x1 = (command.ClipRect.x - left) * data.FramebufferScale.x;
            const float y1 = (command.ClipRect.y - top) * data.FramebufferScale.y;
            const float x2 = (command.ClipRect.z - left) * data.FramebufferScale.x;
            const float y2 = (command.ClipRect.w - top) * data.FramebufferScale.y;
            // An empty rectangle shows nothing, and glScissor rejects a negative size.
            if (x2 <= x1 || y2 <= y1) continue;
            glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<std::uintptr_t>(command.GetTexID())));
            // GL counts scissor rows from the bottom. In a frame buffer 600 high, a clip from y
            // 100 to 250 starts at row 350 and is 150 high.
            glScissor(GLint(x1), GLint(framebufferHeight - y2), GLsizei(x2 - x1), GLsizei(y2 - y1));
            // IdxOffset counts indices while GL wants bytes, so an offset of 300 becomes 600.
            glDrawElements(
                GL_TRIANGLES, GLsizei(command.ElemCount), GL_UNSIGNED_SHORT,
                reinterpret_cast<const void*>(std::uintptr_t(command.IdxOffset) * sizeof(ImDrawIdx)));
        }
    }

    // The enable flags belong to the vertex array, so they are cleared while the manager's own is
    // still bound, before the restore.
    for (const int location : {positionLocation, uvLocation, colorLocation})
        if (location >= 0) glDisableVertexAttribArray(GLuint(location));
    saved.restore();
}

} // namespace IMGuiManager
