#pragma once

#include "render/imgui_layer.h"

#include <map>
#include <memory>
#include <string>

struct ImDrawData;
struct ImGuiContext;
struct ImGuiIO;

// Small immediate-mode tool windows drawn with Dear ImGui over a canvas's OpenGL content.
// A canvas owns one manager: it feeds it the view size and the pointer once a frame and calls
// render after its render manager has drawn. Each manager keeps an ImGui context of its own
// (style, font atlas, window positions) and makes its GL objects in the canvas's context, so
// canvases with unshared GL contexts each draw their windows correctly. Main thread, with the
// canvas's context current, under its draw lock.
namespace IMGuiManager {

class manager;

// The base of every window: the manager calls update once per rendered frame, and the window
// issues its ImGui calls there.
class client {
public:
    client() = default;
    virtual ~client() = default;
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // The window's drawing; the base only ticks the countdown down to -1 and answers it.
    virtual int update();
    bool isCountdownDone() const { return countdown == 0; }
    // A window that recomputes some frames after its last change starts the count here.
    void restartCountdown() { countdown = 30; }
    void setManager(manager* value) { imManager = value; }
    manager* getManager() const { return imManager; }

    // -1 is idle.
    int countdown = -1;

private:
    manager* imManager = nullptr;
};

class manager : public canvasImGuiLayer {
public:
    // Font scale 1.1 × scale, frame time 1/30 s, the tool windows' colours; no settings file.
    explicit manager(float scale);
    // Deletes the GL objects (the canvas's context must be current) and the ImGui context;
    // the clients live on with their other owners.
    ~manager() override;
    manager(const manager&) = delete;
    manager& operator=(const manager&) = delete;

    // In view points; the frame buffer has as many pixels.
    void setDisplaySize(float width, float height) override;
    void setMouse(float x, float y, bool leftDown) override;
    bool hasClients() const override { return !clients.empty(); }
    // Stores or replaces the client under the name and makes this its manager.
    void addClient(const std::string& name, std::shared_ptr<client> window);
    // How many were removed: 0 or 1.
    int removeClient(const std::string& name);
    void removeAllClients();
    int getClientCount() const { return int(clients.size()); }
    // Empty when there is none of that name.
    std::shared_ptr<client> getClient(const std::string& name) const;
    // The host writes the pointer's position (from the top left) and buttons here.
    ImGuiIO* getIO() { return io; }

    // One ImGui frame: every client's update in name order, then the windows drawn over
    // whatever the frame buffer holds. With no clients nothing happens, not even GL calls. The
    // GL state the drawing changes is put back afterwards.
    void render() override;
    void buildDeviceObjects();
    void invalidateDeviceObjects();

    ImGuiIO* io;
    // Drawn in name order.
    std::map<std::string, std::shared_ptr<client>> clients;
    unsigned fontTexture = 0;
    unsigned program = 0, vertexShader = 0, fragmentShader = 0;
    int textureLocation = 0, projectionLocation = 0;
    int positionLocation = 0, uvLocation = 0, colorLocation = 0;
    unsigned vertexBuffer = 0, vertexArray = 0, indexBuffer = 0;

private:
    void renderDrawData(const ImDrawData& data);

    ImGuiContext* context;
};

} // namespace IMGuiManager
