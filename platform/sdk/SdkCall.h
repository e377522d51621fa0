#pragma once
// One call the application made into an outside SDK, as a stand-in recorded it.
#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace platform::sdk {

struct SdkCall {
    std::string operation;
    std::vector<std::string> arguments;
    const engine::Object* callbackObject = nullptr;  // the object given for the SDK's callbacks
};

// Hides all but the last four characters of a secret ("********abcd"); a secret of four
// characters or fewer is hidden entirely.
std::string MaskSecret(const std::string& secret);

}  // namespace platform::sdk
