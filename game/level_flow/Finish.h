#pragma once
// The finish line: a trigger across the vehicles' path. Each vehicle collider
// leaving it is counted and announced with its place (1 for the first).
#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

class Finish : public engine::Component {
public:
    using FinishHandler = std::function<void(engine::SceneObject* obj, int position)>;
    engine::Event<FinishHandler> OnFinish;

    static Finish* Instance() { return _instance.get(); }
    int position() const { return m_position; }

    void OnWake() override;
    void OnContactEnd(engine::Collider& other) override;

    static void Describe(engine::TypeBuilder<Finish>& t) {}

private:
    static engine::Ref<Finish> _instance;
    int m_position = 0;
};
