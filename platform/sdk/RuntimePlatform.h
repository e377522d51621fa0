#pragma once
// The platform the application runs on, as the outside SDKs see it.
//
// It is the build's own platform unless set otherwise: a desktop build reports its desktop
// player, and tests (or a launcher that emulates a phone) set it to cover each platform.
#include <string>

namespace platform::sdk {

enum class RuntimePlatform {
    Android,
    IPhonePlayer,
    Editor,
    LinuxPlayer,
    WindowsPlayer,
    OSXPlayer,
    WebGLPlayer
};

std::string ToString(RuntimePlatform p);

class Platform {
public:
    static RuntimePlatform Current();
    static void SetCurrent(RuntimePlatform p);
    // Back to the build's own platform.
    static void ResetCurrent();
    static RuntimePlatform BuildPlatform();
    static bool IsAndroid() { return Current() == RuntimePlatform::Android; }
};

// Sets the running platform for its lifetime and restores the previous one afterwards.
class ScopedPlatform {
public:
    explicit ScopedPlatform(RuntimePlatform p) : m_previous(Platform::Current()) { Platform::SetCurrent(p); }
    ~ScopedPlatform() { Platform::SetCurrent(m_previous); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    RuntimePlatform m_previous;
};

}  // namespace platform::sdk
