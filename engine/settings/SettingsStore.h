#pragma once
// The key-value settings store: integers and strings, kept in one JSON file.
//
// Save writes a temporary file in the same folder, flushes it to disk, renames it
// over the old file and flushes the folder, so a crash at any moment leaves either
// the old or the new file. A symlinked file is written through to its target.
//
// Loading is forgiving where it can be: a value that is neither a 32-bit integer nor
// a string is kept exactly as found, as its JSON text (and written back on save as that
// same text, never re-serialised, however deep it nests) while the other keys are read.
// The file is written with one key a line; its size never grows with a value's depth. A file that is not a
// JSON object, or larger than kMaxFileBytes, is set aside as "<path>.damaged.<n>" (numbers never reused; the
// newest kKeptSetAsideCopies are kept) with a logged error, and the store starts empty. A file that exists
// but cannot be read is left in place, the error is logged as such, and the store does not save over it.
// Temporary files left by killed saves are removed on start.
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

    // $XDG_DATA_HOME/deepline/settings.json, or ~/.local/share/deepline/settings.json where ~ is
    // $HOME or, without it, the user's home folder in the password database. Empty when there is
    // neither: nothing is kept on disk then (an empty path is an in-memory store).
    static std::string DefaultPath();
    // $HOME, else the password database's home folder of this user, else empty.
    static std::string HomeFolder();

    bool HasKey(const std::string& key) const;
    int GetInt(const std::string& key, int defaultValue = 0) const;
    // The key's integer (a number written as text included); nothing when the key is absent or
    // holds something else (2.5, true, an object), so a caller can tell that from a stored 0.
    std::optional<int> FindInt(const std::string& key) const;
    // The key's value as JSON text, shortened for messages ("" when absent).
    std::string ValueText(const std::string& key) const;
    // Set, then save: true when the save reached the disk. A value the store refuses (the file
    // would pass kMaxFileBytes, a key or text that is not UTF-8) is not kept, so it never blocks
    // the saves after it; after a disk error the value stays in memory for this run.
    bool SetInt(const std::string& key, int value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    bool SetString(const std::string& key, const std::string& value);
    // SetString for a caller that must know the value reached the disk: true when the save
    // that follows it succeeded (always for an in-memory store). Otherwise (the error logged)
    // the store is left as it was before the call, so the value is neither read back in this
    // run nor left behind to fail every later save.
    bool SetStringSaved(const std::string& key, const std::string& value);
    bool DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes pending changes to disk; false (with the error logged) when that failed. The same
    // error of one save after another is logged once.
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
    // A kept value nested deeper than this is reported at load (it is still kept as found).
    static constexpr size_t kMaxDepth = 64;
    // How many set-aside copies of damaged files are kept next to the settings file.
    static constexpr int kKeptSetAsideCopies = 5;

    // Writes `contents` to `path` durably: temporary file, fsync, rename, fsync of the folder.
    static bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string* error);

    // The points of a durable write, for tests that stop a save at each of them.
    enum class WriteStage { Opened, HalfWritten, Written, Synced, Renamed };
    static void SetWriteHookForTests(std::function<void(WriteStage)> hook);

private:
    enum class SaveResult { Saved, Refused, DiskFailed };
    static std::function<void(WriteStage)>& WriteHook();
    SaveResult Write();
    std::optional<std::string> FileText(std::string* problem) const;
    void ReportSaveError(const std::string& error);
    std::string NotSavingMessage() const;
    void Load();
    void SetAside(const std::string& problem);
    void RemoveStaleTemporaries() const;
    // A value of a kind the store does not read, kept as its JSON text.
    struct Kept {
        std::string json;
    };
    using Value = std::variant<int, std::string, Kept>;
    // Sets (or, with no value, deletes) the key and saves; rolls the change back when the store
    // refuses it, or on any failure with `rollBackOnAnyFailure`.
    bool Change(const std::string& key, std::optional<Value> value, bool rollBackOnAnyFailure);
    std::string m_path;
    std::string m_setAside;
    std::map<std::string, Value> m_values;
    mutable std::map<std::string, bool> m_reportedStringInts;
    bool m_dirty = false;
    std::function<void()> m_onSaved;
    bool m_readFailed = false;
    std::string m_lastSaveError;  // logged already; not repeated by the next save
};

// Facade over the current engine's store.
struct Settings {
    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static std::optional<int> FindInt(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static bool Save();
};

}  // namespace engine
