#pragma once
// A headless engine for tests: its own settings file in a temporary folder,
// fixed-dt stepping, pointer scripting and log capture.
#include <filesystem>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"

namespace support {

// A fresh temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Writes `text` to `relative` (creating folders) and returns the full path.
    std::string Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path m_path;
};

struct HarnessOptions {
    std::string assetsDir;  // empty: a temporary assets folder of the harness's own
    uint64_t seed = 12345;
    int width = 540;
    int height = 960;
    float dt = 1.0f / 60.0f;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    engine::Engine& engine() { return *m_engine; }
    engine::Scene& scene() { return m_engine->scene(); }
    engine::AssetStore& assets() { return m_engine->assets(); }
    engine::SettingsStore& settings() { return m_engine->settings(); }
    engine::LogCapture& log() { return m_log; }
    const std::string& settingsPath() const { return m_settingsPath; }
    // The folder assets are read from (the harness's own unless one was given).
    const std::string& assetsDir() const { return m_assetsDir; }
    // Writes an asset file under the assets folder, e.g. "Scenes/Test.json".
    std::string WriteAsset(const std::string& relative, const std::string& text);

    // Steps `n` frames of the fixed dt (or of `dt`).
    void Step(int n = 1);
    void StepSeconds(float seconds);
    void StepWithDt(float dt, int n = 1);

    // Pointer scripting: the state applies from the next frame on.
    void PointerDown(engine::Vec2 pixel);
    void PointerMove(engine::Vec2 pixel);
    void PointerUp();
    // Presses at `from`, drags through `path` one point a frame, releases.
    void Drag(const std::vector<engine::Vec2>& path);

    // Loads a scene at once (fails the test on error).
    bool LoadScene(const std::string& name);

private:
    HarnessOptions m_options;
    TempDir m_dir;
    std::string m_settingsPath;
    std::string m_assetsDir;
    engine::LogCapture m_log;
    std::unique_ptr<engine::Engine> m_engine;
};

}  // namespace support
