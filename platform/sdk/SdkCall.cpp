/*
 * Masks a secret with one star per hidden character, so its length stays visible.
 */
#include "platform/sdk/SdkCall.h"

namespace platform::sdk {

std::string MaskSecret(const std::string& secret) {
    constexpr size_t kShown = 4;
    // Without this return, the unsigned subtraction below would wrap for secrets under four
    // characters.
    if (secret.size() <= kShown) return std::string(secret.size(), '*');
    return std::string(secret.size() - kShown, '*') + secret.substr(secret.size() - kShown);
}

}  // namespace platform::sdk
