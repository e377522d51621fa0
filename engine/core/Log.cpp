#include "engine/core/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/DataFile.h"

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
    return level >= spdlog::level::err    ? LogLevel::Error
           : level == spdlog::level::warn ? LogLevel::Warning
                                          : LogLevel::Info;
}

// A log file that several runs may share (two windows, a headless race beside a game). Each
// line is one append; under an exclusive lock on "<file>.lock" a run looks at the file's real
// size (not a count of its own writes), rotates it only when that line would take it past the
// limit, and follows a rotation another run made. So the file is rotated once however many
// runs reach the limit together, and no line of any of them is lost.
class SharedRotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    SharedRotatingFileSink(std::string path, size_t maxBytes, size_t maxFiles)
        : m_path(std::move(path)), m_maxBytes(maxBytes), m_maxFiles(maxFiles) {}
    ~SharedRotatingFileSink() override {
        if (m_fd >= 0) ::close(m_fd);
        if (m_lock >= 0) ::close(m_lock);
    }

    // False, with `reason`, when the file (or its lock) cannot be opened.
    bool Open(std::string& reason) {
        m_fd = DataFile::OpenForAppend(m_path, reason);
        if (m_fd < 0) return false;
        std::string lockPath = m_path + ".lock";
        m_lock = DataFile::OpenForAppend(lockPath, reason);
        if (m_lock < 0) {
            reason = lockPath + ": " + reason;
            return false;
        }
        return true;
    }

    // NAME.EXT -> NAME.<index>.EXT (the name itself for 0).
    std::string NameOf(size_t index) const {
        if (index == 0) return m_path;
        std::filesystem::path p(m_path);
        std::string ext = p.extension().string();
        std::string stem = (p.parent_path() / p.stem()).string();
        return fmt::format("{}.{}{}", stem, index, ext);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        while (::flock(m_lock, LOCK_EX) != 0 && errno == EINTR) {
        }
        FollowRotation();
        struct stat st {};
        if (::fstat(m_fd, &st) == 0 && st.st_size > 0 &&
            static_cast<size_t>(st.st_size) + line.size() > m_maxBytes)
            Rotate();
        const char* data = line.data();
        size_t left = line.size();
        while (left > 0) {
            ssize_t n = ::write(m_fd, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // a full disk: the line is lost, the game goes on
            data += n;
            left -= static_cast<size_t>(n);
        }
        ::flock(m_lock, LOCK_UN);
    }
    void flush_() override {}  // every line is written when it is logged

private:
    // Another run rotated the file (or it was removed): write to the file now at the path.
    void FollowRotation() {
        struct stat atPath {
        }, opened{};
        if (::stat(m_path.c_str(), &atPath) == 0 && ::fstat(m_fd, &opened) == 0 &&
            atPath.st_ino == opened.st_ino && atPath.st_dev == opened.st_dev)
            return;
        Reopen();
    }
    void Rotate() {
        for (size_t i = m_maxFiles; i >= 1; --i) {
            std::string from = NameOf(i - 1);
            if (::access(from.c_str(), F_OK) == 0) ::rename(from.c_str(), NameOf(i).c_str());
        }
        Reopen();
    }
    // Keeps the old descriptor when the new file cannot be made (the line then goes there).
    void Reopen() {
        std::string reason;
        int fd = DataFile::OpenForAppend(m_path, reason);
        if (fd < 0) return;
        ::close(m_fd);
        m_fd = fd;
    }

    std::string m_path;
    size_t m_maxBytes, m_maxFiles;
    int m_fd = -1, m_lock = -1;
};
}  // namespace

struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<LogLine> lines;
    std::mutex& lock() { return mutex_; }
    void sink_it_(const spdlog::details::log_msg& msg) override {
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
    CloseFile();
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            if (error)
                *error = fmt::format("cannot write the log file {}: cannot make its folder {}: {}", path,
                                     folder.string(), ec.message());
            return false;
        }
    }
    auto sink = std::make_shared<SharedRotatingFileSink>(path, std::max<size_t>(maxBytes, 1),
                                                         std::clamp<size_t>(maxFiles, 1, 100));
    std::string reason;
    if (!sink->Open(reason)) {
        if (error) *error = fmt::format("cannot write the log file {}: {}", path, reason);
        return false;
    }
    sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    sink->set_level(spdlog::level::trace);
    Logger()->sinks().push_back(sink);
    FileSink() = sink;
    return true;
}

void Log::CloseFile() {
    auto& sink = FileSink();
    if (!sink) return;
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
