/*
 * Starts the social SDK and finishes the work in its completion callback.
 */
#include "framework/analytics/facebook/FBInit.h"

#include "engine/core/Log.h"
#include "platform/sdk/SocialSdk.h"

void FBInit::OnStart() {
    platform::sdk::SocialSdk::Init(&FBInit::InitCallback);
}

void FBInit::InitCallback() {
    // The callback receives no result, so success has to be asked of the SDK.
    if (platform::sdk::SocialSdk::IsInitialized())
        platform::sdk::SocialSdk::ActivateApp();
    else
        engine::Log::Info("Failed to Initialize the Facebook SDK");
}
