#pragma once

// Named, typed attributes that objects deposit into and take back from a shared store.

#include <memory>
#include <string>
#include <vector>

class singleBounceValue;

class basicDataAttribute {
public:
    basicDataAttribute() = default;
    explicit basicDataAttribute(const std::string& name);
    virtual ~basicDataAttribute();

    // A negative code per attribute class.
    virtual int getType() const;

    std::string name;
};

class integerDataAttribute : public basicDataAttribute {
public:
    integerDataAttribute() = default;
    integerDataAttribute(const std::string& name, int value);
    int getType() const override;

    int value = 0;
};

class floatDataAttribute : public basicDataAttribute {
public:
    floatDataAttribute() = default;
    floatDataAttribute(const std::string& name, float value);
    int getType() const override;

    float value = 0.0f;
};

class stringDataAttribute : public basicDataAttribute {
public:
    stringDataAttribute() = default;
    stringDataAttribute(const std::string& name, const std::string& value);
    int getType() const override;

    std::string value;
};

// A value that rises from start to end over `steps` indices and then falls back, sampled at an
// integer index.
class doubleValueCueAttribute : public basicDataAttribute {
public:
    doubleValueCueAttribute();
    doubleValueCueAttribute(const std::string& name, int steps, int index, float start, float end);
    ~doubleValueCueAttribute() override;
    int getType() const override;

    void setup(int steps, int index, float start, float end);
    // Keeps an existing bounce's value and direction.
    void setRange(int steps, float start, float end);
    // Places the bounce at the stored index.
    void evaluate();
    float getValue();
    // Steps the bounce; returns the value from before the step.
    float advance();

    float start = 0.0f;
    float end = 0.0f;
    int steps = 0;
    int index = 0;
    std::unique_ptr<singleBounceValue> bounce;

private:
    void makeBounce();
};

class point2DataAttribute : public basicDataAttribute {
public:
    point2DataAttribute() = default;
    point2DataAttribute(const std::string& name, float x, float y);
    int getType() const override;

    float x = 0.0f;
    float y = 0.0f;
};

// An ordered list of attributes, owned.
class dataAttributeHolder {
public:
    dataAttributeHolder() = default;
    virtual ~dataAttributeHolder();

    dataAttributeHolder(const dataAttributeHolder&) = delete;
    dataAttributeHolder& operator=(const dataAttributeHolder&) = delete;

    // Takes ownership. An attribute of the same name is deleted and the new one takes its
    // place in the list. Always true.
    bool addAttribute(basicDataAttribute* attribute);
    // List order, or ascending byte-wise order when sorted.
    std::vector<std::string> getAttributeNames(bool sorted) const;
    // The first attribute of that name, or null.
    basicDataAttribute* findAttribute(const std::string& name) const;

private:
    std::vector<basicDataAttribute*> attributes;
};
