/*
 * Tells the shared type registry about the rendering assets and components, giving each its direct
 * base and its name as a string. The built-in meshes are registered separately, by
 * RegisterRenderBuiltins in Primitives.cpp.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/Registration.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"

namespace engine {

void RegisterRenderTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Register<Mesh, Asset>("Mesh");
    r.Register<Texture2D, Asset>("Texture2D");
    r.Register<Material, Asset>("Material");
    // Registered before the five types below that name it as their base. MeshFilter and Camera
    // derive from Component directly.
    r.Register<Renderer, Component>("Renderer");
    r.Register<MeshFilter, Component>("MeshFilter");
    r.Register<MeshRenderer, Renderer>("MeshRenderer");
    r.Register<Camera, Component>("Camera");
    r.Register<SpriteRenderer, Renderer>("SpriteRenderer");
    r.Register<SpriteMask, Renderer>("SpriteMask");
    r.Register<LineRenderer, Renderer>("LineRenderer");
    r.Register<ParticleEmitter, Renderer>("ParticleEmitter");
}

}  // namespace engine
