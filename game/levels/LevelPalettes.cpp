/*
 * Turns the palettes JSON into checked colour sets and keeps the result for the assets folder it
 * was read from. Parse validates the text and reports failure in the Set's error instead of
 * throwing; Shipped feeds it the file and caches the outcome, and Get picks one palette, turning a
 * stored error into an exception. The cache is one process-wide State with no locking, so callers
 * must not use it from several threads at once.
 */
#include "game/levels/LevelPalettes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"

namespace {

// A failed read is kept like a good one: its error is returned again until the folder changes or
// Forget is called.
struct State {
    bool read = false;
    std::string root;
    LevelPalettes::Set set;
};

State& S() {
    static State s;
    return s;
}

using Json = nlohmann::json;

double Unit(const Json& j, const char* key) {
    const Json& v = j.at(key);
    if (!v.is_number()) throw std::runtime_error(fmt::format("'{}' must be a number", key));
    double d = v.get<double>();
    if (d < 0.0 || d > 1.0)
        throw std::runtime_error(fmt::format("'{}' must lie in 0..1, not {}", key, v.dump()));
    return d;
}

// The length must match N exactly, so a colour with a fourth component is refused, not cut short.
template <size_t N>
std::array<double, N> Units(const Json& j, const char* key) {
    const Json& v = j.at(key);
    if (!v.is_array() || v.size() != N)
        throw std::runtime_error(fmt::format("'{}' must be an array of {} numbers", key, N));
    std::array<double, N> out{};
    for (size_t i = 0; i < N; ++i) {
        if (!v[i].is_number() || v[i].get<double>() < 0.0 || v[i].get<double>() > 1.0)
            throw std::runtime_error(fmt::format("'{}' must hold numbers in 0..1, not {}", key, v.dump()));
        out[i] = v[i].get<double>();
    }
    return out;
}

std::string HexColour(const Json& j, const char* key) {
    const Json& v = j.at(key);
    // The type test comes first because get_ref throws on a non-string, which would replace the
    // message below with the JSON library's own.
    bool ok = v.is_string() && v.get_ref<const std::string&>().size() == 7 &&
              v.get_ref<const std::string&>()[0] == '#';
    if (ok)
        for (char c : v.get_ref<const std::string&>().substr(1))
            ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok)
        throw std::runtime_error(fmt::format("'{}' must be a colour \"#rrggbb\", not {}", key, v.dump()));
    return v.get<std::string>();
}

}  // namespace

LevelPalettes::Set LevelPalettes::Parse(const std::string& text) {
    static constexpr const char* kKeys[] = {"sky", "ground", "groundBottom", "strataOffset", "tunnel", "rim"};
    Set s;
    try {
        Json j = Json::parse(text);
        if (!j.is_object() || !j.contains("palettes") || !j["palettes"].is_array() || j["palettes"].empty())
            throw std::runtime_error("a palettes file needs a non-empty \"palettes\" list");
        for (const Json& e : j["palettes"]) {
            // Zero-based position of this entry: each accepted entry adds one palette and a bad
            // one ends the loop, so a fault in the third is reported as "palette 2".
            const size_t index = s.palettes.size();
            try {
                if (!e.is_object()) throw std::runtime_error("a palette must be an object");
                for (auto it = e.begin(); it != e.end(); ++it)
                    if (std::find(std::begin(kKeys), std::end(kKeys), it.key()) == std::end(kKeys))
                        throw std::runtime_error(fmt::format("unknown key '{}'", it.key()));
                HexColour(e, "sky");  // the sky textures of the hand-made levels are drawn from it
                LevelPalette p;
                p.ground = Units<3>(e, "ground");
                p.groundBottom = Unit(e, "groundBottom");
                p.strataOffset = Units<2>(e, "strataOffset");
                p.tunnel = Units<3>(e, "tunnel");
                p.rim = HexColour(e, "rim");
                s.palettes.push_back(std::move(p));
            } catch (const std::exception& err) {
                throw std::runtime_error(fmt::format("palette {}: {}", index, err.what()));
            }
        }
    } catch (const std::exception& e) {
        // Drops the palettes accepted before the fault, so a Set holds either an error or at least
        // one palette, never part of a file.
        s = Set();
        s.error = e.what();
    }
    return s;
}

const LevelPalettes::Set& LevelPalettes::Shipped() {
    State& s = S();
    if (!engine::Engine::Current()) {
        // Kept out of State, so the file is still read once an engine exists.
        static const Set kNone{{}, "no palettes: no engine, so no assets folder"};
        return kNone;
    }
    const std::string& root = engine::CurrentAssets().root();
    if (s.read && s.root == root) return s.set;
    s.read = true;
    s.root = root;
    try {
        s.set = Parse(engine::ReadAssetFile(root, kFile, "palettes file", kMaxFileBytes, "", ".json").bytes);
        if (!s.set.error.empty()) s.set.error = fmt::format("{}/{}.json: {}", root, kFile, s.set.error);
    } catch (const engine::AssetError& e) {
        s.set = Set();
        s.set.error = e.what();
    }
    return s.set;
}

void LevelPalettes::Forget() {
    // Only the flag is cleared; references handed out earlier stay valid until the next reload
    // overwrites the set.
    S().read = false;
}

const LevelPalette& LevelPalettes::Get(int index) {
    const Set& s = Shipped();
    // Tested before the index, so an unreadable file reports its own cause and not "it has 0".
    if (!s.error.empty()) throw engine::AssetError(s.error);
    if (index < 0 || static_cast<size_t>(index) >= s.palettes.size())
        throw engine::AssetError(fmt::format("{}/{}.json: no palette {} (it has {})",
                                             engine::CurrentAssets().root(), kFile, index,
                                             s.palettes.size()));
    return s.palettes[static_cast<size_t>(index)];
}
