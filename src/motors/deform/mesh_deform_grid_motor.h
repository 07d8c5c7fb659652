#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "foundation/mesh_coords.h"
#include "motors/framework/mesh_deform_motor.h"

class basicInterpolator;
class bezierPathSplineInterpolator;

// The lattice coordinate a curve of the grid motor drives.
struct gridPtRef {
    int32_t xIndex = 0;
    int32_t yIndex = 0;
    bool isX = true;
};

// Bends one region with a regular lattice laid over its rest points: lattice point (i, j) has
// the curves "Point_i_j_X" and "Point_i_j_Y" (absolute positions in the region's rest space),
// and each step the region's points follow the lattice through the mean value coordinates of
// the cells that hold them, as local displacements.
class meshDeformGridMotor : public meshDeformMotor {
public:
    meshDeformGridMotor();

    void onInterpolatorUpdate(basicInterpolator* curve, const std::string& curveName) override;
    void runMotor() override;
    bool canReattachByName() const override { return true; }
    bool supportsExecGraph() const override { return true; }
    // Builds the lattice over the region's rest points at the stored resolution (nothing
    // while it is 0); the curves already named drive it.
    void onInstall() override;
    // One curve pair per lattice point, keyed at time with its rest position, in place of the
    // point curves there were.
    void createDefaultInterpolators(float time) override;
    void dataPrepareWrite(rapidjson::Document& doc) override;
    void dataWrite(rapidjson::Document& doc) override;
    void readMotorData(const rapidjson::Value& doc, const rapidjson::Value& obj) override;

    // A lattice of resY rows and as many columns as keep the region's aspect (both at least 3).
    void initGridFromRegion(int resY, bool createCurves, float time);
    void buildGrid(int resX, int resY, bool createCurves, float time);

    // The lattice's current points set from their curves at the frame; null without a
    // lattice. A point whose curve is missing keeps its current position.
    const std::vector<glm::vec2>* getGridPtsAtTime(float time);
    const std::vector<glm::vec2>* getRestGridPts() const;
    // Keys the curves of the lattice points (flat indices) at the frame with their values
    // there moved by delta. Points outside the lattice or without both key curves are skipped.
    void moveGridPts(const std::vector<int>& indices, glm::vec2 delta, float time);

    static std::string getPtCurveName(int i, int j, bool isX);
    std::pair<std::string, std::string> registerPtCurveNames(int i, int j);
    void createPtCurves(int i, int j, glm::vec2 restPt, float time);
    // Removes and deletes every named point curve and forgets the names.
    void clearPtCurves();
    // Both nulls without a lattice.
    std::pair<basicInterpolator*, basicInterpolator*> getPtCurves(int i, int j) const;
    // Null unless the curve exists and is a key curve.
    bezierPathSplineInterpolator* getPtCurve(int i, int j, bool isX) const;

    int32_t getGridResX() const { return gridResX; }
    int32_t getGridResY() const { return gridResY; }
    const std::shared_ptr<MeshCoords::controlGrid>& getGrid() const { return grid; }

private:
    int32_t gridResX = 0;
    int32_t gridResY = 0;
    std::shared_ptr<MeshCoords::controlGrid> grid;
    std::unordered_map<std::string, gridPtRef> gridPtNames;
};
