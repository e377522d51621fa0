// Texture assets take their pixels from the PNG they name; a missing or broken one is an error
// naming both files.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <filesystem>

#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "support/Harness.h"

using namespace engine;

namespace {

// A 3 x 2 PNG: top row white, half-transparent black, yellow; bottom row red, green, blue.
void WriteTestPng(const std::string& path) {
    // Four RGBA bytes a pixel, rows from the top down, so a row takes 3 * 4 = 12 bytes, the stride
    // passed below. All six colours differ, so a flipped or shifted read cannot pass unnoticed.
    const unsigned char px[] = {255, 255, 255, 255, 0, 0,   0, 128, 255, 255, 0,   255,
                                255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255};
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(stbi_write_png(path.c_str(), 3, 2, 4, px, 12));
}

}  // namespace

TEST(TextureAsset, LoadsThePixelsOfItsPngWithTheBottomRowFirst) {
    support::Harness h;
    std::filesystem::create_directories(std::filesystem::path(h.assetsDir()) / "Textures");
    WriteTestPng(h.assetsDir() + "/Textures/Tiny.png");
    h.WriteAsset("Textures/Tiny.json", R"({"type": "Texture2D", "fields": {"m_file": "Textures/Tiny.png"}})");
    h.WriteAsset("Materials/Tiny.json",
                 R"({"type": "Material", "fields": {"m_mainTexture": "Textures/Tiny"}})");
    // Only the material is loaded by name. The texture arrives through m_mainTexture and its
    // pixels through m_file, so this one call covers the whole chain.
    auto mat = h.assets().Load<Material>("Materials/Tiny");
    ASSERT_NE(mat->mainTexture(), nullptr);
    const Texture2D& t = *mat->mainTexture();
    ASSERT_EQ(t.width(), 3);
    ASSERT_EQ(t.height(), 2);
    // Row 0 is the bottom of the picture: (0, 0) is the red that stands fourth in px, and (1, 1)
    // is the half-transparent black that stands second.
    EXPECT_EQ(t.GetPixel32(0, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(t.GetPixel32(2, 0), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(t.GetPixel32(1, 1), (Color32{0, 0, 0, 128}));
    EXPECT_EQ(t.GetPixel32(2, 1), (Color32{255, 255, 0, 255}));
}

TEST(TextureAsset, AMissingOrBrokenPngIsAnErrorNamingTheFiles) {
    struct Case {
        const char* png;
        const char* bytes;  // null: the file is not written
        const char* problem;
    };
    // The last path is not written either, yet it must be reported as leaving the folder, not as
    // missing.
    for (Case c : {Case{"Textures/Gone.png", nullptr, "no such file"},
                   Case{"Textures/Junk.png", "this is not a png", "not a readable PNG"},
                   Case{"Textures/Cut.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "not a readable PNG"},
                   Case{"../outside.png", nullptr, "leaves the assets folder"}}) {
        support::Harness h;
        // A char pointer carries no length, so the text ends at its first zero byte: Cut.png gets
        // just the eight bytes before it.
        if (c.bytes) h.WriteAsset(c.png, c.bytes);
        h.WriteAsset("Textures/Bad.json",
                     std::string(R"({"type": "Texture2D", "fields": {"m_file": ")") + c.png + "\"}}");
        try {
            h.assets().Load<Texture2D>("Textures/Bad");
            // Non-fatal, so the remaining cases still run.
            ADD_FAILURE() << c.png << " loaded";
        } catch (const AssetError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("Textures/Bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.png), std::string::npos) << what;
            EXPECT_NE(what.find(c.problem), std::string::npos) << what;
        }
    }
}

TEST(TextureAsset, EveryShippedTextureLoads) {
    support::HarnessOptions o;
    o.assetsDir = DEEPLINE_SOURCE_ASSETS;
    support::Harness h(o);
    namespace fs = std::filesystem;
    int n = 0;
    for (auto& e : fs::recursive_directory_iterator(fs::path(DEEPLINE_SOURCE_ASSETS) / "Textures")) {
        if (e.path().extension() != ".json") continue;
        // Assets are named relative to the assets folder, without extension and with forward
        // slashes: Textures/Tiny.json becomes Textures/Tiny.
        std::string rel = fs::relative(e.path(), DEEPLINE_SOURCE_ASSETS).replace_extension().generic_string();
        auto t = h.assets().Load<Texture2D>(rel);
        EXPECT_GT(t->width(), 0) << rel;
        EXPECT_EQ(t->GetPixels32().size(), static_cast<size_t>(t->width() * t->height())) << rel;
        ++n;
    }
    // Without this an empty folder would pass, as the loop would check nothing.
    EXPECT_GT(n, 0) << "no textures found";
}
