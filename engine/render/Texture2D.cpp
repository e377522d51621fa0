/*
 * Keeps a texture's pixels in memory and fills them from one of three places: a plain white fill,
 * a callback that can make them again on demand, or a decoded PNG. Reads go through GetPixels32,
 * which runs the callback when the buffer is not there; writes through pixels() drop the callback,
 * so the buffer becomes the only copy. The version counter ties this together: opaque() caches its
 * answer against it. Writing single pixels or a whole array does not raise it, so Apply must
 * follow such edits.
 */
#include "engine/render/Texture2D.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/DataFile.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace engine {

// Clamping comes first so that the rounded value fits a byte: 1.2 becomes 255, and 0.5 gives
// 127.5, which rounds to 128.
Color32 Color32::From(Color c) {
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

namespace {
// Counts from 1, so 0 is never handed out as a uid.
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
    // Without a source, singleChannel() returns null, so an old channel left in m_channel is no
    // longer seen.
    m_source = nullptr;
    // Both sides are widened before multiplying so the product is not computed in int. The old
    // picture is discarded, not scaled or cropped.
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height),
                    Color32{255, 255, 255, 255});
    ++m_version;
}

const std::vector<Color32>& Texture2D::GetPixels32() const {
    size_t n = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
    // A buffer of the wrong length means the made pixels were released or not made yet. A texture
    // with a zero side needs 0 pixels, so its source is never called.
    if (m_source && m_pixels.size() != n) {
        m_pixels.assign(n, Color32{});
        m_source(m_pixels);
    }
    return m_pixels;
}

std::vector<Color32>& Texture2D::pixels() {
    // The order matters: the source has to fill the buffer before it is dropped, or the picture
    // would be lost.
    GetPixels32();
    m_source = nullptr;
    return m_pixels;
}

void Texture2D::SetPixelSource(int w, int h, PixelSource make,
                               std::shared_ptr<const std::vector<uint8_t>> channel) {
    m_width = std::max(0, w);
    m_height = std::max(0, h);
    m_source = std::move(make);
    m_channel = std::move(channel);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // The new source runs at the next read.
    std::vector<Color32>().swap(m_pixels);
    ++m_version;
}

const std::vector<uint8_t>* Texture2D::singleChannel() const {
    // A channel of the wrong length counts as none, so callers fall back to the full pixels.
    if (!m_source || !m_channel) return nullptr;
    return m_channel->size() == static_cast<size_t>(m_width) * static_cast<size_t>(m_height) ? m_channel.get()
                                                                                             : nullptr;
}

void Texture2D::ReleaseMadePixels() const {
    // Plain pixels have no source to make them again, so they must stay.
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
    // The scan runs once per version; edits made since then are not seen until the version rises.
    if (m_opaqueVersion != m_version) {
        // Each channel of a made pixel holds this byte, alpha included, so testing it gives the
        // same answer without building the RGBA buffer.
        if (const std::vector<uint8_t>* one = singleChannel()) {
            m_opaque =
                !one->empty() && std::all_of(one->begin(), one->end(), [](uint8_t c) { return c == 255; });
        } else {
            const std::vector<Color32>& px = GetPixels32();
            m_opaque =
                !px.empty() && std::all_of(px.begin(), px.end(), [](const Color32& c) { return c.a == 255; });
        }
        m_opaqueVersion = m_version;
    }
    return m_opaque;
}

void Texture2D::SetPixels32(std::vector<Color32> p) {
    if (p.size() != static_cast<size_t>(m_width) * static_cast<size_t>(m_height)) return;
    // A source left in place would let ReleaseMadePixels free these pixels and the next read
    // replace them.
    m_source = nullptr;
    m_pixels = std::move(p);
}

namespace {

// PNG stores lengths with the high byte first: 00 00 01 02 gives 258. The casts keep the shift by
// 24 out of signed int.
uint32_t BigEndian32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Walks the PNG's chunks before the decoder sees them: the signature, an IHDR first, every
// chunk inside the file. Empty IDAT chunks (legal, and carrying nothing) are dropped: the
// decoder copies the first IDAT's bytes from a buffer it has not made yet when that one is
// empty. `clean` receives the bytes to decode when any were dropped.
bool CheckPngChunks(const unsigned char* data, size_t size, std::string& clean, std::string& why) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        why = "not a readable PNG (no PNG signature)";
        return false;
    }
    size_t pos = 8;
    bool first = true, dropped = false;
    std::string kept(reinterpret_cast<const char*>(data), 8);
    while (pos < size) {
        // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of checksum. This test
        // also keeps the subtraction below from wrapping.
        if (size - pos < 12) {
            why = "not a readable PNG (a chunk is cut short)";
            return false;
        }
        uint32_t length = BigEndian32(data + pos);
        const unsigned char* type = data + pos + 4;
        // Compared by subtraction so that a huge length cannot overflow a sum. With 25 bytes left,
        // an IHDR of length 13 just fits.
        if (length > size - pos - 12) {
            why = "not a readable PNG (a chunk runs past the end of the file)";
            return false;
        }
        if (first && std::memcmp(type, "IHDR", 4) != 0) {
            why = "not a readable PNG (it does not begin with IHDR)";
            return false;
        }
        first = false;
        size_t whole = 12 + static_cast<size_t>(length);
        if (length == 0 && std::memcmp(type, "IDAT", 4) == 0)
            dropped = true;
        else
            kept.append(reinterpret_cast<const char*>(data + pos), whole);
        pos += whole;
        // Bytes after IEND are neither checked nor copied.
        if (std::memcmp(type, "IEND", 4) == 0) break;
    }
    if (dropped) clean = std::move(kept);
    return true;
}

}  // namespace

bool Texture2D::LoadPng(const std::string& file, std::string* error) {
    std::string bytes, reason;
    DataFile::Status status = DataFile::Read(file, kMaxPngFileBytes, bytes, reason);
    if (status != DataFile::Status::Ok) {
        if (error) *error = reason;
        return false;
    }
    return DecodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), error);
}

bool Texture2D::DecodePng(const unsigned char* data, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string clean, why;
    if (!CheckPngChunks(data, size, clean, why)) return fail(why);
    // Empty means no chunk was dropped and the caller's bytes are decoded as they are. Otherwise
    // data points into clean, which must outlive the decoding.
    if (!clean.empty()) {
        data = reinterpret_cast<const unsigned char*>(clean.data());
        size = clean.size();
    }
    // The decoder takes its length as an int.
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("larger than a PNG may be");
    const int length = static_cast<int>(size);
    // The size from the header, checked before any pixel is decoded.
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &n))
        return fail(std::string("not a readable PNG (") + stbi_failure_reason() + ")");
    if (w > kMaxSize || h > kMaxSize)
        return fail(fmt::format("{} x {} pixels, more than the limit of {} x {}", w, h, kMaxSize, kMaxSize));
    // The decoder gives the top row first, while pixels here start at the bottom-left.
    stbi_set_flip_vertically_on_load(1);
    // Asking for 4 channels gives RGBA whatever the file holds, matching Color32 byte for byte in
    // the copy below; n still reports the file's own count.
    unsigned char* pixels = stbi_load_from_memory(data, length, &w, &h, &n, 4);
    if (!pixels) return fail(std::string("not a readable PNG (") + stbi_failure_reason() + ")");
    // Members change only from here on, so a failed decode leaves the previous picture and version
    // as they were.
    m_width = w;
    m_height = h;
    m_pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::memcpy(m_pixels.data(), pixels, m_pixels.size() * 4);
    stbi_image_free(pixels);
    ++m_version;
    return true;
}

void Texture2D::OnAssetLoaded(const std::string& root, const std::string& file) {
    if (m_file.empty()) {
        // Only the upper limit is an error; Resize turns a negative side into 0.
        for (auto [name, value] : {std::pair{"m_width", m_width}, std::pair{"m_height", m_height}})
            if (value > kMaxSize)
                throw AssetError(fmt::format("{}: field '{}': {} pixels, more than the limit of {}", file,
                                             name, value, kMaxSize));
        Resize(m_width, m_height);
        return;
    }
    try {
        AssetFileBytes png = ReadAssetFile(root, m_file, "PNG file", kMaxPngFileBytes);
        std::string why;
        if (!DecodePng(reinterpret_cast<const unsigned char*>(png.bytes.data()), png.bytes.size(), &why))
            throw AssetError(fmt::format("{}: {}", png.path, why));
    } catch (const AssetError& e) {
        // Adds the asset file and field to the message, for a decoding failure as well as an
        // AssetError from reading.
        throw AssetError(fmt::format("{}: field 'm_file': cannot load texture: {}", file, e.what()));
    }
}

// Pixels are not among the fields, so OnAssetLoaded has to produce them from the size or the PNG.
void Texture2D::Describe(TypeBuilder<Texture2D>& t) {
    t.Field("m_width", &Texture2D::m_width);
    t.Field("m_height", &Texture2D::m_height);
    t.Field("m_file", &Texture2D::m_file);
    t.Field("m_filter", &Texture2D::m_filter);
    t.Field("m_wrap", &Texture2D::m_wrap);
}

}  // namespace engine
