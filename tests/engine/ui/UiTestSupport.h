#pragma once
// Small helpers shared by the UI tests.
#include "support/Harness.h"

namespace uitest {

inline support::HarnessOptions ScreenOptions(int width, int height) {
    support::HarnessOptions o;
    o.width = width;
    o.height = height;
    return o;
}

}  // namespace uitest
