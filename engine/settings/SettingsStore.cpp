#include "engine/settings/SettingsStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

SettingsStore::SettingsStore(std::string path) : m_path(std::move(path)) {
    Load();
}

SettingsStore::~SettingsStore() {
    if (m_dirty) Save();
}

std::string SettingsStore::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = ".";
    return base + "/deepline/settings.json";
}

namespace {

// Follows a chain of symbolic links to the file they name (which need not exist yet).
fs::path ResolveLinks(fs::path p) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

fs::path FolderOf(const fs::path& p) {
    return p.has_parent_path() ? p.parent_path() : fs::path(".");
}

// The number n of a name "<base><suffix><n>", or -1 when the name is not of that form.
long long NumberAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    long long n = 0;
    auto [end, err] = std::from_chars(name.data() + prefix.size(), name.data() + name.size(), n);
    if (err != std::errc() || end != name.data() + name.size() || n < 0) return -1;
    return n;
}

std::string Describe(const nlohmann::json& v) {
    std::string text = v.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

}  // namespace

void SettingsStore::Load() {
    if (m_path.empty()) return;
    RemoveStaleTemporaries();
    int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;  // no file yet: defaults
        m_readFailed = true;
        Log::Error("cannot read settings file {}: {}; it is left in place, starting with defaults", m_path,
                   std::strerror(errno));
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        SetAside(std::to_string(st.st_size) + " bytes, more than the limit of " + std::to_string(kMaxFileBytes));
        return;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            m_readFailed = true;
            Log::Error("cannot read settings file {}: {}; it is left in place, starting with defaults", m_path,
                       std::strerror(err));
            return;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxFileBytes) {  // grew while we read it
            ::close(fd);
            SetAside("more than the limit of " + std::to_string(kMaxFileBytes) + " bytes");
            return;
        }
    }
    ::close(fd);
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return SetAside("not valid JSON");
    if (!j.is_object()) return SetAside("not a JSON object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        if (v.is_number_integer() && !v.is_number_unsigned() && v.get<long long>() >= INT32_MIN &&
            v.get<long long>() <= INT32_MAX)
            m_values[it.key()] = static_cast<int>(v.get<long long>());
        else if (v.is_number_unsigned() && v.get<unsigned long long>() <= INT32_MAX)
            m_values[it.key()] = static_cast<int>(v.get<long long>());
        else if (v.is_string())
            m_values[it.key()] = v.get<std::string>();
        else {
            m_values[it.key()] = Kept{v.dump()};
            Log::Info("settings file {}: key '{}' holds {}, neither a 32-bit integer nor a string; kept as it is",
                      m_path, it.key(), Describe(v));
        }
    }
}

void SettingsStore::SetAside(const std::string& problem) {
    m_values.clear();
    fs::path file = ResolveLinks(m_path);
    fs::path dir = FolderOf(file);
    const std::string prefix = file.filename().string() + ".damaged.";
    std::error_code ec;
    std::vector<std::pair<long long, fs::path>> copies;
    for (auto& entry : fs::directory_iterator(dir, ec)) {
        long long n = NumberAfter(entry.path().filename().string(), prefix);
        if (n >= 0) copies.emplace_back(n, entry.path());
    }
    long long next = 1;
    for (auto& c : copies) next = std::max(next, c.first + 1);
    // Never replace a file: link the new name (which fails if it exists), then drop the old one.
    for (int attempt = 0; attempt < 100 && m_setAside.empty(); ++attempt, ++next) {
        fs::path target = dir / (prefix + std::to_string(next));
        bool moved = ::link(file.c_str(), target.c_str()) == 0 && ::unlink(file.c_str()) == 0;
        if (!moved && errno == EEXIST) continue;
        if (!moved && !fs::exists(target, ec)) {  // a file system without hard links
            fs::rename(file, target, ec);
            moved = !ec;
        }
        if (!moved) break;
        m_setAside = target.string();
        copies.emplace_back(next, target);
    }
    std::sort(copies.begin(), copies.end());
    for (size_t i = 0; i + kKeptSetAsideCopies < copies.size(); ++i) fs::remove(copies[i].second, ec);
    Log::Error("settings file {} is damaged ({}); {}, starting with defaults", m_path, problem,
               m_setAside.empty() ? std::string("could not set it aside") : "set aside as " + m_setAside);
}

void SettingsStore::RemoveStaleTemporaries() const {
    fs::path file = ResolveLinks(m_path);
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code ec;
    std::vector<fs::path> stale;
    for (auto& entry : fs::directory_iterator(FolderOf(file), ec)) {
        long long pid = NumberAfter(entry.path().filename().string(), prefix);
        if (pid <= 0 || pid > INT32_MAX) continue;
        // Our own pid cannot be mid-save now; any other live process may be.
        bool dead = pid == ::getpid() || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (dead) stale.push_back(entry.path());
    }
    for (auto& p : stale) fs::remove(p, ec);
    if (!stale.empty())
        Log::Info("removed {} temporary file(s) left by interrupted saves of {}", stale.size(), m_path);
}

bool SettingsStore::HasKey(const std::string& key) const {
    return m_values.count(key) > 0;
}

int SettingsStore::GetInt(const std::string& key, int d) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return d;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    if (auto* text = std::get_if<std::string>(&it->second)) {
        // A number written as text (a hand edit) is read as that number.
        int n = 0;
        auto [end, err] = std::from_chars(text->data(), text->data() + text->size(), n);
        bool whole = !text->empty() && err == std::errc() && end == text->data() + text->size();
        if (m_reportedStringInts.emplace(key, whole).second) {
            if (whole)
                Log::Info("settings key '{}' holds the text \"{}\"; read as the integer {}", key, *text, n);
            else
                Log::Error("settings key '{}' holds the text \"{}\", not an integer; using {}", key,
                           text->size() > 40 ? text->substr(0, 37) + "..." : *text, d);
        }
        return whole ? n : d;
    }
    return d;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    m_values[key] = value;
    m_reportedStringInts.erase(key);
    m_dirty = true;
    Save();
}

std::string SettingsStore::GetString(const std::string& key, const std::string& d) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return d;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return d;
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    m_values[key] = value;
    m_reportedStringInts.erase(key);
    m_dirty = true;
    Save();
}

bool SettingsStore::SetStringSaved(const std::string& key, const std::string& value) {
    std::optional<Value> previous;
    if (auto it = m_values.find(key); it != m_values.end()) previous = it->second;
    std::optional<bool> reported;
    if (auto it = m_reportedStringInts.find(key); it != m_reportedStringInts.end()) reported = it->second;
    const bool wasDirty = m_dirty;

    m_values[key] = value;
    m_reportedStringInts.erase(key);
    m_dirty = true;
    if (Save()) return true;

    if (previous)
        m_values[key] = std::move(*previous);
    else
        m_values.erase(key);
    if (reported) m_reportedStringInts[key] = *reported;
    m_dirty = wasDirty;
    return false;
}

void SettingsStore::DeleteKey(const std::string& key) {
    if (m_values.erase(key)) {
        m_dirty = true;
        Save();
    }
}

void SettingsStore::DeleteAll() {
    m_values.clear();
    m_dirty = true;
    Save();
}

bool SettingsStore::Save() {
    if (m_path.empty()) {
        m_dirty = false;
        return true;
    }
    if (m_readFailed) {
        Log::Error("not saving settings to {}: the file could not be read, so it is left as it is", m_path);
        return false;
    }
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : m_values) {
        if (auto* i = std::get_if<int>(&v))
            j[k] = *i;
        else if (auto* s = std::get_if<std::string>(&v))
            j[k] = *s;
        else
            j[k] = nlohmann::json::parse(std::get<Kept>(v).json);
    }
    std::string text = j.dump(2) + "\n";
    if (text.size() > kMaxFileBytes) {
        Log::Error("cannot save settings to {}: {} bytes, more than the limit of {}", m_path, text.size(),
                   kMaxFileBytes);
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(m_path, text, &error)) {
        Log::Error("cannot save settings to {}: {}", m_path, error);
        return false;
    }
    m_dirty = false;
    if (m_onSaved) m_onSaved();
    return true;
}

bool SettingsStore::WriteFileAtomically(const std::string& path, const std::string& contents,
                                        std::string* error) {
    // errno is taken at the failing call, before clean-up calls can change it.
    auto fail = [&](const std::string& what, int err) {
        if (error) *error = what + ": " + std::strerror(err);
        return false;
    };
    // A symlinked file is replaced at its target, so the link stays a link.
    fs::path p = ResolveLinks(path);
    fs::path dir = FolderOf(p);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            if (error) *error = "create folder " + dir.string() + ": " + ec.message();
            return false;
        }
    }
    std::string target = p.string();
    std::string tmp = target + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open " + tmp, errno);
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("write " + tmp, err);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("fsync " + tmp, err);
    }
    ::close(fd);
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail("rename to " + target, err);
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// ---- facade ----

bool Settings::HasKey(const std::string& k) {
    return Engine::Current()->settings().HasKey(k);
}
int Settings::GetInt(const std::string& k, int d) {
    return Engine::Current()->settings().GetInt(k, d);
}
void Settings::SetInt(const std::string& k, int v) {
    Engine::Current()->settings().SetInt(k, v);
}
std::string Settings::GetString(const std::string& k, const std::string& d) {
    return Engine::Current()->settings().GetString(k, d);
}
void Settings::SetString(const std::string& k, const std::string& v) {
    Engine::Current()->settings().SetString(k, v);
}
void Settings::DeleteKey(const std::string& k) {
    Engine::Current()->settings().DeleteKey(k);
}
bool Settings::Save() {
    return Engine::Current()->settings().Save();
}

}  // namespace engine
