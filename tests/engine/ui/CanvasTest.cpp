// What a canvas draws, and in which order.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "support/Harness.h"

namespace {

// Loads a fixed tree of images on a canvas and reads back the quads that a frame leaves in the 2D
// draw list. Each image has a red value of its own, so a list of reds tells which objects were
// drawn and in what order. SetUp loads the scene and runs the first frame. A test that changes the
// tree steps again before it reads, because the list shows the last frame drawn.
constexpr const char* kScene = R"({"objects": [
    {"id": "canvas", "components": [{"type": "Canvas"}], "children": [
        {"id": "back", "components": [
            {"type": "RectTransform", "fields": {"m_anchorMin": [0, 0], "m_anchorMax": [1, 1], "m_sizeDelta": [0, 0]}},
            {"type": "Image", "fields": {"m_color": [0.1, 0.1, 0.1, 1]}}],
         "children": [
            {"id": "card", "components": [
                {"type": "RectTransform", "fields": {"m_sizeDelta": [600, 300]}},
                {"type": "Image", "fields": {"m_color": [0.2, 0.2, 0.2, 1], "m_cornerRadius": 40}}],
             "children": [
                {"id": "badge", "components": [
                    {"type": "RectTransform", "fields": {"m_sizeDelta": [100, 100]}},
                    {"type": "Image", "fields": {"m_color": [0.3, 0.3, 0.3, 1], "m_cornerRadius": 500}}]}]}]},
        {"id": "front", "components": [
            {"type": "RectTransform", "fields": {"m_sizeDelta": [200, 200]}},
            {"type": "Image", "fields": {"m_color": [0.4, 0.4, 0.4, 1]}}]},
        {"id": "hidden", "active": false, "components": [
            {"type": "RectTransform"}, {"type": "Image", "fields": {"m_color": [0.5, 0.5, 0.5, 1]}}]}
    ]}
]})";

std::vector<float> Reds(const engine::DrawList2D& list) {
    std::vector<float> r;
    // Rounding to one decimal gives the same float as the literal in the test, so the vectors can
    // be compared exactly: 0.3 becomes 3 and then 3 / 10.
    for (auto& q : list.quads()) r.push_back(std::round(q.color.r * 10) / 10);
    return r;
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.WriteAsset("Scenes/Canvas.json", kScene);
        ASSERT_TRUE(h.LoadScene("Canvas"));
        h.Step();
    }
    // Half the 1080 x 1920 reference in both directions, so one unit is half a pixel.
    support::Harness h{uitest::ScreenOptions(540, 960)};
};

}  // namespace

TEST_F(CanvasTest, DrawsActiveObjectsParentsFirstInHierarchyOrder) {
    // A child is drawn before its parent's next sibling: the badge (0.3) comes ahead of "front"
    // (0.4). The inactive 0.5 is absent.
    EXPECT_EQ(Reds(h.engine().drawList2D()), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    engine::SceneObject* hidden = nullptr;
    // Walks down from the roots by transform, which reaches the object although it is inactive.
    for (auto* root : h.scene().RootObjects())
        if (engine::Transform* t = root->transform().Find("hidden")) hidden = &t->sceneObject();
    ASSERT_NE(hidden, nullptr);
    hidden->SetActive(true);
    h.scene().Find("card")->SetActive(false);  // hides the badge with it
    h.Step();
    EXPECT_EQ(Reds(h.engine().drawList2D()), (std::vector<float>{0.1f, 0.4f, 0.5f}));
    // Switches off the component and not its object, which must take away just the 0.4.
    h.scene().Find("front")->GetComponent<engine::Image>()->SetEnabled(false);
    h.Step();
    EXPECT_EQ(Reds(h.engine().drawList2D()), (std::vector<float>{0.1f, 0.5f}));
}

TEST_F(CanvasTest, ScalesRectanglesAndCornerRadii) {
    // The order is back, card, badge, front, as the hierarchy test establishes.
    const auto& q = h.engine().drawList2D().quads();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[0].min, engine::Vec2(0, 0));  // stretched over the 540 x 960 screen
    EXPECT_EQ(q[0].max, engine::Vec2(540, 960));
    // The card is 300 x 150 pixels around the screen centre (270, 480), so it starts at 270 - 150
    // and 480 - 75.
    EXPECT_EQ(q[1].min, engine::Vec2(120, 405));  // 600 x 300 units at half a pixel each
    EXPECT_EQ(q[1].max, engine::Vec2(420, 555));
    EXPECT_FLOAT_EQ(q[1].cornerRadius, 20.0f);
    // The badge is 50 pixels wide; its radius of 500 units would be 250 pixels and is held to 25.
    EXPECT_FLOAT_EQ(q[2].cornerRadius, 25.0f);  // never more than half the short side
    EXPECT_EQ(q[0].texture, nullptr);
}

TEST_F(CanvasTest, DisabledOrInactiveCanvasDrawsNothing) {
    engine::SceneObject* canvas = h.scene().Find("canvas");
    canvas->GetComponent<engine::Canvas>()->SetEnabled(false);
    h.Step();
    EXPECT_TRUE(h.engine().drawList2D().quads().empty());
    // Enabled again first, so that the second check depends on the inactive object alone.
    canvas->GetComponent<engine::Canvas>()->SetEnabled(true);
    canvas->SetActive(false);
    h.Step();
    EXPECT_TRUE(h.engine().drawList2D().quads().empty());
}

// The canvas keeps its elements from frame to frame: whatever changes the tree's make-up
// (a new child, a new component, a destroyed object, a reordered sibling) shows on the next frame.
TEST_F(CanvasTest, TreeChangesAfterTheFirstFrameShowOnTheNext) {
    engine::SceneObject* card = h.scene().Find("card");
    // Joins as the canvas's last child, so its 0.6 is drawn at the end.
    engine::SceneObject* extra = h.scene().CreateObject("extra", &h.scene().Find("canvas")->transform());
    extra->AddComponent<engine::RectTransform>();
    extra->AddComponent<engine::Image>()->SetColor({0.6f, 0.6f, 0.6f, 1});
    h.Step();
    EXPECT_EQ(Reds(h.engine().drawList2D()), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.6f}));
    // A second graphic on an object that had one draws after it.
    h.scene().Find("front")->AddComponent<engine::Image>()->SetColor({0.7f, 0.7f, 0.7f, 1});
    h.Step();
    // The new 0.7 belongs to "front" and therefore stays ahead of "extra", though it was added
    // later.
    EXPECT_EQ(Reds(h.engine().drawList2D()), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.7f, 0.6f}));
    // Index 0 puts "extra" before "back", which moves 0.6 from the end of the list to its start.
    extra->transform().SetSiblingIndex(0);
    h.scene().Destroy(card);
    h.Step();  // the destroy runs at the end of this frame
    h.Step();
    // The badge went with its parent, so both 0.2 and 0.3 are gone.
    EXPECT_EQ(Reds(h.engine().drawList2D()), (std::vector<float>{0.6f, 0.1f, 0.4f, 0.7f}));
}
