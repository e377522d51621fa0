#pragma once
// An RGBA8 image read back from a frame, bottom row first (as the GL device reads it).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"

namespace engine {

struct FrameImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows from the bottom

    bool empty() const { return width <= 0 || height <= 0; }
    // Out of range: transparent black.
    Color32 At(int x, int y) const;
    // Writes a PNG (top row first, alpha forced opaque). False with `error` set on failure.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;
};

}  // namespace engine
