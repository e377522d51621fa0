#pragma once
// An RGBA32 texture with pixel access; Apply marks the pixels for upload.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Math.h"

namespace engine {

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
    static Color32 From(Color c);
    Color ToColor() const { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
};

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

class Texture2D : public Asset {
public:
    Texture2D();
    Texture2D(int width, int height);

    // Unique for the life of the process (devices key their uploads by it, never by address).
    uint64_t uid() const { return m_uid; }

    FilterMode filterMode() const { return m_filter; }
    void SetFilterMode(FilterMode f) {
        m_filter = f;
        ++m_version;
    }
    WrapMode wrapMode() const { return m_wrap; }
    void SetWrapMode(WrapMode w) {
        m_wrap = w;
        ++m_version;
    }

    int width() const { return m_width; }
    int height() const { return m_height; }
    void Resize(int width, int height);

    // Pixels row by row from the bottom-left; out-of-range reads give transparent black.
    Color32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, Color32 c);
    Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
    void SetPixel(int x, int y, Color c) { SetPixel32(x, y, Color32::From(c)); }
    const std::vector<Color32>& GetPixels32() const;
    void SetPixels32(std::vector<Color32> pixels);  // ignored unless width * height long
    std::vector<Color32>& pixels();

    // A texture that can make its pixels again from a smaller form it keeps (a glyph atlas keeps
    // one byte of coverage a pixel): `make` fills width * height pixels whenever they are read,
    // and the device frees them again once it holds them. Writing pixels makes them plain ones.
    using PixelSource = std::function<void(std::vector<Color32>& pixels)>;
    // `channel`, when given, is the same picture as one byte a pixel (every channel of a made
    // pixel holds it), row by row from the bottom-left: a device may upload it alone, as red.
    void SetPixelSource(int width, int height, PixelSource make,
                        std::shared_ptr<const std::vector<uint8_t>> channel = nullptr);
    // The source's single channel, while the pixels are the source's and it is width * height
    // long; null otherwise.
    const std::vector<uint8_t>* singleChannel() const;
    // Frees the pixels a source made (the device calls it after an upload); nothing otherwise.
    void ReleaseMadePixels() const;

    // Makes the current pixels the ones the device shows.
    void Apply() { ++m_version; }
    uint64_t version() const { return m_version; }
    // True when every applied pixel has full alpha (such a texture can be drawn without blending).
    bool opaque() const;

    // The largest texture, either side (what a phone's GPU takes), and the largest PNG file read.
    static constexpr int kMaxSize = 4096;
    static constexpr size_t kMaxPngFileBytes = 64 << 20;
    // Reads a PNG file (RGBA). False when it cannot be read; `error` then says why. The file must
    // be a regular file of at most kMaxPngFileBytes, and its header's size at most kMaxSize a side
    // (checked before decoding).
    bool LoadPng(const std::string& file, std::string* error = nullptr);
    // The same for PNG bytes in memory.
    bool DecodePng(const unsigned char* data, size_t size, std::string* error = nullptr);
    // The PNG named by the asset's "m_file" (relative to the assets folder), if any.
    const std::string& file() const { return m_file; }
    // A texture asset with "m_file" takes its size and pixels from that PNG; a missing or
    // unreadable one is an AssetError naming both files. Without it the texture is
    // m_width x m_height white (each at most kMaxSize, else an AssetError naming the field).
    void OnAssetLoaded(const std::string& root, const std::string& file) override;

    static void Describe(TypeBuilder<Texture2D>& t);

private:
    int m_width = 0, m_height = 0;
    // Made on demand when m_source is set.
    mutable std::vector<Color32> m_pixels;
    PixelSource m_source;
    std::shared_ptr<const std::vector<uint8_t>> m_channel;
    uint64_t m_version = 0;
    uint64_t m_uid;
    FilterMode m_filter = FilterMode::Bilinear;
    WrapMode m_wrap = WrapMode::Clamp;
    std::string m_file;                        // optional PNG under the assets folder
    mutable uint64_t m_opaqueVersion = ~0ull;  // the version m_opaque was found for
    mutable bool m_opaque = false;
};

}  // namespace engine
