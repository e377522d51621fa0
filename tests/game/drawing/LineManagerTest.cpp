// The drawing panel: recording inside the panel, the live line in reference units and
// the release event.
#include <gtest/gtest.h>

#include "engine/render/LineRenderer.h"
#include "game/GameTypes.h"
#include "game/drawing/LineManager.h"
#include "support/Harness.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// A 540 x 960 screen whose drawing panel covers the bottom 480 pixels (y < 480), with a
// line renderer and a listener that records every stroke and then scribbles over it.
class LineManagerTest : public testing::Test {
protected:
    LineManagerTest() : h(Options()) {
        h.WriteAsset("Scenes/Panel.json", R"({"objects": [
          {"id": "lines", "components": [{"type": "LineManager", "fields": {
             "m_lineRenderer": {"ref": "line", "component": "LineRenderer"},
             "m_DrawTabletRectTransform": {"ref": "panel", "component": "RectTransform"}}}]},
          {"id": "line", "components": [{"type": "LineRenderer"}]},
          {"id": "ui", "components": [{"type": "Canvas"}], "children": [
            {"id": "panel", "components": [{"type": "RectTransform", "fields": {
               "m_anchorMin": [0, 0], "m_anchorMax": [1, 0], "m_pivot": [0.5, 0], "m_sizeDelta": [0, 960]}}]}]}
        ]})");
        EXPECT_TRUE(h.LoadScene("Panel"));
        h.Step();
        manager = LineManager::Instance();
        line = h.scene().FindComponent<engine::LineRenderer>();
        manager->OnDrawingLineEnd.Add([this](std::vector<Vec3>& points) {
            strokes.push_back(points);
            for (Vec3& p : points) p = Vec3(-1.0f);  // listeners may rewrite the list
            points.push_back(Vec3(7.0f));
        });
    }
    static support::HarnessOptions Options() {
        RegisterGameTypes();
        support::HarnessOptions o;
        o.width = 540;
        o.height = 960;
        return o;
    }
    // One frame per entry: a position with the button held; then the release.
    void Stroke(const std::vector<Vec2>& held) {
        for (Vec2 p : held) {
            h.PointerDown(p);
            h.Step();
        }
        h.PointerUp();
        h.Step();
    }

    support::Harness h;
    LineManager* manager = nullptr;
    engine::LineRenderer* line = nullptr;
    std::vector<std::vector<Vec3>> strokes;
};

TEST_F(LineManagerTest, CoefficientsMapPixelsToTheReferenceResolution) {
    EXPECT_FLOAT_EQ(manager->xScreenCof(), 2.0f);
    EXPECT_FLOAT_EQ(manager->yScreenCof(), 2.0f);
    h.PointerDown({270, 240});
    h.Step();
    ASSERT_EQ(line->positionCount(), 1);
    EXPECT_EQ(line->GetPosition(0), Vec3(540, 480, 0));
    EXPECT_EQ(manager->points().back(), Vec3(270, 240, 0));
}

TEST_F(LineManagerTest, ATapRecordsOnePoint) {
    Stroke({{100, 100}});
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0], (std::vector<Vec3>{{100, 100, 0}}));
}

TEST_F(LineManagerTest, APressOutsideThePanelRaisesAnEmptyStroke) {
    Stroke({{100, 700}, {120, 720}});
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(strokes[0].empty());
}

TEST_F(LineManagerTest, OnlyPointsInsideThePanelAreRecordedInOrder) {
    Stroke({{10, 400}, {20, 470}, {30, 600}, {40, 700}, {50, 450}, {60, 300}});
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0], (std::vector<Vec3>{{10, 400, 0}, {20, 470, 0}, {50, 450, 0}, {60, 300, 0}}));
}

TEST_F(LineManagerTest, ARestingOrReturningPointerAddsNothing) {
    std::vector<Vec2> held{{10, 10}, {10, 10}, {20, 20}, {10, 10}, {30, 30}};
    for (size_t i = 0; i < held.size(); ++i) {
        h.PointerDown(held[i]);
        h.Step();
    }
    EXPECT_EQ(line->positionCount(), 3);
    EXPECT_EQ(line->GetPosition(2), Vec3(60, 60, 0));
    h.PointerUp();
    h.Step();
    EXPECT_EQ(strokes[0], (std::vector<Vec3>{{10, 10, 0}, {20, 20, 0}, {30, 30, 0}}));
}

TEST_F(LineManagerTest, AfterTheReleaseTheListAndTheLineAreEmpty) {
    Stroke({{10, 10}, {20, 20}});
    EXPECT_TRUE(manager->points().empty());
    EXPECT_EQ(line->positionCount(), 0);
    // The next stroke starts empty, whatever the listener did with the last one.
    Stroke({{30, 30}});
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[1], (std::vector<Vec3>{{30, 30, 0}}));
}

TEST_F(LineManagerTest, EveryReportCountsEvenBetweenTwoFrames) {
    // A finger that moves and lifts before the next frame: the move is part of the stroke.
    h.PointerDown({10, 10});
    h.Step();
    h.PointerMove({20, 20});
    h.PointerUp();
    h.Step();
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0], (std::vector<Vec3>{{10, 10, 0}, {20, 20, 0}}));
    // A whole stroke between two frames (a slow phone) is drawn and released in one go.
    h.PointerDown({30, 30});
    h.PointerMove({40, 30});
    h.PointerMove({50, 30});
    h.PointerUp();
    h.Step();
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[1], (std::vector<Vec3>{{30, 30, 0}, {40, 30, 0}, {50, 30, 0}}));
}

}  // namespace

// After the race is decided the panel is hidden: dragging over it draws nothing and reaches no
// listener, and a drag that was under way when it was hidden is dropped.
TEST_F(LineManagerTest, AHiddenPanelRecordsNothing) {
    engine::SceneObject* panel = h.scene().Find("panel");
    ASSERT_NE(panel, nullptr);
    h.PointerDown({100, 100});
    h.Step();
    h.PointerMove({140, 100});
    h.Step();
    ASSERT_EQ(manager->points().size(), 2u);
    panel->SetActive(false);
    h.PointerMove({180, 100});
    h.Step();
    EXPECT_TRUE(manager->points().empty());
    EXPECT_EQ(line->positionCount(), 0);
    h.PointerUp();
    h.Step();
    Stroke({{100, 100}, {150, 120}, {200, 140}});
    EXPECT_TRUE(strokes.empty());
    EXPECT_TRUE(manager->points().empty());
    EXPECT_EQ(line->positionCount(), 0);

    panel->SetActive(true);
    Stroke({{100, 100}, {150, 120}});
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0], (std::vector<Vec3>{{100, 100, 0}, {150, 120, 0}}));
}
