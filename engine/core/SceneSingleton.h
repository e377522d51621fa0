#pragma once
// The registration rule every scene manager shares.
//
// When the component wakes: if another live instance is registered, this
// component destroys its own scene object and does nothing else; otherwise it
// becomes the registered instance. The losing object is destroyed at once
// (DestroyNow), so none of its other components wakes, starts or updates. A destroyed instance counts as
// absent (the slot is a Ref), so after a scene reload the new component takes over. The slot is never cleared
// explicitly and Instance() never creates one.
//
//   class LevelManager : public engine::Component {
//       static engine::Ref<LevelManager> _instance;
//   public:
//       static LevelManager* Instance() { return _instance.get(); }
//       void OnWake() override { if (!engine::RegisterSingleton(this, _instance)) return; ... }
//   };
#include "engine/core/Engine.h"

namespace engine {

// Returns true when `self` is (now) the registered instance; false when it lost
// to a live instance and its object was destroyed.
template <class T>
bool RegisterSingleton(T* self, Ref<T>& slot) {
    T* current = slot.get();
    if (current && current != self) {
        DestroyNow(&self->sceneObject());
        return false;
    }
    slot = Ref<T>(self);
    return true;
}

}  // namespace engine
