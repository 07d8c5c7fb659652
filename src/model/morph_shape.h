#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace MorphCoordsEncode {

// One named point of a morph shape.
struct MorphTarget {
    std::string name;
    glm::vec2 pos{0.0f};
};

// The character's morph shape: named target points in a plane, exported with a raster of the
// targets' mean value weights over their bounds (the morph space).
class MorphShape {
public:
    MorphShape() = default;
    virtual ~MorphShape() = default;

    // n unnamed targets evenly spaced on a circle of radius 10, the first at (10, 0).
    void setupDefaultTargets(int n);

    std::vector<MorphTarget>& getTargets() { return targets; }
    const std::vector<MorphTarget>& getTargets() const { return targets; }
    int getResolution() const { return resolution; }
    void setResolution(int side) { resolution = side; }
    bool getUseCentre() const { return useCentre; }
    void setUseCentre(bool use) { useCentre = use; }
    const std::string& getCentreName() const { return centreName; }
    void setCentreName(const std::string& name) { centreName = name; }

    // (minX, minY, maxX, maxY) of the target positions; zeros without targets.
    glm::vec4 getBounds() const;
    // Width and height of getBounds.
    glm::vec2 getExtents() const;
    // Every target named, and the centre named when it is used: only then is it exported.
    bool isValid() const;

    // The weight raster: one plane of resolution x resolution bytes per target, in target
    // order, each byte the target's mean value weight times 255 at that raster point.
    std::vector<unsigned char> buildMorphSpace() const;

    // Sets "MorphTargets" (and, with the morph space, "MorphRes" and "MorphSpace") in the JSON
    // object of the file, keeping its other members, and writes it back indented by four
    // spaces. A missing file starts as an empty object. False, with a message and the file
    // left as it was, when it holds something other than a JSON object or cannot be written.
    bool writeToFile(const std::string& path, bool withMorphSpace) const;
    // Takes the targets and centre from the file's "MorphTargets" when it has one. A file
    // without it leaves the shape unchanged; false, with a message and the shape unchanged,
    // when the file is not JSON or its "MorphTargets" is damaged.
    bool readFromFile(const std::string& path);
    // The targets and centre as the JSON text of a "MorphTargets" member, and read back from it
    // (an undo step holds the shape so); damaged text is refused with a message, the shape kept.
    std::string targetsText() const;
    bool readTargetsText(const std::string& text);

private:
    std::vector<MorphTarget> targets;
    int resolution = 128;
    bool useCentre = false;
    std::string centreName;
};

} // namespace MorphCoordsEncode
