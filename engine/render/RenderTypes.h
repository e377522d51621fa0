#pragma once
namespace engine {
// Registers the rendering components and assets (called by RegisterEngineTypes).
void RegisterRenderTypes();
}  // namespace engine
