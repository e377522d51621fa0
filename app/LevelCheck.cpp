#include "LevelCheck.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "App.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace levelcheck {

// An installed build keeps no path of the source tree: callers there name the assets folder.
std::string SourceAssets() {
#ifdef DEEPLINE_SOURCE_ASSETS
    return DEEPLINE_SOURCE_ASSETS;
#else
    return {};
#endif
}

RaceOutcome PlayRace(const RaceSetup& s) {
    RaceOutcome out;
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
    const Autoplay& a = app.autoplay();
    out.playerTime = a.playerTime();
    out.botTime = a.botTime();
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

Grid Grid::CrossSection() {
    Grid g;
    g.sizes = {{540, 960}, {1170, 2532}};
    g.frames = {{"1/8", 0.125f, 0.0f}, {"jitter", 1.0f / 34.0f, 1.44f}};
    g.seeds = {1};
    return g;
}

namespace {
std::string CellName(const Cell& c) {
    return fmt::format("{}x{} dt {} seed {}", c.size.width, c.size.height, c.frames.name, c.seed);
}
std::string Time(double t) { return std::isnan(t) ? std::string("none") : fmt::format("{:.2f}", t); }
}  // namespace

RowResult CheckRow(int level, const Row& row, const Grid& grid, const std::string& assetsDir, double winningMargin) {
    RowResult r;
    r.name = row.name;
    r.wins = row.wins;
    bool first = true;
    for (const Grid::Size& size : grid.sizes)
        for (const FrameSchedule& frames : grid.frames)
            for (uint64_t seed : grid.seeds) {
                RaceSetup setup;
                setup.level = level;
                setup.plan = row.plan;
                setup.width = size.width;
                setup.height = size.height;
                setup.frames = frames;
                setup.seed = seed;
                setup.assetsDir = assetsDir;
                Cell c{size, frames, seed, PlayRace(setup)};
                const RaceOutcome& o = c.outcome;
                const double m = o.margin();
                if (o.status != 0 && o.status != 1) {
                    r.problems.push_back(fmt::format("{}: status {} {}", CellName(c), o.status, o.error));
                } else if ((o.status == 0) != row.wins) {
                    r.problems.push_back(fmt::format("{}: {} (you {}, bot {}), expected {}", CellName(c),
                                                     o.won() ? "won" : "lost", Time(o.playerTime),
                                                     Time(o.botTime), row.wins ? "a win" : "a loss"));
                } else if (row.wins && !(m >= winningMargin)) {
                    r.problems.push_back(fmt::format("{}: won by {:.2f} s, less than {:.2f} s", CellName(c), m,
                                                     winningMargin));
                }
                if (std::isfinite(m)) {
                    r.minMargin = first ? m : std::min(r.minMargin, m);
                    r.maxMargin = first ? m : std::max(r.maxMargin, m);
                    r.minPlayerTime = first ? o.playerTime : std::min(r.minPlayerTime, o.playerTime);
                    r.maxPlayerTime = first ? o.playerTime : std::max(r.maxPlayerTime, o.playerTime);
                    first = false;
                }
                r.cells.push_back(std::move(c));
            }
    r.ok = r.problems.empty();
    return r;
}

std::vector<std::string> BotTimeProblems(const std::vector<RowResult>& results) {
    // Per seed, the first bot time seen; every other cell of that seed must give it again.
    std::map<uint64_t, std::pair<double, std::string>> first;
    std::vector<std::string> problems;
    for (const RowResult& r : results)
        for (const Cell& c : r.cells) {
            double t = c.outcome.botTime;
            if (c.outcome.status != 0 && c.outcome.status != 1) continue;
            auto [it, fresh] = first.try_emplace(c.seed, t, r.name + " " + CellName(c));
            if (fresh) continue;
            const double t0 = it->second.first;
            const bool same = (std::isnan(t) && std::isnan(t0)) || std::fabs(t - t0) < 1e-6;
            if (!same)
                problems.push_back(fmt::format("seed {}: the bot took {} s with {} {} but {} s with {}", c.seed,
                                               Time(t), r.name, CellName(c), Time(t0), it->second.second));
        }
    return problems;
}

std::string FormatRow(int level, const RowResult& r) {
    int won = 0;
    for (const Cell& c : r.cells) won += c.outcome.won();
    std::string outcome = won == static_cast<int>(r.cells.size()) ? "wins"
                          : won == 0                              ? "loses"
                                                                  : fmt::format("wins {}/{}", won, r.cells.size());
    return fmt::format("level {:>2} {:<22} {:<9} margin {:+.2f}..{:+.2f} s  you {:.2f}..{:.2f} s  {} cells{}", level,
                       r.name, outcome, r.minMargin, r.maxMargin, r.minPlayerTime, r.maxPlayerTime, r.cells.size(),
                       r.ok ? "" : fmt::format("  ({} unexpected)", r.problems.size()));
}

}  // namespace levelcheck
