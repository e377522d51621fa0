#pragma once
// The engine's log, on spdlog. Tests attach a capturing sink.
#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    // Formatted lines are only formatted when their level is logged; an information line is
    // formatted on the stack (a line of a few hundred characters allocates nothing).
    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... args) {
        if (!Enabled(LogLevel::Info)) return;
        fmt::memory_buffer line;
        fmt::format_to(std::back_inserter(line), f, std::forward<A>(args)...);
        InfoLine(std::string_view(line.data(), line.size()));
    }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... args) {
        Warning(fmt::format(f, std::forward<A>(args)...));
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

    // Also writes every line, with its time and level, to `path` (its folder is made). When a
    // line would take the file past `maxBytes`, it is renamed NAME.1.EXT (older ones shift up,
    // the oldest beyond `maxFiles` is dropped) and a new file begun. Replaces a file opened
    // before. False, with `error` set, when the file cannot be opened: the log goes on without it.
    static constexpr size_t kFileBytes = 1 << 20;
    static constexpr size_t kFiles = 3;
    static bool OpenFile(const std::string& path, std::string* error = nullptr, size_t maxBytes = kFileBytes,
                         size_t maxFiles = kFiles);
    // Flushes and closes the log file, if one is open.
    static void CloseFile();

private:
    static void InfoLine(std::string_view message);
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
