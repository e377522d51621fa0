/*
 * Reads single pixels of a captured frame with bounds checks, and saves the frame as a PNG from a
 * flipped copy, so the image itself stays unchanged.
 */
#include "engine/render/FrameImage.h"

#include <cerrno>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace engine {

Color32 FrameImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    // Widened before multiplying so large images do not overflow int; at width 10, pixel (3, 2)
    // starts at byte 92.
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

bool FrameImage::WritePng(const std::string& path, std::string* error) const {
    // The size check keeps the row copies below within rgba.
    if (empty() || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "no image to write";
        return false;
    }
    // PNG rows go top first; the frame is kept bottom first.
    std::vector<uint8_t> rows(rgba.size());
    size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rgba.data() + static_cast<size_t>(height - 1 - y) * stride;
        uint8_t* dst = rows.data() + static_cast<size_t>(y) * stride;
        std::memcpy(dst, src, stride);
        for (size_t x = 3; x < stride; x += 4) dst[x] = 255;
    }
    // Cleared first, so a failure that sets no errno is not reported with a stale reason.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, rows.data(), static_cast<int>(stride))) {
        if (error)
            *error =
                "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return false;
    }
    return true;
}

}  // namespace engine
