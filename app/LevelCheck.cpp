/*
 * Plays races of a level without a window, with a planned drawing, over a grid of screen sizes,
 * frame times and seeds, and judges whether each race ends as it should. One race gives an
 * outcome, a row gathers the outcomes of one drawing, and a proof of a generated level gathers its
 * rows up to the first that fails. The command-line check prints and writes what a proof found.
 * Outside the web build, a running game can start that same command as a child process; helper
 * threads collect the answers in a mutex-guarded store, which the game polls.
 */
#include "LevelCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "App.h"
#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/levels/GeneratedLevelTemplate.h"
#include "game/levels/GeneratedLevels.h"
#include "game/levels/LevelGenerator.h"

#ifndef __EMSCRIPTEN__
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace levelcheck {

// An installed build keeps no path of the source tree: callers there name the assets folder.
std::string SourceAssets() {
#ifdef DEEPLINE_SOURCE_ASSETS
    return DEEPLINE_SOURCE_ASSETS;
#else
    return {};
#endif
}

// Runs one race from start to end and turns every way it can finish into a status: 0 won, 1 lost,
// 2 the autoplay reported an error, 3 the game did not start or its content broke, 5 no result.
// Callers treat only 0 and 1 as a race that was really run.
RaceOutcome PlayRace(const RaceSetup& s) {
    RaceOutcome out;
    // NaN stands for "no time". The early returns below leave it in place, and the comparisons and
    // Time() further down test for it.
    out.playerTime = out.botTime = NAN;
    AppConfig config;
    config.level = s.level;
    config.dt = s.frames.dt;
    config.dtJitter = s.frames.jitter;
    config.headless = true;
    config.autoplay = true;
    config.width = s.width;
    config.height = s.height;
    engine::EngineOptions options;
    options.assetsDir = s.assetsDir.empty() ? SourceAssets() : s.assetsDir;
    options.settingsPath = ":memory:";
    options.seed = s.seed;
    options.screenWidth = s.width;
    options.screenHeight = s.height;
    Autoplay player;
    player.SetPlan(s.plan);
    // The generated level's seed holds for this race only.
    struct SeedOverride {
        // A seed of 0 sets no override, so the level keeps the seed it would have anyway.
        explicit SeedOverride(int level, uint32_t seed) {
            if (seed) GeneratedLevels::SetOverride(level, seed);
        }
        // Runs on every return below, so a race that breaks cannot leave its seed behind for the
        // next one.
        ~SeedOverride() { GeneratedLevels::ClearOverride(); }
    } seedOverride(s.level, s.levelSeed);
    // Declared after the override, so it is destroyed before it: the seed stays in force for the
    // app's whole life, its shutdown included.
    App app(config, options, std::move(player));
    if (int status = app.Start()) {
        out.status = 3;
        out.error = fmt::format("the game did not start (status {})", status);
        return out;
    }
    if (int status = app.RunHeadlessFrames()) {
        out.status = 3;
        out.error = fmt::format("the level's content broke (status {})", status);
        return out;
    }
    // The times are copied before the outcome is judged, so a race that ends in an error still
    // reports those it has.
    const Autoplay& a = app.autoplay();
    out.playerTime = a.playerTime();
    out.botTime = a.botTime();
    // The order matters: an error outranks a result, and an empty result must be caught before the
    // last branch, which counts anything but "win" as a loss.
    if (!a.error().empty()) {
        out.status = 2;
        out.error = a.error();
    } else if (a.result().empty()) {
        out.status = 5;
    } else {
        out.status = a.result() == "win" ? 0 : 1;
    }
    return out;
}

// The widest grid: 4 sizes x 5 frame schedules x 3 seeds make 60 races for each row.
Grid Grid::Full() {
    Grid g;
    g.sizes = {{540, 960}, {1080, 1920}, {1170, 2532}, {1440, 3200}};
    g.frames = {{"1/8", 0.125f, 0.0f},
                {"1/30", 1.0f / 30.0f, 0.0f},
                {"1/60", 1.0f / 60.0f, 0.0f},
                {"1/144", 1.0f / 144.0f, 0.0f},
                {"jitter", 1.0f / 34.0f, 1.44f}};
    g.seeds = {1, 2, 3};
    return g;
}

// The ends of the full grid: its longest fixed frame and the jittered one, on two sizes with one
// seed, so 4 races a row.
Grid Grid::CrossSection() {
    Grid g;
    g.sizes = {{540, 960}, {1170, 2532}};
    g.frames = {{"1/8", 0.125f, 0.0f}, {"jitter", 1.0f / 34.0f, 1.44f}};
    g.seeds = {1};
    return g;
}

// Varies only the seed, 3 races a row. With one cell for each seed it cannot show a dependence on
// screen or frame time.
Grid Grid::Seeds() {
    Grid g;
    g.sizes = {{540, 960}};
    g.frames = {{"1/60", 1.0f / 60.0f, 0.0f}};
    g.seeds = {1, 2, 3};
    return g;
}

// The three cells of Seeds() and one more that repeats seed 1 on another screen with jittered
// frames. That pair lets the comparisons by seed notice a result that depends on either, for 4
// races instead of 60.
Grid Grid::Table() {
    Grid g = Seeds();
    g.extra.push_back({{1440, 3200}, {"jitter", 1.0f / 34.0f, 1.44f}, 1});
    return g;
}

// Leaves `out` untouched when the name is unknown. A grid added here also belongs in the message
// RunCheckLevel prints for a wrong name.
bool Grid::Named(const std::string& name, Grid& out) {
    if (name == "full")
        out = Full();
    else if (name == "table")
        out = Table();
    else if (name == "seeds")
        out = Seeds();
    else if (name == "cross")
        out = CrossSection();
    else
        return false;
    return true;
}

namespace {
std::string CellName(const Cell& c) {
    return fmt::format("{}x{} dt {} seed {}", c.size.width, c.size.height, c.frames.name, c.seed);
}
std::string Time(double t) {
    return std::isnan(t) ? std::string("none") : fmt::format("{:.2f}", t);
}
}  // namespace

// Plays one drawing in every cell of the grid and collects each departure from what the row
// expects. It does not stop at the first problem, so the result shows how many cells fail. `ok`
// means that no problem was noted.
RowResult CheckRow(int level, const Row& row, const Grid& grid, const std::string& assetsDir,
                   double winningMargin, uint32_t levelSeed) {
    RowResult r;
    r.name = row.name;
    r.wins = row.wins;
    bool first = true;
    auto play = [&](const Grid::Size& size, const FrameSchedule& frames, uint64_t seed) {
        RaceSetup setup;
        setup.level = level;
        setup.plan = row.plan;
        setup.width = size.width;
        setup.height = size.height;
        setup.frames = frames;
        setup.seed = seed;
        setup.assetsDir = assetsDir;
        setup.levelSeed = levelSeed;
        Cell c{size, frames, seed, PlayRace(setup)};
        const RaceOutcome& o = c.outcome;
        const double m = o.margin();
        if (o.status != 0 && o.status != 1) {
            // A race that was not really run is a problem even in a row that should lose;
            // otherwise a broken level would pass as an expected loss.
            r.problems.push_back(fmt::format("{}: status {} {}", CellName(c), o.status, o.error));
        } else if ((o.status == 0) != row.wins) {
            r.problems.push_back(fmt::format("{}: {} (you {}, bot {}), expected {}", CellName(c),
                                             o.won() ? "won" : "lost", Time(o.playerTime), Time(o.botTime),
                                             row.wins ? "a win" : "a loss"));
        } else if (row.wins && !(m >= winningMargin)) {
            // Winning is not enough: with 0.50 s required, a win by 0.40 s is reported here. The
            // test is written as !(m >= limit) so that a NaN margin fails too, since comparisons
            // with NaN are false.
            r.problems.push_back(
                fmt::format("{}: won by {:.2f} s, less than {:.2f} s", CellName(c), m, winningMargin));
        }
        // Cells without a finite margin stay out of the ranges. `first` makes the first finite
        // cell set both ends, so the fields' starting values cannot leak into a minimum or
        // maximum.
        if (std::isfinite(m)) {
            r.minMargin = first ? m : std::min(r.minMargin, m);
            r.maxMargin = first ? m : std::max(r.maxMargin, m);
            r.minPlayerTime = first ? o.playerTime : std::min(r.minPlayerTime, o.playerTime);
            r.maxPlayerTime = first ? o.playerTime : std::max(r.maxPlayerTime, o.playerTime);
            first = false;
        }
        r.cells.push_back(std::move(c));
    };
    for (const Grid::Size& size : grid.sizes)
        for (const FrameSchedule& frames : grid.frames)
            for (uint64_t seed : grid.seeds) play(size, frames, seed);
    // Single cells beside the product of sizes, frames and seeds; they are judged by the same
    // rules.
    for (const Grid::Extra& e : grid.extra) play(e.size, e.frames, e.seed);
    r.ok = r.problems.empty();
    return r;
}

// Checks that the bot's time depends on the seed alone. Cells of all rows are compared together,
// so a drawing that changes the bot's race shows up as well as a screen or frame time that does.
std::vector<std::string> BotTimeProblems(const std::vector<RowResult>& results) {
    // Per seed, the first bot time seen; every other cell of that seed must give it again.
    std::map<uint64_t, std::pair<double, std::string>> first;
    std::vector<std::string> problems;
    for (const RowResult& r : results)
        for (const Cell& c : r.cells) {
            double t = c.outcome.botTime;
            // A race that broke has no bot time worth comparing, and must not become the reference
            // for its seed.
            if (c.outcome.status != 0 && c.outcome.status != 1) continue;
            auto [it, fresh] = first.try_emplace(c.seed, t, r.name + " " + CellName(c));
            if (fresh) continue;
            const double t0 = it->second.first;
            // Two missing times agree. One missing and one real time differ, because the
            // difference is NaN and fails the comparison.
            const bool same = (std::isnan(t) && std::isnan(t0)) || std::fabs(t - t0) < 1e-6;
            if (!same)
                problems.push_back(fmt::format("seed {}: the bot took {} s with {} {} but {} s with {}",
                                               c.seed, Time(t), r.name, CellName(c), Time(t0),
                                               it->second.second));
        }
    return problems;
}

std::string FormatRow(int level, const RowResult& r) {
    int won = 0;
    for (const Cell& c : r.cells) won += c.outcome.won();
    // Winning 2 of 3 cells reads "wins 2/3"; the plain words are kept for rows whose cells all
    // agree.
    std::string outcome = won == static_cast<int>(r.cells.size()) ? "wins"
                          : won == 0                              ? "loses"
                                     : fmt::format("wins {}/{}", won, r.cells.size());
    return fmt::format("level {:>2} {:<22} {:<9} margin {:+.2f}..{:+.2f} s  you {:.2f}..{:.2f} s  {} cells{}",
                       level, r.name, outcome, r.minMargin, r.maxMargin, r.minPlayerTime, r.maxPlayerTime,
                       r.cells.size(), r.ok ? "" : fmt::format("  ({} unexpected)", r.problems.size()));
}

}  // namespace levelcheck

// ---- Generated levels ----

namespace levelcheck {

namespace {

// Makes a row from plan text. `file` is only the name that parse errors carry; nothing is read
// from disk here.
Row PlanRow(const std::string& name, const std::string& text, const std::string& file, bool wins) {
    std::string err;
    std::optional<RacePlan> plan = RacePlan::Parse(text, file, err);
    // The generator writes these texts; one it cannot parse is a fault of this build.
    if (!plan) throw std::logic_error(file + ": " + err);
    return Row{name, std::move(*plan), wins};
}

}  // namespace

// The drawings a generated level is judged by: its own plan must win, while drawing nothing must
// lose. The plan comes first because ProveGenerated stops at the first failing row, so a level
// that cannot be won costs no further races.
std::vector<Row> GeneratedRows(int level, uint32_t seed) {
    const LevelDesign design = LevelGenerator::Design(level, seed);
    std::vector<Row> rows;
    rows.push_back(
        PlanRow("plan", LevelGenerator::PlanText(design), fmt::format("generated level {}", level), true));
    rows.push_back(PlanRow("none", "start 0.50\n", "no drawing", false));
    // The first-instinct line has to lose only on levels of four sections or more; shorter ones
    // get two rows.
    if (design.sections.size() >= 4)
        rows.push_back(PlanRow("instinct", LevelGenerator::InstinctPlanText(), "first-instinct line", false));
    return rows;
}

// Compares player and bot times between cells with the same seed, inside one row, since different
// drawings rightly give different player times. It is true when there is nothing to compare, as
// for a proof without rows.
bool Proof::Invariant() const {
    for (const RowResult& r : rows) {
        std::map<uint64_t, std::pair<double, double>> first;
        for (const Cell& c : r.cells) {
            auto [it, fresh] = first.try_emplace(c.seed, c.outcome.playerTime, c.outcome.botTime);
            if (fresh) continue;
            auto same = [](double a, double b) {
                return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-9;
            };
            if (!same(it->second.first, c.outcome.playerTime) || !same(it->second.second, c.outcome.botTime))
                return false;
        }
    }
    return true;
}

// Goes from cheap to costly: the race model's forecast first, then the rows, then the bot's times
// across them. The first failure sets `why` and returns, so `rows` may be incomplete; `passed` is
// set only at the end.
Proof ProveGenerated(int level, uint32_t seed, const Grid& grid, const std::string& assetsDir) {
    Proof p;
    p.level = level;
    p.seed = seed;
    const LevelDesign design = LevelGenerator::Design(level, seed);
    if (!design.forecast.ok) {
        p.why = "rejected by the generator's race model: " + design.forecast.problem;
        return p;
    }
    for (const Row& row : GeneratedRows(level, seed)) {
        RowResult r = CheckRow(level, row, grid, assetsDir, kWinningMargin, seed);
        if (row.wins) p.smallestMargin = r.minMargin;
        // Kept apart because `r` is moved into the proof before the result is needed.
        const bool ok = r.ok;
        if (!ok && p.why.empty()) p.why = row.name + ": " + r.problems.front();
        p.rows.push_back(std::move(r));
        if (!ok) return p;
    }
    // Needs the finished rows, as it compares cells across them.
    std::vector<std::string> bot = BotTimeProblems(p.rows);
    if (!bot.empty()) {
        p.why = bot.front();
        return p;
    }
    p.passed = true;
    return p;
}

// Returns the proof of the first seed that passes, or of the last one tried when none does, so the
// caller has a reason to show.
Proof FindGeneratedSeed(int level, const Grid& grid, int maxSeeds, const std::string& assetsDir,
                        std::vector<uint32_t>* tried) {
    // The order of the seeds and the skipping of those the model rejects are GeneratedLevels'.
    Proof last;
    std::vector<uint32_t> looked;
    GeneratedLevels::FindSeed(
        level,
        [&](uint32_t seed) {
            // The whole proof is kept outside the callback, which can hand back only yes or no.
            last = ProveGenerated(level, seed, grid, assetsDir);
            return last.passed;
        },
        maxSeeds, &looked);
    // Every seed rejected before a race: the last one's proof says why.
    if (!last.seed && !looked.empty()) last = ProveGenerated(level, looked.back(), grid, assetsDir);
    if (tried) *tried = looked;
    return last;
}

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Flushing before the test brings out write errors that buffering would hide, such as a full
    // disk.
    return static_cast<bool>(out.flush());
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        if (static_cast<unsigned char>(ch) < 0x20) {
            out += fmt::format("\\u{:04x}", static_cast<int>(ch));
            continue;
        }
        out += ch;
    }
    return out + "\"";
}

}  // namespace

// Exit status: 0 when the proof passed, 1 when it failed, 2 when the grid name, the assets or an
// output file stopped the command.
int RunCheckLevel(const CheckLevelOptions& o) {
    Grid grid;
    if (!Grid::Named(o.grid, grid)) {
        fmt::print(stderr, "deepline check-level: '{}' is no grid (full, table, seeds or cross)\n", o.grid);
        return 2;
    }
    const std::string assets = o.assetsDir.empty() ? SourceAssets() : o.assetsDir;
    // The table is read through an engine of these assets.
    uint32_t seed = o.seed;
    if (!seed && !o.findSeed) {
        engine::EngineOptions opts;
        opts.assetsDir = assets;
        opts.settingsPath = ":memory:";
        engine::Engine eng(opts);
        // Forgotten before, so the seed comes from these assets and not from a table read earlier,
        // and again after, so later lookups do not reuse this one.
        GeneratedLevels::ForgetTable();
        seed = GeneratedLevels::SeedFor(o.level);
        GeneratedLevels::ForgetTable();
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<uint32_t> tried;
    Proof proof = o.findSeed ? FindGeneratedSeed(o.level, grid, o.maxSeeds, assets, &tried)
                             : ProveGenerated(o.level, seed, grid, assets);
    if (!o.findSeed) tried.push_back(seed);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // When a search found nothing, this is the last seed looked at; the summary and the files
    // written below then describe that failed design.
    const LevelDesign design = LevelGenerator::Design(o.level, proof.seed);
    // The level's fingerprint and template are painted in the palettes of these assets.
    engine::EngineOptions paletteOpts;
    paletteOpts.assetsDir = assets;
    paletteOpts.settingsPath = ":memory:";
    engine::Engine paletteEngine(paletteOpts);
    uint32_t fingerprint = 0;
    std::string templateText;
    try {
        // Done before anything is reported, so an asset error ends with status 2 and no result on
        // stdout.
        fingerprint = GeneratedLevels::Fingerprint(design);
        if (!o.templateOut.empty()) templateText = GeneratedLevelTemplate::Text(design, 1) + "\n";
    } catch (const engine::AssetError& e) {
        fmt::print(stderr, "deepline check-level: {}\n", e.what());
        return 2;
    }
    // One line for programs to read. The seed is 0 unless the proof passed, and the device prover
    // below searches this text for "passed" and "seed", so their spelling and spacing must stay in
    // step with it.
    if (o.json) {
        fmt::print(
            "{{\"level\": {}, \"passed\": {}, \"seed\": {}, \"fingerprint\": \"{:08x}\", \"generator\": {}, "
            "\"grid\": {}, \"cells\": {}, \"invariant\": {}, \"smallestMargin\": {:.3f}, \"seconds\": "
            "{:.2f}, "
            "\"tried\": {}, \"why\": {}}}\n",
            o.level, proof.passed ? "true" : "false", proof.passed ? proof.seed : 0, fingerprint,
            LevelGenerator::kVersion, JsonString(o.grid), grid.cells(), proof.Invariant() ? "true" : "false",
            proof.smallestMargin, seconds, tried.size(), JsonString(proof.why));
    } else {
        for (const RowResult& r : proof.rows) {
            fmt::print("{}\n", FormatRow(o.level, r));
            if (!o.quiet)
                for (const std::string& problem : r.problems) fmt::print("    {}\n", problem);
        }
        fmt::print(
            "level {} seed {}: {} over the {} grid ({} cells a row){}; the race {} on the screen and the "
            "frame times\n",
            o.level, proof.seed, proof.passed ? "PASSED" : "failed", o.grid, grid.cells(),
            proof.passed ? fmt::format(", smallest winning margin {:+.2f} s", proof.smallestMargin)
                         : ": " + proof.why,
            proof.Invariant() ? "did not depend" : "DEPENDED");
        if (!o.quiet) fmt::print("{}", LevelGenerator::Summary(design));
    }
    // Written for a failed proof too. A file that cannot be written turns the status into 2, even
    // after a pass was printed.
    if (!o.planOut.empty() && !WriteText(o.planOut, LevelGenerator::PlanText(design))) {
        fmt::print(stderr, "deepline check-level: cannot write {}\n", o.planOut);
        return 2;
    }
    if (!o.templateOut.empty() && !WriteText(o.templateOut, templateText)) {
        fmt::print(stderr, "deepline check-level: cannot write {}\n", o.templateOut);
        return 2;
    }
    return proof.passed ? 0 : 1;
}

#ifndef __EMSCRIPTEN__
namespace {

// The proofs under way, shared with their helper threads. Never destroyed: a helper thread may
// still be waiting for its child when the game exits, which ends the children first.
struct DeviceProofs {
    std::mutex mutex;
    std::map<int, uint32_t> found;  // level -> seed (0: none passed)
    std::vector<pid_t> children;
};

// Created on first use and left allocated on purpose, so the mutex outlives static destruction.
DeviceProofs& Proofs() {
    static DeviceProofs* p = new DeviceProofs;
    return *p;
}

// A proof still running when the game ends is of no use to anyone.
void EndProofs() {
    std::lock_guard<std::mutex> lock(Proofs().mutex);
    for (pid_t p : Proofs().children) kill(p, SIGTERM);
}

}  // namespace
#endif

// Gives GeneratedLevels a way to search for a seed in a separate process while the game goes on.
// The web build installs nothing.
void InstallDeviceProver(const std::string& assetsDir) {
#ifdef __EMSCRIPTEN__
    (void)assetsDir;
#else
    // A static initialiser runs once, so calling this function again does not register the exit
    // handler twice.
    static const bool atExit = (std::atexit(EndProofs), true);
    (void)atExit;
    GeneratedLevels::Prover prover;
    prover.start = [assetsDir](int level) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Made before the fork, so the child has no need to allocate memory between fork and exec.
        const std::string levelText = std::to_string(level);
        pid_t pid = fork();
        if (pid == 0) {
            // The child: low priority, its answer on the pipe, nothing else on the console.
            if (nice(10) == -1) {
            }
            // What the command prints now goes into the pipe. Both original descriptors can then
            // be closed, since stdout keeps the write end open.
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            // Starts the running program again as a seed search with JSON output. The null pointer
            // ends the argument list and needs its cast because the call is variadic.
            execl("/proc/self/exe", "deepline", "check-level", levelText.c_str(), "--find-seed", "--json",
                  "--assets", assetsDir.c_str(), static_cast<char*>(nullptr));
            // Reached only when exec failed. _exit skips the exit handlers inherited from the
            // game, among them EndProofs, which would stop the other proofs. The helper thread
            // reads status 127 as not passed.
            _exit(127);
        }
        // The parent must drop its write end, or the helper's read would not see the end of the
        // output when the child exits.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            return;
        }
        engine::Log::Info("proving generated level {} in the background (process {})", level, pid);
        {
            std::lock_guard<std::mutex> lock(Proofs().mutex);
            // Recorded before the helper thread starts, so the pid is there when that thread
            // removes it.
            Proofs().children.push_back(pid);
        }
        // Reads to the end before waiting for the child: one blocked on a full pipe would not
        // exit. Everything is captured by value because the thread is detached and outlives this
        // call.
        std::thread([level, pid, fd = fds[0]] {
            std::string text;
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
            close(fd);
            int status = 0;
            waitpid(pid, &status, 0);
            uint32_t seed = 0;
            // The 8 added below is the length of the searched text, so the number starts right
            // after it; strtoul stops at the comma, and "seed": 42, gives 42.
            const size_t at = text.rfind("\"seed\": ");
            const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                                text.find("\"passed\": true") != std::string::npos;
            if (passed && at != std::string::npos)
                seed = static_cast<uint32_t>(std::strtoul(text.c_str() + at + 8, nullptr, 10));
            std::lock_guard<std::mutex> lock(Proofs().mutex);
            // A failed search is stored as 0, in place of any earlier answer for the level.
            Proofs().found[level] = seed;
            auto& c = Proofs().children;
            c.erase(std::remove(c.begin(), c.end(), pid), c.end());
        }).detach();
    };
    // Returns at once. 0 covers a level not asked for, a search still running and one that found
    // nothing; the caller cannot tell them apart.
    prover.result = [](int level) -> uint32_t {
        std::lock_guard<std::mutex> lock(Proofs().mutex);
        auto it = Proofs().found.find(level);
        return it == Proofs().found.end() ? 0 : it->second;
    };
    GeneratedLevels::SetProver(std::move(prover));
#endif
}

}  // namespace levelcheck
