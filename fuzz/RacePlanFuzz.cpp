// Fuzzes the race plan reader: any text gives a plan or one error line "<file>:<line>: ...",
// and what it echoes of the text is printable (a binary file never reaches the terminal raw).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/RacePlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<RacePlan> plan = RacePlan::Parse(text, "fuzz.plan", error);
    if (!plan) {
        if (error.rfind("fuzz.plan:", 0) != 0) std::abort();
        for (unsigned char c : error)
            if (c < 0x20 || c >= 0x7f) std::abort();
        return 0;
    }
    int starts = 0;
    double last = 0;
    for (const RacePlan::Action& a : plan->actions) {
        if (!std::isfinite(a.time) || a.time < last) std::abort();
        last = a.time;
        starts += a.kind == RacePlan::Action::Kind::Start;
        for (const engine::Vec2& p : a.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    }
    if (starts != 1) std::abort();
    return 0;
}
