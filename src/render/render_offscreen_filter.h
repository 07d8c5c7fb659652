#pragma once

#include "motors/framework/data_exchange_worker.h"

#include <string>
#include <string_view>
#include <vector>

class shaderProgram;
class textureObject;

// Post filters that an off-screen render object runs over its picture, one full-target draw
// each (renderOffScreenObject::applyFilters). A filter keeps its adjustable values as setting
// rows (kind 1, whole numbers) that a tool's panel shows as sliders, and sends them to its
// program as uniforms. Filters are shared between the target and the panel, on the main
// thread.
namespace renderOffScreenFilter {

class baseFilter {
public:
    // The program is not owned; it belongs to the tool's render manager.
    baseFilter(shaderProgram* program, std::string name);
    virtual ~baseFilter() = default;
    baseFilter(const baseFilter&) = delete;
    baseFilter& operator=(const baseFilter&) = delete;

    // Called by the target with the program current, before it binds the source picture.
    virtual void setUniforms() {}

    // The row of that label, or null.
    dataExchangeConstant* findSetting(std::string_view label);

    // The picture the filter reads and the frame buffer it writes; set by applyFilters.
    unsigned sourceTexture = 0;
    unsigned targetFramebuffer = 0;
    shaderProgram* program;
    std::string name;
    std::vector<dataExchangeConstant> settings;

protected:
    void addSetting(const std::string& label, int value, int minimum, int maximum, bool ranged = true);
    // The current value of the row at that index, as a float.
    float settingValue(std::size_t index) const;
    // Sends one float uniform of the program; nothing when the program lacks it.
    void sendFloat(const char* uniform, float value) const;
};

// Reads the picture in blocks: "Block Resolution" blocks across, three quarters as many down.
class pixelArtFilter : public baseFilter {
public:
    pixelArtFilter(shaderProgram* program, std::string name);
    void setUniforms() override;
};

// "Brightness" 0 to 200 (100 leaves it) and "Contrast" 0 to 200 (100 leaves it).
class brightnessContrastFilter : public baseFilter {
public:
    brightnessContrastFilter(shaderProgram* program, std::string name);
    void setUniforms() override;
};

// A distortion map scrolled over the picture; every draw advances the filter's time.
class heathazeFilter : public baseFilter {
public:
    // The map is not owned; it is bound on texture unit 1 with repeat wrapping.
    heathazeFilter(shaderProgram* program, std::string name, textureObject* distortionMap);
    void setUniforms() override;

    textureObject* distortionMap;
    float time = 0.0f;
};

// Pixels below the alpha threshold next to one above it take the stroke colour; a larger
// "Stroke Size" lowers the threshold.
class outlineFilter : public baseFilter {
public:
    // The picture's size in pixels, so the shader can step one pixel.
    outlineFilter(shaderProgram* program, std::string name, float width, float height);
    void setUniforms() override;

    float fWidth;
    float fHeight;
};

} // namespace renderOffScreenFilter
