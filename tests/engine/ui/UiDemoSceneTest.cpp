// The UI demo scene shipped in assets/ loads, draws on screen and its button works.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/ObjectSwitch.h"
#include "engine/ui/RectTransform.h"
#include "support/Harness.h"

TEST(UiDemoScene, LoadsDrawsAndTogglesItsMessage) {
    // One portrait and one landscape size, each with its own harness, so the message starts hidden
    // in both rounds whatever the last round pressed.
    for (auto [w, h] : {std::pair{540, 960}, std::pair{1920, 1080}}) {
        support::HarnessOptions o = uitest::ScreenOptions(w, h);
        o.assetsDir = DEEPLINE_SOURCE_ASSETS;
        support::Harness harness(o);
        ASSERT_TRUE(harness.LoadScene("UiDemo"));
        harness.Step();
        const auto& quads = harness.engine().drawList2D().quads();
        ASSERT_GT(quads.size(), 40u);  // panels plus the glyphs of every text
        for (const engine::Quad2D& q : quads) {
            // The limits are the screen's own size: at 540 by 960 a quad reaching x = 541 fails
            // the test.
            EXPECT_GE(q.min.x, 0);
            EXPECT_GE(q.min.y, 0);
            EXPECT_LE(q.max.x, w);
            EXPECT_LE(q.max.y, h);
        }
        auto* sw = harness.scene().FindComponent<engine::ObjectSwitch>();
        ASSERT_NE(sw, nullptr);
        engine::SceneObject* message = sw->object();
        ASSERT_NE(message, nullptr);
        EXPECT_FALSE(message->activeSelf());
        // Kept as a number because quads is a reference into the engine's draw list, whose
        // contents can change once the drags run.
        const size_t hidden = quads.size();

        engine::Vec2 start =
            harness.scene().Find("StartButton")->GetComponent<engine::RectTransform>()->screenRect().center();
        // A drag whose two points are the same is a press and release in place, which is a click
        // on the button's centre.
        harness.Drag({start, start});
        EXPECT_TRUE(message->activeSelf());
        size_t shown = harness.engine().drawList2D().quads().size();
        EXPECT_GT(shown, hidden);
        // The second click shows that the button toggles the message and does not merely switch it
        // on.
        harness.Drag({start, start});
        EXPECT_FALSE(message->activeSelf());
        EXPECT_TRUE(harness.log().texts(engine::LogLevel::Error).empty());
    }
}
