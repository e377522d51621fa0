/*
 * Records each call made to the SDK in one process-wide State and writes a log line for it;
 * nothing is sent anywhere. The setters also raise flags that the query methods read back, and no
 * order between the calls is enforced.
 */
#include "platform/sdk/AttributionSdk.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace platform::sdk {

namespace {
struct State {
    std::vector<SdkCall> calls;
    bool debug = false;
    bool initialised = false;
    bool started = false;
};
// Built on first use, so a call made during static initialisation still finds a constructed State.
State& S() {
    static State s;
    return s;
}
std::string NameOf(const engine::Object* o) {
    if (!o) return "none";
    const engine::TypeInfo* t = engine::TypeRegistry::Instance().TypeOf(o);
    return t ? t->name : "object";
}
}  // namespace

void AttributionSdk::SetIsDebug(bool isDebug) {
    S().debug = isDebug;
    S().calls.push_back({"SetIsDebug", {isDebug ? "true" : "false"}});
    engine::Log::Info("AttributionSdk: SetIsDebug({})", isDebug);
}

void AttributionSdk::InitSdk(const std::string& devKey, const std::string& appId,
                             const engine::Object* callbackObject) {
    S().initialised = true;
    // The record holds the key as given, and callbackObject is a plain pointer that does not keep
    // the object alive.
    S().calls.push_back({"InitSdk", {devKey, appId}, callbackObject});
    engine::Log::Info("AttributionSdk: InitSdk(devKey {}, appId {}, callbacks {})", MaskSecret(devKey), appId,
                      NameOf(callbackObject));
}

void AttributionSdk::StartSdk() {
    S().started = true;
    S().calls.push_back({"StartSdk", {}});
    engine::Log::Info("AttributionSdk: StartSdk()");
}

const std::vector<SdkCall>& AttributionSdk::Calls() {
    return S().calls;
}
bool AttributionSdk::IsDebug() {
    return S().debug;
}
bool AttributionSdk::IsInitialised() {
    return S().initialised;
}
bool AttributionSdk::IsStarted() {
    return S().started;
}
void AttributionSdk::Reset() {
    // Assigns in place: a reference obtained from Calls() stays valid and now shows an empty list.
    S() = State{};
}

}  // namespace platform::sdk
