#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace engine {

namespace {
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
}  // namespace

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<LogLine> lines;
    std::mutex& lock() { return mutex_; }
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines.push_back({msg.level >= spdlog::level::err ? LogLevel::Error : LogLevel::Info,
                         std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
};

spdlog::logger& Log::logger() {
    return *Logger();
}
void Log::Info(const std::string& m) {
    Logger()->info(m);
}
void Log::Error(const std::string& m) {
    Logger()->error(m);
}

void Log::SetConsole(bool on) {
    auto& sinks = Logger()->sinks();
    for (auto& s : sinks)
        if (std::dynamic_pointer_cast<spdlog::sinks::stderr_color_sink_mt>(s))
            s->set_level(on ? spdlog::level::trace : spdlog::level::off);
}

void Log::SetConsoleLevel(LogLevel least) {
    for (auto& s : Logger()->sinks())
        if (std::dynamic_pointer_cast<spdlog::sinks::stderr_color_sink_mt>(s))
            s->set_level(least == LogLevel::Error ? spdlog::level::err : spdlog::level::trace);
}

LogCapture::LogCapture() : m_sink(std::make_shared<Sink>()) {
    Logger()->sinks().push_back(m_sink);
}
LogCapture::~LogCapture() {
    auto& sinks = Logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
}

std::vector<LogLine> LogCapture::lines() const {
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
    for (auto& l : lines()) n += l.text.find(f) != std::string::npos;
    return n;
}
void LogCapture::Clear() {
    std::lock_guard lock(m_sink->lock());
    m_sink->lines.clear();
}

}  // namespace engine
