// The immediate-mode label: placed from the top-left, drawn into the frame's 2D list.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/Registration.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Gui.h"
#include "support/Harness.h"

using engine::Rect;
using engine::Vec2;

namespace {

// Draws a label from OnDrawGui the way an overlay would.
class LabelDrawer : public engine::Component {
public:
    std::string text = "FPS: 60";
    // Measured from the top of the screen: the label starts 10 pixels down and ends at 10 + 34 =
    // 44.
    engine::Rect rect{10, 10, 100, 34};
    engine::LabelStyle style{32, true, engine::Color(1, 1, 1, 1)};
    // Reads the fields on every call, so a test may change them up to the next Step.
    void OnDrawGui() override { engine::Gui::Label(rect, text, style); }
};

Rect Bounds(const std::vector<engine::Quad2D>& quads) {
    // The extremes start the wrong way round so that the first quad replaces both. With no quads
    // they would stay that way, the minimum above the maximum.
    Vec2 mn(1e9f), mx(-1e9f);
    for (auto& q : quads) {
        mn = glm::min(mn, q.min);
        mx = glm::max(mx, q.max);
    }
    return Rect::FromMinMax(mn, mx);
}

// The parameter is the screen's width and height. The harness needs it when it is built, so each
// test makes its own and SetUp only registers types.
class GuiLabelTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        engine::TypeRegistry::Instance().Register<LabelDrawer, engine::Component>("LabelDrawer");
    }
};

}  // namespace

TEST_P(GuiLabelTest, FrameRateLabelSitsAtTheTopLeft) {
    auto [w, h] = GetParam();
    support::Harness harness(uitest::ScreenOptions(w, h));
    auto* drawer = harness.scene().CreateObject("Overlay")->AddComponent<LabelDrawer>();
    drawer->text = "FPS: 0";
    harness.Step();
    const auto& quads = harness.engine().drawList2D().quads();
    ASSERT_EQ(quads.size(), 5u);  // F P S : 0
    // Quads count y from the bottom, the label's rectangle from the top. On a screen 960 high the
    // label lies between 916 and 950.
    const float top = static_cast<float>(h) - 10, bottom = static_cast<float>(h) - 44;
    for (const engine::Quad2D& q : quads) {
        // A glyph's coverage is stored in the texture's red channel and has to be used as alpha.
        EXPECT_TRUE(q.alphaFromRed);
        EXPECT_NE(q.texture, nullptr);
        EXPECT_EQ(q.color, engine::Color(1, 1, 1, 1));
        EXPECT_GE(q.min.y, bottom);
        EXPECT_LE(q.max.y, top);
        EXPECT_GE(q.min.x, 10.0f);
    }
    Rect b = Bounds(quads);
    // The leeway is for the blank margin that a glyph may have at its left side.
    EXPECT_NEAR(b.x, 10.0f, 4.0f);
    EXPECT_NEAR(b.yMax(), top, 8.0f);  // cap height below the ascent line
    // The list is rebuilt every frame, not accumulated.
    harness.Step();
    EXPECT_EQ(harness.engine().drawList2D().quads().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Screens, GuiLabelTest,
                         ::testing::Values(std::pair{540, 960}, std::pair{1080, 1920},
                                           std::pair{1920, 1080}));

TEST(GuiLabel, StaysInsideItsRectangleWhenItFits) {
    support::Harness h(uitest::ScreenOptions(540, 960));
    engine::DrawList2D list;
    const Rect gui{50, 100, 300, 60};
    // This form draws into the list it is given, so no frame has to run.
    engine::Gui::Label(list, gui, "Level 3", {32, true});
    ASSERT_FALSE(list.quads().empty());
    Rect screen = engine::Gui::ToScreenRect(gui);
    // Turned over in y: 960 - 100 - 60 = 800. The x position and the size stay as they are.
    EXPECT_EQ(screen, Rect(50, 800, 300, 60));
    Rect b = Bounds(list.quads());
    EXPECT_GE(b.x, screen.x);
    EXPECT_LE(b.xMax(), screen.xMax());
    EXPECT_GE(b.y, screen.y);
    EXPECT_LE(b.yMax(), screen.yMax());
}

TEST(GuiLabel, ClippingCutsGlyphsAtTheEdges) {
    support::Harness h(uitest::ScreenOptions(540, 960));
    // Far too narrow for nine characters at this size, so some glyphs fall wholly outside and are
    // dropped.
    const Rect gui{10, 10, 60, 34};
    engine::LabelStyle style{32, true};
    engine::DrawList2D overflow, clipped;
    engine::Gui::Label(overflow, gui, "FPS: 1234", style);
    // The same style serves both calls and changes only here, so that clipping is the sole
    // difference between the two lists.
    style.clip = true;
    engine::Gui::Label(clipped, gui, "FPS: 1234", style);
    Rect screen = engine::Gui::ToScreenRect(gui);
    EXPECT_GT(Bounds(overflow.quads()).xMax(), screen.xMax());
    ASSERT_FALSE(clipped.quads().empty());
    EXPECT_LT(clipped.quads().size(), overflow.quads().size());
    for (auto& q : clipped.quads()) {
        EXPECT_GE(q.min.x, screen.x);
        EXPECT_LE(q.max.x, screen.xMax());
        EXPECT_LE(q.uvMin.x, q.uvMax.x);
    }
    // The glyph cut at the edge keeps the texture rectangle of its visible part.
    const engine::Quad2D& cut = clipped.quads().back();
    // Clipping drops glyphs from the right end, so the last one kept has the same index in the
    // full list.
    const engine::Quad2D& whole = overflow.quads()[clipped.quads().size() - 1];
    // The share of the width left after the cut. If 60% of the glyph remains, its texture
    // rectangle must also shrink to 60%, or the visible part would look squeezed.
    float kept = (cut.max.x - cut.min.x) / (whole.max.x - whole.min.x);
    EXPECT_NEAR((cut.uvMax.x - cut.uvMin.x) / (whole.uvMax.x - whole.uvMin.x), kept, 1e-4f);
}

TEST(GuiLabel, EmptyTextDrawsNothing) {
    support::Harness h;
    engine::DrawList2D list;
    engine::Gui::Label(list, {0, 0, 100, 20}, "", {32});
    // Here the text is not empty but the font size is zero, which must draw nothing as well.
    engine::Gui::Label(list, {0, 0, 100, 20}, "x", {0});
    EXPECT_TRUE(list.quads().empty());
}
