#pragma once
// A value that differs between Android and every other platform, set in the editor.
#include <string>

#include "engine/core/TypeRegistry.h"

class CrossPlatformKey {
public:
    CrossPlatformKey() = default;
    CrossPlatformKey(std::string android, std::string ios)
        : m_androidKey(std::move(android)), m_iosKey(std::move(ios)) {}

    // The Android value when the running platform is Android, otherwise the other one.
    const std::string& GetKey() const;

    const std::string& AndroidKey() const { return m_androidKey; }
    const std::string& IosKey() const { return m_iosKey; }

    static void Describe(engine::TypeBuilder<CrossPlatformKey>& t) {
        t.Field("m_androidKey", &CrossPlatformKey::m_androidKey);
        t.Field("m_iosKey", &CrossPlatformKey::m_iosKey);
    }

private:
    std::string m_androidKey;
    std::string m_iosKey;
};
