// The grid spawners: MaskGenerator (also while a level is edited) and its play-only twin `test`.
// `test` is reached through the type registry: the class shares its name with the harness's namespace.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/GameTypes.h"
#include "game/terrain/MaskGenerator.h"
#include "support/Harness.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// The component types are registered before the harness is built from these options, because the
// fixture's scenes name their spawner only by a type string.
support::HarnessOptions Options() {
    RegisterGameTypes();
    return {};
}

class MaskGeneratorTest : public testing::Test {
protected:
    MaskGeneratorTest() : h(Options()) {
        // The spawner's template path "Prefabs/Dot" stands for this asset under Resources. Its
        // name is what Dots() searches for, and its tag is checked on the spawned copies.
        h.WriteAsset("Resources/Prefabs/Dot.json", R"({"id": "dot", "name": "Dot", "tag": "ground"})");
    }

    // A scene holding one spawner of `type` with these fields.
    void LoadSpawner(const std::string& type, int count, int width, Vec2 offset, Vec2 start,
                     const std::string& tpl = "Prefabs/Dot") {
        // Doubled braces are fmt's escapes for literal JSON braces, and single pairs take the
        // arguments in order. Every call rewrites the same scene asset, so a test can load one
        // spawner after another.
        h.WriteAsset("Scenes/Spawn.json",
                     fmt::format(R"({{"objects": [{{"id": "gen", "name": "Generator", "components": [
                         {{"type": "{}", "fields": {{"_template": "{}", "count": {}, "width": {},
                           "offset": [{}, {}], "startPosition": [{}, {}]}}}}]}}]}})",
                                 type, tpl, count, width, offset.x, offset.y, start.x, start.y));
        ASSERT_TRUE(h.LoadScene("Spawn"));
    }
    std::vector<Vec3> Dots() {
        std::vector<Vec3> out;
        // Objects come in scene order, which the tests compare with the order of spawning.
        // Destroyed objects may still be listed, so they are skipped.
        for (auto& o : h.scene().objects())
            if (!o->destroyed() && o->name() == "Dot") out.push_back(o->transform().position());
        return out;
    }
    MaskGenerator* Generator() { return h.scene().FindComponent<MaskGenerator>(); }

    support::Harness h;
};

// The count is checked between rows, not within one: with count 10 and width 3, three rows give 9,
// which is still short, so a fourth full row brings the total to 12.
TEST_F(MaskGeneratorTest, SpawnsOneRowPerFrameUntilWholeRowsReachTheCount) {
    LoadSpawner("MaskGenerator", 10, 3, Vec2(0.5f, -0.25f), Vec2(0, 0));
    EXPECT_TRUE(Dots().empty()) << "nothing before the first frame";
    for (size_t rows = 1; rows <= 4; ++rows) {
        h.Step();
        EXPECT_EQ(Dots().size(), rows * 3) << "after frame " << rows;
    }
    // These extra frames show that the spawner has stopped at 12.
    h.Step(5);
    std::vector<Vec3> dots = Dots();
    ASSERT_EQ(dots.size(), 12u);
    ASSERT_EQ(Generator()->SpawnedObjects().size(), 12u);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            // Spawned in order: row by row, left to right, at world positions without a parent.
            SceneObject* o = Generator()->SpawnedObjects()[row * 3 + col].get();
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->transform().parent(), nullptr);
            EXPECT_FLOAT_EQ(o->transform().position().x, 0.5f * col);
            EXPECT_FLOAT_EQ(o->transform().position().y, -0.25f * row);
            EXPECT_FLOAT_EQ(o->transform().position().z, 0.0f);
            EXPECT_EQ(o->tag(), "ground");
        }
    // The row step went on after the last row, and no further ones came.
    EXPECT_FLOAT_EQ(Generator()->CurrentPosition().x, 0.0f);
    // Four rows of -0.25 each give -1.0, while x is back at the start of a row.
    EXPECT_FLOAT_EQ(Generator()->CurrentPosition().y, -1.0f);
}

TEST_F(MaskGeneratorTest, ARowStartsAtTheStartPositionsX) {
    // The second row returns to x = -3 and rises by 2 to y = 7. The third frame must add nothing,
    // since two rows of two already make 4.
    LoadSpawner("MaskGenerator", 4, 2, Vec2(1, 2), Vec2(-3, 5));
    h.Step(3);
    std::vector<Vec3> dots = Dots();
    std::vector<Vec3> expected = {{-3, 5, 0}, {-2, 5, 0}, {-3, 7, 0}, {-2, 7, 0}};
    EXPECT_EQ(dots, expected);
}

// With no objects per row the total stays at 0 and never reaches 10, so the stepping has no end:
// after frame 5, y is 2 - 1.25 = 0.75.
TEST_F(MaskGeneratorTest, WidthZeroSpawnsNothingButTheRowsKeepStepping) {
    LoadSpawner("MaskGenerator", 10, 0, Vec2(0.5f, -0.25f), Vec2(1, 2));
    for (int frame = 1; frame <= 5; ++frame) {
        h.Step();
        EXPECT_FLOAT_EQ(Generator()->CurrentPosition().y, 2 - 0.25f * frame);
        EXPECT_FLOAT_EQ(Generator()->CurrentPosition().x, 1.0f);
    }
    EXPECT_TRUE(Dots().empty());
}

TEST_F(MaskGeneratorTest, AMissingTemplateIsLoggedAndSpawnsNothing) {
    LoadSpawner("MaskGenerator", 4, 2, Vec2(1, 1), Vec2(0, 0), "Prefabs/NoSuchThing");
    h.Step(3);
    EXPECT_TRUE(Dots().empty());
    EXPECT_FALSE(h.log().texts(engine::LogLevel::Error).empty());
}

TEST_F(MaskGeneratorTest, TheTwinSpawnsTheSameGridWhilePlaying) {
    LoadSpawner("test", 10, 3, Vec2(0.5f, -0.25f), Vec2(0, 0));
    for (size_t rows = 1; rows <= 4; ++rows) {
        h.Step();
        EXPECT_EQ(Dots().size(), rows * 3);
    }
    h.Step(3);
    std::vector<Vec3> dots = Dots();
    ASSERT_EQ(dots.size(), 12u);
    // The remainder gives the column and the integer quotient the row: i = 7 is column 1, row 2,
    // at (0.5, -0.5, 0).
    for (int i = 0; i < 12; ++i) EXPECT_EQ(dots[i], Vec3(0.5f * (i % 3), -0.25f * (i / 3), 0)) << i;
}

TEST_F(MaskGeneratorTest, WhileEditingOnlyMaskGeneratorRuns) {
    for (const char* type : {"MaskGenerator", "test"}) {
        LoadSpawner(type, 4, 2, Vec2(1, -1), Vec2(0, 0));
        // Edit mode is set after loading but before the first step, so no frame runs in play mode
        // and spawns dots by that route.
        h.scene().SetEditMode(true);
        h.Step(3);
        size_t expected = std::string(type) == "MaskGenerator" ? 4 : 0;
        EXPECT_EQ(Dots().size(), expected) << type;
        h.scene().SetEditMode(false);
    }
}

}  // namespace
