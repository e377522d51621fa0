// The coverage grid of the frame builder: its layout over a rectangle, and which cells a
// rectangle or a circle marks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "engine/render/CoverageGrid.h"

using engine::CoverageGrid;
using engine::Vec2;

namespace {

// Turns the flat cell array into a set of (column, row) pairs, so a comparison does not depend on
// order and a failure prints the cells.
std::set<std::pair<int, int>> Marked(const CoverageGrid& g) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.columns; ++x)
            if (g.cells[g.Index(x, y)]) out.insert({x, y});
    return out;
}

TEST(CoverageGrid, LaysSquareCellsOverTheRectangleAtLeastOneAndAtMost4096ASide) {
    struct Case {
        Vec2 mn, mx;
        float step;
        int columns, rows;
    } cases[] = {
        {{-3, -5}, {3, 5}, 1.0f, 6, 10},        // whole cells
        {{0, 0}, {2.5f, 1.2f}, 1.0f, 3, 2},     // the last column and row reach past the edge
        {{1, 1}, {1, 1}, 0.5f, 1, 1},           // an empty rectangle still has one cell
        {{0, 0}, {1, 100}, 1e-3f, 1000, 4096},  // too fine: capped
    };
    // The counts are the side divided by the step, rounded up: 2.5 / 1 gives 3 columns. In the
    // last case 100 / 0.001 would be 100000 rows and is held at 4096.
    for (const Case& c : cases) {
        CoverageGrid g;
        // Leaves seven marked cells behind, so the test fails if laying out keeps old marks or the
        // old size.
        g.cells.assign(7, 1);
        g.LayOver(c.mn, c.mx, c.step);
        EXPECT_TRUE(g.valid);
        EXPECT_EQ(g.origin, c.mn);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);
        // This has to stop the test on failure, because Marked reads a cell for every column and
        // row.
        ASSERT_EQ(g.cells.size(), static_cast<size_t>(c.columns) * static_cast<size_t>(c.rows));
        EXPECT_TRUE(Marked(g).empty()) << "laid out clear";
    }
}

TEST(CoverageGrid, ARectangleMarksTheCellsItTouchesWithinTheGrid) {
    struct Case {
        const char* what;
        Vec2 mn, mx;
        std::set<std::pair<int, int>> cells;
    } cases[] = {
        {"inside one cell", {1.2f, 2.2f}, {1.8f, 2.9f}, {{1, 2}}},
        {"across a corner", {0.5f, 0.5f}, {1.5f, 1.5f}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"its edge on a cell's edge", {2, 0.2f}, {3, 0.4f}, {{2, 0}, {3, 0}}},
        {"reaching past the grid", {-10, 3.5f}, {0.5f, 99}, {{0, 3}}},
        {"beside the grid", {5, 0}, {6, 1}, {}},
        {"below the grid", {0, -3}, {2, -1}, {}},
    };
    // Edges count as touching: a rectangle ending at x = 3 also marks column 3. Parts outside are
    // cut off, and a rectangle wholly outside must mark nothing rather than be pulled onto the
    // border cells.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoverageGrid g;
        g.LayOver({0, 0}, {4, 4}, 1.0f);
        g.Mark(c.mn, c.mx);
        EXPECT_EQ(Marked(g), c.cells);
    }
}

TEST(CoverageGrid, ACircleMarksTheCellsWhoseNearestPointItHoldsNotItsWholeBox) {
    CoverageGrid g;
    g.LayOver({0, 0}, {4, 4}, 1.0f);
    g.MarkDisk({2, 2}, 1.0f);
    std::set<std::pair<int, int>> expected;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Cell (0, 1) is still expected: its nearest point to the centre is (1, 2), exactly 1
            // away, so a distance equal to the radius counts as held.
            const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
            if (!corner) expected.insert({x, y});  // a corner cell's nearest point is 1.41 away
        }
    EXPECT_EQ(Marked(g), expected);
}

TEST(CoverageGrid, EveryPointOfACircleLiesInAMarkedCell) {
    std::mt19937 rng(7);
    // Centres run from -1 to 9 over a grid of 8 x 8, so some circles hang over the border or lie
    // outside it.
    std::uniform_real_distribution<float> at(-1.0f, 9.0f), size(0.05f, 2.5f), unit(-1.0f, 1.0f);
    for (int disk = 0; disk < 200; ++disk) {
        CoverageGrid g;
        // The step does not divide 8 evenly: 8 / 0.37 is 21.6, giving 22 columns, the last of
        // which reaches past the edge.
        g.LayOver({0, 0}, {8, 8}, 0.37f);
        const Vec2 centre(at(rng), at(rng));
        const float radius = size(rng);
        g.MarkDisk(centre, radius);
        for (int i = 0; i < 200; ++i) {
            Vec2 p(unit(rng), unit(rng));
            // Points are drawn from a square and those outside the unit circle are dropped, which
            // spreads the rest evenly over the circle before scaling.
            if (glm::dot(p, p) > 1.0f) continue;
            p = centre + radius * p;
            int x0, x1, y0, y1;
            // Given one point as both corners, Range finds the cell holding it. A first index
            // above the last one means that no cell does.
            g.Range(p, p, x0, x1, y0, y1);
            if (x0 > x1 || y0 > y1) continue;  // outside the grid
            ASSERT_TRUE(g.cells[g.Index(x0, y0)]) << "point (" << p.x << ", " << p.y << ") of the circle at ("
                                                  << centre.x << ", " << centre.y << ") radius " << radius;
        }
    }
}

}  // namespace
