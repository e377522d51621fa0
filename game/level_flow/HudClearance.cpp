/*
 * Fades each listed element by a factor of its own, kept in m_alpha at the element's index. Every
 * update tests the element's screen rectangle against the vehicles, eases the factor towards its
 * target and multiplies it into the alpha of the images and texts below the element. Each graphic
 * remembers its own alpha and the one last written, which is how outside colour changes are told
 * from the fade itself.
 */
#include "game/level_flow/HudClearance.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/level_flow/VehicleView.h"

namespace {

// Returns false for a graphic that is neither an image nor a text; the caller then leaves it
// alone.
bool ColorOf(engine::UiGraphic* g, engine::Color& c) {
    if (auto* i = dynamic_cast<engine::Image*>(g)) {
        c = i->color();
        return true;
    }
    if (auto* t = dynamic_cast<engine::Text*>(g)) {
        c = t->color();
        return true;
    }
    return false;
}

void SetColorOf(engine::UiGraphic* g, engine::Color c) {
    if (auto* i = dynamic_cast<engine::Image*>(g)) i->SetColor(c);
    if (auto* t = dynamic_cast<engine::Text*>(g)) t->SetColor(c);
}

}  // namespace

void HudClearance::OnUpdate() {
    // The graphics are gathered once and again only when the number of elements changes, so
    // children added later are not faded.
    if (m_graphics.size() != m_elements.size()) {
        m_graphics.assign(m_elements.size(), {});
        m_alpha.assign(m_elements.size(), 1.0f);
        for (size_t i = 0; i < m_elements.size(); ++i)
            if (engine::SceneObject* o = m_elements[i].get()) {
                std::vector<engine::UiGraphic*> found;
                o->GetComponentsInChildren(found, true);
                for (engine::UiGraphic* g : found) m_graphics[i].push_back({g});
            }
    }
    float dt = engine::Time::deltaTime();
    // With a fade time of 0.15 s, a frame of 0.05 s covers about 28 % of the remaining way.
    float k = m_fadeSeconds > 0 ? 1.0f - std::exp(-dt / m_fadeSeconds) : 1.0f;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        engine::SceneObject* o = m_elements[i].get();
        // A hidden element keeps its factor and resumes from it when shown again.
        if (!o || !o->activeInHierarchy()) continue;
        auto* rt = o->GetComponent<engine::RectTransform>();
        bool covering = rt && vehicle_view::AnyVehicleOver(rt->screenRect());
        float target = covering ? m_fadedAlpha : 1.0f;
        m_alpha[i] += (target - m_alpha[i]) * k;
        if (std::abs(m_alpha[i] - target) < 0.002f) m_alpha[i] = target;
        for (Graphic& g : m_graphics[i]) {
            engine::UiGraphic* ui = g.graphic.get();
            engine::Color c;
            if (!ui || !ColorOf(ui, c)) continue;
            // A colour set by someone else since our last write is the element's own colour now.
            if (g.written < 0 || std::abs(c.a - g.written) > 1e-4f) g.baseAlpha = c.a;
            // Always scaled from baseAlpha: 0.8 at a factor of 0.2 gives 0.16, and the next frame
            // again starts from 0.8. Scaling the current alpha would shrink it further on every
            // frame.
            c.a = g.baseAlpha * m_alpha[i];
            g.written = c.a;
            SetColorOf(ui, c);
        }
    }
}

void HudClearance::Describe(engine::TypeBuilder<HudClearance>& t) {
    t.Field("m_elements", &HudClearance::m_elements);
    t.Field("m_fadedAlpha", &HudClearance::m_fadedAlpha);
    t.Field("m_fadeSeconds", &HudClearance::m_fadeSeconds);
}
