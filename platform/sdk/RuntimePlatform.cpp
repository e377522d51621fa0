/*
 * Answers which platform the application reports: an override held for the whole process if one is
 * set, otherwise the platform chosen at compile time.
 */
#include "platform/sdk/RuntimePlatform.h"

#include <optional>

namespace platform::sdk {

namespace {
// Empty means no override, which differs from an override equal to the build's own platform.
std::optional<RuntimePlatform>& Override() {
    static std::optional<RuntimePlatform> p;
    return p;
}
}  // namespace

std::string ToString(RuntimePlatform p) {
    switch (p) {
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "IPhonePlayer";
        case RuntimePlatform::Editor:
            return "Editor";
        case RuntimePlatform::LinuxPlayer:
            return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer:
            return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer:
            return "OSXPlayer";
        case RuntimePlatform::WebGLPlayer:
            return "WebGLPlayer";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "Unknown";
}

RuntimePlatform Platform::BuildPlatform() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__EMSCRIPTEN__)
    return RuntimePlatform::WebGLPlayer;
#elif defined(__APPLE__)
    return RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

RuntimePlatform Platform::Current() {
    // On a Linux build this gives LinuxPlayer, then Android after SetCurrent(Android), and
    // LinuxPlayer again after ResetCurrent.
    return Override().value_or(BuildPlatform());
}
void Platform::SetCurrent(RuntimePlatform p) {
    Override() = p;
}
void Platform::ResetCurrent() {
    Override().reset();
}

}  // namespace platform::sdk
