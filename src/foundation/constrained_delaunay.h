#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace tvk {

// Constrained Delaunay triangulation of a polygon with holes and interior points, by a sweep
// line with an advancing front (Domiter and Zalik). The outline and holes may touch as they may
// for earCut(): the region is what lies inside the outline and outside the holes, and each edge
// with the region on one side becomes a triangle edge; a point lying exactly on an edge splits
// it. Points at one position count as one, the first of them standing for the others in the
// triangles. The predicates are exact, on the points snapped to a grid of 2^25 to 2^26 steps (a
// power of two) across the larger side of their bounding box.
//
// Outlines drawn by the user go through borderProblem() first. Interior points outside the
// outline or inside a hole are left out of the triangles.
class ConstrainedDelaunay {
public:
    using Triangle = std::array<int, 3>;

    // The outline closes from its last point to its first; either winding.
    explicit ConstrainedDelaunay(const std::vector<glm::vec2>& outline);
    void addHole(const std::vector<glm::vec2>& hole);
    void addPoint(glm::vec2 p);

    // False when the input cannot be triangulated (fewer than three points in a ring, edges
    // that cross, rings that overlap, no area); error() then says why and triangles() is empty.
    bool triangulate();

    // The outline's points, then each hole's, then the interior points, in the order given.
    const std::vector<glm::vec2>& points() const { return pts; }
    // Counter-clockwise triangles covering the polygon, as indices into points().
    const std::vector<Triangle>& triangles() const { return tris; }
    const std::string& error() const { return err; }

private:
    void addRing(const std::vector<glm::vec2>& ring);

    std::vector<glm::vec2> pts;
    std::vector<std::array<int, 2>> rings; // first and end of each ring's points
    std::vector<Triangle> tris;
    std::string err;
};

} // namespace tvk
