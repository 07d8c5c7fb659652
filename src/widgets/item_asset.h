#pragma once

// A button-like tile: an icon (font glyph or image) above a centred caption. It behaves
// as a button and also hands itself to a third callback on a release inside.

#include "widgets/button.h"

namespace nanogui {

class ItemAsset : public Button {
public:
    ItemAsset(Widget* parent, const std::string& caption = "Untitled", int icon = 0);

    const std::function<void(ItemAsset*)>& itemCallback() const { return mItemCallback; }
    void setItemCallback(const std::function<void(ItemAsset*)>& callback) { mItemCallback = callback; }

    Vector2i preferredSize(NVGcontext* ctx) const override;
    bool mouseButtonEvent(const Vector2i& p, int button, bool down, int modifiers) override;
    void draw(NVGcontext* ctx) override;

protected:
    std::function<void(ItemAsset*)> mItemCallback;
};

} // namespace nanogui
