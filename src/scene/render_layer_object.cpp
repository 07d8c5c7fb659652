/*
 * Advances a layer's scale, angle and offset by one update, stepping each bounce before reading
 * its value.
 */
#include "scene/render_layer_object.h"

#include "foundation/single_bounce_value.h"

renderLayerObject::renderLayerObject(textureObject* texture) : texture(texture) {}

renderLayerObject::~renderLayerObject() = default;

void renderLayerObject::update()
{
    if (scaleBounce) {
        scaleBounce->step();
        layerScale = scaleBounce->getValue();
    }
    layerAngle += spinSpeed;
    if (offsetXBounce || offsetYBounce) {
        if (offsetXBounce)
            offsetXBounce->step();
        if (offsetYBounce)
            offsetYBounce->step();
        // With only one offset bounce the other axis is set to 0; with neither, layerOffset keeps
        // its value.
        layerOffset = b2Vec2(offsetXBounce ? offsetXBounce->getValue() : 0.0f,
                             offsetYBounce ? offsetYBounce->getValue() : 0.0f);
    }
}
