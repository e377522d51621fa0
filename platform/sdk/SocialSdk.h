#pragma once
// Stand-in for the social-network SDK: takes the calls the application makes, logs each one
// and keeps them for whoever checks them. Initialisation completes on the main thread, during
// Init unless completion is held back (SetHoldCompletion), and succeeds unless told otherwise.
#include <functional>
#include <string>
#include <vector>

#include "platform/sdk/SdkCall.h"

namespace platform::sdk {

class SocialSdk {
public:
    using InitDelegate = std::function<void()>;
    using HideDelegate = std::function<void(bool isGameShown)>;

    static void Init(InitDelegate onInitComplete, HideDelegate onHide = nullptr,
                     const std::string& authResponse = "");
    static bool IsInitialized();
    static void ActivateApp();

    // Stand-in controls.
    static void SetInitSucceeds(bool succeeds);
    static void SetHoldCompletion(bool hold);
    // Completes an initialisation held back; false when none is pending.
    static bool CompletePendingInit();

    static const std::vector<SdkCall>& Calls();
    static int activations();
    static void Reset();
};

}  // namespace platform::sdk
