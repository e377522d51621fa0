#pragma once
// The per-scene list of what is drawn: cameras and enabled renderers, kept up to date by
// their OnEnable / OnDisable, so a frame never searches the scene's objects.
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"

namespace engine {

class Camera;
class Renderer;
class SpriteRenderer;
class SpriteMask;
class MeshRenderer;
class LineRenderer;
class ParticleEmitter;

class RenderWorld : public SceneSystem {
public:
    explicit RenderWorld(Scene&) {}

    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Renderer* r, RenderKind kind);
    void Remove(Renderer* r, RenderKind kind);
    // A renderer of `kind` exists in the scene (enabled or not): its list keeps room for every
    // member, so enabling one mid-game never grows it.
    void Enrol(RenderKind kind);
    void Unenrol(RenderKind kind);

    Camera* mainCamera() const;
    const std::vector<Camera*>& cameras() const { return m_cameras; }
    const std::vector<Renderer*>& renderers(RenderKind k) const { return m_lists[static_cast<int>(k)]; }

private:
    std::vector<Camera*> m_cameras;
    std::vector<Renderer*> m_lists[static_cast<int>(RenderKind::Count)];
    size_t m_members[static_cast<int>(RenderKind::Count)] = {};
};

}  // namespace engine
