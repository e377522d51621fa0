#include "RacePlan.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Plans are small; anything larger is not a plan.
constexpr size_t kMaxPlanBytes = 1 << 20;
constexpr size_t kMaxPoints = 10000;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A finite decimal number taking up the whole of `s`.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    if (end != begin + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

std::string RacePlan::ErrorAt(const Action& a, const std::string& problem) const {
    return fmt::format("{}:{}: {}", file, a.line, problem);
}

std::optional<RacePlan> RacePlan::Parse(const std::string& text, const std::string& file, std::string& error) {
    RacePlan plan;
    plan.file = file;
    auto fail = [&](int line, const std::string& problem) {
        error = fmt::format("{}:{}: {}", file, line, problem);
        return std::nullopt;
    };
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    double lastTime = 0;
    int startLine = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        size_t sp = line.find_first_of(" \t");
        std::string word = line.substr(0, sp);
        std::string rest = sp == std::string::npos ? std::string() : Trim(line.substr(sp));
        Action a;
        a.line = lineNo;
        std::string timeText;
        if (word == "start") {
            a.kind = Action::Kind::Start;
            timeText = rest;
            if (startLine) return fail(lineNo, fmt::format("a second start (the first is on line {})", startLine));
            startLine = lineNo;
        } else if (word == "stroke") {
            a.kind = Action::Kind::Stroke;
            size_t colon = rest.find(':');
            if (colon == std::string::npos)
                return fail(lineNo, "a stroke is written 'stroke TIME: x,y x,y ...'");
            timeText = Trim(rest.substr(0, colon));
            std::istringstream pts(rest.substr(colon + 1));
            std::string pt;
            while (pts >> pt) {
                size_t comma = pt.find(',');
                double x = 0, y = 0;
                if (comma == std::string::npos || !ParseNumber(pt.substr(0, comma), x) ||
                    !ParseNumber(pt.substr(comma + 1), y))
                    return fail(lineNo, fmt::format("'{}' is not a point x,y", pt));
                if (a.points.size() == kMaxPoints)
                    return fail(lineNo, fmt::format("more than {} points in one stroke", kMaxPoints));
                a.points.emplace_back(static_cast<float>(x), static_cast<float>(y));
            }
            if (a.points.empty()) return fail(lineNo, "a stroke needs at least one point");
        } else {
            return fail(lineNo, fmt::format("unknown action '{}' (expected 'start' or 'stroke')", word));
        }
        if (!ParseNumber(timeText, a.time))
            return fail(lineNo, fmt::format("'{}' is not a time in seconds", timeText));
        if (a.time < 0) return fail(lineNo, fmt::format("the time {} lies before the level appeared", timeText));
        if (a.time < lastTime)
            return fail(lineNo, fmt::format("the time {} s comes before the {} s of an earlier line", timeText,
                                            lastTime));
        lastTime = a.time;
        plan.actions.push_back(std::move(a));
    }
    if (!startLine) return fail(lineNo == 0 ? 1 : lineNo, "the plan never presses start (add 'start TIME')");
    return plan;
}

std::optional<RacePlan> RacePlan::Load(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = fmt::format("{}: cannot read the plan file", path);
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        text.append(buf, static_cast<size_t>(f.gcount()));
        if (text.size() > kMaxPlanBytes) {
            error = fmt::format("{}: larger than {} bytes, not a plan", path, kMaxPlanBytes);
            return std::nullopt;
        }
    }
    return Parse(text, path, error);
}
