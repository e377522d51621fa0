#pragma once
// The drawing panel: records the stroke while the pointer is held inside the
// panel, shows it live, and hands the points to its listeners on release.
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

    static LineManager* Instance() { return _instance.get(); }

    const std::vector<engine::Vec3>& points() const { return m_points; }
    float xScreenCof() const { return m_xScreenCof; }
    float yScreenCof() const { return m_yScreenCof; }
    // The panel's rectangle (null when unset).
    const engine::RectTransform* drawPanel() const { return m_DrawTabletRectTransform.get(); }

    void OnWake() override;
    void OnStart() override;
    void OnUpdate() override;

    static void Describe(engine::TypeBuilder<LineManager>& t);

private:
    void Record();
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

public:
    engine::Event<OnLineDrawHandler> OnDrawingLineEnd;

private:
    static engine::Ref<LineManager> _instance;
};
