// Content a scene cannot do without that fails to load: the scene is cleared at the end of the
// frame, the message is kept and drawn on screen, and a new scene load starts afresh.
#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/render/DrawList2D.h"
#include "support/Harness.h"
#include "support/Recorder.h"

namespace {

TEST(BrokenContent, ARequiredTemplateThatFailsClearsTheSceneAndShowsTheMessage) {
    support::Harness h;
    support::RegisterTestTypes();
    std::string file =
        h.WriteAsset("Resources/Prefabs/Bad.json", R"({"id": "bad", "position": [0, 1e39, 0]})");
    h.scene().CreateObject("Start menu");
    EXPECT_EQ(engine::Assets::LoadRequiredTemplate("Prefabs/Bad"), nullptr);
    const std::string& err = h.engine().contentError();
    EXPECT_NE(err.find(file), std::string::npos) << err;
    EXPECT_NE(err.find("object 'bad': field 'position'"), std::string::npos) << err;
    EXPECT_TRUE(h.log().Contains(err));

    h.Step();
    EXPECT_TRUE(h.scene().objects().empty());
    EXPECT_FALSE(h.engine().drawList2D().quads().empty());  // the message's glyphs
    // A second failure keeps the first message.
    engine::Assets::LoadRequiredTemplate("Prefabs/Missing");
    EXPECT_EQ(h.engine().contentError(), err);

    // Loading a scene starts afresh.
    h.WriteAsset("Scenes/Fine.json", R"({"objects": [{"id": "a"}]})");
    EXPECT_TRUE(h.LoadScene("Fine"));
    EXPECT_TRUE(h.engine().contentError().empty());
    h.Step();
    EXPECT_EQ(h.scene().objects().size(), 1u);
    EXPECT_TRUE(h.engine().drawList2D().quads().empty());
}

TEST(BrokenContent, AnOptionalTemplateOnlyLogs) {
    support::Harness h;
    EXPECT_EQ(engine::Assets::LoadTemplate("Prefabs/Missing"), nullptr);
    EXPECT_TRUE(h.engine().contentError().empty());
}

}  // namespace
