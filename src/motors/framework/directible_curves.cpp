// The curve half of directibleGameProcessInterface: the scene layer sits below the curves, so
// the members that evaluate, make and delete them live here, with the curves.
#include "motors/framework/basic_interpolator.h"
#include "scene/directible_game_process_interface.h"

// The object owns its curves, so one curve must not be stored under two names or it would be
// deleted twice.
directibleGameProcessInterface::~directibleGameProcessInterface()
{
    for (auto& [propertyName, curve] : properties)
        delete curve;
}

void directibleGameProcessInterface::update()
{
    // All curves advance before the first setter runs, so a setter that also reads other
    // properties finds this update's values. A setter whose property has no curve is not called.
    for (auto& [propertyName, curve] : properties)
        curve->update();
    for (auto& [propertyName, setter] : propertySetters) {
        if (!setter) continue;
        auto curve = properties.find(propertyName);
        if (curve != properties.end()) setter(curve->second);
    }
}

void directibleGameProcessInterface::setPropertyInterpolator(const std::string& propertyName,
                                                             basicInterpolator* curve)
{
    // A new name starts as a null slot, whose deletion does nothing. Storing the curve already
    // held must not free it, hence the comparison.
    basicInterpolator*& slot = properties[propertyName];
    if (slot != curve) delete slot;
    slot = curve;
}

void directibleGameProcessInterface::setConstantProperty(const std::string& propertyName, float value)
{
    setPropertyInterpolator(propertyName, new constantInterpolator(value));
}

size_t directibleGameProcessInterface::removeProperty(const std::string& propertyName)
{
    auto it = properties.find(propertyName);
    if (it == properties.end()) return 0;
    // Pointers handed out by getPropertyInterpolator for this name are invalid from here on.
    delete it->second;
    properties.erase(it);
    return 1;
}

basicInterpolator* directibleGameProcessInterface::getPropertyInterpolator(const std::string& propertyName) const
{
    auto it = properties.find(propertyName);
    return it == properties.end() ? nullptr : it->second;
}

float directibleGameProcessInterface::getPropertyValue(const std::string& propertyName) const
{
    const basicInterpolator* curve = getPropertyInterpolator(propertyName);
    // A missing property reads as 0, which callers cannot tell from a curve whose value is 0.
    return curve ? curve->value : 0.0f;
}

void directibleGameProcessInterface::resetProperties()
{
    for (auto& [propertyName, curve] : properties)
        curve->reset();
}

float directibleGameProcessInterface::curveValue(const basicInterpolator* curve)
{
    return curve->value;
}
