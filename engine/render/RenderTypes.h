#pragma once
namespace engine {
class AssetStore;
// Registers the rendering components and assets (called by RegisterEngineTypes).
void RegisterRenderTypes();
// Makes the built-in meshes ("Builtin/Cube", ...) loadable from `assets`.
void RegisterRenderBuiltins(AssetStore& assets);
}  // namespace engine
