#pragma once
// The browser's side of the game's loop (web build only).
#ifdef __EMSCRIPTEN__
#include <memory>

class App;

// Hands the app to the browser, which starts it one step a task (App::StartStep; the page is
// drawn and takes input between them), then runs one Step per animation frame until the run
// ends; never returns (main's stack is unwound, the app lives on).
[[noreturn]] void RunInBrowser(std::unique_ptr<App> app);
#endif
