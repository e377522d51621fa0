// The levels' cell pools on the real game scene: their make-up, and a race down through a whole
// pool cycle and more, with tunnels behind the vehicles and untouched ground below them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "engine/physics/BoxCollider.h"
#include "engine/render/SpriteMask.h"
#include "game/GameTypes.h"
#include "game/level_flow/CameraController.h"
#include "game/level_flow/LevelManager.h"
#include "game/terrain/MaskManager.h"
#include "game/vehicles/BotController.h"
#include "game/vehicles/PlayerController.h"
#include "support/Harness.h"

using engine::SceneObject;
using engine::SpriteMask;
using engine::Vec3;

namespace {

// The grid of tools/make_levels.py.
constexpr float kCell = 0.4f, kHalfWidth = 3.2f, kTop = -0.6f;
constexpr int kColumns = 17, kPoolRows = 35;

support::HarnessOptions GameAssets() {
    RegisterGameTypes();
    support::HarnessOptions o;
    o.assetsDir = DEEPLINE_SOURCE_ASSETS;
    o.dt = 0.02f;  // one physics step per frame
    return o;
}

int Column(float x) {
    return static_cast<int>(std::lround((x + kHalfWidth) / kCell));
}
int Row(float y) {
    return static_cast<int>(std::lround((kTop - y) / kCell));
}
bool OnGrid(float v, float origin) {
    float k = (v - origin) / kCell;
    return std::fabs(k - std::round(k)) < 0.01f;
}

class LevelPoolTest : public testing::Test {
protected:
    LevelPoolTest() : h(GameAssets()) {}
    void Load(int level) {
        h.settings().SetInt("Level", level);
        ASSERT_TRUE(h.LoadScene("Game"));
        h.Step();  // the level is built and its pool set up
        ASSERT_NE(MaskManager::Instance(), nullptr);
    }
    std::vector<SpriteMask*> Pool() {
        std::vector<SpriteMask*> out;
        for (auto& r : MaskManager::Instance()->maskObjects()) out.push_back(r.get());
        return out;
    }
    support::Harness h;
};

TEST_F(LevelPoolTest, EachLevelsCellsAreOneSeamlessPoolUnderAMaskManager) {
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Load(level);
        MaskManager* m = MaskManager::Instance();
        EXPECT_EQ(m->sceneObject().name(), "Cells");
        EXPECT_EQ(m->MCamera(), CameraController::Instance()->camera());
        EXPECT_NEAR(m->MYPos(), -kPoolRows * kCell, 1e-4f);
        std::vector<SpriteMask*> pool = Pool();
        ASSERT_EQ(pool.size(), m->transform().childCount());
        // Every slot of the repeat period is held by a cell: kPoolRows rows of kColumns, top row first.
        std::set<std::pair<int, int>> slots;
        for (SpriteMask* mask : pool) {
            SceneObject& o = mask->sceneObject();
            EXPECT_EQ(o.tag(), "ground");
            // Only the cells at the vehicles' start (y 0) are dug on the first frame.
            if (o.transform().position().y < -1.5f) {
                EXPECT_FALSE(mask->enabled());
            }
            EXPECT_NE(o.GetComponent<engine::BoxCollider>(), nullptr);
            Vec3 p = o.transform().position();
            ASSERT_TRUE(OnGrid(p.x, -kHalfWidth) && OnGrid(p.y, kTop)) << p.x << ", " << p.y;
            slots.insert({Column(p.x), Row(p.y) % kPoolRows});
        }
        EXPECT_EQ(slots.size(), static_cast<size_t>(kColumns * kPoolRows));
        EXPECT_NEAR(pool.front()->transform().position().y, kTop, 1e-4f);
        EXPECT_EQ(Row(pool.back()->transform().position().y), kPoolRows);
    }
}

TEST_F(LevelPoolTest, RacingDownTheDeepestLevelDigsBehindTheVehiclesAndLeavesTheGroundBelowUntouched) {
    Load(2);
    LevelManager::Instance()->OnStartGameButton();
    SceneObject* player = &PlayerController::Instance()->sceneObject();
    SceneObject* bot = &BotController::Instance()->sceneObject();
    engine::Camera* camera = CameraController::Instance()->camera();
    const float halfView = camera->orthographicSize();
    int checks = 0;
    // Both vehicles go down 0.1 a frame on top of their own sinking, to 26 units deep: almost two
    // pool cycles (14 units each).
    while (player->transform().position().y > -26.0f) {
        for (SceneObject* v : {player, bot})
            v->transform().Translate(Vec3(0, -0.1f, 0), engine::Space::World);
        h.Step();
        if (h.engine().frameCount() % 10 != 0) continue;
        ++checks;
        const float camY = camera->transform().position().y;
        std::set<std::pair<int, int>> present;
        for (SpriteMask* mask : Pool()) {
            Vec3 p = mask->transform().position();
            present.insert({Column(p.x), Row(p.y)});
        }
        // The view is covered: every grid slot between its edges (below the surface) holds a cell.
        for (int row = std::max(0, Row(camY + halfView)); row <= Row(camY - halfView); ++row)
            for (int col = 0; col < kColumns; ++col)
                ASSERT_TRUE(present.count({col, row}))
                    << "hole at column " << col << ", row " << row << ", camera at " << camY;
        // Ground below both vehicles' trigger volumes is untouched, even where it was dug a cycle ago.
        float reach = 0.0f;
        for (SceneObject* v : {player, bot})
            for (auto* box : v->GetComponents<engine::BoxCollider>())
                reach = std::min(reach, box->bounds().min().y);
        for (SpriteMask* mask : Pool()) {
            Vec3 p = mask->transform().position();
            if (p.y < reach - kCell) {
                ASSERT_FALSE(mask->enabled())
                    << "triggers reach " << reach << ": cell at " << p.x << ", " << p.y << " is dug";
            }
        }
        for (SceneObject* v : {player, bot}) {
            const Vec3 at = v->transform().position();
            for (SpriteMask* mask : Pool()) {
                Vec3 p = mask->transform().position();
                // The tunnel behind the vehicle, up to the top of the view, is dug.
                if (Column(p.x) == Column(at.x) && p.y < kTop + 0.01f && p.y > at.y &&
                    p.y < camY + halfView) {
                    ASSERT_TRUE(mask->enabled())
                        << v->name() << " at " << at.y << ": cell at " << p.x << ", " << p.y << " is not dug";
                }
            }
        }
    }
    EXPECT_GT(checks, 20);
}

}  // namespace
