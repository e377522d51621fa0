#pragma once
// Stand-in for the mobile attribution SDK: takes the calls the application makes, logs each
// one (the developer key masked) and keeps them for whoever checks them.
#include <string>
#include <vector>

#include "platform/sdk/SdkCall.h"

namespace platform::sdk {

class AttributionSdk {
public:
    static void SetIsDebug(bool isDebug);
    // `callbackObject` receives the SDK's callbacks (conversion data and the like).
    static void InitSdk(const std::string& devKey, const std::string& appId,
                        const engine::Object* callbackObject);
    static void StartSdk();

    // What the stand-in has seen since the last Reset.
    static const std::vector<SdkCall>& Calls();
    static bool IsDebug();
    static bool IsInitialised();
    static bool IsStarted();
    static void Reset();
};

}  // namespace platform::sdk
