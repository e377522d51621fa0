/*
 * Turns pointer reports into strokes. Both the physics step and the frame update call TakeReports,
 * which uses the last sequence number to take each report once, whichever call sees it first. Held
 * reports go to Record, which extends the point list and the live line together; the first report
 * that is not held goes to Release, which raises the event and empties both.
 */
#include "game/drawing/LineManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneSingleton.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"

engine::Ref<LineManager> LineManager::_instance;

void LineManager::OnWake() {
    engine::RegisterSingleton(this, _instance);
}

void LineManager::OnStart() {
    m_points.clear();
    m_points.reserve(kStrokeReserve);
    if (engine::LineRenderer* line = m_lineRenderer.get()) line->ReservePositions(kStrokeReserve);
    // Read once: later changes of the screen size do not change the coefficients.
    m_xScreenCof = kReferenceWidth / static_cast<float>(engine::Screen::width());
    // Scales screen pixels to reference units: on a screen 960 high the factor is 1920 / 960 = 2.
    m_yScreenCof = kReferenceHeight / static_cast<float>(engine::Screen::height());
}

void LineManager::OnUpdate() {
    TakeReports();
}

void LineManager::OnPhysicsStep() {
    TakeReports();
}

void LineManager::TakeReports() {
    const std::vector<engine::PointerEvent>& events = engine::Engine::Current()->input().pointerEvents();
    const bool shown = PanelShown();
    for (const engine::PointerEvent& e : events) {
        // The same list can be seen by several calls: with 7 taken last, reports 6, 7 and 8 yield
        // only 8.
        if (e.seq <= m_lastReport) continue;
        m_lastReport = e.seq;
        // The report is already marked as taken, so input made while the panel is hidden is not
        // replayed once it shows.
        if (!shown) continue;
        if (e.held) {
            m_held = true;
            // m_held is set even if the point lies outside the panel, so listeners can receive an
            // empty list on release.
            Record(e.position);
        } else if (m_held) {
            m_held = false;
            Release();
        }
    }
    if (!shown) {
        // A hidden panel (the race is decided) takes no strokes: a drag that was under way
        // is dropped without reaching the listeners, and nothing new is recorded.
        m_held = false;
        if (!m_points.empty()) Clear();
    }
}

bool LineManager::PanelShown() const {
    const engine::RectTransform* panel = m_DrawTabletRectTransform.get();
    return !panel || panel->sceneObject().activeInHierarchy();
}

void LineManager::Clear() {
    if (engine::LineRenderer* line = m_lineRenderer.get()) line->SetPositionCount(0);
    m_points.clear();
}

void LineManager::Record(engine::Vec2 p) {
    engine::Vec3 point(p.x, p.y, 0.0f);
    if (!engine::Ui::RectangleContainsScreenPoint(m_DrawTabletRectTransform.get(), point,
                                                  engine::Camera::main()))
        return;
    // Searches the whole stroke, not just its end: a pointer that rests on or returns to a
    // recorded point adds nothing.
    if (std::find(m_points.begin(), m_points.end(), point) != m_points.end()) return;
    m_points.push_back(point);
    if (engine::LineRenderer* line = m_lineRenderer.get()) {
        int count = static_cast<int>(m_points.size());
        line->SetPositionCount(count);
        const engine::Vec3& last = m_points.back();
        // Only the live line is scaled; m_points keeps raw pixels.
        line->SetPosition(count - 1, engine::Vec3(last.x * m_xScreenCof, last.y * m_yScreenCof, 0.0f));
    }
}

void LineManager::Release() {
    // Raise comes before Clear because listeners get m_points itself, by reference.
    if (OnDrawingLineEnd.HasListeners()) OnDrawingLineEnd.Raise(m_points);
    Clear();
}

void LineManager::Describe(engine::TypeBuilder<LineManager>& t) {
    t.Field("m_lineRenderer", &LineManager::m_lineRenderer);
    t.Field("m_DrawTabletRectTransform", &LineManager::m_DrawTabletRectTransform);
}
