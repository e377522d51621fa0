#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Registration.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiGraphic.h"
#include "engine/ui/UiPointerRouter.h"

namespace engine {

float Canvas::ScaleFactorFor(Vec2 reference, Vec2 screen) {
    if (!(reference.x > 0) || !(reference.y > 0)) return 1.0f;
    return std::min(screen.x / reference.x, screen.y / reference.y);
}

Rect Canvas::ScreenRect() {
    Engine* e = Engine::Current();
    if (!e) return {0, 0, kReferenceResolution.x, kReferenceResolution.y};
    return {0, 0, static_cast<float>(e->screenWidth()), static_cast<float>(e->screenHeight())};
}

float Canvas::scaleFactor() const {
    return ScaleFactorFor(m_referenceResolution, ScreenRect().size());
}

void Canvas::Emit(DrawList2D& list) const {
    float scale = scaleFactor();
    ForEachElement([&](SceneObject& o, const Rect& r) {
        Color tint(1, 1, 1, 1);
        if (const Button* b = o.GetComponent<Button>(); b && b->enabled()) tint = b->currentTint();
        for (auto& c : o.components()) {
            if (c->destroyed() || !c->enabled()) continue;
            if (auto* g = dynamic_cast<const UiGraphic*>(c.get()))
                g->Emit(list, r, scale, dynamic_cast<const Image*>(g) ? tint : Color(1, 1, 1, 1));
        }
    });
}

void Canvas::OnUpdate() {
    if (Scene* s = scene()) s->System<UiPointerRouter>().Process();
}

void Canvas::OnDrawGui() {
    if (Engine* e = Engine::Current()) Emit(e->drawList2D());
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("m_referenceResolution", &Canvas::m_referenceResolution);
}

}  // namespace engine
