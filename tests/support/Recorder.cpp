/*
 * Records component callbacks in one global journal that tests read back. Each Recorder callback
 * passes through Note, which appends a line and then calls the hook, if set. The journal outlives
 * scenes, so lines stay until cleared.
 */
#include "support/Recorder.h"

#include "engine/core/Scene.h"

namespace support {

namespace {
Journal g_journal;
}

Journal& TheJournal() {
    return g_journal;
}

// Drops the hook as well, unlike Journal::Clear, which empties only the lines.
void ResetJournal() {
    g_journal.lines.clear();
    g_journal.hook = nullptr;
}

std::vector<std::string> Journal::For(const std::string& label) const {
    std::vector<std::string> out;
    // The colon keeps label "A" from matching "AB:wake".
    std::string prefix = label + ":";
    for (auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

size_t Journal::Count(const std::string& line) const {
    size_t n = 0;
    for (auto& l : lines) n += l == line;
    return n;
}

void Recorder::Describe(engine::TypeBuilder<Recorder>& t) {
    t.Field("label", &Recorder::m_label);
    t.Field("count", &Recorder::m_count);
    t.Field("speed", &Recorder::m_speed);
    t.Field("target", &Recorder::m_target);
    t.Field("other", &Recorder::m_other);
    t.Field("values", &Recorder::m_values);
}

void Recorder::Note(const std::string& event) {
    g_journal.lines.push_back(m_label + ":" + event);
    if (g_journal.hook) {
        auto hook = g_journal.hook;  // the hook may replace itself
        hook(*this, event);
    }
}

void RegisterTestTypes() {
    engine::TypeRegistry::Instance().Register<Recorder, engine::Component>("Recorder");
}

Recorder* MakeRecorded(engine::Scene& scene, const std::string& label, engine::Transform* parent) {
    engine::SceneObject* o = scene.CreateObject(label, parent);
    auto* r = new Recorder();
    // Labelled before it is attached, so no callback made while attaching is logged under the
    // default "R".
    r->SetLabel(label);
    // Ownership passes to the scene object; the returned pointer is only a borrowed one.
    o->AddComponent(std::unique_ptr<engine::Component>(r));
    return r;
}

}  // namespace support
