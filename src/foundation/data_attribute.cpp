/*
 * Implements the named attributes and the list that owns them. An attribute is a name plus a
 * value, and the holder finds it by comparing names from the front of the list. The cue attribute
 * also drives a bounce object, built on first need from its start, end and steps and then read or
 * stepped in place. Once that bounce exists it holds the current value, so the stored index counts
 * again only when the bounce is placed anew.
 */
#include "foundation/data_attribute.h"

#include <algorithm>

#include "foundation/single_bounce_value.h"

basicDataAttribute::basicDataAttribute(const std::string& name) : name(name) {}

basicDataAttribute::~basicDataAttribute() = default;

int basicDataAttribute::getType() const
{
    return -1;
}

integerDataAttribute::integerDataAttribute(const std::string& name, int value)
    : basicDataAttribute(name), value(value)
{
}

int integerDataAttribute::getType() const
{
    return -2;
}

floatDataAttribute::floatDataAttribute(const std::string& name, float value)
    : basicDataAttribute(name), value(value)
{
}

int floatDataAttribute::getType() const
{
    return -3;
}

stringDataAttribute::stringDataAttribute(const std::string& name, const std::string& value)
    : basicDataAttribute(name), value(value)
{
}

int stringDataAttribute::getType() const
{
    return -4;
}

// Defined here, where singleBounceValue is a complete type, because the unique_ptr member cannot
// delete a type that is only forward-declared in the header.
doubleValueCueAttribute::doubleValueCueAttribute() = default;

doubleValueCueAttribute::doubleValueCueAttribute(const std::string& name, int steps, int index, float start,
                                                 float end)
    : basicDataAttribute(name), start(start), end(end), steps(steps), index(index)
{
}

doubleValueCueAttribute::~doubleValueCueAttribute() = default;

int doubleValueCueAttribute::getType() const
{
    return -5;
}

void doubleValueCueAttribute::makeBounce()
{
    // The step is signed, so a falling range works too: start 10, end 4 and steps 3 give -2. An
    // earlier bounce is destroyed here, along with its value and direction.
    bounce = std::make_unique<singleBounceValue>(start, end, (end - start) / static_cast<float>(steps));
}

void doubleValueCueAttribute::setup(int newSteps, int newIndex, float newStart, float newEnd)
{
    steps = newSteps;
    index = newIndex;
    start = newStart;
    end = newEnd;
    makeBounce();
    evaluate();
}

void doubleValueCueAttribute::evaluate()
{
    if (!bounce) makeBounce();
    // Past `steps` the value is on its way back down from end.
    if (steps < index) {
        // With steps 4, end 8 and a stepSize of 2, index 6 is two steps past the top and gives 8 -
        // 2 * 2 = 4. Index 4 still takes the other branch and gives end.
        bounce->resetToEnd();
        bounce->current = end - static_cast<float>(index - steps) * bounce->stepSize;
    } else {
        bounce->resetToStart();
        bounce->current = start + static_cast<float>(index) * bounce->stepSize;
    }
}

void doubleValueCueAttribute::setRange(int newSteps, float newStart, float newEnd)
{
    steps = newSteps;
    start = newStart;
    end = newEnd;
    // An existing bounce is not placed at index again; only a missing one is built and placed, by
    // evaluate().
    if (bounce)
        bounce->setRange(start, end, (end - start) / static_cast<float>(steps));
    else
        evaluate();
}

float doubleValueCueAttribute::getValue()
{
    if (!bounce) setup(steps, index, start, end);
    return bounce->getValue();
}

float doubleValueCueAttribute::advance()
{
    // Read before stepping, since getValue() also builds the bounce that step() needs. The stored
    // index stays as it was, so a later evaluate() returns to it.
    const float value = getValue();
    bounce->step();
    return value;
}

point2DataAttribute::point2DataAttribute(const std::string& name, float x, float y)
    : basicDataAttribute(name), x(x), y(y)
{
}

int point2DataAttribute::getType() const
{
    return -6;
}

dataAttributeHolder::~dataAttributeHolder()
{
    // Attributes handed to the holder must come from new and must not be deleted elsewhere.
    for (basicDataAttribute* attribute : attributes)
        delete attribute;
}

bool dataAttributeHolder::addAttribute(basicDataAttribute* attribute)
{
    auto same = std::find_if(attributes.begin(), attributes.end(),
                             [attribute](const basicDataAttribute* a) { return a->name == attribute->name; });
    // Overwriting the slot keeps the list order and leaves one entry for the name. Pointers to the
    // replaced attribute, such as those from findAttribute(), dangle afterwards.
    if (same == attributes.end()) {
        attributes.push_back(attribute);
    } else if (*same != attribute) {
        // Adding an attribute the holder already has must not delete it.
        delete *same;
        *same = attribute;
    }
    return true;
}

std::vector<std::string> dataAttributeHolder::getAttributeNames(bool sorted) const
{
    std::vector<std::string> names;
    names.reserve(attributes.size());
    for (const basicDataAttribute* attribute : attributes)
        names.push_back(attribute->name);
    if (sorted) std::sort(names.begin(), names.end());
    return names;
}

basicDataAttribute* dataAttributeHolder::findAttribute(const std::string& name) const
{
    auto found = std::find_if(attributes.begin(), attributes.end(),
                              [&name](const basicDataAttribute* a) { return a->name == name; });
    return found == attributes.end() ? nullptr : *found;
}
