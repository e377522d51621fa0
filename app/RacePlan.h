#pragma once
// A race plan: what a scripted player does in one race, read from a small text file.
//
//   # comment (also after a line's content)
//   stroke 0.2: 840,260 240,260     draw a stroke at 0.2 s: press at the first point, one point
//                                   every 1/60 s, release 1/60 s after the last
//   start 0.6                       tap START at 0.6 s
//   stroke 9.5: 560,260 500,260     redraw during the race
//
// Times are seconds of game time since the level appeared, given in file order (never
// decreasing), played on the race's fixed-step clock (Autoplay.h). Points are x,y in the drawing panel's
// pixels of the 1080 x 1920 reference screen, from the panel's bottom-left corner. Exactly one start line;
// strokes are optional (a plan of only "start" races without a drill). An action never begins before the one
// before it has ended.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

struct RacePlan {
    struct Action {
        enum class Kind { Stroke, Start };
        Kind kind = Kind::Stroke;
        double time = 0;
        int line = 0;                      // line number in the file, from 1
        std::vector<engine::Vec2> points;  // strokes only
    };

    std::string file;             // the name used in error messages
    std::vector<Action> actions;  // in file order

    // Reads a plan; on failure returns nothing and sets `error` to "<file>:<line>: <problem>".
    static std::optional<RacePlan> Parse(const std::string& text, const std::string& file,
                                         std::string& error);
    static std::optional<RacePlan> Load(const std::string& path, std::string& error);

    // "<file>:<line>: <problem>" for an action of this plan.
    std::string ErrorAt(const Action& a, const std::string& problem) const;
};
