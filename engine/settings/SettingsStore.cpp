#include "engine/settings/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/DataFile.h"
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
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (std::string home = HomeFolder(); !home.empty())
        base = home + "/.local/share";
    else
        return {};  // nowhere to keep anything: the store stays in memory
    return base + "/deepline/settings.json";
}

std::string SettingsStore::HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // No HOME (a service, a bare container): the password database's entry for this user.
    if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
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

// The first characters of a value's JSON text, for messages.
std::string Describe(const std::string& text) {
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

size_t SkipBlanks(const std::string& t, size_t i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    return i;
}

// The end of the string literal starting at t[i] == '"'.
size_t SkipString(const std::string& t, size_t i) {
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\')
            ++i;
        else if (t[i] == '"')
            return i + 1;
    }
    return t.size();
}

// The end of the value starting at t[i], and how deep its arrays and objects nest. Iterative:
// a value nested a million deep costs no stack.
size_t SkipValue(const std::string& t, size_t i, size_t& depth) {
    depth = 0;
    size_t open = 0;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"') {
            i = SkipString(t, i) - 1;
            if (open == 0) return i + 1;
        } else if (c == '[' || c == '{') {
            depth = std::max(depth, ++open);
        } else if (c == ']' || c == '}') {
            if (open == 0) return i;  // the end of the enclosing object
            if (--open == 0) return i + 1;
        } else if (open == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            return i;
        }
    }
    return i;
}

struct Member {
    std::string key;
    std::string value;  // the value's JSON text as it stands in the file
    size_t depth = 0;   // how deep its arrays and objects nest (0 for a number, string, ...)
};

// The members of a top-level JSON object, in file order, from text that is known to be valid
// JSON; false when it is not an object. Values stay text: nothing is built from them, so no
// value, however deep, is ever walked recursively here or when the file is written again.
bool SplitObject(const std::string& t, std::vector<Member>& members) {
    size_t i = SkipBlanks(t, 0);
    if (i >= t.size() || t[i] != '{') return false;
    i = SkipBlanks(t, i + 1);
    while (i < t.size() && t[i] == '"') {
        size_t keyEnd = SkipString(t, i);
        Member m;
        m.key = nlohmann::json::parse(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(keyEnd))
                    .get<std::string>();
        i = SkipBlanks(t, SkipBlanks(t, keyEnd) + 1);  // past the colon
        size_t end = SkipValue(t, i, m.depth);
        m.value = t.substr(i, end - i);
        members.push_back(std::move(m));
        i = SkipBlanks(t, end);
        if (i < t.size() && t[i] == ',') i = SkipBlanks(t, i + 1);
    }
    return true;
}

}  // namespace

void SettingsStore::Load() {
    if (m_path.empty()) return;
    RemoveStaleTemporaries();
    std::string text, reason;
    switch (DataFile::Read(m_path, kMaxFileBytes, text, reason)) {
        case DataFile::Status::Ok:
            break;
        case DataFile::Status::Missing:
            return;  // no file yet: defaults
        case DataFile::Status::TooLarge:
            return SetAside(reason);
        case DataFile::Status::NotRegular:
        case DataFile::Status::Failed:
            m_readFailed = true;
            Log::Error(
                "cannot read settings file {}: {}; it is left in place, starting with defaults, and "
                "nothing is saved over it",
                m_path, reason);
            m_lastSaveError = NotSavingMessage();  // said just now: not again at every save
            return;
    }
    // Validated without building a tree (the check is iterative, whatever the nesting).
    if (!nlohmann::json::accept(text)) return SetAside("not valid JSON");
    std::vector<Member> members;
    if (!SplitObject(text, members)) return SetAside("not a JSON object");
    for (Member& m : members) {
        const char c = m.value.empty() ? '\0' : m.value[0];
        if (c == '"') {
            m_values[m.key] = nlohmann::json::parse(m.value).get<std::string>();
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            long long n = 0;
            auto [end, err] = std::from_chars(m.value.data(), m.value.data() + m.value.size(), n);
            if (err == std::errc() && end == m.value.data() + m.value.size() && n >= INT32_MIN &&
                n <= INT32_MAX) {
                m_values[m.key] = static_cast<int>(n);
                continue;
            }
        }
        if (m.depth > kMaxDepth)
            Log::Error(
                "settings file {}: key '{}' nests {} deep, more than the limit of {}; kept as it is, unread",
                m_path, m.key, m.depth, kMaxDepth);
        else
            Log::Info(
                "settings file {}: key '{}' holds {}, neither a 32-bit integer nor a string; kept as it is",
                m_path, m.key, Describe(m.value));
        m_values[m.key] = Kept{std::move(m.value)};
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

std::optional<int> SettingsStore::FindInt(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    if (auto* text = std::get_if<std::string>(&it->second)) {
        int n = 0;
        auto [end, err] = std::from_chars(text->data(), text->data() + text->size(), n);
        if (!text->empty() && err == std::errc() && end == text->data() + text->size()) return n;
    }
    return std::nullopt;
}

std::string SettingsStore::ValueText(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return {};
    if (auto* k = std::get_if<Kept>(&it->second)) return Describe(k->json);
    if (auto* text = std::get_if<std::string>(&it->second))
        return nlohmann::json(*text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::to_string(std::get<int>(it->second));
}

bool SettingsStore::SetInt(const std::string& key, int value) {
    return Change(key, Value(value), false);
}

std::string SettingsStore::GetString(const std::string& key, const std::string& d) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return d;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return d;
}

bool SettingsStore::SetString(const std::string& key, const std::string& value) {
    return Change(key, Value(value), false);
}

bool SettingsStore::SetStringSaved(const std::string& key, const std::string& value) {
    return Change(key, Value(value), true);
}

bool SettingsStore::DeleteKey(const std::string& key) {
    if (!m_values.count(key)) return true;
    return Change(key, std::nullopt, false);
}

void SettingsStore::DeleteAll() {
    m_values.clear();
    m_reportedStringInts.clear();
    m_dirty = true;
    Save();
}

bool SettingsStore::Change(const std::string& key, std::optional<Value> value, bool rollBackOnAnyFailure) {
    std::optional<Value> previous;
    if (auto it = m_values.find(key); it != m_values.end()) previous = it->second;
    std::optional<bool> reported;
    if (auto it = m_reportedStringInts.find(key); it != m_reportedStringInts.end()) reported = it->second;
    const bool wasDirty = m_dirty;

    if (value)
        m_values[key] = std::move(*value);
    else
        m_values.erase(key);
    m_reportedStringInts.erase(key);
    m_dirty = true;
    SaveResult result = Write();
    if (result == SaveResult::Saved) return true;
    // A value the store refuses (the file would be over its limit, text that is not UTF-8) is
    // never kept: it would fail every save after it. A disk that failed keeps the change in
    // memory, for this run and for the next save that succeeds.
    if (result == SaveResult::Refused || rollBackOnAnyFailure) {
        if (previous)
            m_values[key] = std::move(*previous);
        else
            m_values.erase(key);
        if (reported) m_reportedStringInts[key] = *reported;
        m_dirty = wasDirty;
    }
    return false;
}

bool SettingsStore::Save() {
    return Write() == SaveResult::Saved;
}

std::string SettingsStore::NotSavingMessage() const {
    return fmt::format("not saving settings to {}: the file could not be read, so it is left as it is",
                       m_path);
}

void SettingsStore::ReportSaveError(const std::string& error) {
    // An unwritable folder fails every save in the same way: said once, until a save succeeds
    // or fails differently.
    if (error == m_lastSaveError) return;
    m_lastSaveError = error;
    Log::Error("{}", error);
}

std::optional<std::string> SettingsStore::FileText(std::string* problem) const {
    std::string text = "{";
    bool first = true;
    auto quoted = [](const std::string& s) {
        return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    };
    try {
        for (auto& [k, v] : m_values) {
            text += first ? "\n  " : ",\n  ";
            first = false;
            text += quoted(k);
            text += ": ";
            if (auto* i = std::get_if<int>(&v))
                text += std::to_string(*i);
            else if (auto* str = std::get_if<std::string>(&v))
                text += quoted(*str);
            else
                text += std::get<Kept>(v).json;  // as it stood in the file: never re-serialised
            if (text.size() > kMaxFileBytes) break;
        }
    } catch (const nlohmann::json::exception&) {
        if (problem) *problem = "a key or a text value is not valid UTF-8";
        return std::nullopt;
    }
    text += first ? "}\n" : "\n}\n";
    return text;
}

SettingsStore::SaveResult SettingsStore::Write() {
    if (m_path.empty()) {
        m_dirty = false;
        return SaveResult::Saved;
    }
    if (m_readFailed) {
        ReportSaveError(NotSavingMessage());
        return SaveResult::DiskFailed;
    }
    std::string problem;
    std::optional<std::string> text = FileText(&problem);
    if (!text) {
        Log::Error("cannot save settings to {}: {}; the change is not kept", m_path, problem);
        return SaveResult::Refused;
    }
    if (text->size() > kMaxFileBytes) {
        Log::Error("cannot save settings to {}: more than the limit of {} bytes; the change is not kept",
                   m_path, kMaxFileBytes);
        return SaveResult::Refused;
    }
    std::string error;
    if (!WriteFileAtomically(m_path, *text, &error)) {
        ReportSaveError(fmt::format("cannot save settings to {}: {}", m_path, error));
        return SaveResult::DiskFailed;
    }
    if (!m_lastSaveError.empty()) Log::Info("settings saved to {} again", m_path);
    m_lastSaveError.clear();
    m_dirty = false;
    if (m_onSaved) m_onSaved();
    return SaveResult::Saved;
}

void SettingsStore::SetWriteHookForTests(std::function<void(WriteStage)> hook) {
    WriteHook() = std::move(hook);
}

std::function<void(SettingsStore::WriteStage)>& SettingsStore::WriteHook() {
    static std::function<void(WriteStage)> hook;
    return hook;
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
    auto& hook = WriteHook();
    if (hook) hook(WriteStage::Opened);
    const char* data = contents.data();
    size_t left = contents.size();
    // Written in two halves, so that a test can stop a save with half the file on disk.
    size_t half = left / 2;
    const size_t chunk = hook ? std::max<size_t>(half, 1) : left;
    while (left > 0) {
        ssize_t n = ::write(fd, data, std::min(left, chunk));
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("write " + tmp, err);
        }
        data += n;
        left -= static_cast<size_t>(n);
        if (hook && half > 0 && contents.size() - left >= half) {
            half = 0;
            hook(WriteStage::HalfWritten);
        }
    }
    if (hook) hook(WriteStage::Written);
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("fsync " + tmp, err);
    }
    ::close(fd);
    if (hook) hook(WriteStage::Synced);
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return fail("rename to " + target, err);
    }
    if (hook) hook(WriteStage::Renamed);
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
std::optional<int> Settings::FindInt(const std::string& k) {
    return Engine::Current()->settings().FindInt(k);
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
