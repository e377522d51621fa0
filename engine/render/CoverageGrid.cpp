/*
 * Maps world rectangles and circles to flags on a grid of square cells. LayOver has to run first:
 * the other methods divide by its step and index the cells it allots.
 */
#include "engine/render/CoverageGrid.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CoverageGrid::LayOver(Vec2 mn, Vec2 mx, float side) {
    origin = mn;
    step = side;
    // Rounded up so the last column reaches mx: a width of 10 with side 3 gives 4 columns, ending
    // at 12.
    columns = std::clamp(static_cast<int>(std::ceil((mx.x - mn.x) / side)), 1, 4096);
    rows = std::clamp(static_cast<int>(std::ceil((mx.y - mn.y) / side)), 1, 4096);
    cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    valid = true;
}

void CoverageGrid::Range(Vec2 mn, Vec2 mx, int& x0, int& x1, int& y0, int& y1) const {
    x0 = std::max(static_cast<int>(std::floor((mn.x - origin.x) / step)), 0);
    // The floor matters left of the grid: -0.5 becomes -1, leaving the range empty, where a bare
    // cast would give 0 and mark column 0.
    x1 = std::min(static_cast<int>(std::floor((mx.x - origin.x) / step)), columns - 1);
    y0 = std::max(static_cast<int>(std::floor((mn.y - origin.y) / step)), 0);
    y1 = std::min(static_cast<int>(std::floor((mx.y - origin.y) / step)), rows - 1);
}

void CoverageGrid::Mark(Vec2 mn, Vec2 mx) {
    int x0, x1, y0, y1;
    Range(mn, mx, x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) cells[Index(x, y)] = 1;
}

void CoverageGrid::MarkDisk(Vec2 centre, float radius) {
    // Grown by a little: a pixel on a cell's edge is in both cells.
    float r = 1.01f * radius;
    int x0, x1, y0, y1;
    Range(centre - Vec2(r), centre + Vec2(r), x0, x1, y0, y1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            Vec2 a = origin + step * Vec2(static_cast<float>(x), static_cast<float>(y));
            // The clamp finds the cell's point nearest the centre; a centre within the cell gives
            // zero, so even a tiny circle marks it.
            Vec2 d = glm::clamp(centre, a, a + Vec2(step)) - centre;
            if (glm::dot(d, d) <= r * r) cells[Index(x, y)] = 1;
        }
}

}  // namespace engine
