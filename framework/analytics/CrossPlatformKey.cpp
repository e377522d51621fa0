/*
 * Selects the key by asking for the running platform on each call.
 */
#include "framework/analytics/CrossPlatformKey.h"

#include "platform/sdk/RuntimePlatform.h"

const std::string& CrossPlatformKey::GetKey() const {
    return platform::sdk::Platform::IsAndroid() ? m_androidKey : m_iosKey;
}
