// The finished stroke stays on the tray, faded, until the next one: a player sees what the
// drill was made from. A tap builds no drill and leaves it; the tray's hint steps aside.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/RectTransform.h"
#include "game/GameSceneTest.h"
#include "game/drawing/LineManager.h"
#include "game/effects/StrokeEcho.h"

using engine::Vec2;

namespace {

class StrokeEchoTest : public support::GameSceneTest {
protected:
    std::vector<Vec2> Stroke(float y0, float rise, int n = 12) {
        engine::Rect r = LineManager::Instance()->drawPanel()->screenRect();
        std::vector<Vec2> path;
        for (int i = 0; i < n; ++i)
            path.push_back({r.x + r.width * (0.2f + 0.6f * i / (n - 1)), r.y + r.height * y0 + rise * i});
        return path;
    }
    StrokeEcho* Echo() { return support::Named(h.scene(), "StrokeEcho")->GetComponent<StrokeEcho>(); }
    bool HintShown() { return support::Named(h.scene(), "TrayHint")->activeSelf(); }
};

}  // namespace

TEST_F(StrokeEchoTest, AFinishedStrokeStaysUntilTheNextOneAndATapLeavesIt) {
    StrokeEcho* echo = Echo();
    ASSERT_NE(echo, nullptr);
    EXPECT_TRUE(echo->keptStroke().empty());
    EXPECT_TRUE(HintShown());

    std::vector<Vec2> first = Stroke(0.3f, 4.0f);
    h.Drag(first);
    h.Step(2);
    ASSERT_EQ(echo->keptStroke().size(), first.size()) << "the whole stroke is kept";
    EXPECT_NEAR(echo->keptStroke().front().x, first.front().x, 1.0f);
    EXPECT_NEAR(echo->keptStroke().back().y, first.back().y, 1.0f);
    EXPECT_FALSE(HintShown()) << "the hint makes room for the kept stroke";
    h.StepSeconds(3.0f);
    EXPECT_EQ(echo->keptStroke().size(), first.size()) << "it stays, however long";

    // A tap builds no drill: the stroke the drill came from stays.
    h.Drag({Stroke(0.5f, 0.0f).front()});
    h.Step(2);
    EXPECT_EQ(echo->keptStroke().size(), first.size());

    std::vector<Vec2> second = Stroke(0.6f, -3.0f, 8);
    h.Drag(second);
    h.Step(2);
    ASSERT_EQ(echo->keptStroke().size(), second.size()) << "the next stroke replaces it";
    EXPECT_NEAR(echo->keptStroke().back().y, second.back().y, 1.0f);
}
