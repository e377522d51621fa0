#pragma once
// Where Bullet's memory comes from (engine/physics only).
//
// Bullet allocates small blocks all the time: a tree node for every collider that moves in the
// broadphase, shapes, pairs' algorithms. Its allocation hooks route every one of them here, to
// free lists by size: a block given back is kept for the next request of its size, so once a
// world has met its largest moment it runs without a call to malloc. Large blocks (arrays
// growing) go to malloc directly. Installed by the first physics world, before any Bullet
// object exists, and kept for the program's life (the lists are shared by all worlds of the
// main thread, which is the only one physics runs on).
#include <cstddef>

namespace engine::detail {

// Installs the hooks (once; later calls do nothing).
void UseBulletPool();

// Figures of the pool: blocks handed out that are not back yet, and calls it made to malloc.
size_t BulletPoolBlocksInUse();
size_t BulletPoolSystemAllocations();

}  // namespace engine::detail
