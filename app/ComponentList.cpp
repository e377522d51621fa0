#include "ComponentList.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <vector>

#include "engine/core/Registration.h"
#include "engine/core/TypeRegistry.h"
#include "game/GameTypes.h"

namespace {

using engine::FieldInfo;
using engine::FieldKind;
using engine::Json;
using engine::TypeInfo;

// The compiler's name of a type, without the standard library's inline namespaces.
std::string Demangled(std::type_index t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                             std::free);
    std::string name = status == 0 && d ? std::string(d.get()) : std::string(t.name());
    for (std::string_view inner : {"__cxx11::", "__2::", "__1::"})
        for (size_t at; (at = name.find(inner)) != std::string::npos;) name.erase(at, inner.size());
    return name;
}

// The first template argument of `cpp` when it is `prefix<...>`, else empty.
std::string FirstArgument(std::string_view cpp, std::string_view prefix) {
    if (cpp.substr(0, prefix.size()) != prefix || cpp.size() <= prefix.size() || cpp[prefix.size()] != '<')
        return {};
    int depth = 0;
    for (size_t i = prefix.size() + 1; i < cpp.size(); ++i) {
        char c = cpp[i];
        if (c == '<' || c == '(') ++depth;
        if (c == ')') --depth;
        if (c == '>' && depth-- == 0)
            return std::string(cpp.substr(prefix.size() + 1, i - prefix.size() - 1));
        if (c == ',' && depth == 0) return std::string(cpp.substr(prefix.size() + 1, i - prefix.size() - 1));
    }
    return {};
}

// Names of value types as a level file sees them. A field's kind names most of them; the C++ type
// (from the compiler's type name) names what a reference, an asset or a list holds. A type it cannot
// name comes out as its C++ name, which the listing's test refuses, so a new kind of value gets a
// name here before it reaches the document.
class TypeNames {
public:
    explicit TypeNames(const std::vector<const TypeInfo*>& types) {
        for (const TypeInfo* t : types) m_byCpp[Demangled(t->cppType)] = t;
    }

    std::string OfField(const FieldInfo& f, const Json& def) const {
        switch (f.ops->kind()) {
            case FieldKind::Bool:
                return "bool";
            case FieldKind::Int:
                return "integer";
            case FieldKind::Float:
                return "number";
            case FieldKind::String:
                return "string";
            case FieldKind::Color:
                return "colour";
            case FieldKind::Quat:
                return "rotation";
            case FieldKind::Enum:
                return "enum (integer)";
            case FieldKind::Vector:
                return def.is_array() ? fmt::format("vector of {}", def.size()) : "vector";
            default:
                return Of(Demangled(f.valueType));
        }
    }

    // The registered struct type a field's value is, if it is one.
    const TypeInfo* StructOf(const std::string& cpp) const {
        auto it = m_byCpp.find(cpp);
        if (it != m_byCpp.end() && !it->second->isObject) return it->second;
        for (const char* wrapper : {"std::vector"})
            if (std::string inner = FirstArgument(cpp, wrapper); !inner.empty()) return StructOf(inner);
        return nullptr;
    }

    std::string Of(const std::string& cpp) const {
        if (auto it = m_byCpp.find(cpp); it != m_byCpp.end())
            return it->second->isObject
                       ? it->second->name
                       : fmt::format("[{}](#{})", it->second->name, Anchor(it->second->name));
        static const std::map<std::string, std::string, std::less<>> kPlain = {
            {"bool", "bool"},     {"int", "integer"},           {"unsigned int", "integer"},
            {"long", "integer"},  {"unsigned long", "integer"}, {"float", "number"},
            {"double", "number"}, {"std::string", "string"},    {"engine::Color", "colour"},
        };
        if (auto it = kPlain.find(cpp); it != kPlain.end()) return it->second;
        if (cpp.rfind("std::basic_string<char,", 0) == 0) return "string";
        for (int n : {2, 3, 4})
            if (cpp.rfind(fmt::format("glm::vec<{}, float,", n), 0) == 0)
                return fmt::format("vector of {}", n);
        if (cpp.rfind("glm::qua<float", 0) == 0) return "rotation";
        if (std::string inner = FirstArgument(cpp, "engine::Ref"); !inner.empty())
            return "reference to " + Of(inner);
        if (std::string inner = FirstArgument(cpp, "std::shared_ptr"); !inner.empty())
            return Of(inner) + " asset";
        if (std::string inner = FirstArgument(cpp, "std::vector"); !inner.empty())
            return "list of " + Of(inner);
        return cpp;
    }

    static std::string Anchor(std::string_view name) {
        std::string a;
        for (char c : name)
            if (std::isalnum(static_cast<unsigned char>(c))) a += static_cast<char>(std::tolower(c));
        return a;
    }

private:
    std::map<std::string, const TypeInfo*> m_byCpp;
};

// References and assets are written as none: a fresh instance holds neither.
class DefaultsContext : public engine::WriteContext {};

std::string Cell(std::string text) {
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

std::string DefaultText(const FieldInfo& f, const Json& def) {
    if (def.is_null()) return "none";
    if (def.is_array() && def.empty()) return "empty";
    // Floats print as the shortest text that reads back as the same float.
    if (def.is_number_float()) {
        float v = static_cast<float>(def.get<double>());
        return fmt::format("`{}`", v);
    }
    if (def.is_array() && std::all_of(def.begin(), def.end(), [](const Json& e) { return e.is_number(); })) {
        std::vector<std::string> parts;
        for (const Json& e : def)
            parts.push_back(e.is_number_float() ? fmt::format("{}", static_cast<float>(e.get<double>()))
                                                : e.dump());
        return fmt::format("`[{}]`", fmt::join(parts, ", "));
    }
    return fmt::format("`{}`", def.dump());
}

std::string RangeText(const FieldInfo& f) {
    bool lo = std::isfinite(f.minValue), hi = std::isfinite(f.maxValue);
    if (lo && hi) return fmt::format("{} to {}", f.minValue, f.maxValue);
    if (lo) return fmt::format("at least {}", f.minValue);
    if (hi) return fmt::format("at most {}", f.maxValue);
    return "";
}

// The names an enum field is written with, when its codec writes names: each number from 0 up is
// read into the field and written back, until a number is refused. Empty for enums written as numbers.
std::vector<std::string> EnumNames(const FieldInfo& f, void* instance) {
    std::vector<std::string> names;
    engine::ReadContext read;
    DefaultsContext write;
    for (int i = 0; i < 64; ++i) {
        try {
            f.ops->Read(f.In(instance), Json(i), read);
        } catch (const engine::FieldError&) {
            break;
        }
        Json j = f.ops->Write(f.In(instance), write);
        if (!j.is_string()) return {};
        names.push_back(j.get<std::string>());
    }
    return names;
}

// A fresh instance to read `t`'s defaults from, as a pointer to `t`: of `t` itself, or of the first
// concrete type based on it when `t` cannot be made on its own. `destroy` ends it.
struct Sample {
    void* asT = nullptr;
    void* made = nullptr;
    const TypeInfo* type = nullptr;
    ~Sample() {
        if (made) type->destroy(made);
    }
};

void MakeSample(const TypeInfo& t, const std::vector<const TypeInfo*>& all, Sample& s) {
    const TypeInfo* concrete = t.create ? &t : nullptr;
    for (size_t i = 0; !concrete && i < all.size(); ++i)
        if (all[i]->create && all[i]->IsA(&t)) concrete = all[i];
    if (!concrete) return;
    s.type = concrete;
    s.made = concrete->create();
    s.asT = concrete->UpCast(s.made, &t);
}

// The table of `t`'s own fields with their types and defaults.
void FieldTable(std::string& out, const TypeInfo& t, const std::vector<const TypeInfo*>& all,
                const TypeNames& names, std::set<const TypeInfo*>& structs) {
    if (t.fields.empty()) {
        out += "No fields of its own.\n\n";
        return;
    }
    Sample sample;
    MakeSample(t, all, sample);
    DefaultsContext ctx;
    struct Row {
        std::string name, type, def, allowed;
    };
    std::vector<Row> rows;
    for (const FieldInfo& f : t.fields) {
        Json def = sample.asT ? f.ops->Write(f.In(sample.asT), ctx) : Json();
        Row r{f.name, names.OfField(f, def), sample.asT ? DefaultText(f, def) : "?", RangeText(f)};
        if (f.ops->kind() == FieldKind::Enum && sample.asT) {
            std::vector<std::string> values = EnumNames(f, sample.asT);
            if (!values.empty()) {
                r.type = "enum (name)";
                r.allowed = fmt::format("{}", fmt::join(values, ", "));
            }
        }
        rows.push_back(std::move(r));
        if (const TypeInfo* st = names.StructOf(Demangled(f.valueType))) structs.insert(st);
    }
    bool allowed = std::any_of(rows.begin(), rows.end(), [](const Row& r) { return !r.allowed.empty(); });
    out += allowed ? "| field | type | default | allowed |\n|---|---|---|---|\n"
                   : "| field | type | default |\n|---|---|---|\n";
    for (const Row& r : rows) {
        out += fmt::format("| `{}` | {} | {} |", r.name, Cell(r.type), Cell(r.def));
        if (allowed) out += fmt::format(" {} |", Cell(r.allowed));
        out += "\n";
    }
    out += "\n";
}

// Whether `t` or a type it is based on (below Component) has fields.
bool HasFields(const TypeInfo* t, const TypeInfo* component) {
    for (; t && t != component; t = t->base())
        if (!t->fields.empty()) return true;
    return false;
}

constexpr const char* kIntroduction = R"(# Level components

<!-- Generated from the game's type registry by `deepline --list-components`: do not edit by hand.
     After changing a type's fields, run
       build/default/bin/deepline --list-components > docs/LEVELS.md
     (make test fails while this file and the listing differ). -->

A level is a template, `assets/Resources/Prefabs/Levels/Level<N>.json`: a tree of objects. Each object
may have the keys `id` (the name references use), `name`, `tag`, `layer`, `active`, `position`,
`rotation` (Euler degrees), `scale`, `children`, `components`, or `template` (an instance of another
template, whose keys then override the template's). Each entry of `components` is

```json
{ "type": "BoxCollider", "fields": { "m_isTrigger": true, "m_size": [2, 0.5, 1] }, "enabled": true }
```

Fields left out keep the defaults below; a field that is not listed for the type, or a value of the
wrong type or outside the allowed range, stops the level with an error naming the file, the object
and the field. A type's fields include those of the types it is based on, listed under those.

How the value types are written:

| type | JSON |
|---|---|
| bool | `true` or `false` |
| integer, number | a JSON number (an integer takes no fraction) |
| string | a JSON string |
| vector of N | an array of N numbers, `[x, y]` or `[x, y, z]` |
| colour | `[r, g, b]` or `[r, g, b, a]` in 0..1, or `"#rrggbb"` / `"#rrggbbaa"` |
| rotation | Euler degrees `[x, y, z]` |
| enum (integer) | the value's number |
| enum (name) | one of the names under "allowed", as a string (or its number, counted from 0) |
| reference to T | `{"ref": "id"}` (an object of the same file) or `{"ref": "id", "component": "T"}` |
| T asset | `{"asset": "Materials/Ground"}`: a file under `assets/` named without its extension |
| list of T | a JSON array of T |
| a value type below | a JSON object of its fields |

)";

}  // namespace

std::string ComponentListMarkdown() {
    RegisterGameTypes();
    std::vector<const TypeInfo*> all = engine::TypeRegistry::Instance().All();
    std::sort(all.begin(), all.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    const TypeInfo* component = engine::TypeRegistry::Instance().Find("Component");
    TypeNames names(all);

    std::string out = kIntroduction;
    out += "## Components\n\n";
    std::vector<const TypeInfo*> components;
    for (const TypeInfo* t : all)
        if (t->isComponent && t != component) components.push_back(t);
    std::vector<std::string> links;
    for (const TypeInfo* t : components)
        links.push_back(fmt::format("[{}](#{})", t->name, TypeNames::Anchor(t->name)));
    out += fmt::format("{} component types: {}.\n\n", components.size(), fmt::join(links, ", "));

    std::set<const TypeInfo*> structs;
    for (const TypeInfo* t : components) {
        out += fmt::format("### {}\n\n", t->name);
        const TypeInfo* base = t->base();
        if (t->isAbstract) {
            std::vector<std::string> derived;
            for (const TypeInfo* d : components)
                if (d->base() == t) derived.push_back(d->name);
            out += fmt::format("Not a component of its own: the fields below belong to {}.\n\n",
                               derived.empty() ? std::string("the types based on it")
                                               : fmt::format("{}", fmt::join(derived, ", ")));
        }
        if (HasFields(base, component))
            out += fmt::format("Based on [{}](#{}): its fields apply too.\n\n", base->name,
                               TypeNames::Anchor(base->name));
        FieldTable(out, *t, all, names, structs);
        if (!t->operations.empty()) {
            std::vector<std::string> ops;
            for (const auto& o : t->operations) ops.push_back("`" + o.name + "`");
            out += fmt::format("Operations a Button can call: {}.\n\n", fmt::join(ops, ", "));
        }
    }

    // The plain value types the fields above hold, and those they hold in turn.
    std::vector<const TypeInfo*> pending(structs.begin(), structs.end());
    std::set<const TypeInfo*> listed;
    std::string values;
    while (!pending.empty()) {
        std::sort(pending.begin(), pending.end(),
                  [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
        std::vector<const TypeInfo*> next;
        for (const TypeInfo* s : pending) {
            if (!listed.insert(s).second) continue;
            std::set<const TypeInfo*> inner;
            values += fmt::format("### {}\n\n", s->name);
            FieldTable(values, *s, all, names, inner);
            next.insert(next.end(), inner.begin(), inner.end());
        }
        pending = std::move(next);
    }
    if (!values.empty()) out += "## Value types\n\n" + values;
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
    return out;
}
