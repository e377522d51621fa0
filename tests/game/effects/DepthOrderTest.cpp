// A vehicle is drawn in front of whatever it passes in the ground: its pixels are the same
// with an obstacle right behind it as without.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/OffscreenGl.h"
#include "game/GameSceneTest.h"

using engine::Vec3;

TEST(DepthOrder, NoObstacleCoversTheVehiclePassingIt) {
    DEEPLINE_SKIP_WITHOUT_OFFSCREEN_GL();
    support::Harness h(support::GameAssets());
    support::OffscreenGl gl(h);
    ASSERT_TRUE(gl.ok());
    ASSERT_TRUE(h.LoadScene("Game"));
    h.Step();
    PlayerController* player = PlayerController::Instance();
    ASSERT_NE(player, nullptr);
    engine::Camera* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    Vec3 at = player->transform().position();
    // The body, the cockpit, the tracks and the drill mount.
    const Vec3 parts[] = {at + Vec3(0, 0.52f, 0), at + Vec3(0.12f, 0.9f, 0), at + Vec3(0.35f, 0.2f, 0),
                          at + Vec3(0, 0.02f, 0)};
    auto sample = [&] {
        engine::FrameImage img = gl.device().ReadPixels();
        std::vector<engine::Color32> px;
        for (Vec3 p : parts) {
            Vec3 s = cam->WorldToScreenPoint(p);
            px.push_back(img.At(static_cast<int>(s.x), static_cast<int>(s.y)));
        }
        return px;
    };
    // Nothing else moving or in front: no menu, no dust, no other vehicle.
    support::Named(h.scene(), "UI")->SetActive(false);
    h.Step(3);
    player->transform().Find("Dust")->sceneObject().SetActive(false);
    h.Step();
    auto alone = sample();
    for (const char* obstacle :
         {"Prefabs/Obstacles/Rock", "Prefabs/Obstacles/Crate", "Prefabs/Obstacles/Spinner"}) {
        auto tpl = h.assets().LoadTemplate(obstacle);
        ASSERT_NE(tpl, nullptr);
        engine::SceneObject* o =
            h.scene().Instantiate(tpl->prototype(), at + Vec3(0, 0.5f, 0), engine::Quat(1, 0, 0, 0));
        o->transform().SetLocalScale(Vec3(2.5f));  // big enough to lie behind every part
        // Only its looks: no contact, so no knock-back and no shake.
        for (auto* c : o->GetComponents<engine::Collider>()) c->SetEnabled(false);
        h.Step();
        auto covered = sample();
        for (size_t i = 0; i < alone.size(); ++i)
            EXPECT_TRUE(support::Near(covered[i], alone[i], 2)) << obstacle << ", part " << i;
        engine::DestroyNow(o);
        h.Step();
    }
}
