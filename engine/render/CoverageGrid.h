#pragma once
// A coarse grid of flags over a rectangle of the world (the view): which cells something covers
// at least partly. The frame builder keeps one for where masks are and one for where their rims
// are, and draws the sprites that show only there over the marked cells alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct CoverageGrid {
    Vec2 origin{0.0f};  // the bottom-left corner of cell (0, 0)
    float step = 0.0f;  // the side of a cell
    int columns = 0, rows = 0;
    std::vector<uint8_t> cells;  // row by row from the bottom, 1 where covered
    bool valid = false;

    // Square cells of side `step` from mn over mx (at least one, at most 4,096 a side), all clear.
    void LayOver(Vec2 mn, Vec2 mx, float step);
    // The columns x0..x1 and rows y0..y1 of the cells the rectangle mn..mx touches, within the
    // grid (x1 < x0 or y1 < y0 when it lies beside it).
    void Range(Vec2 mn, Vec2 mx, int& x0, int& x1, int& y0, int& y1) const;
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x);
    }
    // Marks the cells the rectangle touches.
    void Mark(Vec2 mn, Vec2 mx);
    // Marks the cells whose nearest point lies inside the circle grown by 1 %: every pixel of
    // a polygon inside the circle lies in a marked cell.
    void MarkDisk(Vec2 centre, float radius);
};

}  // namespace engine
