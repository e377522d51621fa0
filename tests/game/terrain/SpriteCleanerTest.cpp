// The erasable mask texture: creation, the circular brush (dabs and segments), counting and painting over.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "engine/physics/BoxCollider.h"
#include "game/GameTypes.h"
#include "game/terrain/SpriteCleaner.h"
#include "support/Harness.h"

using engine::Color;
using engine::Color32;
using engine::SceneObject;

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// Runs before the harness is constructed, so the game's component types are registered by the time
// a scene names them.
support::HarnessOptions Options() {
    RegisterGameTypes();
    return {};
}

// A mesh renderer whose material has a main texture of `w` x `h`, and a SpriteCleaner on it.
class SpriteCleanerTest : public testing::Test {
protected:
    SpriteCleanerTest() : h(Options()) {}

    // Leaves Init to the test, which can still change the material before the mask is made. The
    // main texture is built in code because its size sets the mask's size.
    SpriteCleaner* Make(int w = 100, int hgt = 100, int radius = 1) {
        h.WriteAsset("Scenes/Cleaner.json", fmt::format(R"({{"objects": [{{"id": "water", "components": [
            {{"type": "MeshFilter"}}, {{"type": "MeshRenderer"}}, {{"type": "BoxCollider"}},
            {{"type": "SpriteCleaner", "fields": {{
                "_meshRenderer": {{"ref": "water", "component": "MeshRenderer"}}, "_cleanRadius": {}}}}}]}}]}})",
                                                        radius));
        EXPECT_TRUE(h.LoadScene("Cleaner"));
        cleaner = h.scene().FindComponent<SpriteCleaner>();
        renderer = h.scene().FindComponent<engine::MeshRenderer>();
        collider = h.scene().FindComponent<engine::BoxCollider>();
        shared = std::make_shared<engine::Material>();
        shared->SetMainTexture(std::make_shared<engine::Texture2D>(w, hgt));
        renderer->SetSharedMaterial(shared);
        return cleaner;
    }
    // A hit on the middle of pixel (x, y).
    SpriteCleaner::Hit At(int x, int y) const {
        // The half pixel keeps rounding away from a pixel border: x = 5 in a mask 100 wide gives u
        // = 0.055, which scales back to 5.5 and falls in column 5. The size comes from the
        // cleaner, so Init has to run first.
        return {collider, {(x + 0.5f) / cleaner->maskWidth(), (y + 0.5f) / cleaner->maskHeight()}};
    }
    // The pixels of the mask texture that have colour `c`.
    PixelSet PixelsOf(Color c) const {
        PixelSet out;
        const auto& tex = *cleaner->maskTexture();
        for (int y = 0; y < tex.height(); ++y)
            for (int x = 0; x < tex.width(); ++x)
                if (tex.GetPixel32(x, y) == Color32::From(c)) out.insert({x, y});
        return out;
    }
    // Opaque black is the stroke colour after Init(Clean) on a new cleaner. After Init(Draw) it is
    // the background, so there this returns the pixels not yet stroked.
    PixelSet Painted() const { return PixelsOf(Color(0, 0, 0, 1)); }

    support::Harness h;
    SpriteCleaner* cleaner = nullptr;
    engine::MeshRenderer* renderer = nullptr;
    engine::BoxCollider* collider = nullptr;
    std::shared_ptr<engine::Material> shared;
};

TEST_F(SpriteCleanerTest, InitGivesTheRenderersOwnMaterialAWhiteMaskOfTheMainTexturesSize) {
    Make(64, 32);
    cleaner->Init(DrawState::Clean);
    auto mask = cleaner->maskTexture();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->width(), 64);
    EXPECT_EQ(mask->height(), 32);
    EXPECT_EQ(mask->filterMode(), engine::FilterMode::Bilinear);
    EXPECT_EQ(mask->wrapMode(), engine::WrapMode::Clamp);
    EXPECT_EQ(PixelsOf(Color(1, 1, 1, 1)).size(), 64u * 32u);
    EXPECT_EQ(renderer->material()->GetTexture("_MaskTex"), mask);
    EXPECT_NE(renderer->material(), shared);
    EXPECT_EQ(shared->GetTexture("_MaskTex"), nullptr) << "other users of the shared material are untouched";
    EXPECT_EQ(cleaner->CurrentWaterVisiblePixelsPercent(), 100.0f);
}

// One stroke and the exact pixels it must paint. The start is set for dabs too, where it must have
// no effect: Radius1Dab starts at (0, 0) yet paints only three pixels around (5, 5).
struct BrushCase {
    const char* name;
    int radius;
    bool drawing;
    Pixel last;  // start of the segment when drawing
    Pixel hit;
    PixelSet painted;
};

// Takes its parameter through WithParamInterface because the base fixture already derives from
// testing::Test.
class SpriteCleanerBrushTest : public SpriteCleanerTest, public testing::WithParamInterface<BrushCase> {};

TEST_P(SpriteCleanerBrushTest, PaintsExactlyThePixelsUnderTheBrush) {
    const BrushCase& c = GetParam();
    Make(100, 100, c.radius);
    cleaner->Init(DrawState::Clean);
    cleaner->SetCleanerEnable(c.drawing);
    cleaner->SetStartPosition(At(c.last.first, c.last.second));
    // Read after the setup, so only the stroke itself can raise it. That is expected even in
    // Radius0Dab, where no pixel changes.
    uint64_t version = cleaner->maskTexture()->version();
    cleaner->CleanSprite(At(c.hit.first, c.hit.second));
    EXPECT_EQ(Painted(), c.painted);
    // With 10,000 pixels, each painted one takes off 0.01 percent: the eleven of Radius2Dab leave
    // 99.89.
    EXPECT_NEAR(cleaner->CurrentWaterVisiblePixelsPercent(), 100.0f - 0.01f * c.painted.size(), 1e-4f);
    EXPECT_GT(cleaner->maskTexture()->version(), version) << "the mask is uploaded on every stroke";
}

// The brush spans centre - radius up to, but not including, centre + radius, then drops pixels
// further away than the radius. Here that is 8 to 11 each way: (8, 10) at squared distance 4
// stays, (8, 9) at 5 goes.
PixelSet Dab2At10() {
    PixelSet s;
    for (int x = 8; x < 12; ++x)
        for (int y = 8; y < 12; ++y)
            if ((x - 10) * (x - 10) + (y - 10) * (y - 10) <= 4) s.insert({x, y});
    return s;
}
// The same rule along a line: columns 9 to 14 and rows 9 to 10 are in range, and (9, 9) falls out
// because its squared distance to the start is 2.
PixelSet Segment10To14() {
    PixelSet s = {{9, 10}};
    for (int x = 10; x <= 14; ++x) s.insert({{x, 9}, {x, 10}});
    return s;
}

// The Radius0 cases follow from the open upper bound. From (10, 10) to (14, 14) the last column
// and row are 13, so the end pixel is left out; from (10, 10) to (14, 10) the row range is empty.
// In CornerDab the pixels at -1 are cut off.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteCleanerBrushTest,
    testing::Values(
        BrushCase{"Radius1Dab", 1, false, {0, 0}, {5, 5}, {{4, 5}, {5, 4}, {5, 5}}},
        BrushCase{"Radius2Dab", 2, false, {0, 0}, {10, 10}, Dab2At10()},
        BrushCase{"Radius1Segment", 1, true, {10, 10}, {14, 10}, Segment10To14()},
        BrushCase{"DrawingOnTheSamePixel", 1, true, {10, 10}, {10, 10}, {{9, 10}, {10, 9}, {10, 10}}},
        BrushCase{"Radius0Dab", 0, false, {0, 0}, {10, 10}, {}},
        BrushCase{"Radius0Diagonal", 0, true, {10, 10}, {14, 14}, {{10, 10}, {11, 11}, {12, 12}, {13, 13}}},
        BrushCase{"Radius0Horizontal", 0, true, {10, 10}, {14, 10}, {}},
        BrushCase{"CornerDab", 1, false, {0, 0}, {0, 0}, {{0, 0}}}),
    [](const testing::TestParamInfo<BrushCase>& i) { return i.param.name; });

TEST_F(SpriteCleanerTest, TheRadius2DabAndTheRadius1SegmentHaveElevenPixels) {
    EXPECT_EQ(Dab2At10().size(), 11u);
    EXPECT_EQ(Segment10To14().size(), 11u);
}

TEST_F(SpriteCleanerTest, AHitWithoutAColliderChangesNothing) {
    Make();
    cleaner->Init(DrawState::Clean);
    cleaner->SetCleanerEnable(true);
    cleaner->SetStartPosition(At(10, 10));
    uint64_t version = cleaner->maskTexture()->version();
    SpriteCleaner::Hit miss = At(50, 50);
    miss.collider = nullptr;
    cleaner->CleanSprite(miss);
    EXPECT_TRUE(Painted().empty());
    EXPECT_EQ(cleaner->maskTexture()->version(), version);
    // The next segment still starts at (10, 10), not at the missed hit.
    cleaner->CleanSprite(At(14, 10));
    EXPECT_EQ(Painted(), Segment10To14());
}

TEST_F(SpriteCleanerTest, StrokesJoinWhileDrawingAndADabLeavesTheStartAtItsHit) {
    Make();
    cleaner->Init(DrawState::Clean);
    cleaner->CleanSprite(At(10, 10));  // a dab; the next segment starts here
    cleaner->SetCleanerEnable(true);
    cleaner->CleanSprite(At(14, 10));
    PixelSet expected = Segment10To14();
    expected.insert({10, 9});
    EXPECT_EQ(Painted(), expected);
    // A dab at (14, 14) would reach only rows 13 and 14 of this column, so rows 11 and 12 show
    // that the stroke was joined.
    cleaner->CleanSprite(At(14, 14));  // continues from (14, 10)
    for (int y = 10; y <= 13; ++y) EXPECT_TRUE(Painted().count({14, y})) << y;
}

TEST_F(SpriteCleanerTest, PaintingAPaintedPixelAgainIsNotCountedTwice) {
    Make();
    cleaner->Init(DrawState::Clean);
    cleaner->CleanSprite(At(5, 5));
    float after = cleaner->CurrentWaterVisiblePixelsPercent();
    EXPECT_NEAR(after, 99.97f, 1e-4f);
    // Covers the same three pixels, so the count has to go by pixels that change, not by the area
    // of the brush.
    cleaner->CleanSprite(At(5, 5));
    EXPECT_EQ(cleaner->CurrentWaterVisiblePixelsPercent(), after);
}

TEST_F(SpriteCleanerTest, PaintOverPaintsEveryPixelButKeepsThePercentage) {
    Make(20, 10);
    cleaner->Init(DrawState::Clean);
    cleaner->CleanSprite(At(5, 5));
    float before = cleaner->CurrentWaterVisiblePixelsPercent();
    cleaner->PaintOver();
    EXPECT_EQ(Painted().size(), 200u);
    // The dab took three of 200 pixels, so this stays at 98.5 and does not fall to 0 with the
    // whole mask painted.
    EXPECT_EQ(cleaner->CurrentWaterVisiblePixelsPercent(), before);
    EXPECT_EQ(renderer->material()->GetTexture("_MaskTex"), cleaner->maskTexture());
    // The working copy follows: a later stroke keeps every pixel painted.
    cleaner->CleanSprite(At(15, 5));
    EXPECT_EQ(Painted().size(), 200u);
}

TEST_F(SpriteCleanerTest, DrawStartsBlackAndPaintsWhiteAndALaterCleanKeepsThoseColours) {
    Make();
    cleaner->Init(DrawState::Draw);
    EXPECT_EQ(Painted().size(), 100u * 100u);
    // The percentage is about unstroked pixels whatever their colour, so an all-black mask still
    // starts at 100.
    EXPECT_EQ(cleaner->CurrentWaterVisiblePixelsPercent(), 100.0f);
    cleaner->CleanSprite(At(5, 5));
    EXPECT_EQ(PixelsOf(Color(1, 1, 1, 1)), (PixelSet{{4, 5}, {5, 4}, {5, 5}}));
    cleaner->Init(DrawState::Clean);
    EXPECT_EQ(Painted().size(), 100u * 100u) << "a fresh mask, still in the Draw colours";
    EXPECT_EQ(cleaner->CurrentWaterVisiblePixelsPercent(), 100.0f);
}

TEST_F(SpriteCleanerTest, HitsOnOrBeyondTheEdgesStayInsideTheMask) {
    Make(10, 10);
    cleaner->Init(DrawState::Clean);
    // A v of 0.55 is row 5 of 10, so the NaN hit is a dab at (0, 5) with its left pixel cut off,
    // leaving (0, 4) and (0, 5).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 1e30 times the mask size does not fit an int, and converting such a float is undefined in
    // C++, so it must be limited or rejected first. (5, -3) would be pixel (50, -30), far outside.
    for (engine::Vec2 uv :
         {engine::Vec2(1, 1), engine::Vec2(5, -3), engine::Vec2(-1e30f, 1e30f), engine::Vec2(nan, 0.55f)})
        cleaner->CleanSprite({collider, uv});
    // (1, 1) is one past the last pixel: its dab is outside. NaN counts as column 0.
    EXPECT_EQ(Painted(), (PixelSet{{0, 4}, {0, 5}}));
    cleaner->SetCleanerEnable(true);
    cleaner->SetStartPosition({collider, {-1e30f, -1e30f}});
    cleaner->CleanSprite({collider, {1e30f, 1e30f}});
    EXPECT_GT(Painted().size(), 1u);
}

TEST_F(SpriteCleanerTest, SetWaterVisibleSwitchesTheRendererOnly) {
    Make();
    cleaner->Init(DrawState::Clean);
    cleaner->CleanSprite(At(5, 5));
    cleaner->SetWaterVisible(false);
    EXPECT_FALSE(renderer->enabled());
    cleaner->SetWaterVisible(true);
    EXPECT_TRUE(renderer->enabled());
    EXPECT_EQ(Painted().size(), 3u);
}

TEST_F(SpriteCleanerTest, WithoutAMainTextureInitIsLoggedAndStrokesDoNothing) {
    Make();
    // Cleared between Make and Init, as Init takes the mask's size from this texture.
    shared->SetMainTexture(nullptr);
    cleaner->Init(DrawState::Clean);
    EXPECT_TRUE(h.log().Contains("no main texture"));
    EXPECT_EQ(cleaner->maskTexture(), nullptr);
    cleaner->CleanSprite(At(1, 1));
    cleaner->PaintOver();
    // Without a mask there are no pixels to divide by; the answer is a plain 0, neither NaN nor
    // 100.
    EXPECT_EQ(cleaner->CurrentWaterVisiblePixelsPercent(), 0.0f);
}

}  // namespace
