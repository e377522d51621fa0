// Fuzzes the settings file: any file content up to the store's 1 MiB limit loads (or is set
// aside as damaged, or refused) without a crash, and what loads survives a save and a reload
// unchanged: integers and strings as read, values of other kinds kept exactly as they were.
//
// Deep nesting is within reach of small inputs: an input that begins "#nest N\n" stands for
// its remainder with every '@' replaced by N '[' and every '%' by N ']' (N up to 600000).
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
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

std::string Expand(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    if (in.rfind("#nest ", 0) != 0) return in;
    size_t eol = in.find('\n');
    if (eol == std::string::npos) return in;
    size_t n = 0;
    std::from_chars(in.data() + 6, in.data() + eol, n);
    n = std::min<size_t>(n, 600000);
    std::string out;
    for (char c : in.substr(eol + 1)) {
        if (c == '@')
            out.append(n, '[');
        else if (c == '%')
            out.append(n, ']');
        else
            out += c;
        if (out.size() > engine::SettingsStore::kMaxFileBytes + 16) break;
    }
    return out;
}

// How deep the brackets of `text` nest, outside strings.
size_t TextDepth(const std::string& text) {
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// How deep a JSON value nests (iteratively: the comparisons below recurse, so deep values are
// compared as text instead).
size_t Depth(const nlohmann::json& v) {
    size_t deepest = 0;
    std::vector<std::pair<const nlohmann::json*, size_t>> stack{{&v, 0}};
    while (!stack.empty()) {
        auto [j, d] = stack.back();
        stack.pop_back();
        if (!j->is_structured()) continue;
        deepest = std::max(deepest, d + 1);
        for (const auto& child : *j) stack.emplace_back(&child, d + 1);
    }
    return deepest;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = Expand(data, size);
    const std::string path = (Dir() / "settings.json").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    engine::SettingsStore store(path);
    const bool valid = text.size() <= engine::SettingsStore::kMaxFileBytes && nlohmann::json::accept(text);
    if (valid && TextDepth(text) > 2000) {
        // Too deep for this harness to build a tree of it quickly (the store never builds one):
        // the store must take it, save it, and write text no larger than it read.
        bool object = text[text.find_first_not_of(" \t\r\n")] == '{';
        if (store.setAsidePath().empty() != object) std::abort();
        if (!object || !store.Save()) return 0;
        const std::string saved = ReadAll(path);
        if (!nlohmann::json::accept(saved) || saved.size() > 2 * text.size() + 8) std::abort();
        engine::SettingsStore again(path);
        if (!again.setAsidePath().empty() || again.readFailed()) std::abort();
        return 0;
    }
    auto j = valid ? nlohmann::json::parse(text) : nlohmann::json();
    if (!store.setAsidePath().empty()) {
        // Set aside whole: nothing of it is kept, and the original moved away untouched.
        if (fs::exists(path)) std::abort();
        if (valid && j.is_object()) std::abort();  // a good file is never set aside
        for (const char* k : {"Level", "LevelNumber", "x"})
            if (store.HasKey(k)) std::abort();
        return 0;
    }
    if (!valid || !j.is_object()) std::abort();  // a file that is not an object must count as damaged
    // Every key loaded; a save and a reload give the same values.
    if (!store.Save()) return 0;
    const std::string saved = ReadAll(path);
    if (!nlohmann::json::accept(saved)) std::abort();
    if (saved.size() > text.size() + 4 * j.size() + 8) std::abort();  // the file never grows with depth
    engine::SettingsStore again(path);
    auto s = nlohmann::json::parse(saved);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (!store.HasKey(k) || !again.HasKey(k) || !s.contains(k)) std::abort();
        if (again.GetString(k, "\x01") != store.GetString(k, "\x01")) std::abort();
        if (again.GetInt(k, 12345) != store.GetInt(k, 12345)) std::abort();
        if (again.ValueText(k) != store.ValueText(k)) std::abort();
        const auto& v = j[k];  // the last of duplicate keys, as the store takes it
        bool readable = v.is_string() || (v.is_number_integer() && s[k].is_number_integer());
        if (!readable && Depth(v) <= 200 && s[k] != v) std::abort();  // a kind the store does not read: kept
        if (v.is_string() && again.GetString(k, "\x01") != v.get<std::string>()) std::abort();
    }
    return 0;
}
