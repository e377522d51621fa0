#pragma once
// Routes the primary pointer to UI buttons, once per frame for every canvas of a
// scene (canvases call Process in their OnUpdate; the first call of a frame does
// the work).
//
// What the pointer hits is the topmost object, in drawing order over all active
// canvases, whose rectangle contains the point and that carries an enabled button
// or an enabled graphic marked as a raycast target. The button reached is the
// nearest enabled one on that object or its parents (so a label on a button
// belongs to the button, and a panel drawn over a button shields it). A click is a
// press and a release that both reach the same interactable button, which stayed
// active, enabled and interactable in between.
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine {

class Button;
class Canvas;

class UiPointerRouter : public SceneSystem {
public:
    explicit UiPointerRouter(Scene& scene) : m_scene(scene) {}

    void Process();
    // A canvas exists in the scene (active or not): the list of canvases routing walks keeps
    // room for every one, so no frame grows it.
    void Enrol();
    void Unenrol();

    // The interactable button the pointer at `point` reaches, or null.
    Button* ButtonAt(Vec2 point) const;
    // `b` was pressed and the pointer, still held, is over it.
    bool IsPressedOver(const Button& b) const;
    Button* pressed() const { return m_pressed.get(); }

private:
    Scene& m_scene;
    uint64_t m_frame = ~uint64_t{0};
    Ref<Button> m_pressed;
    bool m_pressedOver = false;
    // Scratch lists of ButtonAt, kept so that routing reuses their storage every frame.
    mutable std::vector<Canvas*> m_canvases;
    mutable std::vector<Button*> m_buttons;
    size_t m_members = 0;  // canvases enrolled
};

}  // namespace engine
