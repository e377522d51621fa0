// Glyph atlases, text layout and the Text component.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "support/Harness.h"

using engine::FontAtlas;
using engine::FontCache;
using engine::Rect;
using engine::TextAlignment;
using engine::TextLayout;
using engine::Vec2;

namespace {

// Follows text from the font to the screen. FontCache hands out atlases by face and pixel size,
// TextLayout turns a string into glyph rectangles, and the Text component and Gui::Label draw them
// as quads. The layout tests need no scene and take an atlas straight from this helper, which
// throws when there is no font. The atlases are borrowed from one cache shared by the whole
// program, so the tests that count bakes clear it first and compare differences, not totals.
const FontAtlas& Atlas(bool bold, int px) {
    const FontAtlas* a = FontCache::Instance().Get(bold, px);
    if (!a) throw std::runtime_error("no UI font");
    return *a;
}

// Touching edges count as inside, and the small margin absorbs rounding in the sums.
bool Inside(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x - 0.001f && inner.y >= outer.y - 0.001f &&
           inner.xMax() <= outer.xMax() + 0.001f && inner.yMax() <= outer.yMax() + 0.001f;
}

}  // namespace

TEST(FontAtlas, HoldsGlyphCoverageInTheRedChannel) {
    for (bool bold : {false, true}) {
        const FontAtlas& a = Atlas(bold, 32);
        const engine::Texture2D& tex = a.texture();
        ASSERT_GT(tex.width(), 0);
        // Counts any coverage and full coverage apart: an atlas that is blank fails the first
        // check, one that is only faintly drawn fails the second.
        size_t covered = 0, full = 0;
        for (const engine::Color32& p : tex.GetPixels32()) {
            covered += p.r > 0;
            full += p.r == 255;
        }
        EXPECT_GT(covered, 1000u) << "bold " << bold;
        EXPECT_GT(full, 100u) << "bold " << bold;

        // The texels under the glyph of 'H' carry coverage; its stems are solid.
        const engine::GlyphInfo* g = a.Glyph('H');
        ASSERT_NE(g, nullptr);
        // Texture coordinates run from 0 to 1, so multiplying by the size gives the texel range of
        // the glyph.
        int x0 = static_cast<int>(g->uvMin.x * tex.width()), x1 = static_cast<int>(g->uvMax.x * tex.width());
        int y0 = static_cast<int>(g->uvMin.y * tex.height()),
            y1 = static_cast<int>(g->uvMax.y * tex.height());
        int solid = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) solid += tex.GetPixel32(x, y).r == 255;
        // An H has two upright stems, so on average each row must hold more than two solid texels;
        // 20 rows would need over 40.
        EXPECT_GT(solid, (y1 - y0) * 2) << "bold " << bold;
        EXPECT_TRUE(a.Glyph(' ')->empty());
        // A space has no ink but still moves the pen, which is what keeps words apart.
        EXPECT_GT(a.Glyph(' ')->advance, 0);
    }
}

TEST(FontAtlas, ItsOneChannelIsItsPixelsCoverageRowForRow) {
    const FontAtlas& a = Atlas(false, 40);
    const engine::Texture2D& tex = a.texture();
    const std::vector<uint8_t>* one = tex.singleChannel();
    ASSERT_NE(one, nullptr) << "the device may upload the coverage alone";
    const std::vector<engine::Color32>& px = tex.GetPixels32();
    // Must hold before the loop, which uses one index for both arrays.
    ASSERT_EQ(one->size(), px.size());
    size_t differ = 0;
    for (size_t i = 0; i < px.size(); ++i)
        differ += (*one)[i] != px[i].r || px[i].r != px[i].a || px[i].g != px[i].r || px[i].b != px[i].r;
    EXPECT_EQ(differ, 0u) << "same rows in the same order (bottom first), grey pixels";
    // Alpha equals coverage, and the texels between the glyphs have none.
    EXPECT_FALSE(tex.opaque());
}

TEST(Texture2D, ASingleChannelHoldsOnlyWhileThePixelsAreTheSources) {
    // Four bytes for a 2 x 2 texture, all at 255, so the texture counts as opaque until a pixel is
    // changed.
    auto channel = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{255, 255, 255, 255});
    // Captures the shared pointer by value, so the channel lives as long as any copy of this
    // function does.
    auto grey = [channel](std::vector<engine::Color32>& px) {
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = {(*channel)[i], (*channel)[i], (*channel)[i], (*channel)[i]};
    };
    engine::Texture2D t;
    t.SetPixelSource(2, 2, grey, channel);
    ASSERT_NE(t.singleChannel(), nullptr);
    EXPECT_TRUE(t.opaque()) << "found from the channel";
    // Writing a red, half transparent pixel breaks both properties at once: the pixels no longer
    // match the channel, and not all of them are opaque.
    t.SetPixel32(0, 0, {255, 0, 0, 128});
    t.Apply();
    EXPECT_EQ(t.singleChannel(), nullptr) << "written pixels are plain RGBA ones";
    EXPECT_FALSE(t.opaque());
    // A 3 x 2 texture has six pixels and the channel four bytes, so it cannot belong to it.
    t.SetPixelSource(3, 2, grey, channel);
    EXPECT_EQ(t.singleChannel(), nullptr) << "a channel of another size is not the texture's";
}

TEST(FontAtlas, IsCachedPerFaceAndSize) {
    // Keeps the address, because the checks are about getting the same atlas object and not merely
    // an equal one.
    const FontAtlas* a = &Atlas(false, 20);
    EXPECT_EQ(FontCache::Instance().Get(false, 20), a);
    EXPECT_NE(FontCache::Instance().Get(true, 20), a);
    EXPECT_NE(FontCache::Instance().Get(false, 21), a);
    // Sizes are clamped, so absurd ones still give an atlas.
    EXPECT_EQ(FontCache::Instance().Get(false, 100000)->pixelSize(), FontCache::kMaxPixelSize);
    // A negative size is raised to the smallest one instead of giving no atlas.
    EXPECT_EQ(FontCache::Instance().Get(false, -3)->pixelSize(), FontCache::kMinPixelSize);
}

TEST(FontAtlas, KeepsAtlasesOfTheCurrentFrameWhileDroppingOldOnes) {
    support::Harness h;
    // Begins a frame, so that all the requests below belong to the same one.
    h.Step();
    std::vector<const FontAtlas*> thisFrame;
    // Asks for six sizes more than the cache's limit, starting at 40, which forces it to choose
    // between its limit and the atlases in use.
    for (int px = 40; px < 40 + static_cast<int>(FontCache::kMaxAtlases) + 6; ++px)
        thisFrame.push_back(FontCache::Instance().Get(false, px));
    // Every atlas handed out in this frame is still the cached one (none was dropped).
    for (size_t i = 0; i < thisFrame.size(); ++i)
        EXPECT_EQ(FontCache::Instance().Get(false, 40 + static_cast<int>(i)), thisFrame[i]);
    h.Step();
    // A new request in the next frame is the moment to come back under the limit, as the earlier
    // atlases are no longer of the current frame.
    FontCache::Instance().Get(false, 200);
    EXPECT_LE(FontCache::Instance().atlasCount(), FontCache::kMaxAtlases);
}

TEST(TextLayout, WidthGrowsWithTheText) {
    const FontAtlas& a = Atlas(false, 32);
    float last = 0;
    // Each string continues the one before it, so the width has to grow at every step.
    for (const char* s : {"W", "Wi", "Wid", "Widt", "Width", "Width grows"}) {
        TextLayout l = TextLayout::Build(a, s, {0, 0, 2000, 100});
        EXPECT_GT(l.width, last) << s;
        // Measuring alone must agree with a full layout, or text aligned by its measured width
        // would land in the wrong place.
        EXPECT_NEAR(l.width, TextLayout::MeasureWidth(a, s), 0.001f) << s;
        last = l.width;
    }
    // Twice the pixel size should give about twice the width; 1.8 leaves room for advances that do
    // not scale exactly.
    EXPECT_GT(TextLayout::MeasureWidth(Atlas(false, 64), "Width"),
              TextLayout::MeasureWidth(a, "Width") * 1.8f);
    EXPECT_GT(TextLayout::MeasureWidth(Atlas(true, 32), "Width"), TextLayout::MeasureWidth(a, "Width"));
}

TEST(TextLayout, GlyphQuadsForVisibleCharactersOnly) {
    const FontAtlas& a = Atlas(false, 32);
    EXPECT_TRUE(TextLayout::Build(a, "", {0, 0, 500, 100}).glyphs.empty());
    EXPECT_TRUE(TextLayout::Build(a, "   ", {0, 0, 500, 100}).glyphs.empty());
    EXPECT_EQ(TextLayout::Build(a, "a b c", {0, 0, 500, 100}).glyphs.size(), 3u);
    // Characters outside the atlas fall back to '?', so nothing silently vanishes.
    EXPECT_EQ(TextLayout::Build(a, "x\xE2\x82\xACy", {0, 0, 500, 100}).glyphs.size(), 3u);
    // The last letter takes two bytes but is one character, so there are four glyphs and not five.
    EXPECT_EQ(TextLayout::Build(a, "caf\xC3\xA9", {0, 0, 500, 100}).glyphs.size(), 4u);
}

TEST(TextLayout, AlignsLinesInsideTheRectangle) {
    const FontAtlas& a = Atlas(false, 32);
    // Away from the origin and not square, so that a forgotten offset or swapped axes would show.
    const Rect area{100, 200, 600, 300};
    struct Case {
        TextAlignment alignment;
        float expectedLeft;  // of the line box
        const char* name;
    };
    // The line's width decides where it starts: the centred one begins at 400 - w / 2, the
    // right-aligned one at 700 - w.
    float w = TextLayout::MeasureWidth(a, "Hello");
    const Case cases[] = {
        {TextAlignment::UpperLeft, area.x, "upper left"},
        {TextAlignment::MiddleCenter, area.center().x - w / 2, "middle centre"},
        {TextAlignment::LowerRight, area.xMax() - w, "lower right"},
    };
    for (const Case& c : cases) {
        TextLayout l = TextLayout::Build(a, "Hello", area, {c.alignment});
        ASSERT_FALSE(l.glyphs.empty()) << c.name;
        // Grown glyph by glyph into the box around all the ink, starting from the first glyph,
        // which the assertion above guarantees.
        Rect box = l.glyphs.front().rect;
        for (auto& g : l.glyphs)
            box = Rect::FromMinMax(glm::min(box.min(), g.rect.min()), glm::max(box.max(), g.rect.max()));
        EXPECT_TRUE(Inside(area, box)) << c.name;
        EXPECT_NEAR(box.x, c.expectedLeft, 4.0f) << c.name;  // glyph bearings move ink a few pixels
        if (c.alignment == TextAlignment::UpperLeft) {
            // With y upwards, the upper edge is yMax. The leeway covers the space between the top
            // of the letters and the top of the line.
            EXPECT_NEAR(box.yMax(), area.yMax(), 8.0f);
        }
        if (c.alignment == TextAlignment::LowerRight) {
            EXPECT_NEAR(box.y, area.y, 10.0f);
        }
        if (c.alignment == TextAlignment::MiddleCenter) {
            EXPECT_NEAR(box.center().y, area.center().y, 6.0f);
        }
    }
}

TEST(TextLayout, WrapsAtSpacesToFitTheWidth) {
    const FontAtlas& a = Atlas(false, 32);
    const char* text = "the quick brown fox jumps over the lazy dog";
    float full = TextLayout::MeasureWidth(a, text);
    // A third of the full width, so the text cannot fit on fewer than three lines.
    Rect area{0, 0, full / 3, 1000};
    TextLayout wrapped = TextLayout::Build(a, text, area, {TextAlignment::UpperLeft, true});
    EXPECT_GE(wrapped.lineCount, 3);
    EXPECT_LE(wrapped.width, area.width);
    // One pixel of leeway, as the ink of a glyph may reach slightly past its advance.
    for (auto& g : wrapped.glyphs) EXPECT_LE(g.rect.xMax(), area.width + 1);
    TextLayout single = TextLayout::Build(a, text, area, {TextAlignment::UpperLeft, false});
    EXPECT_EQ(single.lineCount, 1);
    // Spaces have no glyphs, so breaking a line at one loses nothing from the count.
    EXPECT_EQ(single.glyphs.size(), wrapped.glyphs.size());  // same ink, other lines
    // Line breaks in the text start a new line even though wrapping is not asked for.
    EXPECT_EQ(TextLayout::Build(a, "one\ntwo\nthree", area).lineCount, 3);
    // A word wider than the rectangle is cut rather than looping forever.
    EXPECT_GE(
        TextLayout::Build(a, "Incomprehensibilities", {0, 0, 40, 1000}, {TextAlignment::UpperLeft, true})
            .lineCount,
        3);
}

TEST(TextLayout, DecodesUtf8AndReplacesMalformedBytes) {
    // The lead byte C3 gives 3 and A9 gives 0x29, so the result is 3 * 64 + 0x29 = 0xE9.
    EXPECT_EQ(engine::DecodeUtf8("A\xC3\xA9"), (std::vector<uint32_t>{'A', 0xE9}));
    EXPECT_EQ(engine::DecodeUtf8("\xE2\x82\xAC"), (std::vector<uint32_t>{0x20AC}));
    EXPECT_EQ(engine::DecodeUtf8("\xC3"), (std::vector<uint32_t>{0xFFFD}));  // cut short
    // The literal is split because 'a' is a hex digit, which the escape would otherwise take in.
    EXPECT_EQ(engine::DecodeUtf8("\xFF"
                                 "a"),
              (std::vector<uint32_t>{0xFFFD, 'a'}));  // never valid
    // Only the lead byte is replaced. The byte after it is no continuation and is decoded again as
    // a character of its own.
    EXPECT_EQ(engine::DecodeUtf8("\xC3"
                                 "a"),
              (std::vector<uint32_t>{0xFFFD, 'a'}));  // bad continuation
}

TEST(Text, CanvasDrawsItsGlyphsInsideItsRectangle) {
    support::Harness h(uitest::ScreenOptions(540, 960));
    h.WriteAsset("Scenes/Texts.json", R"({"objects": [
        {"id": "canvas", "components": [{"type": "Canvas"}], "children": [
            {"id": "title", "components": [
                {"type": "RectTransform", "fields": {"m_sizeDelta": [800, 200]}},
                {"type": "Text", "fields": {"m_text": "Deepline", "m_fontSize": 96, "m_bold": true,
                                            "m_color": "#ffcc00", "m_alignment": "MiddleCenter"}}]}
        ]}
    ]})");
    ASSERT_TRUE(h.LoadScene("Texts"));
    h.Step();
    auto* text = h.scene().FindComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->alignment(), TextAlignment::MiddleCenter);
    const auto& quads = h.engine().drawList2D().quads();
    // One quad for each letter of the word, with no background quad from the component.
    ASSERT_EQ(quads.size(), 8u);
    const Rect rect{70, 430, 400, 100};  // 800 x 200 units at half a pixel per unit, centred
    // The argument is the canvas scale: 96 units at half a pixel each need an atlas of 48 pixels.
    const FontAtlas* atlas = text->Atlas(0.5f);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pixelSize(), 48);
    EXPECT_TRUE(atlas->bold());
    for (const engine::Quad2D& q : quads) {
        EXPECT_TRUE(Inside(rect, Rect::FromMinMax(q.min, q.max)));
        EXPECT_TRUE(q.alphaFromRed);
        // Compares addresses: the canvas has to draw with the very atlas that the component
        // reports.
        EXPECT_EQ(q.texture, &atlas->texture());
        // The hex pair cc is 204, and 204 / 255 = 0.8.
        EXPECT_NEAR(q.color.g, 0.8f, 0.002f);
    }
    // Quads run left to right.
    for (size_t i = 1; i < quads.size(); ++i) EXPECT_GT(quads[i].min.x, quads[i - 1].min.x);
}

TEST(Text, BadAlignmentNameIsAnAssetError) {
    support::Harness h;
    h.WriteAsset("Scenes/Bad.json", R"({"objects": [
        {"id": "t", "components": [{"type": "Text", "fields": {"m_alignment": "Sideways"}}]}]})");
    // The load as a whole fails, and the message has to name both the field and the bad value so
    // that the scene's author can find it.
    EXPECT_FALSE(h.engine().LoadSceneNow("Bad"));
    EXPECT_NE(h.engine().lastError().find("m_alignment"), std::string::npos);
    EXPECT_NE(h.engine().lastError().find("Sideways"), std::string::npos);
}

// SizeBucket climbs in fine steps, LabelBucket in powers of two, so an animated label passes
// through few sizes. For 65 pixels they give 80 and 128. Both stop at 256 at the top and at 4 at
// the bottom, where zero, negative sizes and NAN end up too.
TEST(FontCache, SizesMapToTheSmallestBucketAtOrAboveThem) {
    struct Case {
        float pixels;
        int size, label;
    };
    const Case cases[] = {
        {16, 16, 16}, {17, 20, 32}, {20, 20, 32}, {20.5f, 24, 32}, {27, 28, 32},    {32, 32, 32},
        {33, 40, 64}, {48, 48, 64}, {60, 64, 64}, {65, 80, 128},   {250, 256, 256}, {1000, 256, 256},
        {0, 4, 4},    {-3, 4, 4},   {NAN, 4, 4},  {4.5f, 5, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontCache::SizeBucket(c.pixels), c.size) << c.pixels;
        EXPECT_EQ(FontCache::LabelBucket(c.pixels), c.label) << c.pixels;
    }
}

// Text between two bucket sizes is laid out from the larger bucket's atlas, every metric
// scaled: it comes out the size it asks for, not the bucket's.
TEST(TextLayout, ScaledLayoutMatchesTheAskedSize) {
    const FontAtlas& a = Atlas(false, 40);
    // Asks for 36 pixels from a 40 pixel atlas, so every metric shrinks to 0.9 of its size.
    const float k = 36.0f / 40.0f;
    TextLayout whole = TextLayout::Build(a, "Scaled text", {0, 0, 2000, 200});
    TextLayout scaled =
        TextLayout::Build(a, "Scaled text", {0, 0, 2000, 200}, {TextAlignment::UpperLeft, false, 1, k});
    ASSERT_EQ(whole.glyphs.size(), scaled.glyphs.size());
    EXPECT_NEAR(scaled.width, whole.width * k, 0.01f);
    EXPECT_NEAR(scaled.height, whole.height * k, 0.01f);
    EXPECT_NEAR(TextLayout::MeasureWidth(a, "Scaled text", k), scaled.width, 0.001f);
    for (size_t i = 0; i < whole.glyphs.size(); ++i) {
        EXPECT_NEAR(scaled.glyphs[i].rect.width, whole.glyphs[i].rect.width * k, 1e-3f);
        EXPECT_NEAR(scaled.glyphs[i].rect.height, whole.glyphs[i].rect.height * k, 1e-3f);
        // Scaling changes the place and size on screen; the part of the atlas that is read stays
        // the same.
        EXPECT_EQ(scaled.glyphs[i].uvMin, whole.glyphs[i].uvMin);
        // Pens stay on whole pixels, so a glyph is never more than a pixel from the scaled place.
        EXPECT_NEAR(scaled.glyphs[i].rect.x, whole.glyphs[i].rect.x * k, 1.0f + 1e-3f);
    }
    // Laying out into a layout that held a longer text gives what a fresh one gives.
    TextLayout reused = TextLayout::Build(a, "A much longer text than the next", {0, 0, 2000, 200});
    // The old layout holds more glyphs than the new text needs, so any that were left over would
    // show in the count below.
    TextLayout::BuildInto(reused, a, "Scaled text", {0, 0, 2000, 200},
                          {TextAlignment::UpperLeft, false, 1, k});
    ASSERT_EQ(reused.glyphs.size(), scaled.glyphs.size());
    // Compared exactly, since the same input must take the same steps whatever the layout held
    // before.
    for (size_t i = 0; i < reused.glyphs.size(); ++i) EXPECT_EQ(reused.glyphs[i].rect, scaled.glyphs[i].rect);
    EXPECT_EQ(reused.width, scaled.width);
    EXPECT_EQ(reused.lineCount, scaled.lineCount);
}

// A label that grows and fades over many frames (a pop) bakes its atlases once: one per octave
// its sizes pass through, none on later frames or later pops.
TEST(GuiLabelSizes, AnimatedLabelBakesOnlyItsOctaves) {
    support::Harness h;
    // Without this, atlases baked by earlier tests would be reused and the count would come out
    // too low.
    FontCache::Instance().Clear();
    auto pop = [&] {
        for (int frame = 0; frame < 60; ++frame) {
            // Every label is drawn in a frame of its own, so the cache also has to keep its
            // atlases as frames pass.
            h.Step();
            engine::LabelStyle style;
            style.bold = true;
            // Sizes up to 32 use the 32 pixel atlas. Frame 24 reaches exactly 32, and frame 25 is
            // the first to need the one of 64.
            style.fontSize = 26.0f + 0.25f * static_cast<float>(frame);  // 26 .. 40.75 pixels
            // The fade only changes the colour of the quads and must not cost an atlas.
            style.color.a = 1.0f - static_cast<float>(frame) / 60.0f;
            engine::Gui::Label({10, 10, 400, 100}, "+speed", style);
        }
    };
    const uint64_t before = FontCache::Instance().atlasesBaked();
    pop();
    EXPECT_EQ(FontCache::Instance().atlasesBaked() - before, 2u);  // 32 and 64
    pop();
    EXPECT_EQ(FontCache::Instance().atlasesBaked() - before, 2u);
}

// A canvas bakes the atlases of all its texts, shown or hidden, when it first draws: a menu that
// appears later in a race finds its atlas made.
TEST(Text, HiddenTextsOfACanvasHaveTheirAtlasesFromTheFirstFrame) {
    support::Harness h(uitest::ScreenOptions(540, 960));
    FontCache::Instance().Clear();
    // (The count runs over the whole program, which holds every test of the folder in one run.)
    const uint64_t before = FontCache::Instance().atlasesBaked();
    h.WriteAsset("Scenes/Menus.json", R"({"objects": [
        {"id": "canvas", "components": [{"type": "Canvas"}], "children": [
            {"id": "shown", "components": [{"type": "RectTransform"},
                {"type": "Text", "fields": {"m_text": "Start", "m_fontSize": 64}}]},
            {"id": "menu", "active": false, "children": [
                {"id": "title", "components": [{"type": "RectTransform"},
                    {"type": "Text", "fields": {"m_text": "You win", "m_fontSize": 112, "m_bold": true}}]}]}]}]})");
    ASSERT_TRUE(h.LoadScene("Menus"));
    h.Step();
    const uint64_t baked = FontCache::Instance().atlasesBaked();
    // The font sizes 64 and 112 are halved by the canvas scale. The second belongs to the title
    // under the inactive menu, so a count of 2 means it was baked without being shown.
    EXPECT_EQ(baked - before, 2u);  // 32 regular, 56 bold
    // Goes through the canvas's transform to reach the menu while it is still inactive.
    h.scene().Find("canvas")->transform().Find("menu")->sceneObject().SetActive(true);
    h.Step();
    EXPECT_EQ(FontCache::Instance().atlasesBaked(), baked);
    // The space in the title has no quad, which leaves six for its seven characters.
    EXPECT_EQ(h.engine().drawList2D().quads().size(), 5u + 6u);  // "Start", "You win"
}
