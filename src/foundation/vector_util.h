#pragma once

#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// Small geometric helpers on glm::vec2 used across the engine. Conventions: single
// precision, x right and y up, counter-clockwise positive; radians unless a name says
// degrees. 3x3 matrices are nine floats, row-major, transforming row vectors [x y 1]·M.
// Polygon and polyline helpers are in vector_util_polygon.h.
namespace VectorUtil {

// Vectors shorter than this are left as they are by normalising.
inline constexpr float normalizeTolerance = 1.1920929e-7f;
inline constexpr float degToRadFactor = 0.017453292f;
inline constexpr float radToDegFactor = 57.29578f;

// v times the reciprocal of its length; v itself when shorter than normalizeTolerance.
glm::vec2 normalizeVec2(const glm::vec2& v);

// 3x3 matrices. out may alias a or b.
void mulMat3(float* out, const float* a, const float* b);
glm::vec2 transformPtMat3(const glm::vec2& p, const float* m);
void copyMat3(float* dst, const float* src);
void identityMat3(float* m);
// The three below pre-multiply (m := T·m): the new transform applies to a point first.
void translateMat3(float tx, float ty, float* m);
void scaleMat3(float sx, float sy, float* m);
// An angle of exactly 0 leaves m untouched.
void rotateMat3(float degrees, float* m);

// Vectors and angles.
float getVecAngle(const glm::vec2& v);
glm::vec2 angleToVec2(float a);
// Signed difference from a to b wrapped into [-pi, pi].
float angleDifference(float a, float b);
glm::vec2 rotateVec2(const glm::vec2& v, float a);
glm::vec2 rotateVec2CosSin(const glm::vec2& v, float c, float s);
// Turns by a whole number of degrees drawn from fastRandomRange(minDeg, maxDeg).
glm::vec2 rotateVec2Random(const glm::vec2& v, int minDeg, int maxDeg);
float degToRad(float x);
float radToDeg(float x);
glm::vec2 perpVec2(const glm::vec2& v);
glm::vec2 mirrorX(const glm::vec2& v);
glm::vec2 scaleVec2(const glm::vec2& v, float s);
glm::vec2 mulVec2(const glm::vec2& a, const glm::vec2& b);
float dotVec2(const glm::vec2& a, const glm::vec2& b);
float lengthVec2(const glm::vec2& v);
float crossVec2(const glm::vec2& a, const glm::vec2& b);
// Angle from a to b in [-pi, pi], positive when b is counter-clockwise of a.
// A zero vector stays zero, so the angle to it is +pi/2.
float signedAngleBetween(const glm::vec2& a, const glm::vec2& b);
// Within 0.001 on both axes.
bool nearlyEqualVec2(const glm::vec2& a, const glm::vec2& b);
glm::vec2 clampVec2Length(const glm::vec2& v, float maxLen);
glm::vec2 scaledDirection(const glm::vec2& v, bool normalise, float s);
glm::vec2 projectVec2(const glm::vec2& a, const glm::vec2& d);
float scalarProjection(const glm::vec2& a, const glm::vec2& d);
glm::vec2 reflectVec2(const glm::vec2& v, const glm::vec2& n);
// p relative to origin, turned by -a.
glm::vec2 toLocalFrame(const glm::vec2& origin, const glm::vec2& p, float a);
// v turned by a, plus offset.
glm::vec2 fromLocalFrame(const glm::vec2& v, const glm::vec2& offset, float a);
// A random point at one of steps distances (radius/steps .. radius) in a whole-degree
// direction, from two fastRandom draws. steps <= 0 gives centre without drawing.
glm::vec2 randomPtInDisc(const glm::vec2& centre, int steps, float radius);
// Approximate 1/sqrt(x): magic constant 0x5f3759d5 and one Newton step.
float fastInvSqrt(float x);

// Interpolation and clamping.
float lerpFloat(const float& a, const float& b, const float& t);
float lerpScalar(float a, float b, float t);
glm::vec2 lerpVec2(const glm::vec2& a, const glm::vec2& b, float t);
glm::vec2 blendVec2(const glm::vec2& a, const glm::vec2& b, float t);
glm::vec2 midPoint(const glm::vec2& a, const glm::vec2& b);
// Component sums over the count: NaN for an empty list.
glm::vec2 averagePoint(const std::vector<glm::vec2>& pts);
// hi is applied first, so lo wins when lo > hi.
int clampInt(int v, int lo, int hi);
float clampFloat(float v, float lo, float hi);
// Both tests look at the input, so max wins when min > max.
glm::vec2 clampVec2(const glm::vec2& p, const glm::vec2& min, const glm::vec2& max);

// Boxes and circles.
struct boundingRect {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};
using boxRecord = std::pair<glm::vec2, glm::vec2>; // (min, max)

// (min, max) corners; both (0, 0) for an empty list.
std::pair<glm::vec2, glm::vec2> getMinMaxPts(const std::vector<glm::vec2>& pts);
// All zero for an empty list.
void getBoundingRect(boundingRect& rect, const std::vector<glm::vec2>& pts);
// Ends included. The two are the same test.
bool ptInBox(const glm::vec2& p, const glm::vec2& min, const glm::vec2& max);
bool ptInBounds(const glm::vec2& p, const glm::vec2& min, const glm::vec2& max);
bool ptInBox3(const glm::vec3& p, const glm::vec3& min, const glm::vec3& max);
bool ptInCenteredBox(float width, float height, const glm::vec2& p, const glm::vec2& c);
// Boxes that only share an edge or a corner count as touching.
bool boxesTouch(const glm::vec2& aMin, const glm::vec2& aMax, const glm::vec2& bMin, const glm::vec2& bMax);
// Box a strictly inside box b.
bool boxInsideBox(const glm::vec2& aMin, const glm::vec2& aMax, const glm::vec2& bMin, const glm::vec2& bMax);
// boxesTouch or boxInsideBox (always equal to boxesTouch).
bool boxesOverlap(const glm::vec2& aMin, const glm::vec2& aMax, const glm::vec2& bMin, const glm::vec2& bMax);
// Steps the box [lo, hi] by hi·s − lo until it touches none of boxes or its low corner
// reaches hi.x. A step that cannot move it on stops it where it is.
glm::vec2 stepBoxClear(const glm::vec2& lo, const glm::vec2& hi, const std::vector<boxRecord>& boxes,
                       float s);
// Touching included.
bool circlesOverlap(const glm::vec2& c1, float r1, const glm::vec2& c2, float r2);
// Whether the circle, grown by half a cell, holds the centre of a square cell of the
// rectangle split into columns (rows: height / cell, at least one). False for columns <= 0.
bool circleHitsCellGrid(const glm::vec2& c, float r, const glm::vec2& rectCentre, float width, float height,
                        int columns);

// Segments.
// (hit, point) for p1–p2 against p3–p4. Parallel and collinear segments never hit; end
// points count when the denominator is positive and do not when it is negative.
std::pair<bool, glm::vec2> segmentIntersection(const glm::vec2& p1, const glm::vec2& p2, const glm::vec2& p3,
                                               const glm::vec2& p4);
// p1–q1 and p2–q2 share a point (orientation test, touching included).
bool segmentsIntersect(const glm::vec2& p1, const glm::vec2& q1, const glm::vec2& p2, const glm::vec2& q2);
// p–q lies within 0.0001 of the line a–b and overlaps the segment a–b.
bool segmentsCollinearOverlap(const glm::vec2& p, const glm::vec2& q, const glm::vec2& a, const glm::vec2& b);
// Segment a–b crosses the bounding box of pts.
bool segmentHitsBounds(const std::vector<glm::vec2>& pts, const glm::vec2& a, const glm::vec2& b);
// Distance from p to segment a–b; the closest point goes to out (a on ties of the ends).
float closestPtOnSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, glm::vec2& out);
// Fraction along a–b of p's projection when that lies on the segment closer than maxDist; else -1.
float segmentFraction(float maxDist, const glm::vec2& p, const glm::vec2& a, const glm::vec2& b);

struct segmentFrameResult {
    glm::vec2 midPoint;
    float angle;
    float length;
};
// Callers pass distinct points; equal ones give NaN angle.
segmentFrameResult segmentFrame(const glm::vec2& a, const glm::vec2& b);

} // namespace VectorUtil
