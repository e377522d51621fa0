/*
 * Turns the text of a race plan into a list of timed actions, or into one error message that says
 * where the problem lies. Load reads the file under a size cap and passes the text to Parse, which
 * takes it line by line and gives up at the first problem, so a caller never receives half a plan.
 * Parse keeps all its state in local variables, so one call does not affect the next.
 */
#include "RacePlan.h"

#include <fmt/format.h>

#include <cmath>
#include <sstream>

#include "engine/compat/FromChars.h"
#include "engine/core/DataFile.h"

namespace {

// Plans are small; anything larger is not a plan.
constexpr size_t kMaxPlanBytes = 1 << 20;
// A limit for each stroke, not for the whole plan.
constexpr size_t kMaxPoints = 10000;

// Carriage returns count as blanks because getline removes only the newline; a file with CRLF line
// ends therefore parses like one with LF.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A finite decimal number taking up the whole of `s` (no hex floats, no "inf"), in the range
// of T (a point beyond a float's range is no point).
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    T v = 0;
    auto [end, err] = engine::compat::FromChars(s.data(), s.data() + s.size(), v);
    // The end check refuses trailing text: "1.5s" stops at the "s" and fails. `out` is written
    // only on success.
    if (err != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Text from the file as it goes into a message: bytes that are not printable ASCII are written
// \xNN (a binary file is not echoed raw to the terminal), long text cut short.
std::string Shown(const std::string& s) {
    std::string out;
    // The unsigned type keeps bytes from 0x80 up positive, so 0xff prints as \xff. The cut counts
    // input bytes, so 40 escaped ones give 160 characters.
    for (unsigned char c : s.substr(0, 40)) {
        if (c >= 0x20 && c < 0x7f)
            out += static_cast<char>(c);
        else
            out += fmt::format("\\x{:02x}", c);
    }
    if (s.size() > 40) out += "...";
    return out;
}

}  // namespace

std::string RacePlan::ErrorAt(const Action& a, const std::string& problem) const {
    return fmt::format("{}:{}: {}", file, a.line, problem);
}

std::optional<RacePlan> RacePlan::Parse(const std::string& text, const std::string& file,
                                        std::string& error) {
    RacePlan plan;
    plan.file = file;
    // Returning nullopt lets each check set `error` and leave Parse in a single statement.
    auto fail = [&](int line, const std::string& problem) {
        error = fmt::format("{}:{}: {}", file, line, problem);
        return std::nullopt;
    };
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    double lastTime = 0;
    // 0 means no start seen yet, which works because lines count from 1.
    int startLine = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Without a '#', find gives npos and substr keeps the whole line.
        std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        size_t sp = line.find_first_of(" \t");
        std::string word = line.substr(0, sp);
        // substr(npos) would throw, so a lone word gets an empty rest; a bare "start" then fails
        // below as a missing time.
        std::string rest = sp == std::string::npos ? std::string() : Trim(line.substr(sp));
        Action a;
        a.line = lineNo;
        std::string timeText;
        if (word == "start") {
            a.kind = Action::Kind::Start;
            timeText = rest;
            if (startLine)
                return fail(lineNo, fmt::format("a second start (the first is on line {})", startLine));
            startLine = lineNo;
        } else if (word == "stroke") {
            a.kind = Action::Kind::Stroke;
            size_t colon = rest.find(':');
            if (colon == std::string::npos)
                return fail(lineNo, "a stroke is written 'stroke TIME: x,y x,y ...'");
            timeText = Trim(rest.substr(0, colon));
            std::istringstream pts(rest.substr(colon + 1));
            std::string pt;
            // Points are split at blanks, so "840, 260" fails: its first piece, "840,", has no y.
            while (pts >> pt) {
                size_t comma = pt.find(',');
                float x = 0, y = 0;
                if (comma == std::string::npos || !ParseNumber(pt.substr(0, comma), x) ||
                    !ParseNumber(pt.substr(comma + 1), y))
                    return fail(lineNo,
                                fmt::format("'{}' is not a point x,y (two decimal numbers, each within "
                                            "the range of a float)",
                                            Shown(pt)));
                // Tested before adding, so the 10000th point is accepted and the next one refused.
                if (a.points.size() == kMaxPoints)
                    return fail(lineNo, fmt::format("more than {} points in one stroke", kMaxPoints));
                a.points.emplace_back(x, y);
            }
            if (a.points.empty()) return fail(lineNo, "a stroke needs at least one point");
        } else {
            return fail(lineNo,
                        fmt::format("unknown action '{}' (expected 'start' or 'stroke')", Shown(word)));
        }
        if (!ParseNumber(timeText, a.time))
            return fail(lineNo,
                        fmt::format("'{}' is not a time in seconds (a decimal number)", Shown(timeText)));
        if (a.time < 0)
            return fail(lineNo, fmt::format("the time {} lies before the level appeared", timeText));
        // Equal times pass; only a step backwards is refused.
        if (a.time < lastTime)
            return fail(lineNo, fmt::format("the time {} s comes before the {} s of an earlier line",
                                            timeText, lastTime));
        lastTime = a.time;
        plan.actions.push_back(std::move(a));
    }
    if (!startLine) return fail(lineNo == 0 ? 1 : lineNo, "the plan never presses start (add 'start TIME')");
    return plan;
}

std::optional<RacePlan> RacePlan::Load(const std::string& path, std::string& error) {
    std::string text, reason;
    if (engine::DataFile::Read(path, kMaxPlanBytes, text, reason) != engine::DataFile::Status::Ok) {
        error = fmt::format("{}: cannot read the plan file: {}", path, reason);
        return std::nullopt;
    }
    return Parse(text, path, error);
}
