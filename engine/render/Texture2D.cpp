#include "engine/render/Texture2D.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace engine {

Color32 Color32::From(Color c) {
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

namespace {
uint64_t NextTextureUid() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace

Texture2D::Texture2D() : m_uid(NextTextureUid()) {}
Texture2D::Texture2D(int w, int h) : m_uid(NextTextureUid()) {
    Resize(w, h);
}

void Texture2D::Resize(int w, int h) {
    m_width = std::max(0, w);
    m_height = std::max(0, h);
    m_source = nullptr;
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height),
                    Color32{255, 255, 255, 255});
    ++m_version;
}

const std::vector<Color32>& Texture2D::GetPixels32() const {
    size_t n = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    if (m_source && m_pixels.size() != n) {
        m_pixels.assign(n, Color32{});
        m_source(m_pixels);
    }
    return m_pixels;
}

std::vector<Color32>& Texture2D::pixels() {
    GetPixels32();
    m_source = nullptr;
    return m_pixels;
}

void Texture2D::SetPixelSource(int w, int h, PixelSource make) {
    m_width = std::max(0, w);
    m_height = std::max(0, h);
    m_source = std::move(make);
    std::vector<Color32>().swap(m_pixels);
    ++m_version;
}

void Texture2D::ReleaseMadePixels() const {
    if (m_source) std::vector<Color32>().swap(m_pixels);
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
    return GetPixels32()[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    pixels()[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)] = c;
}

bool Texture2D::opaque() const {
    if (m_opaqueVersion != m_version) {
        const std::vector<Color32>& px = GetPixels32();
        m_opaque = !px.empty() && std::all_of(px.begin(), px.end(), [](const Color32& c) { return c.a == 255; });
        m_opaqueVersion = m_version;
    }
    return m_opaque;
}

void Texture2D::SetPixels32(std::vector<Color32> p) {
    if (p.size() != static_cast<size_t>(m_width) * static_cast<size_t>(m_height)) return;
    m_source = nullptr;
    m_pixels = std::move(p);
}

bool Texture2D::LoadPng(const std::string& file, std::string* error) {
    int w, h, n;
    stbi_set_flip_vertically_on_load(1);
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) {
            std::error_code ec;
            *error = std::filesystem::is_regular_file(file, ec)
                         ? std::string("not a readable PNG (") + stbi_failure_reason() + ")"
                         : std::string("no such file");
        }
        return false;
    }
    m_width = w;
    m_height = h;
    m_pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::memcpy(m_pixels.data(), data, m_pixels.size() * 4);
    stbi_image_free(data);
    ++m_version;
    return true;
}

void Texture2D::OnAssetLoaded(const std::string& root, const std::string& file) {
    if (m_file.empty()) {
        Resize(m_width, m_height);
        return;
    }
    std::filesystem::path rel(m_file);
    bool inside = !rel.is_absolute();
    for (const auto& part : rel)
        if (part == "..") inside = false;
    if (!inside)
        throw AssetError(fmt::format("{}: field 'm_file': PNG path '{}' must stay inside the assets folder",
                                     file, m_file));
    std::string png = (std::filesystem::path(root) / rel).string();
    std::string why;
    if (!LoadPng(png, &why))
        throw AssetError(fmt::format("{}: field 'm_file': cannot load texture {}: {}", file, png, why));
}

void Texture2D::Describe(TypeBuilder<Texture2D>& t) {
    t.Field("m_width", &Texture2D::m_width);
    t.Field("m_height", &Texture2D::m_height);
    t.Field("m_file", &Texture2D::m_file);
    t.Field("m_filter", &Texture2D::m_filter);
    t.Field("m_wrap", &Texture2D::m_wrap);
}

}  // namespace engine
