// Fuzzes PNG decoding: any bytes give a texture within the size limit or a reason, never a
// crash, undefined behaviour or an allocation beyond what the header's checked size allows.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/render/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Texture2D t;
    std::string why;
    if (t.DecodePng(data, size, &why)) {
        if (t.width() < 1 || t.height() < 1 || t.width() > engine::Texture2D::kMaxSize ||
            t.height() > engine::Texture2D::kMaxSize)
            std::abort();
        if (t.GetPixels32().size() != static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()))
            std::abort();
    } else if (why.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
