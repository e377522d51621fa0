/*
 * Checks how a camera maps between world, viewport and screen, which camera counts as the main
 * one, and how a camera is loaded from a scene file. Each test builds its own harness with a
 * screen of 540 x 960, and most get cameras from one helper, so the numbers rest on an
 * orthographic half height of 5 or a 60 degree field of view. Mapped points carry the distance in
 * front of the camera in z, which is what lets them be mapped back. The last test compares the
 * quick box test with a point-by-point test on random boxes.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "support/Harness.h"

using namespace engine;

namespace {

// Compares each axis by itself, so a failure names the axis. The tolerance is absolute and has to
// grow with the size of the values.
void ExpectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Sets both the orthographic size and the field of view whatever the projection, so a test can
// rely on either. The scene owns the camera's object.
Camera* MakeCamera(Scene& s, bool ortho, Vec3 pos, Vec3 euler = Vec3(0.0f)) {
    auto* o = s.CreateObject("Cam");
    o->transform().SetPosition(pos);
    o->transform().SetLocalEulerAngles(euler);
    auto* c = o->AddComponent<Camera>();
    c->SetOrthographic(ortho);
    c->SetOrthographicSize(5);
    c->SetFieldOfView(60);
    return c;
}

}  // namespace

TEST(Camera, OrthographicViewportAndScreenPoints) {
    support::Harness h;  // 540 x 960
    Camera* c = MakeCamera(h.scene(), true, {0, 0, -10});
    ExpectVec(c->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10});
    ExpectVec(c->WorldToViewportPoint({0, 5, 0}), {0.5f, 1.0f, 10});
    // The depth is 3 - (-10) = 13, yet y stays at the lower edge, since distance does not scale an
    // orthographic view.
    ExpectVec(c->WorldToViewportPoint({0, -5, 3}), {0.5f, 0.0f, 13});
    // Half width = 5 * 540 / 960.
    ExpectVec(c->WorldToViewportPoint({2.8125f, 0, 0}), {1.0f, 0.5f, 10});
    // Screen points count pixels from the lower left corner: 0.5 * 540 = 270 and 1.0 * 960 = 960,
    // with the depth left as it is.
    ExpectVec(c->WorldToScreenPoint({0, 5, 0}), {270, 960, 10});
    // The z passed in is a distance from the camera, so 10 in front of z = -10 gives world z = 0.
    ExpectVec(c->ScreenToWorldPoint({0, 0, 10}), {-2.8125f, -5, 0});
}

TEST(Camera, PerspectiveViewportPoints) {
    support::Harness h;
    Camera* c = MakeCamera(h.scene(), false, {0, 0, -10});
    // At distance 10 the view is 2 * 10 * tan(30 deg) high.
    float half = 10.0f * std::tan(glm::radians(30.0f));
    ExpectVec(c->WorldToViewportPoint({0, half, 0}), {0.5f, 1.0f, 10});
    // At twice the distance the same height lies half as far from the middle: 0.5 + 0.5 / 2 =
    // 0.75.
    ExpectVec(c->WorldToViewportPoint({0, half, 10}), {0.5f, 0.75f, 20});
}

TEST(Camera, RoundTripsForBothProjections) {
    // Some points fall outside the view on purpose, as mapping must not clamp them. They all lie
    // in front of the camera, which a perspective mapping needs to be reversible.
    const Vec3 points[] = {{0, 0, 0}, {1.5f, -2, 0}, {-3, 4, 7}, {0.25f, 0.5f, -4}, {10, -20, 30}};
    for (bool ortho : {true, false}) {
        for (Vec3 euler : {Vec3(0.0f), Vec3(10, 25, 5)}) {
            support::Harness h;
            Camera* c = MakeCamera(h.scene(), ortho, {1, 2, -15}, euler);
            for (Vec3 p : points) {
                SCOPED_TRACE(::testing::Message()
                             << "ortho " << ortho << " point " << p.x << "," << p.y << "," << p.z);
                ExpectVec(c->ViewportToWorldPoint(c->WorldToViewportPoint(p)), p);
                ExpectVec(c->ScreenToWorldPoint(c->WorldToScreenPoint(p)), p);
                Vec3 s = c->WorldToScreenPoint(p), vp = c->WorldToViewportPoint(p);
                // Pixel values are hundreds of times larger than viewport values, so their
                // rounding error is larger too and the tolerance is wider.
                ExpectVec(s, {vp.x * 540, vp.y * 960, vp.z}, 1e-2f);
            }
        }
    }
}

TEST(Camera, ViewportFollowsTheScreenSize) {
    support::Harness h;
    Camera* c = MakeCamera(h.scene(), true, {0, 0, -10});
    h.engine().SetScreenSize(960, 960);
    // On a square screen the half width equals the half height of 5, so (5, 5) is the upper right
    // corner. At the old size x would be about 1.39.
    ExpectVec(c->WorldToViewportPoint({5, 5, 0}), {1, 1, 10});
}

TEST(Camera, MainCameraIsTheFirstEnabledTaggedOneElseTheFirst) {
    support::Harness h;
    Scene& s = h.scene();
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera(s, true, {0, 0, -10});
    Camera* b = MakeCamera(s, true, {0, 0, -10});
    EXPECT_EQ(Camera::main(), a);
    b->sceneObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    // With the tagged camera disabled, the choice falls back to the first enabled one although it
    // has no tag.
    EXPECT_EQ(Camera::main(), a);
    a->sceneObject().SetActive(false);
    // An inactive object rules its camera out just as a disabled component does, so no candidate
    // is left.
    EXPECT_EQ(Camera::main(), nullptr);
    b->SetEnabled(true);
    EXPECT_EQ(Camera::main(), b);
}

TEST(Camera, LoadsFromASceneFile) {
    support::Harness h;
    h.WriteAsset("Scenes/Cam.json", R"({"objects": [{"id": "c", "name": "Main Camera", "tag": "MainCamera",
        "position": [0, 0, -10], "components": [{"type": "Camera", "fields": {"m_orthographic": false,
        "m_fieldOfView": 40, "m_backgroundColor": [0.1, 0.2, 0.3, 1]}}]}]})");
    // The scene is loaded by its bare name, here Cam for Scenes/Cam.json.
    ASSERT_TRUE(h.LoadScene("Cam"));
    Camera* c = Camera::main();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->orthographic());
    EXPECT_FLOAT_EQ(c->fieldOfView(), 40);
    EXPECT_EQ(c->backgroundColor(), Color(0.1f, 0.2f, 0.3f, 1));
}

// The box test may let a box through that holds no point above the height, but must never turn
// away one that holds such a point: for every kind of camera, boxes of points near the line.
TEST(Camera, TheBoxTestNeverRulesOutABoxHoldingAPointAboveTheHeight) {
    support::Harness h;
    struct CameraCase {
        const char* what;
        bool orthographic;
        Vec3 euler;
    };
    // The fixed seed gives the same boxes on every run, so a box number in a failure message can
    // be found again.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> near(-1.5f, 1.5f), across(-4.0f, 4.0f), depth(-2.0f, 6.0f),
        extent(0.0f, 1.2f);
    for (CameraCase k :
         {CameraCase{"orthographic", true, {0, 0, 0}}, CameraCase{"rolled orthographic", true, {0, 0, 9}},
          CameraCase{"perspective", false, {0, 0, 0}},
          CameraCase{"turned perspective", false, {6, -4, -5}}}) {
        SCOPED_TRACE(k.what);
        Camera* c = MakeCamera(h.scene(), k.orthographic, {0.4f, -1, -10}, k.euler);
        const Camera::ViewportHeightTest above = c->AboveViewportHeight(1.05f);
        // World height of the 1.05 line at mid-screen, 10 units away. With a rolled or turned
        // camera the line is elsewhere at other places, but boxes scattered around this height
        // still fall on both sides of it.
        const float lineY = c->ViewportToWorldPoint({0.5f, 1.05f, 10}).y;
        int heldAbove = 0, ruledOut = 0;
        for (int box = 0; box < 2000; ++box) {
            const Vec3 mn(across(rng), lineY + near(rng), depth(rng));
            const Vec3 mx = mn + Vec3(extent(rng), extent(rng), extent(rng));
            bool anyAbove = false;
            // Walks a 3 x 3 x 3 lattice over the box, corners, edges and middle included. For
            // example, i = 14 gives t = (1, 0.5, 0.5).
            for (int i = 0; i < 27 && !anyAbove; ++i) {
                const Vec3 t(0.5f * static_cast<float>(i % 3), 0.5f * static_cast<float>(i / 3 % 3),
                             0.5f * static_cast<float>(i / 9));
                anyAbove = above.Above(mn + (mx - mn) * t);
            }
            const bool may = above.MayBeAboveIn(mn, mx);
            if (anyAbove) {
                ++heldAbove;
                // The check goes one way only: a box with no sampled point above may still be let
                // through.
                ASSERT_TRUE(may) << "box " << box;
            }
            ruledOut += !may;
        }
        // Without these two counts the loop could prove nothing: a box test that always said yes
        // would pass every assertion above but leave ruledOut at 0.
        EXPECT_GT(heldAbove, 100);
        EXPECT_GT(ruledOut, 100) << "the test rules boxes out at all";
        c->sceneObject().SetActive(false);
    }
}
