#pragma once
// The key-value settings store: integers and strings, kept in one JSON file.
//
// Save writes a temporary file in the same folder, flushes it to disk, renames it
// over the old file and flushes the folder, so a crash at any moment leaves either
// the old or the new file. A symlinked file is written through to its target.
//
// Loading is forgiving where it can be: a value that is neither a 32-bit integer nor
// a string is kept exactly as found (and written back on save) while the other keys
// are read. A file that is not a JSON object, or larger than kMaxFileBytes, is set
// aside as "<path>.damaged.<n>" (numbers never reused; the newest kKeptSetAsideCopies
// are kept) with a logged error, and the store starts empty. A file that exists but
// cannot be read is left in place, the error is logged as such, and the store does
// not save over it. Temporary files left by killed saves are removed on start.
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
    // SetString for a caller that must know the value reached the disk: true when the save
    // that follows it succeeded (always for an in-memory store). Otherwise (the error logged)
    // the store is left as it was before the call, so the value is neither read back in this
    // run nor left behind to fail every later save.
    bool SetStringSaved(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes pending changes to disk; false (with the error logged) when that failed.
    bool Save();

    const std::string& path() const { return m_path; }
    // Called after every save that reached the disk (the web host copies the file into the
    // browser's storage then).
    void SetOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }

    // Where the damaged file was moved to at load, if it was.
    const std::string& setAsidePath() const { return m_setAside; }
    // True when the file existed but could not be read (saves are then refused).
    bool readFailed() const { return m_readFailed; }

    // A settings file (and any text a save would write) may not exceed this size.
    static constexpr size_t kMaxFileBytes = 1 << 20;
    // How many set-aside copies of damaged files are kept next to the settings file.
    static constexpr int kKeptSetAsideCopies = 5;

    // Writes `contents` to `path` durably: temporary file, fsync, rename, fsync of the folder.
    static bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* error);

private:
    void Load();
    void SetAside(const std::string& problem);
    void RemoveStaleTemporaries() const;
    // A value of a kind the store does not read, kept as its JSON text.
    struct Kept {
        std::string json;
    };
    using Value = std::variant<int, std::string, Kept>;
    std::string m_path;
    std::string m_setAside;
    std::map<std::string, Value> m_values;
    mutable std::map<std::string, bool> m_reportedStringInts;
    bool m_dirty = false;
    std::function<void()> m_onSaved;
    bool m_readFailed = false;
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
