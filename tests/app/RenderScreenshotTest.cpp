// The executable's pictures: --screenshot headless (EGL) and in a window (Xvfb), and preview.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Texture2D.h"
#include "support/Harness.h"
#include "support/Process.h"

namespace {

// The game's exit status; `env` prefixes the command line (e.g. to run it without a display).
int RunDeepline(const std::string& args, const char* env = "") {
    return support::RunProcess(std::string(env) + " " DEEPLINE_BIN_DIR "/deepline " + args).status;
}

// Distinct colours in a coarse sample of the picture (a blank frame has one).
int DistinctColours(const engine::Texture2D& t) {
    std::vector<engine::Color32> seen;
    for (int y = 0; y < t.height(); y += 16)
        for (int x = 0; x < t.width(); x += 16) {
            engine::Color32 c = t.GetPixel32(x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
    return static_cast<int>(seen.size());
}

}  // namespace

TEST(RenderScreenshot, HeadlessScreenshotWritesTheFrameAsPng) {
    support::TempDir dir;
    std::string out = dir.file("shot.png");
    ASSERT_EQ(RunDeepline("--headless --scene RenderDemo --frames 5 --settings " + dir.file("s.json") +
                              " --screenshot " + out,
                          "env -u DISPLAY -u WAYLAND_DISPLAY"),
              0);
    engine::Texture2D t;
    ASSERT_TRUE(t.LoadPng(out));
    EXPECT_EQ(t.width(), 540);
    EXPECT_EQ(t.height(), 960);
    EXPECT_GT(DistinctColours(t), 5);
    // The demo's sky is at the top, its ground below.
    engine::Color32 sky = t.GetPixel32(270, 940), ground = t.GetPixel32(500, 300);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(ground.r, ground.b);
}

TEST(RenderScreenshot, SizeFlagsAndUnwritablePath) {
    support::TempDir dir;
    std::string out = dir.file("small.png");
    ASSERT_EQ(RunDeepline("--headless --scene RenderDemo --frames 2 --width 200 --height 300 --settings " +
                          dir.file("s.json") + " --screenshot " + out),
              0);
    engine::Texture2D t;
    ASSERT_TRUE(t.LoadPng(out));
    EXPECT_EQ(t.width(), 200);
    EXPECT_EQ(t.height(), 300);
    EXPECT_NE(RunDeepline("--headless --frames 1 --settings " + dir.file("s.json") + " --screenshot " +
                          dir.file("no/such/folder/x.png")),
              0)
        << "a screenshot that cannot be written is a failure";
}

TEST(RenderScreenshot, PreviewRendersATemplateInEditMode) {
    support::TempDir dir;
    // A template with a block and an emitter, which does not run while editing.
    dir.Write("assets/Scenes/Empty.json", R"({"objects": []})");
    dir.Write("assets/Resources/Prefabs/Test/Block.json", R"({"id": "r", "name": "Block", "components": [
        {"type": "SpriteRenderer", "fields": {"m_color": [1, 0, 0, 1], "m_size": [4, 2]}},
        {"type": "ParticleEmitter", "fields": {"m_burst": 50}}]})");
    std::string out = dir.file("preview.png");
    ASSERT_EQ(RunDeepline("preview Prefabs/Test/Block --out " + out + " --assets " + dir.file("assets")), 0);
    engine::Texture2D t;
    ASSERT_TRUE(t.LoadPng(out));
    // The framing camera fits the block's width: its middle is red.
    engine::Color32 mid = t.GetPixel32(t.width() / 2, t.height() / 2);
    EXPECT_EQ(mid.r, 255);
    EXPECT_EQ(mid.g, 0);
    EXPECT_EQ(DistinctColours(t), 2) << "no particles: the emitter does not run while editing";
    EXPECT_NE(RunDeepline("preview Prefabs/Test/Missing --out " + out + " --assets " + dir.file("assets")),
              0);
}

TEST(WindowRender, WindowedRunTakesAScreenshotAndQuits) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run under xvfb-run)";
    support::TempDir dir;
    std::string out = dir.file("window.png");
    ASSERT_EQ(RunDeepline("--scene RenderDemo --frames 10 --settings " + dir.file("s.json") +
                          " --screenshot " + out),
              0);
    engine::Texture2D t;
    ASSERT_TRUE(t.LoadPng(out));
    EXPECT_EQ(t.width(), 540);
    EXPECT_EQ(t.height(), 960);
    EXPECT_GT(DistinctColours(t), 5);
}
