// deepline: the game's executable.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fmt/format.h>
#include <unistd.h>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"
#include "game/GameTypes.h"

namespace fs = std::filesystem;

namespace {

// Assets next to the binary, in the install prefix, or in the source tree.
std::string FindAssets(const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path cand : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "share/deepline/assets"})
            if (fs::is_directory(cand / "Scenes", ec)) return cand.string();
    }
    return DEEPLINE_SOURCE_ASSETS;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Deepline: two drill vehicles race down through diggable ground."};
    std::string assets, scene = "Game", settings;
    uint64_t seed = 0;
    int level = -1, frames = 600, width = 540, height = 960;
    float dt = 1.0f / 60.0f;
    bool headless = false;
    app.add_option("--assets", assets, "Folder holding Scenes/ and Resources/");
    app.add_option("--scene", scene, "Scene to load")->capture_default_str();
    app.add_option("--settings", settings, "Settings file (default: $XDG_DATA_HOME/deepline/settings.json)");
    app.add_option("--seed", seed, "Seed of the random generator (0: from the clock)");
    app.add_option("--level", level, "Level to play (stored as the current level)");
    app.add_flag("--headless", headless, "Run without a window");
    app.add_option("--frames", frames, "Frames to run when headless")->capture_default_str();
    app.add_option("--dt", dt, "Fixed frame time in seconds when headless")->capture_default_str();
    app.add_option("--width", width, "Window width")->capture_default_str();
    app.add_option("--height", height, "Window height")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    RegisterGameTypes();
    engine::EngineOptions opts;
    opts.assetsDir = FindAssets(assets);
    opts.settingsPath = settings;
    opts.seed = seed;
    opts.screenWidth = width;
    opts.screenHeight = height;
    engine::Engine eng(opts);
    if (level >= 0) eng.settings().SetInt("Level", level);
    if (!eng.LoadSceneNow(scene)) {
        fmt::print(stderr, "deepline: {}\n", eng.lastError());
        return 2;
    }
    for (int i = 0; i < frames; ++i) eng.Frame(dt);
    fmt::print("deepline: scene '{}' ran {} frames ({:.2f} s of game time), {} objects\n", scene, eng.frameCount(),
               eng.time(), eng.scene().objects().size());
    return 0;
}
