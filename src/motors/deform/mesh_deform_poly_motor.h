#pragma once

#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "motors/framework/interpolator_manager.h"
#include "motors/framework/mesh_deform_motor.h"

class basicInterpolator;

// The point and coordinate a curve of the poly motor drives.
struct polyPtRef {
    int32_t ptIndex = 0;
    bool isX = true;
};

// Keys every mesh point of one region directly: an X and a Y offset curve per point, added to
// the point's local displacement each step.
class meshDeformPolyMotor : public meshDeformMotor {
public:
    meshDeformPolyMotor();

    void onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName) override;
    void onInterpolatorUpdateAt(size_t step, basicInterpolator* curve, const std::string& curveName) override;
    bool takesFlatValues(size_t step) override;
    void onFlatValues(const uint32_t* steps, const float* values, size_t count) override;
    void runMotor() override;
    bool supportsExecGraph() const override { return true; }
    void createDefaultInterpolators(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;

    // One offset per region point at the frame; empty without a region.
    virtual std::vector<glm::vec2> offsetsAtTime(float time);
    // Keys the points' curves at the frame with their values there moved by delta.
    virtual void movePoints(const std::vector<int>& ids, glm::vec2 delta, float time);

    static std::string ptCurveName(int i, bool isX);
    std::pair<std::string, std::string> registerPtCurveNames(int i);
    void createPtCurves(int i, glm::vec2 value, float time);
    void clearPtCurves();
    std::pair<basicInterpolator*, basicInterpolator*> getPointCurves(int i) const;
    // One offset per point named in the table, the curves evaluated at step number time.
    std::vector<glm::vec2> offsetsAtFrame(float time) const;

    const std::vector<glm::vec2>& getOffsets() const { return offsets; }

private:
    int displacementCount() const;
    // Registers every point's curve names when none are (curves read from a file).
    void registerMissingPtCurveNames(int count);
    void applyValue(const polyPtRef& ref, float value, int count);
    // Brings listedRefs up to date with the listing and the names.
    void refreshListedRefs();

    namedMap<polyPtRef> ptCurveNames;
    std::vector<glm::vec2> offsets;
    // The point of each listed curve (see getListedNames; point -1 for other curves), as of
    // the listing and the names' version.
    std::vector<polyPtRef> listedRefs;
    uint64_t refsListing = 0;
    uint64_t refsNamesVersion = ~uint64_t(0);
    // Where the values of one repeated onFlatValues call go, each as point * 2 + (0 for X,
    // 1 for Y) with its value's position, in the order of the offsets: found on the second
    // such call of a flat table, so a frame's values are then written in order without a
    // lookup per curve.
    struct flatValueTargets {
        const uint32_t* steps = nullptr;
        size_t count = 0;
        uint64_t table = 0;
        size_t offsetCount = 0;
        bool built = false;
        std::vector<std::pair<uint32_t, uint32_t>> order;
    };
    flatValueTargets flatTargets;
};
