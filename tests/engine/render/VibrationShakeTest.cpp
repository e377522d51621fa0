/*
 * Checks that VibrationShake gives no offset before a first vibration, a small one (under 0.3
 * long) one step after it, and none again half a second later.
 */
#include <gtest/gtest.h>

#include "engine/render/CameraShake.h"
#include "support/Harness.h"

using namespace engine;

TEST(VibrationShake, ShortShakeAfterEachVibration) {
    support::Harness h;
    EXPECT_EQ(VibrationShake(h.engine(), 5), Vec2(0.0f)) << "never vibrated";
    h.Step();
    Device::Vibrate();
    EXPECT_EQ(h.engine().vibrations(), 1);
    h.Step();
    EXPECT_GT(glm::length(VibrationShake(h.engine(), 5)), 0.0f);
    EXPECT_LT(glm::length(VibrationShake(h.engine(), 5)), 0.3f);
    h.StepSeconds(0.5f);
    EXPECT_EQ(VibrationShake(h.engine(), 5), Vec2(0.0f));
}
