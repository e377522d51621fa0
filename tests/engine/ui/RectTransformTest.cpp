// Where RectTransforms land on screens of several sizes, and the
// rectangle-contains-screen-point test built on that.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "support/Harness.h"

using engine::Rect;
using engine::Vec2;

namespace {

// Places rectangles on canvases of several screen sizes and compares them with pixel values worked
// out by hand. A Layout holds the numbers in reference units and AddRect copies them into a
// RectTransform. The object has to sit below one with a Canvas, which scales units so that a 1080
// x 1920 frame fits the screen. Positions count from the lower left corner, with y upwards. The
// tests read screenRect without stepping a frame themselves, and the point test is checked against
// the same rectangles.
struct Layout {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

// A fixed-size box in the middle, a panel stretched along the bottom edge (like the drawing
// panel), the whole screen, and a box pinned to the top-right corner.
const Layout kCentred{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}};
// On a stretched axis the size is added to the span between the anchors: 1080 - 100 = 980 units
// wide, which leaves 50 on each side. In y both anchors are 0, so 600 is the height itself and 100
// the gap below.
const Layout kBottomPanel{"bottom panel", {0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {-100, 600}};
const Layout kFullScreen{"full screen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
// The pivot is the box's own top right corner, placed at (1080 - 20, 1920 - 30), so its lower left
// is (860, 1790).
const Layout kTopRight{"top right", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100}};

// The layout is in reference units, the expected rectangle in pixels as x, y, width, height.
struct Case {
    int width, height;
    Layout layout;
    Rect expected;
};

// Each value is the layout times the scale, the smaller of width / 1080 and height / 1920. At 720
// x 1280 that is 2/3, so the centred box is 266.67 wide and starts at (720 - 266.67) / 2 = 226.67.
// At 1920 x 1080 it is 0.5625; the canvas is then 3413.33 units wide, and the bottom panel gets
// (3413.33 - 100) * 0.5625 = 1863.75 pixels.
const Case kCases[] = {
    {1080, 1920, kCentred, {340, 860, 400, 200}},
    {540, 960, kCentred, {170, 430, 200, 100}},
    {720, 1280, kCentred, {226.6667f, 573.3333f, 266.6667f, 133.3333f}},
    {1920, 1080, kCentred, {847.5f, 483.75f, 225, 112.5f}},  // landscape: the height limits the scale
    {1080, 1920, kBottomPanel, {50, 100, 980, 600}},
    {540, 960, kBottomPanel, {25, 50, 490, 300}},
    {720, 1280, kBottomPanel, {33.3333f, 66.6667f, 653.3333f, 400}},
    {1920, 1080, kBottomPanel, {28.125f, 56.25f, 1863.75f, 337.5f}},
    {1080, 1920, kFullScreen, {0, 0, 1080, 1920}},
    {1920, 1080, kFullScreen, {0, 0, 1920, 1080}},
    {600, 800, kFullScreen, {0, 0, 600, 800}},
    {1080, 1920, kTopRight, {860, 1790, 200, 100}},
    {540, 960, kTopRight, {430, 895, 100, 50}},
    {720, 1280, kTopRight, {573.3333f, 1193.3333f, 133.3333f, 66.6667f}},
    {1920, 1080, kTopRight, {1796.25f, 1006.875f, 112.5f, 56.25f}},
};

// Sets the fields through the setters; the scene file test covers the other way in. The returned
// component belongs to the object.
engine::RectTransform* AddRect(engine::SceneObject* o, const Layout& l) {
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->SetAnchorMin(l.anchorMin);
    rt->SetAnchorMax(l.anchorMax);
    rt->SetPivot(l.pivot);
    rt->SetAnchoredPosition(l.anchoredPosition);
    rt->SetSizeDelta(l.sizeDelta);
    return rt;
}

void ExpectRectNear(const Rect& actual, const Rect& expected, const std::string& what) {
    // Wide enough for the thirds in the table, which are written to four decimals.
    constexpr float eps = 0.01f;
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.width, expected.width, eps) << what;
    EXPECT_NEAR(actual.height, expected.height, eps) << what;
}

}  // namespace

TEST(RectTransform, LandsWhereAnchorsAndSizesSayOnEveryScreen) {
    for (const Case& c : kCases) {
        std::string what = fmt::format("{} on {}x{}", c.layout.name, c.width, c.height);
        // A new harness for each case, since the screen size is given when it is built.
        support::Harness h(uitest::ScreenOptions(c.width, c.height));
        auto* canvas = h.scene().CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto* box = h.scene().CreateObject("Box", &canvas->transform());
        auto* rt = AddRect(box, c.layout);
        ExpectRectNear(rt->screenRect(), c.expected, what);

        // Inside near every corner, outside just past every edge, the border itself inside.
        const Rect& e = c.expected;
        auto contains = [&](Vec2 p) { return engine::Ui::RectangleContainsScreenPoint(rt, p, nullptr); };
        EXPECT_TRUE(contains(e.center())) << what;
        // Half a pixel inwards is far more than the rounding in the table, so these points are
        // inside beyond doubt.
        EXPECT_TRUE(contains(e.min() + Vec2(0.5f))) << what;
        EXPECT_TRUE(contains(e.max() - Vec2(0.5f))) << what;
        // Points exactly on the border must come from the computed rectangle: a rounded table
        // value could lie a hair outside it.
        const Rect a = rt->screenRect();
        EXPECT_TRUE(contains(Vec2(a.x, a.center().y))) << what;
        EXPECT_TRUE(contains(a.max())) << what;
        // Each of these points is past one edge only and central on the other axis, so a failure
        // tells which edge is wrong.
        EXPECT_FALSE(contains(Vec2(e.x - 1, e.center().y))) << what;
        EXPECT_FALSE(contains(Vec2(e.xMax() + 1, e.center().y))) << what;
        EXPECT_FALSE(contains(Vec2(e.center().x, e.y - 1))) << what;
        EXPECT_FALSE(contains(Vec2(e.center().x, e.yMax() + 1))) << what;
    }
}

TEST(RectTransform, FollowsTheScreenWhenItIsResized) {
    support::Harness h(uitest::ScreenOptions(1080, 1920));
    auto* canvas = h.scene().CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* rt = AddRect(h.scene().CreateObject("Panel", &canvas->transform()), kBottomPanel);
    ExpectRectNear(rt->screenRect(), {50, 100, 980, 600}, "before");
    h.engine().SetScreenSize(540, 960);
    // Nothing touched the panel in between; the new size alone has to change its rectangle.
    ExpectRectNear(rt->screenRect(), {25, 50, 490, 300}, "after");
    // The panel now ends at x = 25 + 490 = 515, so 530 is outside. On the larger screen it reaches
    // 1030 and the same point is inside.
    EXPECT_FALSE(engine::Ui::RectangleContainsScreenPoint(rt, Vec2(530, 200)));
    h.engine().SetScreenSize(1080, 1920);
    EXPECT_TRUE(engine::Ui::RectangleContainsScreenPoint(rt, Vec2(530, 200)));
}

TEST(RectTransform, NestsInsideItsParentsRectangle) {
    support::Harness h(uitest::ScreenOptions(540, 960));
    auto* canvas = h.scene().CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* panel = h.scene().CreateObject("Panel", &canvas->transform());
    AddRect(panel, kBottomPanel);  // (25, 50, 490, 300)
    // A plain object between the panel and the child passes the panel's rectangle on.
    auto* group = h.scene().CreateObject("Group", &panel->transform());
    auto* child = h.scene().CreateObject("Child", &group->transform());
    // The size of -40 units takes 20 pixels off the panel in each direction, 10 per side: x is 25
    // + 10 = 35 and the width 490 - 20 = 470.
    auto* rt = AddRect(child, {"inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}});
    ExpectRectNear(rt->screenRect(), {35, 60, 470, 280}, "stretched child");
    auto* corner = h.scene().CreateObject("Corner", &panel->transform());
    // Anchor and pivot are both the top left corner, which is (25, 350) on the panel. The offset
    // moves it to (30, 345), and a height of 25 pixels puts the lower edge at 320.
    auto* crt = AddRect(corner, {"corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {100, 50}});
    ExpectRectNear(crt->screenRect(), {30, 320, 50, 25}, "pinned child");
}

TEST(RectTransform, ReadsItsFieldsFromASceneFile) {
    support::Harness h(uitest::ScreenOptions(540, 960));
    // The same numbers as kBottomPanel, so loading has to give the rectangle that the setters
    // give.
    h.WriteAsset("Scenes/Rects.json", R"({"objects": [
        {"id": "canvas", "components": [{"type": "Canvas"}], "children": [
            {"id": "panel", "components": [{"type": "RectTransform", "fields": {
                "m_anchorMin": [0, 0], "m_anchorMax": [1, 0], "m_pivot": [0.5, 0],
                "m_anchoredPosition": [0, 100], "m_sizeDelta": [-100, 600]}}]}
        ]}
    ]})");
    ASSERT_TRUE(h.LoadScene("Rects"));
    auto* rt = h.scene().FindComponent<engine::RectTransform>();
    ASSERT_NE(rt, nullptr);
    ExpectRectNear(rt->screenRect(), {25, 50, 490, 300}, "loaded");
}

TEST(RectTransform, NullRectangleContainsNothing) {
    support::Harness h;
    EXPECT_FALSE(engine::Ui::RectangleContainsScreenPoint(engine::Ref<engine::RectTransform>(),
                                                          engine::Vec3(1, 1, 0)));
    // The cast selects the form that takes a plain pointer; the call above goes through a Ref and
    // a Vec3.
    EXPECT_FALSE(engine::Ui::RectangleContainsScreenPoint(static_cast<const engine::RectTransform*>(nullptr),
                                                          Vec2(1, 1)));
}

TEST(Canvas, ScaleFitsTheReferenceFrameOnScreen) {
    const Vec2 ref = engine::Canvas::kReferenceResolution;
    // The factor is the smaller of the two ratios, so the whole reference frame stays visible. For
    // 1080 x 2400 they are 1 and 1.25, for 1920 x 1080 they are 1.78 and 0.5625. A zero reference
    // has no ratio and gives 1.
    EXPECT_FLOAT_EQ(engine::Canvas::ScaleFactorFor(ref, {1080, 1920}), 1.0f);
    EXPECT_FLOAT_EQ(engine::Canvas::ScaleFactorFor(ref, {540, 960}), 0.5f);
    EXPECT_FLOAT_EQ(engine::Canvas::ScaleFactorFor(ref, {1080, 2400}), 1.0f);     // tall phone: width decides
    EXPECT_FLOAT_EQ(engine::Canvas::ScaleFactorFor(ref, {1920, 1080}), 0.5625f);  // landscape: height decides
    EXPECT_FLOAT_EQ(engine::Canvas::ScaleFactorFor({0, 0}, {540, 960}), 1.0f);    // broken reference
}
