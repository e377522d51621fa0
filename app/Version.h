#pragma once
// The version line of `deepline --version`: "deepline 0.1.0 (commit 1a2b3c4d5e6f)", the commit
// present when the build was made from a git checkout.
const char* DeeplineVersionText();
