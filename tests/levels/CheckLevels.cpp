// check_levels: plays the level table (tests/plans/outcomes.txt) through the level checker
// (app/LevelCheck.h) and fails when a cell does not give its row's outcome, when a winning plan
// wins by less than 0.3 s, when the bot's time for a seed depends on the plan, the screen or
// the frame times, or when a level has no row for its shipped plan, for "none" and for a bad
// drawing.
//
//   check_levels [--level N]... [--grid full|cross|seeds|one] [--size I] [--plan NAME]... [--table FILE]
//                [--verbose]
//
// The grids: full, cross, table and seeds (Grid::Full, CrossSection, Table, Seeds: 540 x 960 at
// 1/60 s, seeds 1 to 3) and one (that screen and frame time, seed 1), the last two for quick looks.
// --size I keeps only the grid's I-th screen (0-based), so the full grid can be split into
// parallel runs. Prints one line per row and level, then "N passed, M failed" over the rows.
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/LevelCheck.h"
#include "engine/core/Log.h"
#include "game/GameTypes.h"

namespace fs = std::filesystem;

namespace {

struct TableRow {
    std::string name;
    // per level: 'W' wins, '-' loses, '~' a close race whose outcome depends on the seed (the
    // bot's last drill), '.' not played
    std::vector<char> outcomes;
};

// "win" is the level's shipped plan, "win-early" / "win-late" the same with every redraw 1 s
// earlier / later (tests/plans/shifted), "win-a" / "win-b" the same drawn with other strokes
// (tests/plans/alt); other names are plans under tests/plans.
std::string PlanPath(const std::string& name, int level) {
    if (name == "win")
        return levelcheck::SourceAssets() + "/Plans/Level" + std::to_string(level - 1) + ".plan";
    if (name == "win-early" || name == "win-late")
        return std::string(DEEPLINE_TEST_PLANS) + "/shifted/Level" + std::to_string(level - 1) +
               (name == "win-early" ? "-early" : "-late") + ".plan";
    if (name == "win-a" || name == "win-b")
        return std::string(DEEPLINE_TEST_PLANS) + "/alt/Level" + std::to_string(level - 1) + name.substr(3) +
               ".plan";
    return std::string(DEEPLINE_TEST_PLANS) + "/" + name + ".plan";
}

bool ReadTable(const std::string& path, std::vector<TableRow>& rows, int& levels, std::string& err) {
    std::ifstream f(path);
    if (!f) {
        err = path + ": cannot read the table";
        return false;
    }
    std::string line;
    int lineNo = 0;
    levels = -1;
    while (std::getline(f, line)) {
        ++lineNo;
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        TableRow r;
        if (!(in >> r.name)) continue;
        std::string cell;
        while (in >> cell) {
            if (cell.size() != 1 || !std::strchr("W-~.", cell[0])) {
                err = fmt::format("{}:{}: '{}' is not W, -, ~ or .", path, lineNo, cell);
                return false;
            }
            r.outcomes.push_back(cell[0]);
        }
        if (levels < 0) levels = static_cast<int>(r.outcomes.size());
        if (static_cast<int>(r.outcomes.size()) != levels) {
            err = fmt::format("{}:{}: {} outcomes, the first row has {}", path, lineNo, r.outcomes.size(),
                              levels);
            return false;
        }
        rows.push_back(std::move(r));
    }
    return true;
}

int CountTemplates() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(levelcheck::SourceAssets() + "/Resources/Prefabs/Levels"))
        if (e.path().extension() == ".json") ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    std::set<std::string> only;
    std::string gridName = "cross", table = std::string(DEEPLINE_TEST_PLANS) + "/outcomes.txt";
    int sizeIndex = -1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                fmt::print(stderr, "check_levels: {} needs a value\n", a);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--level")
            levels.push_back(std::atoi(value().c_str()));
        else if (a == "--grid")
            gridName = value();
        else if (a == "--size")
            sizeIndex = std::atoi(value().c_str());
        else if (a == "--plan")
            only.insert(value());
        else if (a == "--table")
            table = value();
        else if (a == "--verbose")
            verbose = true;
        else {
            fmt::print(stderr, "check_levels: unknown argument '{}'\n", a);
            return 2;
        }
    }
    levelcheck::Grid grid;
    if (gridName == "one") {
        grid = levelcheck::Grid::Seeds();
        grid.seeds = {1};
    } else if (!levelcheck::Grid::Named(gridName, grid)) {
        fmt::print(stderr, "check_levels: no grid '{}' (full, table, seeds, cross, one)\n", gridName);
        return 2;
    }
    if (sizeIndex >= 0) {
        if (sizeIndex >= static_cast<int>(grid.sizes.size())) {
            fmt::print(stderr, "check_levels: the grid has {} sizes\n", grid.sizes.size());
            return 2;
        }
        grid.sizes = {grid.sizes[static_cast<size_t>(sizeIndex)]};
    }

    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    RegisterGameTypes();
    std::vector<TableRow> rows;
    int tableLevels = 0;
    std::string err;
    if (!ReadTable(table, rows, tableLevels, err)) {
        fmt::print(stderr, "check_levels: {}\n", err);
        return 2;
    }
    int passed = 0, failed = 0;
    // The table covers every level template, each with its shipped plan, "none" and a bad drawing.
    const int templates = CountTemplates();
    if (tableLevels != templates) {
        fmt::print("FAIL: the table has {} levels, the game {}\n", tableLevels, templates);
        ++failed;
    }
    if (levels.empty())
        for (int l = 1; l <= tableLevels; ++l) levels.push_back(l);
    for (int level : levels) {
        if (level < 1 || level > tableLevels) {
            fmt::print(stderr, "check_levels: no level {} in the table\n", level);
            return 2;
        }
        bool win = false, none = false, bad = false;
        for (const TableRow& r : rows) {
            char o = r.outcomes[static_cast<size_t>(level - 1)];
            win |= r.name == "win" && o == 'W';
            none |= r.name == "none" && o == '-';
            bad |= r.name != "none" && r.name.rfind("generic/", 0) != 0 && r.name.rfind("win", 0) != 0 &&
                   o == '-';
        }
        if (!win || !none || !bad) {
            fmt::print("FAIL: level {} needs rows 'win' (W), 'none' (-) and a bad drawing (-)\n", level);
            ++failed;
        }
        std::vector<levelcheck::RowResult> results;
        for (const TableRow& r : rows) {
            char o = r.outcomes[static_cast<size_t>(level - 1)];
            if (o == '.' || o == '~' || (!only.empty() && !only.count(r.name))) continue;
            levelcheck::Row row;
            row.name = r.name;
            row.wins = o == 'W';
            std::string path = PlanPath(r.name, level);
            std::optional<RacePlan> plan = RacePlan::Load(path, err);
            if (!plan) {
                fmt::print("FAIL: {}\n", err);
                ++failed;
                continue;
            }
            row.plan = std::move(*plan);
            // The level's own plan, shifted or redrawn, wins by the 0.3 s a shipped plan must;
            // any other row only needs its outcome.
            const double margin = r.name.rfind("win", 0) == 0 ? levelcheck::kWinningMargin : 1e-9;
            levelcheck::RowResult result = levelcheck::CheckRow(level, row, grid, {}, margin);
            fmt::print("{} {}\n", result.ok ? "ok  " : "FAIL", levelcheck::FormatRow(level, result));
            for (size_t i = 0; i < result.problems.size() && (verbose || i < 4); ++i)
                fmt::print("       {}\n", result.problems[i]);
            (result.ok ? passed : failed) += 1;
            std::fflush(stdout);
            results.push_back(std::move(result));
        }
        std::vector<std::string> bot = levelcheck::BotTimeProblems(results);
        if (!bot.empty()) {
            fmt::print("FAIL level {}: the bot's time depends on more than the seed\n", level);
            for (size_t i = 0; i < bot.size() && (verbose || i < 4); ++i) fmt::print("       {}\n", bot[i]);
            ++failed;
        }
    }
    fmt::print("{} passed, {} failed\n", passed, failed);
    return failed ? 1 : 0;
}
