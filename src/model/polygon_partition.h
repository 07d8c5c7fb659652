#pragma once

#include <list>
#include <memory>

// Splitting simple polygons (with holes) into triangles, convex pieces or y-monotone pieces,
// in double precision on a polygon type of its own. Outer polygons run counter-clockwise and
// holes clockwise, with y up. Every operation appends its results to the caller's list and
// returns 1 on success, 0 on failure (the list may then already hold some results).

struct PartitionPoint {
    double x = 0;
    double y = 0;

    PartitionPoint operator+(const PartitionPoint& p) const { return {x + p.x, y + p.y}; }
    PartitionPoint operator-(const PartitionPoint& p) const { return {x - p.x, y - p.y}; }
    PartitionPoint operator*(double f) const { return {x * f, y * f}; }
    PartitionPoint operator/(double f) const { return {x / f, y / f}; }
    bool operator==(const PartitionPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const PartitionPoint& p) const { return !(*this == p); }
};

class PartitionPolygon {
public:
    PartitionPolygon() = default;
    PartitionPolygon(const PartitionPolygon& other);
    PartitionPolygon(PartitionPolygon&& other) noexcept;
    PartitionPolygon& operator=(const PartitionPolygon& other);
    PartitionPolygon& operator=(PartitionPolygon&& other) noexcept;

    // Frees any points and makes room for n points, to be filled by the caller.
    void init(long n);
    void clear();
    void setTriangle(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3);
    // 1 counter-clockwise, -1 clockwise, 0 no area (also when empty).
    int getOrientation() const;
    // Reverses the points when the polygon has an orientation other than o.
    void setOrientation(int o);
    void invert();

    PartitionPoint& operator[](long i) { return points[i]; }
    const PartitionPoint& operator[](long i) const { return points[i]; }

    std::unique_ptr<PartitionPoint[]> points;
    long numPoints = 0;
    bool isHole = false;
};

using PartitionPolygonList = std::list<PartitionPolygon>;

class PolygonPartition {
public:
    // Outer polygons with their holes cut into them along bridges, as polygons without holes.
    int removeHoles(const PartitionPolygonList& polygons, PartitionPolygonList& out) const;

    int triangulateEarClipping(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const;
    int triangulateEarClipping(const PartitionPolygonList& polygons, PartitionPolygonList& triangles) const;

    // Convex pieces by merging the ear-clipping triangles (Hertel and Mehlhorn): at most four
    // times the fewest possible.
    int convexPartitionHM(const PartitionPolygon& polygon, PartitionPolygonList& parts) const;
    int convexPartitionHM(const PartitionPolygonList& polygons, PartitionPolygonList& parts) const;

    // The triangulation whose diagonals are shortest in total; cubic time.
    int triangulateOptimal(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const;
    // The fewest convex pieces (Keil and Snoeyink); no holes. Cuts end at corners only, never
    // at a point on a straight run of the outline.
    int convexPartitionOptimal(const PartitionPolygon& polygon, PartitionPolygonList& parts) const;

    // Pieces that every horizontal line cuts at most once; holes allowed.
    int monotonePartition(const PartitionPolygonList& polygons, PartitionPolygonList& pieces) const;
    int triangulateMonotonePiece(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const;
    int triangulateMonotone(const PartitionPolygonList& polygons, PartitionPolygonList& triangles) const;
    int triangulateMonotone(const PartitionPolygon& polygon, PartitionPolygonList& triangles) const;

    // The predicates, on exact comparisons.
    static bool isConvex(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3);
    static bool isReflex(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3);
    // Point in triangle p1, p2, p3 (counter-clockwise), edges included.
    static bool isInside(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3,
                         const PartitionPoint& p);
    // p lies within the interior angle at v between prev and next.
    static bool inCone(const PartitionPoint& prev, const PartitionPoint& v, const PartitionPoint& next,
                       const PartitionPoint& p);
    // Segments a1-a2 and b1-b2 meet (touching counts), unless they share an end point.
    static bool intersects(const PartitionPoint& a1, const PartitionPoint& a2, const PartitionPoint& b1,
                           const PartitionPoint& b2);
    static PartitionPoint normalize(const PartitionPoint& p);
    static double distance(const PartitionPoint& p, const PartitionPoint& q);
};
