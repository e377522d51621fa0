#include "LevelCheck.h"

#include <fmt/format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "Autoplay.h"
#include "RacePlan.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderDevice.h"
#include "engine/render/NullRenderDevice.h"
#include "engine/window/PlatformWindow.h"
#include "game/GameTypes.h"
#include "game/level_flow/LevelManager.h"
#include "game/levels/GeneratedLevelTemplate.h"
#include "game/levels/GeneratedLevels.h"
#include "game/levels/LevelGenerator.h"
#include "game/levels/LevelRandom.h"

#include <map>
#include <mutex>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <signal.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace LevelCheck {

namespace {

// Assets next to the binary, in the install prefix, or in the source tree (as the game finds them).
std::string FindAssets(const std::string& given) {
    if (!given.empty()) return given;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path cand :
             {exe.parent_path() / "assets", exe.parent_path().parent_path() / "share/deepline/assets"})
            if (fs::is_directory(cand / "Scenes", ec)) return cand.string();
    }
    return DEEPLINE_SOURCE_ASSETS;
}

std::string FrameTimeName(double dt) {
    if (dt <= 0) return "jitter";
    return fmt::format("1/{}", static_cast<int>(std::lround(1.0 / dt)));
}

// The longest race a proof waits for (game time), then the race counts as undecided.
constexpr double kRaceLimit = 240.0;

}  // namespace

const char* DrawingName(Drawing d) {
    switch (d) {
        case Drawing::Plan: return "plan";
        case Drawing::Undrawn: return "none";
        case Drawing::Instinct: return "instinct";
    }
    return "?";
}

std::string RaceResult::Row() const {
    auto t = [](double v) { return v < 0 ? std::string("-") : fmt::format("{:.2f}", v); };
    std::string margin = player >= 0 && bot >= 0 ? fmt::format("{:+.2f}", bot - player) : std::string("-");
    return fmt::format("{:<8} {:>4}x{:<4} dt {:<6} seed {}  {:<4} you {:>6} bot {:>6} margin {:>6}  {}",
                       DrawingName(race.drawing), race.size.width, race.size.height, FrameTimeName(race.dt),
                       race.seed, result, t(player), t(bot), margin, passed ? "ok" : "FAIL");
}

std::vector<Race> Grid(int sections, const std::vector<Size>& sizes) {
    std::vector<Race> grid;
    std::vector<Drawing> drawings{Drawing::Plan, Drawing::Undrawn};
    if (sections >= 4) drawings.push_back(Drawing::Instinct);
    // By screen size first: the font cache then bakes each size's text once.
    for (const Size& s : sizes)
        for (Drawing d : drawings)
            for (double dt : kFrameTimes)
                for (uint64_t seed : kSeeds) grid.push_back({d, s, dt, seed});
    return grid;
}

RaceResult Play(const std::string& assetsDir, int level, uint32_t levelSeed, const Race& race) {
    RaceResult r;
    r.race = race;
    std::string planText;
    if (race.drawing == Drawing::Plan)
        planText = LevelGenerator::PlanText(LevelGenerator::Design(level, levelSeed));
    else if (race.drawing == Drawing::Instinct)
        planText = LevelGenerator::InstinctPlanText();
    else
        planText = "start 0.50\n";
    std::string err;
    std::optional<RacePlan> plan =
        RacePlan::Parse(planText, fmt::format("level {} {}", level, DrawingName(race.drawing)), err);
    if (!plan) {
        r.result = "error: " + err;
        return r;
    }
    engine::EngineOptions opts;
    opts.assetsDir = assetsDir;
    opts.settingsPath = ":memory:";
    opts.seed = race.seed;
    opts.screenWidth = race.size.width;
    opts.screenHeight = race.size.height;
    engine::NullRenderDevice device;
    Autoplay player;
    player.SetPlan(std::move(*plan));
    {
        engine::Engine eng(opts);
        eng.SetRenderBackend(&device);
        eng.onBeginFrame = [&] { player.Step(eng); };
        GeneratedLevels::SetOverride(level, levelSeed);
        LevelManager::SelectLevel(level);
        if (!eng.LoadSceneNow("Game")) {
            r.result = "error: " + eng.lastError();
            GeneratedLevels::ClearOverride();
            return r;
        }
        const bool mustWin = race.drawing == Drawing::Plan;
        LevelRandom jitter(level, static_cast<uint32_t>(race.seed) ^ 0x6a177e2u);
        while (eng.time() < kRaceLimit) {
            double dt = race.dt > 0 ? race.dt : 1.0 / 144 + jitter.Unit() * (1.0 / 20 - 1.0 / 144);
            eng.Frame(static_cast<float>(dt));
            if (!eng.contentError().empty()) {
                r.result = "error: " + eng.contentError();
                break;
            }
            if (player.finished()) break;
            // A drawing that must lose has lost once the bot is first over the line.
            if (!mustWin && player.result() == "lose") break;
        }
        GeneratedLevels::ClearOverride();
    }
    if (r.result.empty()) {
        if (!player.error().empty())
            r.result = "error: " + player.error();
        else
            r.result = player.result().empty() ? "undecided" : player.result();
    }
    if (!std::isnan(player.playerTime())) r.player = player.playerTime();
    if (!std::isnan(player.botTime())) r.bot = player.botTime();
    if (race.drawing == Drawing::Plan)
        r.passed = r.result == "win" && r.player >= 0 && r.bot >= 0 && r.bot - r.player >= kWinningMargin;
    else
        r.passed = r.result == "lose";
    return r;
}

namespace {

// Plays races[i] for every i with i % jobs == part, stopping at its first failure; one line per race.
void PlayPart(const std::string& assetsDir, int level, uint32_t seed, const std::vector<Race>& races, int part,
              int jobs, const std::function<void(size_t, const RaceResult&)>& done) {
    for (size_t i = static_cast<size_t>(part); i < races.size(); i += static_cast<size_t>(jobs)) {
        RaceResult r = Play(assetsDir, level, seed, races[i]);
        done(i, r);
        if (!r.passed) return;
    }
}

std::string Encode(size_t i, const RaceResult& r) {
    return fmt::format("{} {} {} {} {}\n", i, r.passed ? 1 : 0, r.player, r.bot, r.result);
}

}  // namespace

Verdict Prove(const std::string& assetsDir, int level, uint32_t seed, int jobs, const std::vector<Size>& sizes) {
    Verdict v;
    v.level = level;
    v.seed = seed;
    LevelDesign design = LevelGenerator::Design(level, seed);
    if (!design.forecast.ok) {
        v.why = "rejected by the generator's race model: " + design.forecast.problem;
        return v;
    }
    std::vector<Race> races = Grid(static_cast<int>(design.sections.size()), sizes);
    std::vector<std::optional<RaceResult>> results(races.size());
#ifndef __EMSCRIPTEN__
    if (jobs > 1) {
        std::vector<std::pair<pid_t, int>> children;
        for (int part = 0; part < jobs; ++part) {
            int fds[2];
            if (pipe(fds) != 0) break;
            pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                PlayPart(assetsDir, level, seed, races, part, jobs, [&](size_t i, const RaceResult& r) {
                    std::string line = Encode(i, r);
                    if (write(fds[1], line.data(), line.size()) < 0) _exit(3);
                });
                close(fds[1]);
                _exit(0);
            }
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                break;
            }
            children.push_back({pid, fds[0]});
        }
        for (auto [pid, fd] : children) {
            std::string text;
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
            close(fd);
            int status = 0;
            waitpid(pid, &status, 0);
            std::istringstream in(text);
            std::string line;
            while (std::getline(in, line)) {
                std::istringstream f(line);
                size_t i;
                int passed;
                RaceResult r;
                f >> i >> passed >> r.player >> r.bot >> std::ws;
                std::getline(f, r.result);
                if (i >= races.size()) continue;
                r.race = races[i];
                r.passed = passed != 0;
                results[i] = r;
            }
        }
        if (children.empty()) jobs = 1;
    }
#else
    jobs = 1;
#endif
    if (jobs <= 1) PlayPart(assetsDir, level, seed, races, 0, 1, [&](size_t i, const RaceResult& r) { results[i] = r; });

    v.passed = true;
    v.smallestMargin = 1e9;
    for (size_t i = 0; i < races.size(); ++i) {
        if (!results[i]) {
            v.passed = false;  // a part stopped at a failure before this race
            continue;
        }
        const RaceResult& r = *results[i];
        v.races.push_back(r);
        if (r.race.drawing == Drawing::Plan && r.player >= 0 && r.bot >= 0)
            v.smallestMargin = std::min(v.smallestMargin, r.bot - r.player);
        if (!r.passed) {
            if (v.why.empty()) v.why = r.Row();
            v.passed = false;
        }
    }
    if (!v.passed && v.why.empty()) v.why = "a race failed";
    if (v.smallestMargin > 1e8) v.smallestMargin = 0;
    return v;
}

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A camera framing the level's field, from a little sky above the start down past the finish.
void AddFieldCamera(engine::Scene& scene, float depth, float aspect) {
    const float top = 2.0f, bottom = -depth - 1.5f, halfWidth = 3.6f;
    engine::SceneObject* o = scene.CreateObject("Preview Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition({0.0f, (top + bottom) / 2, -20.0f});
    auto* cam = o->AddComponent<engine::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(std::max((top - bottom) / 2, halfWidth / aspect));
    cam->SetFarClipPlane(1000.0f);
}

// `deepline preview Generated/LevelN --out FILE`: the level in edit mode, framed whole.
int PreviewGenerated(int argc, char** argv) {
    CLI::App app{"Render a generated level to a PNG"};
    std::string target, out, assets;
    int width = 300, height = 0, seed = 0;
    app.add_option("target", target, "Generated/Level<N>")->required();
    app.add_option("--out", out, "PNG file to write")->required();
    app.add_option("--assets", assets, "Assets folder");
    app.add_option("--width", width, "Picture width")->capture_default_str();
    app.add_option("--height", height, "Picture height (default: the level's whole depth at that width)");
    app.add_option("--level-seed", seed, "Lay the level out with this seed (default: the one it plays with)");
    app.allow_extras();
    try {
        app.parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    int level = 0;
    if (std::sscanf(target.c_str(), "Generated/Level%d", &level) != 1 || level < 1) {
        fmt::print(stderr, "deepline preview: '{}' names no generated level\n", target);
        return 2;
    }
    RegisterGameTypes();
    engine::EngineOptions opts;
    opts.assetsDir = FindAssets(assets);
    opts.settingsPath = ":memory:";
    // The table is read with these assets; the level's depth sets the picture's height.
    uint32_t s = static_cast<uint32_t>(seed);
    int depthMm = 0;
    {
        engine::Engine probe(opts);
        GeneratedLevels::ForgetTable();
        if (s == 0) s = GeneratedLevels::SeedFor(level);
        depthMm = LevelGenerator::Design(level, s).depthMm;
    }
    const float depth = depthMm / 1000.0f;
    if (height <= 0) height = static_cast<int>(std::lround(width * (depth + 3.5f) / 7.2f));
    opts.screenWidth = width;
    opts.screenHeight = height;
    std::string err;
    auto context = engine::CreateOffscreenContext(width, height, &err);
    if (!context) {
        fmt::print(stderr, "deepline preview: {}\n", err);
        return 3;
    }
    engine::GlRenderDevice device(true);
    engine::Engine eng(opts);
    eng.scene().SetEditMode(true);
    eng.SetRenderBackend(&device);
    if (!GeneratedLevels::LayOut(level, s)) {
        fmt::print(stderr, "deepline preview: {}\n", eng.contentError());
        return 2;
    }
    for (int i = 0; i < 2; ++i) eng.Frame(1.0f / 60.0f);
    AddFieldCamera(eng.scene(), depth, static_cast<float>(width) / static_cast<float>(height));
    device.RequestScreenshot(out);
    eng.Frame(1.0f / 60.0f);
    if (!device.lastScreenshotOk()) {
        fmt::print(stderr, "deepline preview: {}\n", device.lastScreenshotError());
        return 4;
    }
    fmt::print("deepline: preview of generated level {} (seed {}) written to {}\n", level, s, out);
    return 0;
}

int CheckLevel(int argc, char** argv) {
    CLI::App app{"Prove a generated level: the plan wins and the bad drawings lose over the whole grid"};
    int level = 0, jobs = 1, maxSeeds = 64;
    int64_t seed = 0;
    bool findSeed = false, json = false, quiet = false;
    std::string assets, planOut, templateOut, sizesText;
    app.add_option("level", level, "Level number as the screen counts it (13 is the first generated one)")
        ->required()
        ->check(CLI::Range(1, 1 << 30));
    app.add_option("--seed", seed, "Prove this seed (default: the seed the level plays with)");
    app.add_flag("--find-seed", findSeed, "Try seeds 1, 2, 3, ... and stop at the first that passes");
    app.add_option("--max-seeds", maxSeeds, "Give up after this many seeds")->capture_default_str();
    app.add_option("--jobs", jobs, "Races played at once (processes)")->capture_default_str();
    app.add_flag("--json", json, "Print one JSON line with the result (for tools/make_generated_levels.py)");
    app.add_flag("--quiet", quiet, "Print no race rows");
    app.add_option("--sizes", sizesText,
                   "Only these screen sizes, e.g. 540x960,1080x1920 (default: the whole grid's four)");
    app.add_option("--assets", assets, "Assets folder");
    app.add_option("--plan-out", planOut, "Write the level's plan to this file");
    app.add_option("--template-out", templateOut, "Write the level as a template file (a hand-made level's JSON)");
    try {
        app.parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    std::vector<Size> sizes = kSizes;
    if (!sizesText.empty()) {
        sizes.clear();
        std::istringstream in(sizesText);
        std::string item;
        while (std::getline(in, item, ',')) {
            Size s{0, 0};
            if (std::sscanf(item.c_str(), "%dx%d", &s.width, &s.height) != 2 || s.width < 64 || s.height < 64) {
                fmt::print(stderr, "deepline check-level: '{}' is no screen size (WIDTHxHEIGHT)\n", item);
                return 2;
            }
            sizes.push_back(s);
        }
    }
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RegisterGameTypes();
    const std::string assetsDir = FindAssets(assets);
    // The table is read through an engine of these assets.
    uint32_t first = 0;
    {
        engine::EngineOptions opts;
        opts.assetsDir = assetsDir;
        opts.settingsPath = ":memory:";
        engine::Engine eng(opts);
        GeneratedLevels::ForgetTable();
        first = seed > 0 ? static_cast<uint32_t>(seed)
                : findSeed ? GeneratedLevels::kFirstSeed
                           : GeneratedLevels::SeedFor(level);
    }
    auto started = std::chrono::steady_clock::now();
    std::vector<std::string> tried;
    std::optional<Verdict> verdict;
    auto prove = [&](uint32_t s) {
        Verdict v = Prove(assetsDir, level, s, std::max(1, jobs), sizes);
        if (!json && !quiet)
            for (const RaceResult& r : v.races) fmt::print("level {} seed {}: {}\n", level, s, r.Row());
        if (!json)
            fmt::print("level {} seed {}: {} ({} races){}\n", level, s, v.passed ? "PASSED" : "failed", v.races.size(),
                       v.passed ? fmt::format(", smallest winning margin {:+.2f} s", v.smallestMargin)
                                : ": " + v.why);
        tried.push_back(fmt::format("{{\"seed\": {}, \"passed\": {}, \"races\": {}}}", s, v.passed ? "true" : "false",
                                    v.races.size()));
        bool passed = v.passed;
        verdict = std::move(v);
        return passed;
    };
    uint32_t s = first;
    if (findSeed) {
        std::vector<uint32_t> looked;
        s = GeneratedLevels::FindSeed(level, prove, maxSeeds, &looked);
        if (!s) s = looked.empty() ? first : looked.back();
        for (uint32_t l : looked)
            if (!LevelGenerator::Design(level, l).forecast.ok) {
                if (!json) fmt::print("level {} seed {}: skipped: {}\n", level, l,
                                      LevelGenerator::Design(level, l).forecast.problem);
                tried.push_back(fmt::format("{{\"seed\": {}, \"passed\": false, \"races\": 0}}", l));
            }
    } else {
        prove(s);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    LevelDesign design = LevelGenerator::Design(level, verdict ? verdict->seed : s);
    if (!json) fmt::print("{}", LevelGenerator::Summary(design));
    if (!planOut.empty() && !WriteFile(planOut, LevelGenerator::PlanText(design))) {
        fmt::print(stderr, "deepline check-level: cannot write {}\n", planOut);
        return 2;
    }
    if (!templateOut.empty() && !WriteFile(templateOut, GeneratedLevelTemplate::Text(design, 1) + "\n")) {
        fmt::print(stderr, "deepline check-level: cannot write {}\n", templateOut);
        return 2;
    }
    bool passed = verdict && verdict->passed;
    if (json) {
        std::string list;
        for (const std::string& t : tried) list += (list.empty() ? "" : ", ") + t;
        fmt::print(
            "{{\"level\": {}, \"passed\": {}, \"seed\": {}, \"fingerprint\": \"{:08x}\", \"generator\": {}, "
            "\"smallestMargin\": {:.3f}, \"seconds\": {:.2f}, \"tried\": [{}]}}\n",
            level, passed ? "true" : "false", passed ? verdict->seed : 0, GeneratedLevels::Fingerprint(design),
            LevelGenerator::kVersion, passed ? verdict->smallestMargin : 0.0, seconds, list);
    }
    return passed ? 0 : 1;
}

}  // namespace

namespace {

// The proofs under way, shared with their helper threads. Never destroyed: a helper thread may
// still be waiting for its child when the game exits, which ends the children first.
struct DeviceProofs {
    std::mutex mutex;
    std::map<int, uint32_t> found;  // level -> seed (0: none passed)
    std::vector<pid_t> children;
};

DeviceProofs& Proofs() {
    static DeviceProofs* p = new DeviceProofs;
    return *p;
}

#ifndef __EMSCRIPTEN__
// A proof still running when the game ends is of no use to anyone.
void EndProofs() {
    std::lock_guard<std::mutex> lock(Proofs().mutex);
    for (pid_t p : Proofs().children) kill(p, SIGTERM);
}
#endif

}  // namespace

void InstallDeviceProver() {
#ifndef __EMSCRIPTEN__
    static bool atExit = (std::atexit(EndProofs), true);
    (void)atExit;
    GeneratedLevels::Prover prover;
    prover.start = [](int level) {
        std::string assets = engine::Engine::Current() ? engine::CurrentAssets().root() : FindAssets("");
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_t pid = fork();
        if (pid == 0) {
            // The child: low priority, its answer on the pipe, nothing else on the console.
            if (nice(10) == -1) {
            }
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::string levelText = std::to_string(level);
            execl("/proc/self/exe", "deepline", "check-level", levelText.c_str(), "--find-seed", "--json", "--assets",
                  assets.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        engine::Log::Info("proving generated level {} in the background (process {})", level, pid);
        {
            std::lock_guard<std::mutex> lock(Proofs().mutex);
            Proofs().children.push_back(pid);
        }
        std::thread([level, pid, fd = fds[0]] {
            std::string text;
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
            close(fd);
            int status = 0;
            waitpid(pid, &status, 0);
            uint32_t seed = 0;
            size_t at = text.rfind("\"seed\": ");
            bool passed = text.find("\"passed\": true") != std::string::npos;
            if (passed && at != std::string::npos) seed = static_cast<uint32_t>(std::strtoul(text.c_str() + at + 8, nullptr, 10));
            std::lock_guard<std::mutex> lock(Proofs().mutex);
            Proofs().found[level] = seed;
            auto& c = Proofs().children;
            c.erase(std::remove(c.begin(), c.end(), pid), c.end());
        }).detach();
    };
    prover.result = [](int level) -> uint32_t {
        std::lock_guard<std::mutex> lock(Proofs().mutex);
        auto it = Proofs().found.find(level);
        return it == Proofs().found.end() ? 0 : it->second;
    };
    GeneratedLevels::SetProver(std::move(prover));
#endif
}

namespace {

// A player's run proves ahead; a scripted or headless one (tests, the checker's own races) does not.
void InstallDeviceProverForPlay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--headless" || a == "--autoplay" || a == "--plan" || a.rfind("--plan=", 0) == 0) return;
    }
    InstallDeviceProver();
}

}  // namespace

bool Dispatch(int argc, char** argv, int& status) {
    if (argc < 2) {
        InstallDeviceProverForPlay(argc, argv);
        return false;
    }
    std::string command = argv[1];
    if (command == "check-level") {
        status = CheckLevel(argc, argv);
        return true;
    }
    if (command == "preview" && argc >= 3 && std::string(argv[2]).rfind("Generated/", 0) == 0) {
        status = PreviewGenerated(argc, argv);
        return true;
    }
    if (command != "preview") InstallDeviceProverForPlay(argc, argv);
    return false;
}

}  // namespace LevelCheck
