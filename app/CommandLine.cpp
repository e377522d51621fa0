/*
 * Turns the argument vector into a filled CommandLine, or into an exit status when the program
 * should stop at once. Parse declares the options, lets CLI11 split the arguments, then runs the
 * numeric options that were given through the Read functions, and last derives the settings that
 * depend on several options. Each Read function returns nothing on success and the reason on
 * failure, and writes its output only on success, so a refused value leaves the default in place.
 * Text and flag options are bound straight to the result's fields; numbers wait in local strings
 * until they are checked.
 */
#include "CommandLine.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <climits>
#include <cmath>

#include "ComponentList.h"
#include "Version.h"
#include "engine/compat/FromChars.h"
#include "engine/settings/SettingsStore.h"

namespace {

constexpr const char* kTryHelp = "Try 'deepline --help'.";

// A whole decimal number taking up all of `text`, from `least` to `most`: nothing, or why not
// (`below` for a number under the range, `above` for one over it, however far).
std::optional<std::string> ReadWhole(const std::string& text, long long least, long long most, int& out,
                                     const std::string& below, const std::string& above) {
    // from_chars would refuse empty text as well; testing it first gives the user a message that
    // says the value was empty.
    if (text.empty()) return std::string("an empty value, not a whole number");
    long long v = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Syntax is judged before range: from_chars stops at the first character that is not part of
    // the number, so "12abc" and "1.5" fail here because the end is not reached. A leading plus
    // sign or space is refused too, since from_chars accepts neither.
    if (err == std::errc::invalid_argument || end != text.data() + text.size())
        return std::string("not a whole number");
    // A number too big even for long long leaves v unset, so its sign has to come from the text:
    // twenty nines give `above`, the same with a minus in front gives `below`.
    if (err == std::errc::result_out_of_range) return text[0] == '-' ? below : above;
    if (v < least) return below;
    if (v > most) return above;
    // The narrowing loses nothing as long as `most` and `least` fit in an int, which a new caller
    // must keep to.
    out = static_cast<int>(v);
    return std::nullopt;
}

}  // namespace

// Reads the exponent range J of the headless frame times. At the limit of 4 a frame lasts between
// dt / 54.6 and dt * 54.6, so with dt at 1/60 s the longest is about 0.91 s; 0 is allowed and
// keeps the frames at dt.
std::optional<std::string> CommandLine::ReadJitter(const std::string& text, float& out) {
    float v = 0;
    auto [end, err] = engine::compat::FromChars(text.data(), text.data() + text.size(), v);
    // The finite test must come before the range test: NaN compares false with both bounds and
    // would pass as a jitter.
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::string("not a number");
    if (v < 0 || v > 4) return std::string("the jitter must be from 0 to 4");
    out = v;
    return std::nullopt;
}

// Reads the fixed frame time. Zero has to be refused because a headless autoplay divides the
// longest race time by dt to get its frame limit.
std::optional<std::string> CommandLine::ReadDt(const std::string& text, float& out) {
    float v = 0;
    auto [end, err] = engine::compat::FromChars(text.data(), text.data() + text.size(), v);
    // Unlike ReadJitter, an out-of-range result is let through here, so that a well-formed number
    // too large or too small for a float gets the range message below and not "not a number".
    if (text.empty() || err == std::errc::invalid_argument || end != text.data() + text.size())
        return std::string("not a number of seconds");
    // Catches "inf" and "nan", which parse without an error; NaN would also slip past the
    // comparisons that follow.
    if (err == std::errc() && !std::isfinite(v)) return std::string("not a finite number of seconds");
    if (err != std::errc() || v <= 0 || v > kMaxDt)
        return std::string("the frame time must be more than 0 and at most 1/3 s");
    out = v;
    return std::nullopt;
}

// Shared by level numbers, frame counts and the seed limit, which all start at 1: "0" and "-3"
// give the first message, 2147483648 the second.
std::optional<std::string> CommandLine::ReadCount(const std::string& text, int& out) {
    return ReadWhole(text, 1, INT_MAX, out, "must be at least 1",
                     fmt::format("out of range (at most {})", INT_MAX));
}

std::optional<std::string> CommandLine::ReadSide(const std::string& text, int& out) {
    // One message serves both ends, as it names the whole range.
    std::string range = fmt::format("must be from 1 to {} pixels", kMaxScreenSide);
    return ReadWhole(text, 1, kMaxScreenSide, out, range, range);
}

std::optional<std::string> CommandLine::ReadSeed(const std::string& text, uint64_t& out) {
    // An unsigned from_chars does not take a minus sign, so "-5" would otherwise be reported as no
    // number at all.
    if (!text.empty() && text[0] == '-') return std::string("a seed is a whole number from 0, not negative");
    uint64_t v = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || err == std::errc::invalid_argument || end != text.data() + text.size())
        return std::string("not a whole number");
    // The largest seed is 18446744073709551615; one more lands here. Zero is a valid seed and
    // means the clock.
    if (err == std::errc::result_out_of_range) return std::string("does not fit in 64 bits");
    out = v;
    return std::nullopt;
}

// Returns nothing when the program should go on with `c`, else the exit status to end with, its
// message already printed. On a failure `c` may be partly filled, since CLI11 writes the bound
// fields before the numbers are checked.
std::optional<int> CommandLine::Parse(int argc, const char* const* argv, CommandLine& c) {
    CLI::App app{"Deepline: two drill vehicles race down through diggable ground."};
    // Numbers are taken as text and read by the checks above, so that every message is ours.
    std::string seed, level, frames, dt, width, height, previewFrames;
    // A flag given twice counts with its last value, as in other command-line programs.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--assets", c.assets, "Folder holding Scenes/ and Resources/");
    app.add_option("--scene", c.game.scene, "Scene to load")->capture_default_str();
    // Used for the help text alone; c.settings is not given this path here.
    std::string defaultSettings = engine::SettingsStore::DefaultPath();
    app.add_option(
        "--settings", c.settings,
        "Settings file (default: " +
            (defaultSettings.empty() ? std::string("none, there is no home folder") : defaultSettings) +
            "; :memory: keeps nothing)");
    CLI::Option* seedOpt = app.add_option("--seed", seed, "Seed of the random generator (0: from the clock)");
    // Without this option c.game.level keeps its default below 1, which makes the app play the
    // stored level.
    CLI::Option* levelOpt =
        app.add_option("--level", level, "Level to play, counted as on the screen (1 is the first)");
    app.add_flag("--headless", c.game.headless, "Run without a window");
    app.add_flag("--autoplay", c.game.autoplay,
                 "Play the level's race plan (or --plan), print both finish times; status 0 won, 1 lost");
    app.add_option("--plan", c.planFile, "Race plan file for --autoplay (implies --autoplay)");
    app.add_flag("--quiet", c.quiet, "Show only errors of the log on the console");
    app.add_flag("--verbose", c.verbose,
                 "Show the log's information lines on the console too (over --quiet)");
    app.set_version_flag("--version", DeeplineVersionText(), "Print the version and exit");
    CLI::Option* framesOpt =
        app.add_option("--frames", frames,
                       "Frames to run (headless; in a window: stop after them; default 600, and with "
                       "--autoplay until a second after the result)");
    CLI::Option* dtOpt =
        app.add_option("--dt", dt, "Fixed frame time in seconds when headless, in (0, 1/3] (default 1/60)");
    std::string dtJitter;
    CLI::Option* dtJitterOpt =
        app.add_option("--dt-jitter", dtJitter,
                       "Headless frame times jitter: dt * e^(J*u), u in [-1, 1] (0 to 4; default 0: fixed)");
    CLI::Option* widthOpt = app.add_option("--width", width, "Window width (default 540)");
    CLI::Option* heightOpt = app.add_option("--height", height, "Window height (default 960)");
    app.add_flag("--fullscreen", c.game.fullscreen, "Open the window full screen");
    app.add_option("--screenshot", c.game.screenshot,
                   "Write a PNG of the last frame (after --frames frames)");
    bool listComponents = false;
    app.add_flag("--list-components", listComponents,
                 "Print the components a level file can use, with their fields, types and defaults");
    CLI::App* preview = app.add_subcommand("preview", "Render a template or scene in edit mode to a PNG");
    preview->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    preview->fallthrough();  // --assets, --width, ... may follow the subcommand
    preview->add_option("target", c.previewTarget, "Template (Prefabs/Levels/Level2) or scene name")
        ->required();
    preview->add_option("--out", c.previewOut, "PNG file to write")->required();
    // The subcommand has a --frames of its own, separate from the main one: after "preview" the
    // flag sets the edit-mode frames, before it the game's frames.
    CLI::Option* previewFramesOpt =
        preview->add_option("--frames", previewFrames, "Edit-mode frames before the picture (default 60)");

    CLI::App* checkLevel = app.add_subcommand(
        "check-level", "Prove a generated level: its plan wins, no drawing and the first-instinct line lose");
    checkLevel->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    checkLevel->fallthrough();  // --assets may follow the subcommand
    std::string checkNumber, checkSeed, checkMaxSeeds;
    checkLevel
        ->add_option("level", checkNumber, "Level as the screen counts it (13 is the first generated one)")
        ->required();
    CLI::Option* checkSeedOpt = checkLevel->add_option("--level-seed", checkSeed,
                                                       "Lay the level out with this seed (default: its own)");
    checkLevel->add_flag("--find-seed", c.check.findSeed,
                         "Try seeds 1, 2, 3, ... and stop at the first that passes");
    CLI::Option* checkMaxSeedsOpt = checkLevel->add_option(
        "--max-seeds", checkMaxSeeds, "With --find-seed: give up after this many (default 64)");
    checkLevel
        ->add_option("--grid", c.check.grid,
                     "full (4 screens x 5 frame schedules x 3 seeds), table (what the shipped table is "
                     "proven on), seeds or cross")
        ->capture_default_str();
    checkLevel->add_flag("--json", c.check.json,
                         "Print one JSON line with the verdict (for tools/make_generated_levels.py)");
    checkLevel->add_option("--plan-out", c.check.planOut, "Write the level's plan to this file");
    checkLevel->add_option("--template-out", c.check.templateOut,
                           "Write the level as a template (a hand-made level's JSON) to this file");

    // Reports a mistake on the command line; every refusal in Parse goes through it, so they share
    // one form and one status.
    auto usage = [](const std::string& message) {
        fmt::print(stderr, "deepline: {}\n{}\n", message, kTryHelp);
        return CommandLine::kUsageStatus;
    };
    // CLI11 signals help and version by throwing as well. These types and ExtrasError derive from
    // ParseError, so their handlers must stand before the general one, or asking for help would be
    // reported as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ExtrasError& e) {
        // "The following arguments were not expected: --a --b": the first is named.
        std::string what = e.what();
        // With the message above, the text after the colon is "--a --b" and is cut at the space to
        // "--a", reported as an unrecognized option because of its dash. A word without one, such
        // as "foo", is an unexpected argument.
        size_t colon = what.rfind(": ");
        std::string first = colon == std::string::npos ? what : what.substr(colon + 2);
        first = first.substr(0, first.find(' '));
        return usage(first.rfind('-', 0) == 0 ? fmt::format("unrecognized option '{}'", first)
                                              : fmt::format("unexpected argument '{}'", first));
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        // CLI11 says "--dt: 1 required TEXT missing": a flag given without its value.
        if (auto colon = what.find(": 1 required"); colon != std::string::npos)
            return usage(fmt::format("option '{}' requires a value", what.substr(0, colon)));
        return usage(what);
    }

    // Ties an option to its text and its reader. The text is held by reference, so the local
    // strings must outlive the table.
    struct Check {
        const CLI::Option* option;
        const char* flag;
        const std::string& text;
        std::function<std::optional<std::string>(const std::string&)> read;
    };
    // The order of the rows decides which mistake is named when several values are bad, as the
    // loop stops at the first. A new numeric option needs a row here, or its text is never read.
    const Check checks[] = {
        {seedOpt, "--seed", seed, [&](const std::string& t) { return ReadSeed(t, c.seed); }},
        {levelOpt, "--level", level, [&](const std::string& t) { return ReadCount(t, c.game.level); }},
        {framesOpt, "--frames", frames, [&](const std::string& t) { return ReadCount(t, c.game.frames); }},
        {dtOpt, "--dt", dt, [&](const std::string& t) { return ReadDt(t, c.game.dt); }},
        {dtJitterOpt, "--dt-jitter", dtJitter,
         [&](const std::string& t) { return ReadJitter(t, c.game.dtJitter); }},
        {widthOpt, "--width", width, [&](const std::string& t) { return ReadSide(t, c.game.width); }},
        {heightOpt, "--height", height, [&](const std::string& t) { return ReadSide(t, c.game.height); }},
        {previewFramesOpt, "preview --frames", previewFrames,
         [&](const std::string& t) { return ReadCount(t, c.previewFrames); }},
        {checkMaxSeedsOpt, "check-level --max-seeds", checkMaxSeeds,
         [&](const std::string& t) { return ReadCount(t, c.check.maxSeeds); }},
        {checkSeedOpt, "check-level --level-seed", checkSeed,
         [&](const std::string& t) -> std::optional<std::string> {
             uint64_t v = 0;
             if (auto why = ReadSeed(t, v)) return why;
             // The seed is read in 64 bits and bounded before the cast: 4294967296 is refused
             // here, where a plain cast would wrap it to 0.
             if (v < 1 || v > UINT32_MAX) return fmt::format("a level's seed is from 1 to {}", UINT32_MAX);
             c.check.seed = static_cast<uint32_t>(v);
             return std::nullopt;
         }},
    };
    for (const Check& check : checks) {
        // An option that was not given has empty text, which its reader would refuse; skipping it
        // keeps the default.
        if (check.option->count() == 0) continue;
        if (auto why = check.read(check.text))
            return usage(fmt::format("{} '{}': {}", check.flag, check.text, *why));
    }
    // This comes after the checks, so a bad number beside --list-components is still a usage
    // error.
    if (listComponents) {
        fmt::print("{}", ComponentListMarkdown());
        return 0;
    }
    c.checkLevel = checkLevel->parsed();
    if (c.checkLevel) {
        // The level is a positional argument that exists only with this subcommand, so it is read
        // here and not in the table.
        if (auto why = ReadCount(checkNumber, c.check.level))
            return usage(fmt::format("check-level '{}': {}", checkNumber, *why));
        // The grid is looked up just to refuse an unknown name early; the result is dropped and
        // c.check.grid keeps the name.
        levelcheck::Grid grid;
        if (!levelcheck::Grid::Named(c.check.grid, grid))
            return usage(
                fmt::format("check-level --grid '{}': one of full, table, seeds, cross", c.check.grid));
        // Copied after parsing because --assets and --quiet may stand on either side of the
        // subcommand.
        c.check.assetsDir = c.assets;
        c.check.quiet = c.quiet;
    }
    // The count tells "--frames 600" from the default 600: only when it was given does it stop a
    // window's run or replace an autoplay's run to the result. The preview's own --frames does not
    // count.
    c.game.framesGiven = framesOpt->count() > 0;
    c.preview = preview->parsed();
    if (!c.planFile.empty()) c.game.autoplay = true;
    return std::nullopt;
}
