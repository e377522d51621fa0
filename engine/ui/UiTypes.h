#pragma once
namespace engine {
// Registers the UI components (called by RegisterEngineTypes).
void RegisterUiTypes();
}  // namespace engine
