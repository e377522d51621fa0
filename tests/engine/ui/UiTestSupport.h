#pragma once
// Small helpers shared by the UI tests.
#include "support/Harness.h"

namespace uitest {

inline test::HarnessOptions ScreenOptions(int width, int height) {
    test::HarnessOptions o;
    o.width = width;
    o.height = height;
    return o;
}

}  // namespace uitest
