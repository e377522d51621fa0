/*
 * Checks a line's point list and its drawn pixels. The first test resizes the list and uses
 * indices outside it, without a GL device; the second draws one bent line twice, with points in
 * world units and then in scaled local units, and reads pixels back after each step.
 */
#include <gtest/gtest.h>

#include "OffscreenGl.h"
#include "engine/render/LineRenderer.h"

using namespace engine;

TEST(LineRenderer, PositionCountKeepsSetPositionsAndIgnoresOutOfRange) {
    support::Harness h;
    auto* line = h.scene().CreateObject("Line")->AddComponent<LineRenderer>();
    line->SetPositionCount(2);
    line->SetPosition(0, {1, 2, 0});
    line->SetPosition(1, {3, 4, 0});
    line->SetPositionCount(3);
    EXPECT_EQ(line->GetPosition(0), Vec3(1, 2, 0));
    EXPECT_EQ(line->GetPosition(1), Vec3(3, 4, 0));
    EXPECT_EQ(line->GetPosition(2), Vec3(0.0f));
    line->SetPosition(3, {9, 9, 9});
    line->SetPosition(-1, {9, 9, 9});
    EXPECT_EQ(line->positionCount(), 3);
    EXPECT_EQ(line->GetPosition(5), Vec3(0.0f));
    line->SetPositionCount(1);
    EXPECT_EQ(line->GetPosition(0), Vec3(1, 2, 0));
    // A negative count empties the list.
    line->SetPositionCount(-4);
    EXPECT_EQ(line->positionCount(), 0);
}

TEST(LineRenderer, DrawsInWorldOrLocalSpace) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    for (bool world : {true, false}) {
        support::Harness h;
        support::OffscreenGl gl(h);
        ASSERT_TRUE(gl.ok());
        support::AddOrthoCamera(h.scene());
        auto* o = h.scene().CreateObject("Line");
        // In local space the points are scaled by 0.01 and moved up 2 units.
        o->transform().SetPosition({0, world ? 0.0f : 2.0f, 0});
        o->transform().SetLocalScale(Vec3(world ? 1.0f : 0.01f));
        auto* line = o->AddComponent<LineRenderer>();
        line->SetUseWorldSpace(world);
        line->SetWidth(world ? 0.3f : 30.0f);
        line->SetColor({1, 1, 0, 1});
        float s = world ? 1.0f : 100.0f;
        // A left arm and an upward arm, each 2 units long. Locally, 200 times the scale 0.01 gives
        // the same 2 units, and width 30 becomes 0.3.
        line->SetPositions({{-2 * s, 0, 0}, {0, 0, 0}, {0, 2 * s, 0}});
        h.Step();
        FrameImage img = gl.device().ReadPixels();
        // The object's 2 units up are 192 pixels, at 96 per unit.
        int y0 = world ? 480 : 480 + 192;
        SCOPED_TRACE(world ? "world" : "local");
        EXPECT_TRUE(support::Near(img.At(270 - 96, y0), {255, 255, 0, 255}));
        EXPECT_TRUE(support::Near(img.At(270, y0 + 96), {255, 255, 0, 255}));
        // Width 0.3 is about 29 pixels, some 14 on either side, so 40 is clear of the line.
        EXPECT_TRUE(support::Near(img.At(270 - 96, y0 + 40), {0, 0, 0, 255})) << "beyond the width";
        line->SetPositionCount(0);
        h.Step();
        EXPECT_TRUE(support::Near(gl.device().ReadPixels().At(270 - 96, y0), {0, 0, 0, 255}));
    }
}
