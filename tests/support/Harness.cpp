/*
 * Runs an engine inside a test on files in a fresh temporary folder. TempDir makes and removes the
 * folder; Harness puts the settings path there, and the assets path too unless one is given, then
 * builds the engine on both. Pointer calls only set raw input state, so a step must follow for a
 * frame to run with it.
 */
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace support {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("deepline-test-" + std::to_string(rd()));
        std::error_code ec;
        // True only when this call made the folder, so a name already taken leads to another draw.
        if (fs::create_directory(p, ec)) {
            m_path = p;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& text) const {
    fs::path p = m_path / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

Harness::Harness(HarnessOptions options) : m_options(std::move(options)) {
    engine::Log::SetConsole(false);
    m_settingsPath = m_dir.file("settings.json");
    m_assetsDir = m_options.assetsDir.empty() ? m_dir.file("assets") : m_options.assetsDir;
    engine::EngineOptions eo;
    eo.assetsDir = m_assetsDir;
    eo.settingsPath = m_settingsPath;
    eo.seed = m_options.seed;
    eo.screenWidth = m_options.width;
    eo.screenHeight = m_options.height;
    m_engine = std::make_unique<engine::Engine>(eo);
}

Harness::~Harness() {
    // Ends the engine while the log capture and temporary folder still exist.
    m_engine.reset();
}

std::string Harness::WriteAsset(const std::string& relative, const std::string& text) {
    fs::path p = fs::path(m_assetsDir) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

void Harness::Step(int n) {
    for (int i = 0; i < n; ++i) m_engine->Frame(m_options.dt);
}

void Harness::StepWithDt(float dt, int n) {
    for (int i = 0; i < n; ++i) m_engine->Frame(dt);
}

void Harness::StepSeconds(float seconds) {
    // Rounds to the nearest whole frame: at dt 1/60, 0.5 s gives 30 steps, and under half a frame
    // gives none.
    int n = static_cast<int>(seconds / m_options.dt + 0.5f);
    Step(n);
}

void Harness::PointerDown(engine::Vec2 p) {
    m_engine->input().SetRawPointer(p, true);
}
void Harness::PointerMove(engine::Vec2 p) {
    m_engine->input().SetRawPointer(p, m_engine->input().rawHeld());
}
void Harness::PointerUp() {
    m_engine->input().SetRawPointer(m_engine->input().rawPosition(), false);
}

// Takes one frame per point plus one for the release, so three points run four frames.
void Harness::Drag(const std::vector<engine::Vec2>& path) {
    if (path.empty()) return;
    PointerDown(path.front());
    Step();
    for (size_t i = 1; i < path.size(); ++i) {
        PointerMove(path[i]);
        Step();
    }
    PointerUp();
    Step();
}

bool Harness::LoadScene(const std::string& name) {
    bool ok = m_engine->LoadSceneNow(name);
    // EXPECT_TRUE doesn't stop the test, so callers that need the scene check the result.
    EXPECT_TRUE(ok) << m_engine->lastError();
    return ok;
}

}  // namespace support
