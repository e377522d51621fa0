#pragma once
// A component that writes every callback it receives to a shared journal, as
// "label:event", and runs an optional test hook on each one. Registered as
// "Recorder" so that scene and template files can use it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Registration.h"
#include "engine/core/SceneObject.h"

namespace support {

class Recorder;

struct Journal {
    std::vector<std::string> lines;
    // Runs on every callback of every Recorder, after the line is written.
    std::function<void(Recorder&, const std::string& event)> hook;

    void Clear() { lines.clear(); }
    // The lines for one label ("A:wake" -> "wake").
    std::vector<std::string> For(const std::string& label) const;
    size_t Count(const std::string& line) const;
};

// The journal every Recorder writes to; emptied (with its hook) by Reset().
Journal& TheJournal();
void ResetJournal();

class Recorder : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<Recorder>& t);

    const std::string& label() const { return m_label; }
    void SetLabel(std::string l) { m_label = std::move(l); }
    int count() const { return m_count; }
    void SetCount(int c) { m_count = c; }
    float speed() const { return m_speed; }
    engine::SceneObject* target() const { return m_target.get(); }
    void SetTarget(engine::SceneObject* o) { m_target = o; }
    Recorder* other() const { return m_other.get(); }
    void SetOther(Recorder* r) { m_other = r; }
    const std::vector<int>& values() const { return m_values; }

    void OnWake() override { Note("wake"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnLateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }

private:
    void Note(const std::string& event);

    std::string m_label = "R";
    int m_count = 0;
    float m_speed = 1.0f;
    engine::Ref<engine::SceneObject> m_target;
    engine::Ref<Recorder> m_other;
    std::vector<int> m_values;
};

// Registers Recorder (idempotent); call after the engine exists.
void RegisterTestTypes();

// A scene object with one Recorder labelled `label`, created in the current scene.
Recorder* MakeRecorded(engine::Scene& scene, const std::string& label, engine::Transform* parent = nullptr);

}  // namespace support
