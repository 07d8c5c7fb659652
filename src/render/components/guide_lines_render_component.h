#pragma once

// The two axis lines through the world origin behind the character, long enough to reach
// past the view's edges wherever the view is panned. Registered by its canvas.

#include "scene/basic_game_process_interface.h"

class basicGame;
class renderBasicTextureEntity;

class guideLinesRenderComponent : public basicGameProcessInterface {
public:
    explicit guideLinesRenderComponent(basicGame* game);
    ~guideLinesRenderComponent() override;

    void update() override;
    void setVisible(bool flag);

    // 0 horizontal, 1 vertical.
    renderBasicTextureEntity* lines[2] = {nullptr, nullptr};

private:
    basicGame* game;
};
