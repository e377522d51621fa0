/*
 * Converts registered types to and from JSON by walking their field descriptions. Writing goes
 * from ToJson through a Writer to a JSON tree, which Serialize then checks against the limits and
 * dumps as text. Reading goes from Parse to a Reader, which creates the object and fills it member
 * by member. In both directions plain structs are walked here, while other fields are handed to
 * their own operations along with the Writer or Reader as context, through which nested objects
 * come back in. Both keep a member path so that errors can say where they arose.
 */
#include "platform/json/JsonSerializer.h"

#include <fmt/format.h>

#include <algorithm>

namespace platform::json {

using engine::FieldInfo;
using engine::Json;
using engine::TypeInfo;
using engine::TypeRegistry;

namespace {

// Injected fields belong to the container, not the data: they are left out of the output and
// ignored in the input.
bool IsService(const FieldInfo& f) {
    return f.Has("Inject") || f.Has("InjectOptional");
}

// A by-value member whose type is itself registered (a plain struct) is walked here, so that
// its members follow the same rules as the top level.
const TypeInfo* ByValueType(const FieldInfo& f) {
    // Returns null for unregistered types and for those marked isObject, which sends the field to
    // its own operations instead.
    const TypeInfo* t = TypeRegistry::Instance().Find(f.valueType);
    return t && !t->isObject ? t : nullptr;
}

// The depth of a JSON value as the reader's parser counts it (an object or array holding only
// scalars is 1 deep).
int DepthOf(const Json& j) {
    // For {"a":[1]} the scalar gives 0, the array 1 and the object 2.
    if (!j.is_structured()) return 0;
    int inner = 0;
    for (const auto& v : j) inner = std::max(inner, DepthOf(v));
    return inner + 1;
}

// Writes within the reader's limits: a value that refers back to itself, nests deeper than
// `maxDepth` or expands to more text than `maxBytes` is an error, never a stack overflow or
// text that every later read rejects.
class Writer final : public TypedWriteContext {
public:
    explicit Writer(const JsonSettings& s) : m_settings(s) {}

    std::string Path() const {
        std::string p = "$";
        for (auto& s : m_path) p += s;
        return p;
    }

    Json WriteObject(const TypeInfo& t, const void* instance) const {
        Json out = Json::object();
        t.ForEachFieldBaseFirst([&](const FieldInfo& f) {
            if (IsService(f)) return;
            void* p = f.In(const_cast<void*>(instance));
            Json v;
            // Pushed before the write so that an error raised inside names this member. A throw
            // skips the pop, and the path goes away with ToJson's Writer.
            m_path.push_back("." + f.name);
            try {
                if (const TypeInfo* vt = ByValueType(f))
                    v = WriteObject(*vt, p);
                else
                    v = f.ops->Write(p, *this);
            } catch (const engine::FieldError& e) {
                throw JsonError(e.what(), Path());
            }
            m_path.pop_back();
            if (v.is_null() && m_settings.ignoreNull) return;
            out[f.name] = std::move(v);
        });
        return out;
    }

    // Writes an object reached through a field's operations. The cycle check looks only at objects
    // still being written, so one object held by two members is written twice rather than refused.
    // The top-level object is not on that list, so a cycle through it is caught the second time it
    // turns up as a nested value. The top level does count towards depth: with maxDepth 3, two
    // nested levels pass and the third throws.
    Json WriteNested(const void* mostDerived, const TypeInfo& runtime,
                     const TypeInfo* declared) const override {
        if (std::find(m_active.begin(), m_active.end(), mostDerived) != m_active.end())
            throw JsonError("the value refers back to an object that holds it", Path());
        if (static_cast<int>(m_active.size()) + 1 >= m_settings.maxDepth)
            throw JsonError(fmt::format("nested deeper than {} levels", m_settings.maxDepth), Path());
        // Shared values are written once per holder: bound the work by the text it must make.
        if (++m_written > m_settings.maxBytes / 2)
            throw JsonError(fmt::format("the value expands to more than {} bytes", m_settings.maxBytes),
                            Path());
        m_active.push_back(mostDerived);
        Json o = WriteObject(runtime, mostDerived);
        m_active.pop_back();
        // The name is needed only where the reader could not infer the type from the declaration;
        // a null `declared` therefore always gets one.
        if (m_settings.typeNames && &runtime != declared) o["$type"] = runtime.name;
        return o;
    }

private:
    const JsonSettings& m_settings;
    mutable std::vector<std::string> m_path;
    mutable std::vector<const void*> m_active;  // nested values being written (cycle check)
    // Nested objects written so far. Each takes at least the two characters of "{}", so with
    // maxBytes 100 the 51st is refused.
    mutable size_t m_written = 0;
};

class Reader final : public TypedReadContext {
public:
    explicit Reader(const JsonSettings& s) : m_settings(s) {}

    std::string Path() const {
        std::string p = "$";
        for (auto& s : m_path) p += s;
        return p;
    }
    [[noreturn]] void Fail(const std::string& message) const { throw JsonError(message, Path()); }

    // Driven by the JSON's keys, so members missing from the text keep the values they already
    // have.
    void PopulateObject(const TypeInfo& t, void* instance, const Json& j) {
        if (!j.is_object())
            Fail(fmt::format("expected an object for {}, got {}", t.name, engine::JsonTypeName(j)));
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "$type" || key == "$values") continue;
            const FieldInfo* f = t.FindField(key);
            if (!f || IsService(*f)) continue;  // unknown members are ignored
            const Json& v = it.value();
            m_path.push_back("." + key);
            void* p = f->In(instance);
            if (const TypeInfo* vt = ByValueType(*f)) {
                // Null leaves a struct as it is. Below, null also leaves other fields untouched,
                // except those of kind Other, whose operations receive it.
                if (!v.is_null()) PopulateObject(*vt, p, v);
            } else if (!v.is_null() || f->ops->kind() == engine::FieldKind::Other) {
                try {
                    f->ReadInto(instance, v, *this);
                } catch (const engine::FieldError& e) {
                    Fail(e.what());
                }
            }
            m_path.pop_back();
        }
    }

    // The first converter that accepts the type wins, even when it returns an empty Box; callers
    // then skip populating.
    Box Create(const TypeInfo& t) {
        for (auto& c : m_settings.converters) {
            if (c && c->CanCreate(t)) {
                Box b = c->Create(t);
                // A derived type is fine, but an unrelated one would later be filled and read as
                // something it is not.
                if (b && !b.type()->IsA(&t))
                    Fail(fmt::format("the converter made a {} where a {} was asked for", b.type()->name,
                                     t.name));
                return b;
            }
        }
        if (t.isAbstract || !t.createShared) Fail(fmt::format("type {} cannot be created", t.name));
        return Box(t.createShared(), &t);
    }

    // The type to create for a nested object: its "$type" when that names a registered type
    // fitting `declared`, the declared type otherwise.
    const TypeInfo& Resolve(const Json& j, const TypeInfo* declared) {
        auto it = j.find("$type");
        if (it == j.end()) {
            // A null `declared` fails either way: here without "$type", or at the fit check below
            // with it.
            if (!declared) Fail("the member's declared type is not registered");
            return *declared;
        }
        if (!it->is_string()) Fail("\"$type\" must be a string");
        const std::string name = it->get<std::string>();
        const TypeInfo* t = TypeRegistry::Instance().Find(name);
        if (!t) Fail(fmt::format("unknown type name '{}'", name));
        // Checked before anything is created, so the text can only select the declared type or one
        // derived from it.
        if (!declared || !t->IsA(declared))
            Fail(fmt::format("type '{}' does not fit the declared type {}", name,
                             declared ? declared->name : "?"));
        return *t;
    }

    Box ReadNested(const Json& j, const TypeInfo* declared) override {
        if (!j.is_object()) Fail(fmt::format("expected an object, got {}", engine::JsonTypeName(j)));
        if (++m_depth > m_settings.maxDepth) Fail("nested too deeply");
        const TypeInfo& t = Resolve(j, declared);
        Box b = Create(t);
        // Uses the Box's own type, since a converter may have made a derived one with more fields.
        if (b) PopulateObject(*b.type(), b.get(), j);
        --m_depth;
        return b;
    }

private:
    const JsonSettings& m_settings;
    std::vector<std::string> m_path;
    int m_depth = 0;
};

std::string Dump(const Json& j, const JsonSettings& s) {
    return s.indented ? j.dump(2) : j.dump();
}

}  // namespace

Json JsonSerializer::Parse(const std::string& text, const JsonSettings& settings) {
    // Checked first, so oversized text is never parsed.
    if (text.size() > settings.maxBytes)
        throw JsonError(
            fmt::format("the text of {} bytes exceeds the limit of {} bytes", text.size(), settings.maxBytes),
            "");
    const int maxDepth = settings.maxDepth;
    try {
        // Throwing from the callback stops the parse at the first event that is too deep, before
        // the rest of the tree is built.
        return Json::parse(text, [maxDepth](int depth, Json::parse_event_t event, Json&) {
            if (depth > maxDepth) throw JsonError(fmt::format("nested deeper than {} levels", maxDepth), "");
            return true;
        });
    } catch (const Json::exception& e) {
        throw JsonError(fmt::format("malformed JSON: {}", e.what()), "");
    }
}

// Applies only the Writer's own checks; the limits on total depth and text size are enforced by
// Serialize.
Json JsonSerializer::ToJson(const void* instance, const TypeInfo& type, const JsonSettings& settings) {
    Writer w(settings);
    try {
        return w.WriteObject(type, instance);
    } catch (const engine::FieldError& e) {
        throw JsonError(e.what(), "");
    }
}

namespace {
std::string DumpWithinLimits(const Json& j, const JsonSettings& settings) {
    // The Writer counts only objects passing through WriteNested, so levels added by structs held
    // by value are first counted here.
    if (int depth = DepthOf(j); depth > settings.maxDepth)
        throw JsonError(fmt::format("the value nests {} levels, deeper than {}", depth, settings.maxDepth),
                        "");
    std::string text = Dump(j, settings);
    if (text.size() > settings.maxBytes)
        throw JsonError(
            fmt::format("the text of {} bytes exceeds the limit of {} bytes", text.size(), settings.maxBytes),
            "");
    return text;
}
}  // namespace

std::string JsonSerializer::Serialize(const void* instance, const TypeInfo& type,
                                      const JsonSettings& settings) {
    return DumpWithinLimits(ToJson(instance, type, settings), settings);
}

std::string JsonSerializer::Serialize(const Box& value, const JsonSettings& settings) {
    // Deserialize maps "null" back to an empty Box, so an empty value survives the round trip.
    if (!value) return "null";
    return Serialize(value.get(), *value.type(), settings);
}

Box JsonSerializer::Deserialize(const std::string& text, const TypeInfo& type, const JsonSettings& settings) {
    // Blank text means no value and must be caught here, because the parser would report it as
    // malformed.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {};
    Json j = Parse(text, settings);
    if (j.is_null()) return {};
    Reader r(settings);
    // The top level carries no type name: it is read as `type` whatever it says.
    Box b = r.Create(type);
    // Calling Create directly rather than ReadNested is what leaves a top-level "$type" unread.
    if (b) r.PopulateObject(*b.type(), b.get(), j);
    return b;
}

// Unlike Deserialize, blank text and a top-level null are errors here. Fields are set in place as
// they are read, so after a failure the instance may already hold some new values.
void JsonSerializer::Populate(const std::string& text, void* instance, const TypeInfo& type,
                              const JsonSettings& settings) {
    Json j = Parse(text, settings);
    Reader r(settings);
    r.PopulateObject(type, instance, j);
}

}  // namespace platform::json
