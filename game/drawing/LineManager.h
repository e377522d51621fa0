#pragma once
// The drawing panel: records the stroke while the pointer is held inside the
// panel, shows it live, and hands the points to its listeners on release.
//
// Every pointer report counts (InputState::pointerEvents), not only the one sampled per frame,
// and the reports are taken in the physics steps (and in the update of a frame that ran none):
// a stroke released between two steps reaches the listeners, and so changes the drill, before
// the next step whatever the frame rate. The points handed over are screen pixels.
#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/RectTransform.h"

class LineManager : public engine::Component {
public:
    // Listeners may read and rewrite the points during the call, but must not keep the list:
    // it is emptied as soon as all of them have returned.
    using OnLineDrawHandler = std::function<void(std::vector<engine::Vec3>& drawingLinePoints)>;

    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;
    // Points of a stroke the panel has room for from the start (a longer one grows the
    // storage once, which is then kept for the strokes after it).
    static constexpr int kStrokeReserve = 512;

    static LineManager* Instance() { return _instance.get(); }

    const std::vector<engine::Vec3>& points() const { return m_points; }
    float xScreenCof() const { return m_xScreenCof; }
    float yScreenCof() const { return m_yScreenCof; }
    // The panel's rectangle (null when unset).
    const engine::RectTransform* drawPanel() const { return m_DrawTabletRectTransform.get(); }

    void OnWake() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnPhysicsStep() override;

    static void Describe(engine::TypeBuilder<LineManager>& t);

private:
    // Takes the pointer reports not yet taken, in order.
    void TakeReports();
    void Record(engine::Vec2 p);
    void Release();
    // The panel's object is active in the hierarchy (a panel left unset counts as shown).
    bool PanelShown() const;
    // Empties the stroke and the live line.
    void Clear();

    engine::Ref<engine::LineRenderer> m_lineRenderer;
    engine::Ref<engine::RectTransform> m_DrawTabletRectTransform;
    std::vector<engine::Vec3> m_points;
    float m_xScreenCof = 1.0f;
    float m_yScreenCof = 1.0f;
    uint64_t m_lastReport = 0;  // sequence number of the last pointer report taken
    bool m_held = false;        // a stroke is under way

public:
    engine::Event<OnLineDrawHandler> OnDrawingLineEnd;

private:
    static engine::Ref<LineManager> _instance;
};
