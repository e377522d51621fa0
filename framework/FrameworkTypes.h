#pragma once
namespace Tavok {
// Registers the framework's components, settings assets and serialised types (idempotent).
void RegisterFrameworkTypes();
}  // namespace Tavok
