#include "engine/settings/SettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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

void SettingsStore::Load() {
    if (m_path.empty()) return;
    std::error_code ec;
    if (!fs::exists(m_path, ec)) return;
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::string problem;
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded())
        problem = "not valid JSON";
    else if (!j.is_object())
        problem = "not a JSON object";
    else {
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
                problem = "key '" + it.key() + "' holds neither an integer nor a string";
                break;
            }
        }
    }
    if (problem.empty()) return;
    m_values.clear();
    m_setAside = m_path + ".damaged";
    fs::rename(m_path, m_setAside, ec);
    if (ec) m_setAside.clear();
    Log::Error("settings file {} is damaged ({}); {}, starting with defaults", m_path, problem,
               m_setAside.empty() ? std::string("could not set it aside") : "set aside as " + m_setAside);
}

bool SettingsStore::HasKey(const std::string& key) const {
    return m_values.count(key) > 0;
}

int SettingsStore::GetInt(const std::string& key, int d) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return d;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return d;
}

void SettingsStore::SetInt(const std::string& key, int value) {
    m_values[key] = value;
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
    m_dirty = true;
    Save();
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
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : m_values) {
        if (auto* i = std::get_if<int>(&v))
            j[k] = *i;
        else
            j[k] = std::get<std::string>(v);
    }
    std::string error;
    if (!WriteFileAtomically(m_path, j.dump(2) + "\n", &error)) {
        Log::Error("cannot save settings to {}: {}", m_path, error);
        return false;
    }
    m_dirty = false;
    if (m_onSaved) m_onSaved();
    return true;
}

bool SettingsStore::WriteFileAtomically(const std::string& path, const std::string& contents,
                                        std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    fs::path p(path);
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open " + tmp);
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("write " + tmp);
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("fsync " + tmp);
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return fail("rename to " + path);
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
