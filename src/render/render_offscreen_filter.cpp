/*
 * Implements the settings shared by the post filters and turns them into shader uniforms. Each
 * constructor adds its rows in a fixed order, and setUniforms reads them back by index, so the two
 * must change together. Values are whole numbers, scaled to the shader's range just before
 * sending.
 */
#include "render/render_offscreen_filter.h"

#include "render/shader_program.h"
#include "render/texture_object.h"

#include <epoxy/gl.h>

namespace renderOffScreenFilter {

baseFilter::baseFilter(shaderProgram* program, std::string name) : program(program), name(std::move(name)) {}

// Compares labels exactly and returns the first match. The pointer aims into the vector, so adding
// another setting can invalidate it.
dataExchangeConstant* baseFilter::findSetting(std::string_view label)
{
    for (dataExchangeConstant& row : settings)
        if (row.name == label) return &row;
    return nullptr;
}

void baseFilter::addSetting(const std::string& label, int value, int minimum, int maximum, bool ranged)
{
    dataExchangeConstant row(1, label);
    row.integer = value;
    row.minimum = minimum;
    row.maximum = maximum;
    row.ranged = ranged;
    settings.push_back(std::move(row));
}

float baseFilter::settingValue(std::size_t index) const
{
    // An index without a row throws std::out_of_range.
    return float(settings.at(index).integer);
}

void baseFilter::sendFloat(const char* uniform, float value) const
{
    // Writes to the program currently in use, which must be this filter's own; GL silently ignores
    // location -1.
    glUniform1f(program->getUniformLocation(uniform), value);
}

pixelArtFilter::pixelArtFilter(shaderProgram* program, std::string name)
    : baseFilter(program, std::move(name))
{
    addSetting("Block Resolution", 128, 0, 0, false);
}

void pixelArtFilter::setUniforms()
{
    sendFloat("block_size", settingValue(0));
    // Height over width of the block grid: 128 blocks across go with 96 down.
    sendFloat("block_ratio", 0.75f);
}

brightnessContrastFilter::brightnessContrastFilter(shaderProgram* program, std::string name)
    : baseFilter(program, std::move(name))
{
    addSetting("Brightness", 100, 0, 200);
    addSetting("Contrast", 100, 0, 200);
}

void brightnessContrastFilter::setUniforms()
{
    // Brightness becomes an offset from -1 to 1, with 100 giving 0; contrast becomes a factor from
    // 0 to 2, with 100 giving 1.
    sendFloat("brightness", settingValue(0) / 100.0f - 1.0f);
    sendFloat("contrast", settingValue(1) / 100.0f);
}

heathazeFilter::heathazeFilter(shaderProgram* program, std::string name, textureObject* distortionMap)
    : baseFilter(program, std::move(name)), distortionMap(distortionMap)
{
    addSetting("Distortion", 100, 0, 200);
    addSetting("Rise", 100, 0, 200);
    addSetting("Speed", 100, 0, 1000);
}

void heathazeFilter::setUniforms()
{
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, distortionMap ? distortionMap->glName : 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Back to unit 0, so that the source picture bound afterwards does not replace the map on unit
    // 1.
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(program->getUniformLocation("distortionMapTexture"), 1);
    sendFloat("distortionFactor", settingValue(0) / 1000.0f);
    sendFloat("riseFactor", settingValue(1) / 50.0f);
    sendFloat("time", time);
    // Time advances per draw, not by the clock: speed 100 adds 0.005, and speed 0 freezes the
    // effect. The first draw sends 0.
    time += settingValue(2) * 0.001f * 0.05f;
}

outlineFilter::outlineFilter(shaderProgram* program, std::string name, float width, float height)
    : baseFilter(program, std::move(name)), fWidth(width), fHeight(height)
{
    addSetting("Stroke Size", 10, 10, 98);
    addSetting("Stroke R", 0, 0, 255);
    addSetting("Stroke G", 0, 0, 255);
    addSetting("Stroke B", 0, 0, 255);
}

void outlineFilter::setUniforms()
{
    sendFloat("fWidth", fWidth);
    sendFloat("fHeight", fHeight);
    // Size 10 gives a threshold of 0.9 and size 98 gives 0.02, so the row's limits keep it
    // strictly between 0 and 1.
    sendFloat("alphaThreshold", 1.0f - settingValue(0) / 100.0f);
    glUniform3f(program->getUniformLocation("outlineColor"), settingValue(1) / 255.0f,
                settingValue(2) / 255.0f, settingValue(3) / 255.0f);
}

} // namespace renderOffScreenFilter
