#include "document/engine_values.h"

#include <algorithm>

namespace DrovaneUtilities {

namespace {

int backupLimit = 15;
bool fastRender = true;
bool animPreview = true;
GuideCanvas* guideCanvas = nullptr;
std::string psdSourcePath;
float nudgeStep = 0.05f;
bool packUV = false;
bool packColor = false;
int packGapStep = 3;
std::string normalMapName;
std::string ambientMapName;
std::string specularMapName;
float uiScale = 1.0f;
rigOverlayTransform overlayTransform;
std::string toolText;

} // namespace

int getBackupLimit()
{
    return backupLimit;
}

void setBackupLimit(int limit)
{
    backupLimit = limit;
}

bool getFastRender()
{
    return fastRender;
}

void setFastRender(bool flag)
{
    fastRender = flag;
}

bool getAnimPreview()
{
    return animPreview;
}

void setAnimPreview(bool flag)
{
    animPreview = flag;
}

GuideCanvas* getGuideCanvas()
{
    return guideCanvas;
}

void setGuideCanvas(GuideCanvas* canvas)
{
    guideCanvas = canvas;
}

std::string getPSDSourcePath()
{
    return psdSourcePath;
}

void setPSDSourcePath(const std::string& path)
{
    psdSourcePath = path;
}

float getNudgeStep()
{
    return nudgeStep;
}

void setNudgeStep(float step)
{
    nudgeStep = step;
}

bool getPackUV()
{
    return packUV;
}

void setPackUV(bool flag)
{
    packUV = flag;
}

bool getPackColor()
{
    return packColor;
}

void setPackColor(bool flag)
{
    packColor = flag;
}

int getPackGapStep()
{
    return packGapStep;
}

void setPackGapStep(int step)
{
    packGapStep = std::clamp(step, 1, 20);
}

std::string getNormalMapName()
{
    return normalMapName;
}

void setNormalMapName(const std::string& name)
{
    normalMapName = name;
}

std::string getAmbientMapName()
{
    return ambientMapName;
}

void setAmbientMapName(const std::string& name)
{
    ambientMapName = name;
}

std::string getSpecularMapName()
{
    return specularMapName;
}

void setSpecularMapName(const std::string& name)
{
    specularMapName = name;
}

float getUIScale(float cap)
{
    return std::min(cap, uiScale);
}

void setUIScale(float scale)
{
    uiScale = scale;
}

rigOverlayTransform getRigOverlayTransform()
{
    return overlayTransform;
}

void setRigOverlayTransform(float xOffset, float yOffset, float xScale, float yScale, float alpha)
{
    overlayTransform = {xOffset, yOffset, xScale, yScale, alpha};
}

std::string getToolText()
{
    return toolText;
}

void setToolText(const std::string& text)
{
    toolText = text;
}

} // namespace DrovaneUtilities
