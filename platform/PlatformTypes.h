#pragma once
namespace platform {
// Registers the platform layer's serialised types (idempotent).
void RegisterPlatformTypes();
}  // namespace platform
