#pragma once
// The engine's log, on spdlog. Tests attach a capturing sink.
#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(const std::string& message);
    static void Error(const std::string& message);
    // Formatted lines are only formatted when their level is logged.
    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... args) {
        if (Enabled(LogLevel::Info)) Info(fmt::format(f, std::forward<A>(args)...));
    }
    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... args) {
        Error(fmt::format(f, std::forward<A>(args)...));
    }
    static spdlog::logger& logger();
    // Whether lines of `level` reach the log at all (the logger's own level).
    static bool Enabled(LogLevel level);
    // Log to the console or not (tests keep it quiet; errors still reach captures).
    static void SetConsole(bool on);
    // The least level the console shows (captures and other sinks still get every line).
    static void SetConsoleLevel(LogLevel least);
};

// While alive, every line logged is also kept here.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> texts(LogLevel level) const;
    bool Contains(const std::string& fragment) const;
    size_t Count(const std::string& fragment) const;
    void Clear();

private:
    struct Sink;
    std::shared_ptr<Sink> m_sink;
};

}  // namespace engine
