#pragma once
// The key-value settings store: integers and strings, kept in one JSON file.
//
// Save writes a temporary file in the same folder, flushes it to disk, renames it
// over the old file and flushes the folder, so a crash at any moment leaves either
// the old or the new file. A damaged file is set aside (renamed with a ".damaged"
// suffix) with a logged error, and the store starts empty.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class SettingsStore {
public:
    // `path` empty: an in-memory store that never touches the disk.
    explicit SettingsStore(std::string path);
    ~SettingsStore();

    // $XDG_DATA_HOME/deepline/settings.json, or ~/.local/share/deepline/settings.json.
    static std::string DefaultPath();

    bool HasKey(const std::string& key) const;
    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes pending changes to disk; false (with the error logged) when that failed.
    bool Save();

    const std::string& path() const { return m_path; }
    // Called after every save that reached the disk (the web host copies the file into the
    // browser's storage then).
    void SetOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }

    // Where the last damaged file was moved to, if any.
    const std::string& setAsidePath() const { return m_setAside; }

    // Writes `contents` to `path` durably: temporary file, fsync, rename, fsync of the folder.
    static bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* error);

private:
    void Load();
    using Value = std::variant<int, std::string>;
    std::string m_path;
    std::string m_setAside;
    std::map<std::string, Value> m_values;
    bool m_dirty = false;
    std::function<void()> m_onSaved;
};

// Facade over the current engine's store.
struct Settings {
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static bool Save();
};

}  // namespace engine
