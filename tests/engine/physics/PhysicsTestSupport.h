#pragma once
// Shared pieces of the physics tests: a harness stepping one physics step per frame and a
// component that logs every contact callback with the frame it came in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "support/Harness.h"

namespace physics_test {

using engine::BoxCollider;
using engine::Collider;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

class ContactLog : public engine::Component {
public:
    struct Entry {
        std::string event;
        std::string other;
        uint64_t frame;
    };
    std::vector<Entry> entries;

    void OnContactBegin(Collider& o) override { Add("begin", o); }
    void OnContactStay(Collider& o) override { Add("stay", o); }
    void OnContactEnd(Collider& o) override { Add("end", o); }

    // Frames on which `event` came (from any other collider, or from `other`).
    std::vector<uint64_t> Frames(const std::string& event, const std::string& other = "") const {
        std::vector<uint64_t> out;
        for (auto& e : entries)
            if (e.event == event && (other.empty() || e.other == other)) out.push_back(e.frame);
        return out;
    }
    size_t Count(const std::string& event) const { return Frames(event).size(); }
    // "begin:B stay:B ..." of one frame.
    std::string At(uint64_t frame) const {
        std::string s;
        for (auto& e : entries)
            if (e.frame == frame) s += (s.empty() ? "" : " ") + e.event + ":" + e.other;
        return s;
    }

private:
    void Add(const char* ev, Collider& o) {
        entries.push_back({ev, o.sceneObject().name(), engine::Engine::Current()->frameCount()});
    }
};

inline std::vector<uint64_t> Range(uint64_t from, uint64_t to) {
    std::vector<uint64_t> v;
    for (uint64_t f = from; f <= to; ++f) v.push_back(f);
    return v;
}

class PhysicsTest : public ::testing::Test {
protected:
    support::Harness h{MakeOptions()};

    static support::HarnessOptions MakeOptions() {
        support::HarnessOptions o;
        o.dt = engine::Engine::kFixedDeltaTime;  // one physics step per frame
        return o;
    }

    // A box collider on a new object at `pos`.
    BoxCollider* Box(const std::string& name, Vec3 pos, Vec3 size = Vec3(1.0f), bool trigger = false,
                     engine::Transform* parent = nullptr) {
        SceneObject* o = h.scene().CreateObject(name, parent);
        if (parent)
            o->transform().SetLocalPosition(pos);
        else
            o->transform().SetPosition(pos);
        auto* c = o->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return c;
    }
    // A kinematic body carrying a trigger box, as the vehicles are set up.
    BoxCollider* KinematicTrigger(const std::string& name, Vec3 pos, Vec3 size = Vec3(1.0f)) {
        BoxCollider* c = Box(name, pos, size, true);
        c->sceneObject().AddComponent<Rigidbody>()->SetIsKinematic(true);
        return c;
    }
    ContactLog* Log(Collider* c) { return c->sceneObject().AddComponent<ContactLog>(); }
    engine::PhysicsWorld& world() { return h.scene().System<engine::PhysicsWorld>(); }
    uint64_t frame() { return h.engine().frameCount(); }
};

}  // namespace physics_test
