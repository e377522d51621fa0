// Fuzzes the settings file: any file content loads (or is set aside as damaged)
// without a crash, and what loads survives a save and a reload unchanged: integers and
// strings as read, values of other kinds kept exactly as they were in the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace {
const fs::path& Dir() {
    static fs::path d = [] {
        engine::Log::SetConsole(false);
        fs::path p = fs::temp_directory_path() / ("deepline-fuzz-settings-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = (Dir() / "settings.json").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::SettingsStore store(path);
    auto j = nlohmann::json::parse(std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
    bool damaged = !store.setAsidePath().empty();
    if (damaged) {
        // Set aside whole: nothing of it is kept, and the original moved away untouched.
        if (fs::exists(path)) std::abort();
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it)
                if (store.HasKey(it.key())) std::abort();
        return 0;
    }
    if (!j.is_object()) std::abort();  // a file that is not an object must count as damaged
    // Every key loaded; a save and a reload give the same values.
    if (!store.Save()) return 0;
    engine::SettingsStore again(path);
    nlohmann::json saved;
    {
        std::ifstream in(path, std::ios::binary);
        saved = nlohmann::json::parse(in, nullptr, false);
    }
    if (!saved.is_object()) std::abort();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (!store.HasKey(k) || !again.HasKey(k) || !saved.contains(k)) std::abort();
        if (again.GetString(k, "\x01") != store.GetString(k, "\x01")) std::abort();
        if (again.GetInt(k, 12345) != store.GetInt(k, 12345)) std::abort();
        const auto& v = it.value();
        bool readable = v.is_string() || (v.is_number_integer() && saved[k].is_number_integer());
        if (!readable && saved[k] != v) std::abort();  // a kind the store does not read is kept as found
        if (v.is_string() && again.GetString(k, "\x01") != v.get<std::string>()) std::abort();
    }
    return 0;
}
