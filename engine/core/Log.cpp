/*
 * Sends log lines through one shared spdlog logger to stderr, to an optional rotating file and to
 * any live captures. Each destination is a sink in the logger's list: OpenFile and LogCapture add
 * theirs, and CloseFile and the capture's destructor take them out, while the console sink stays
 * and is only filtered by its level. The logger drops anything below info before the sinks see it,
 * so a sink at trace level takes all that is left.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

namespace engine {

namespace {
// Built on first use, so code that logs during static initialisation finds it ready.
std::shared_ptr<spdlog::logger>& Logger() {
    static std::shared_ptr<spdlog::logger> l = [] {
        auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        auto lg = std::make_shared<spdlog::logger>("deepline", sink);
        lg->set_pattern("[%l] %v");
        lg->set_level(spdlog::level::info);
        return lg;
    }();
    return l;
}

// The sink of the open log file, or null when there is none; CloseFile needs it to find the entry
// to remove.
std::shared_ptr<spdlog::sinks::sink>& FileSink() {
    static std::shared_ptr<spdlog::sinks::sink> s;
    return s;
}

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

LogLevel FromSpdlog(spdlog::level::level_enum level) {
    // Critical counts as an error, and trace and debug count as information.
    return level >= spdlog::level::err    ? LogLevel::Error
           : level == spdlog::level::warn ? LogLevel::Warning
                                          : LogLevel::Info;
}
}  // namespace

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<LogLine> lines;
    std::mutex& lock() { return mutex_; }
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The text is copied because the message only views its buffer. The base class holds its
        // mutex during this call, the same one lock() hands to readers.
        lines.push_back({FromSpdlog(msg.level), std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
};

spdlog::logger& Log::logger() {
    return *Logger();
}
void Log::Info(const std::string& m) {
    Logger()->info(m);
}
void Log::InfoLine(std::string_view m) {
    Logger()->info(m);
}
void Log::Warning(const std::string& m) {
    Logger()->warn(m);
}
void Log::Error(const std::string& m) {
    Logger()->error(m);
}

void Log::SetConsole(bool on) {
    auto& sinks = Logger()->sinks();
    // SetConsoleLevel sets this same sink level, so the later call wins: switching the console on
    // also drops an earlier limit.
    for (auto& s : sinks)
        if (std::dynamic_pointer_cast<spdlog::sinks::stderr_color_sink_mt>(s))
            s->set_level(on ? spdlog::level::trace : spdlog::level::off);
}

void Log::SetConsoleLevel(LogLevel least) {
    for (auto& s : Logger()->sinks())
        if (std::dynamic_pointer_cast<spdlog::sinks::stderr_color_sink_mt>(s))
            s->set_level(least == LogLevel::Info ? spdlog::level::trace : ToSpdlog(least));
}

bool Log::OpenFile(const std::string& path, std::string* error, size_t maxBytes, size_t maxFiles) {
    // The old file is closed first, so a failed open leaves no log file in use.
    CloseFile();
    std::shared_ptr<spdlog::sinks::sink> sink;
    try {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // An error here is not reported by itself; if the folder is missing, opening the file
        // throws and gives the message.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
        sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, std::max<size_t>(maxBytes, 1),
                                                                      std::clamp<size_t>(maxFiles, 1, 100));
    } catch (const std::exception& e) {
        if (error) *error = fmt::format("cannot write the log file {}: {}", path, e.what());
        return false;
    }
    // The logger's pattern reached only the sinks present when it was set, so this one needs its
    // own.
    sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    sink->set_level(spdlog::level::trace);
    Logger()->sinks().push_back(sink);
    // Information lines are buffered; a warning or an error reaches the disk at once.
    Logger()->flush_on(spdlog::level::warn);
    FileSink() = sink;
    return true;
}

void Log::CloseFile() {
    auto& sink = FileSink();
    if (!sink) return;
    // Information lines may still be buffered, so they are written out before the sink is let go.
    sink->flush();
    auto& sinks = Logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    sink.reset();
}

LogCapture::LogCapture() : m_sink(std::make_shared<Sink>()) {
    Logger()->sinks().push_back(m_sink);
}
LogCapture::~LogCapture() {
    auto& sinks = Logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
}

std::vector<LogLine> LogCapture::lines() const {
    // The copy is made under the lock, so callers can walk it while other threads go on logging.
    std::lock_guard lock(m_sink->lock());
    return m_sink->lines;
}
std::vector<std::string> LogCapture::texts(LogLevel level) const {
    std::vector<std::string> out;
    for (auto& l : lines())
        if (l.level == level) out.push_back(l.text);
    return out;
}
bool LogCapture::Contains(const std::string& f) const {
    return Count(f) > 0;
}
size_t LogCapture::Count(const std::string& f) const {
    size_t n = 0;
    // Counts lines, not occurrences: "a a" counts once for "a", and an empty f matches every line.
    for (auto& l : lines()) n += l.text.find(f) != std::string::npos;
    return n;
}
void LogCapture::Clear() {
    std::lock_guard lock(m_sink->lock());
    m_sink->lines.clear();
}

}  // namespace engine
