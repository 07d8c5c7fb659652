#include "model/anchor_point_holder.h"

anchorPoint* anchorPointHolder::getAnchor(const std::string& clipName)
{
    for (anchorPoint& anchor : anchors) {
        if (anchor.anim_clip == clipName) {
            return &anchor;
        }
    }
    return nullptr;
}

void anchorPointHolder::setAnchor(const std::string& clipName, const glm::vec2& point)
{
    anchorPoint* anchor = getAnchor(clipName);
    if (anchor == nullptr) {
        anchors.emplace_back(clipName, glm::vec2(0.0f));
        anchor = &anchors.back();
    }
    anchor->point = point;
}
