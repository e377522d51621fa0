#include "game/debug/FPSCounter.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"

namespace {

// Where the label sits: pixels from the top-left corner of the screen.
constexpr engine::Rect kLabelRect{10, 10, 100, 34};

}  // namespace

void FPSCounter::OnStart() {
    style.color = engine::Color(1, 1, 1, 1);
    style.fontSize = 32;
    style.bold = true;
}

void FPSCounter::OnUpdate() {
    ++accumulator;
    timer += engine::Time::deltaTime();
    if (timer >= 1.0f) {
        // The time past the full second is dropped: the number shown is the frame count of
        // an interval of at least one second, not a rate scaled to exactly one second.
        counter = accumulator;
        accumulator = 0;
        timer = 0;
    }
}

void FPSCounter::OnDrawGui() {
    char text[24];
    auto end = fmt::format_to_n(text, sizeof text, "FPS: {}", counter).out;
    engine::Gui::Label(kLabelRect, std::string_view(text, static_cast<size_t>(end - text)), style);
}
