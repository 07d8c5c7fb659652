/*
 * Helpers shared by the mesh grid tests. Two of them flatten a grid's region names or a region's
 * triangle keys into plain vectors, and two compare grids value by value. The grid comparison uses
 * the triangle comparison for the grid and for its regions, and calls itself for private grids.
 * The round trip through a file yields a freshly read grid that a test can hand to that
 * comparison.
 */
#pragma once

#include <gtest/gtest.h>

#include "foundation/data_serialize.h"
#include "model/mesh_grid.h"
#include "support/report_capture.h"

namespace tvk::test {

// A region's triangle keys, in table order.
inline std::vector<int> keysOf(const meshGridEntity& region)
{
    std::vector<int> keys;
    for (const auto& entry : region.getTable())
        keys.push_back(entry.first);
    return keys;
}

// The grid's region names, in order.
inline std::vector<std::string> namesOf(const meshGrid& grid)
{
    std::vector<std::string> names;
    for (const meshGridEntity& region : grid.getGridEntities())
        names.push_back(region.getName());
    return names;
}

inline void expectSameTris(const std::vector<meshGridTri>& a, const std::vector<meshGridTri>& b)
{
    // The sizes must match before the loop, which indexes b by a's count. A fatal failure leaves
    // only this helper, so the caller goes on with its next check.
    ASSERT_EQ(a.size(), b.size());
    for (size_t t = 0; t < a.size(); ++t) {
        EXPECT_EQ(a[t].getIndices(), b[t].getIndices()) << "triangle " << t;
        EXPECT_EQ(a[t].getActive(), b[t].getActive()) << "triangle " << t;
    }
}

// Everything a grid stores in its JSON section.
inline void expectSameGrid(const meshGrid& a, const meshGrid& b)
{
    EXPECT_EQ(a.getResX(), b.getResX());
    EXPECT_EQ(a.getResY(), b.getResY());
    EXPECT_EQ(a.getImageWidth(), b.getImageWidth());
    EXPECT_EQ(a.getImageHeight(), b.getImageHeight());
    EXPECT_EQ(a.mesh_type, b.mesh_type);
    EXPECT_EQ(a.getGridPts(), b.getGridPts());
    EXPECT_EQ(a.polycustom_border_pts, b.polycustom_border_pts);
    EXPECT_EQ(a.getTextureFilename(false), b.getTextureFilename(false));
    expectSameTris(a.getGridTris(), b.getGridTris());
    ASSERT_EQ(a.getGridEntities().size(), b.getGridEntities().size());
    for (size_t r = 0; r < a.getGridEntities().size(); ++r) {
        const meshGridEntity& ra = a.getGridEntities()[r];
        const meshGridEntity& rb = b.getGridEntities()[r];
        EXPECT_EQ(ra.getName(), rb.getName());
        EXPECT_EQ(ra.getUsePrivateGrid(), rb.getUsePrivateGrid());
        // Keys are compared apart from the triangles, because getTris() yields triangles without
        // the indices they are filed under.
        std::vector<int> keysA, keysB;
        for (const auto& entry : ra.getTable())
            keysA.push_back(entry.first);
        for (const auto& entry : rb.getTable())
            keysB.push_back(entry.first);
        EXPECT_EQ(keysA, keysB) << ra.getName();
        expectSameTris(ra.getTris(), rb.getTris());
        // Stops on a mismatch, since the next line dereferences both private grids.
        ASSERT_EQ(ra.hasPrivateGrid(), rb.hasPrivateGrid());
        if (ra.hasPrivateGrid()) expectSameGrid(*ra.getPrivateGrid(), *rb.getPrivateGrid());
    }
}

// Saves the grid as the "MeshGrid" section of a file at path and reads it into a new grid;
// whatever the read printed goes to printed.
inline meshGrid reloadThroughFile(meshGrid& grid, const std::string& path, std::string& printed)
{
    dataExSerialize::baseNode saver(1, "");
    saver.addDataNode("MeshGrid", &grid);
    saver.prepareWrite(false, nullptr);
    saver.writeNodes();
    // A gtest ASSERT needs a void function, so a failed save or load is only recorded and the read
    // below is still attempted.
    EXPECT_TRUE(saver.saveFile(path));
    dataExSerialize::baseNode loader(0, "");
    EXPECT_TRUE(loader.loadFile(path));
    meshGrid loaded;
    // Capture starts after the file is loaded, so printed holds only what dataRead() reports.
    tvk::test::captureReports();
    loaded.dataRead(loader.getDoc(), loader.getDoc()["MeshGrid"]);
    printed = tvk::test::takeReports();
    return loaded;
}

} // namespace tvk::test
