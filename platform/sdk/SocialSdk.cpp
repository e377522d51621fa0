/*
 * Imitates the SDK's initialisation and records the calls made to it in one process-wide State.
 * Init either completes at once or, while completion is held, queues its delegate until
 * CompletePendingInit takes it; both paths end in Complete, which sets the result and then
 * notifies the caller.
 */
#include "platform/sdk/SocialSdk.h"

#include "engine/core/Log.h"

namespace platform::sdk {

namespace {
struct State {
    std::vector<SdkCall> calls;
    bool initSucceeds = true;
    bool holdCompletion = false;
    bool initialized = false;
    int activations = 0;
    std::vector<SocialSdk::InitDelegate> pending;
};
State& S() {
    static State s;
    return s;
}
void Complete(SocialSdk::InitDelegate onInitComplete) {
    // The outcome is read here, not at Init, so SetInitSucceeds still affects a held
    // initialisation. It is stored before the delegate runs, which lets the delegate query
    // IsInitialized; the delegate is called after a failure too.
    S().initialized = S().initSucceeds;
    engine::Log::Info("SocialSdk: initialisation {}", S().initialized ? "done" : "failed");
    if (onInitComplete) onInitComplete();
}
}  // namespace

void SocialSdk::Init(InitDelegate onInitComplete, HideDelegate onHide, const std::string& authResponse) {
    S().calls.push_back({"Init",
                         {onInitComplete ? "onInitComplete" : "none", onHide ? "onHide" : "none",
                          authResponse.empty() ? "none" : "authResponse"}});
    engine::Log::Info("SocialSdk: Init()");
    if (S().holdCompletion)
        S().pending.push_back(std::move(onInitComplete));
    else
        Complete(std::move(onInitComplete));
}

bool SocialSdk::IsInitialized() {
    // The query is recorded as well, so asking adds an entry to Calls().
    S().calls.push_back({"IsInitialized", {}});
    return S().initialized;
}

void SocialSdk::ActivateApp() {
    S().calls.push_back({"ActivateApp", {}});
    ++S().activations;
    engine::Log::Info("SocialSdk: ActivateApp()");
}

void SocialSdk::SetInitSucceeds(bool succeeds) {
    S().initSucceeds = succeeds;
}
void SocialSdk::SetHoldCompletion(bool hold) {
    S().holdCompletion = hold;
}

bool SocialSdk::CompletePendingInit() {
    if (S().pending.empty()) return false;
    // Oldest first, and off the queue before it runs, because the delegate may call Init again and
    // add to pending.
    InitDelegate d = std::move(S().pending.front());
    S().pending.erase(S().pending.begin());
    Complete(std::move(d));
    return true;
}

const std::vector<SdkCall>& SocialSdk::Calls() {
    return S().calls;
}
int SocialSdk::activations() {
    return S().activations;
}
void SocialSdk::Reset() {
    // Held delegates are dropped without being called.
    S() = State{};
}

}  // namespace platform::sdk
