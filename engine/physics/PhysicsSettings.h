#pragma once
// The tuning numbers of the physics world, in one place (engine/physics only).
#include <cstddef>

#include "engine/core/Math.h"

namespace engine::detail {

struct PhysicsSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    // A simulated body needs a positive mass: a smaller one (0, negative, NaN) is this.
    float minMass = 1e-6f;
    // Drag on every body's spin (there is no drag on its motion).
    float angularDrag = 0.05f;
    // A body slower than both of these for a while falls asleep (m/s, rad/s).
    float linearSleepSpeed = 0.01f;
    float angularSleepSpeed = 0.01f;
    // New colliders enter the broadphase in one batch a step; a batch of at least
    // `treeRebuildBatch` colliders that is at least 1/`treeRebuildShare` of the world (a
    // level loaded) rebuilds the broadphase trees once.
    size_t treeRebuildBatch = 64;
    size_t treeRebuildShare = 8;
    // Colliders without a rigid body sit in the broadphase's grid of square buckets of this
    // side (world units); one whose box touches more than `gridMaxBuckets` of them is kept
    // in a list tested against every move of the others.
    float gridBucketSide = 1.0f;
    int gridMaxBuckets = 64;
    // Ignored pairs of destroyed colliders are purged at the end of a frame once there are
    // more than this many and they are more than half of the set.
    size_t purgeDeadPairs = 1024;
};

}  // namespace engine::detail
