// Input sampling: edges against the previous frame, and taps shorter than a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace {

using engine::Vec2;

// One sample as held/pressed/released flags and the position.
struct Seen {
    bool held, pressed, released;
    Vec2 position;
    bool operator==(const Seen&) const = default;
};

Seen Sample(engine::InputState& in) {
    in.Sample();
    return {in.held(), in.pressed(), in.released(), in.position()};
}

std::ostream& operator<<(std::ostream& o, const Seen& s) {
    return o << "{held " << s.held << ", pressed " << s.pressed << ", released " << s.released << ", at "
             << s.position.x << "," << s.position.y << "}";
}

TEST(InputState, APressAndReleaseBetweenTwoFramesIsOneFrameHeldThenReleased) {
    engine::InputState in;
    in.SetRawPointer({10, 20}, true);
    in.SetRawPointer({12, 22}, false);
    EXPECT_EQ(Sample(in), (Seen{true, true, false, {10, 20}}));
    EXPECT_EQ(Sample(in), (Seen{false, false, true, {10, 20}}));
    EXPECT_EQ(Sample(in), (Seen{false, false, false, {12, 22}}));
}

TEST(InputState, AReleaseAndNewPressBetweenTwoFramesIsReleasedThenPressed) {
    engine::InputState in;
    in.SetRawPointer({1, 1}, true);
    EXPECT_EQ(Sample(in), (Seen{true, true, false, {1, 1}}));
    in.SetRawPointer({1, 1}, false);
    in.SetRawPointer({5, 5}, true);
    EXPECT_EQ(Sample(in), (Seen{false, false, true, {5, 5}}));
    EXPECT_EQ(Sample(in), (Seen{true, true, false, {5, 5}}));
    EXPECT_EQ(Sample(in), (Seen{true, false, false, {5, 5}}));
}

// Two taps in a row, each between two frames, and a press held across frames: none is lost
// and the plain edges stay as they were.
TEST(InputState, TapsInARowAndOrdinaryPressesKeepTheirFrames) {
    engine::InputState in;
    in.SetRawPointer({1, 1}, true);
    in.SetRawPointer({1, 1}, false);
    EXPECT_TRUE(Sample(in).pressed);
    in.SetRawPointer({2, 2}, true);  // the second tap comes during the first one's release frame
    in.SetRawPointer({2, 2}, false);
    EXPECT_EQ(Sample(in), (Seen{false, false, true, {1, 1}}));
    EXPECT_EQ(Sample(in), (Seen{true, true, false, {2, 2}}));
    EXPECT_EQ(Sample(in), (Seen{false, false, true, {2, 2}}));
    in.SetRawPointer({3, 3}, true);
    EXPECT_EQ(Sample(in), (Seen{true, true, false, {3, 3}}));
    EXPECT_EQ(Sample(in), (Seen{true, false, false, {3, 3}}));
    in.SetRawPointer({4, 4}, false);
    EXPECT_EQ(Sample(in), (Seen{false, false, true, {4, 4}}));
    EXPECT_EQ(Sample(in), (Seen{false, false, false, {4, 4}}));
}

}  // namespace
