/*
 * Turns JSON files under an assets folder into templates, scenes and shared assets. AssetStore
 * checks the path, reads the file, parses it strictly and hands the tree to an AssetLoader made
 * for that file. The loader builds objects and queues their references, which Finish resolves once
 * all ids are known. Nested templates and assets come back into the same store, whose list of
 * running loads catches cycles and limits nesting, while a shared count limits the objects built.
 * Results are cached only after the load succeeds. The facades at the end work on the current
 * engine.
 */
#include "engine/assets/Assets.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>

#include "engine/core/DataFile.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// A JSON reader that refuses what the plain parser takes silently: a key given twice in one
// object (the last would win), and nesting deeper than kMaxJsonDepth. Otherwise the tree is
// built exactly as Json::parse builds it.
class StrictJsonReader {
public:
    static constexpr size_t kMaxJsonDepth = 1000;
    // With false the inner parser does not throw; syntax errors arrive at parse_error, which keeps
    // the message for ParseText.
    explicit StrictJsonReader(Json& result) : m_dom(result, false) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool v) { return m_dom.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return m_dom.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return m_dom.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return m_dom.number_float(v, s); }
    bool string(Json::string_t& v) { return m_dom.string(v); }
    bool binary(Json::binary_t& v) { return m_dom.binary(v); }
    // Opens a new set of keys that end_object drops again, so {"a": {"a": 1}} is accepted and
    // {"a": 1, "a": 2} stops at the second key. Returning false from a callback ends the parse.
    bool start_object(std::size_t n) {
        if (!Deeper()) return false;
        m_keys.emplace_back();
        return m_dom.start_object(n);
    }
    bool key(Json::string_t& k) {
        if (!m_keys.back().insert(k).second) {
            m_error = fmt::format("key '{}' is given twice in one object", k);
            return false;
        }
        return m_dom.key(k);
    }
    bool end_object() {
        m_keys.pop_back();
        --m_depth;
        return m_dom.end_object();
    }
    // The depth is tested first, so the tree is not extended once the limit is passed. Arrays get
    // no key set, since keys occur only directly inside an object.
    bool start_array(std::size_t n) { return Deeper() && m_dom.start_array(n); }
    bool end_array() {
        --m_depth;
        return m_dom.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        m_error = fmt::format("not valid JSON: {}", e.what());
        return false;
    }
    const std::string& error() const { return m_error; }

private:
    bool Deeper() {
        // The level being opened is counted before the test: level 1000 passes and level 1001
        // fails. The count is not taken back on failure, because the parse ends there.
        if (++m_depth <= kMaxJsonDepth) return true;
        m_error = fmt::format("arrays and objects nested more than {} deep", kMaxJsonDepth);
        return false;
    }
    // Writes straight into the Json given to the constructor, which must outlive the reader.
    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    // One set for each object still open, the innermost at the back.
    std::vector<std::unordered_set<std::string>> m_keys;
    size_t m_depth = 0;
    std::string m_error;
};

Json ParseText(const std::string& text, const std::string& file) {
    Json j;
    StrictJsonReader reader(j);
    // Text left over after the JSON value is an error too. A partly built tree is never returned,
    // because each failure throws.
    if (!Json::sax_parse(text, &reader) || !reader.error().empty())
        throw AssetError(
            fmt::format("{}: {}", file, reader.error().empty() ? "not valid JSON" : reader.error()));
    return j;
}

// The first key of the JSON object `node` (in key order) that `known` does not accept, or null.
template <class Known>
const std::string* FirstUnknownKey(const Json& node, Known&& known) {
    // The node must be a JSON object, as key() throws for other values; callers test this first.
    // The returned pointer points into the node and is valid only as long as the node is.
    for (auto it = node.begin(); it != node.end(); ++it)
        if (!known(it.key())) return &it.key();
    return nullptr;
}

const std::string* FirstUnknownKey(const Json& node, std::initializer_list<std::string_view> allowed) {
    return FirstUnknownKey(node, [&](const std::string& k) {
        return std::find(allowed.begin(), allowed.end(), k) != allowed.end();
    });
}

// Marks a file as being loaded for as long as it lives, so that a file that reaches itself again
// (a template inside itself, an asset naming itself) is caught, and the mark goes whichever way the
// load ends.
class LoadingMark {
public:
    // The outermost load starts the count of objects built (`built`) from zero.
    LoadingMark(std::vector<std::string>& loading, std::string key, size_t& built) : m_loading(loading) {
        // An empty list means no other load is running. A nested load finds entries here and goes
        // on adding to the same count.
        if (m_loading.empty()) built = 0;
        m_loading.push_back(std::move(key));
    }
    // Removes the last entry, which is this mark's own as long as marks are scoped locals that end
    // in reverse order.
    ~LoadingMark() { m_loading.pop_back(); }
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;

    static bool IsLoading(const std::vector<std::string>& loading, const std::string& key) {
        return std::find(loading.begin(), loading.end(), key) != loading.end();
    }

private:
    std::vector<std::string>& m_loading;
};

// ---- the keys of an object node ----

Layers& DefaultLayers() {
    // Stands in when there is no current engine, so that layer names can still be looked up.
    static Layers l;
    return l;
}

void ApplyName(const Json& v, SceneObject& o) {
    if (!v.is_string()) ThrowWrongType("a string", v);
    o.SetName(v.get<std::string>());
}

void ApplyTag(const Json& v, SceneObject& o) {
    if (!v.is_string()) ThrowWrongType("a string", v);
    o.SetTag(v.get<std::string>());
}

void ApplyLayer(const Json& v, SceneObject& o) {
    Layers& layers = Engine::Current() ? Engine::Current()->layers() : DefaultLayers();
    if (v.is_string()) {
        int l = layers.NameToLayer(v.get<std::string>());
        if (l < 0) throw FieldError(fmt::format("unknown layer \"{}\"", v.get<std::string>()));
        o.SetLayer(l);
    } else if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() < Layers::kCount) {
        o.SetLayer(static_cast<int>(v.get<long long>()));
    } else {
        ThrowWrongType("a layer name", v);
    }
}

void ApplyActive(const Json& v, SceneObject& o) {
    if (!v.is_boolean()) ThrowWrongType("a boolean", v);
    o.SetActive(v.get<bool>());
}

void ApplyPosition(const Json& v, SceneObject& o) {
    Vec3 p;
    ReadFloats<3>(p, v);
    o.transform().SetLocalPosition(p);
}

void ApplyRotation(const Json& v, SceneObject& o) {
    Vec3 e;
    ReadFloats<3>(e, v);
    o.transform().SetLocalRotation(QuatFromEulerDegrees(e));
}

void ApplyScale(const Json& v, SceneObject& o) {
    Vec3 s;
    // A single number scales the three axes alike: 2 gives (2, 2, 2).
    if (v.is_number())
        s = Vec3(ReadFloat(v));
    else
        ReadFloats<3>(s, v);
    o.transform().SetLocalScale(s);
}

// A row with a null function still makes its key a known one, but ApplyObjectKeys passes over it.
struct ObjectKey {
    const char* name;
    void (*apply)(const Json& value, SceneObject& o);  // null: read by the node's builder itself
};

// Every key an object node may have; those with `apply` are applied in this order.
// clang-format off
constexpr ObjectKey kObjectKeys[] = {
    {"id", nullptr},          // registered for references once the object is built
    {"template", nullptr},    // makes the node an instance
    {"name", ApplyName},
    {"tag", ApplyTag},
    {"layer", ApplyLayer},
    {"active", ApplyActive},
    {"position", ApplyPosition},
    {"rotation", ApplyRotation},
    {"scale", ApplyScale},
    {"components", nullptr},  // added to a plain node, overriding an instance's
    {"children", nullptr},
};
// clang-format on

bool IsObjectKey(const std::string& k) {
    return std::any_of(std::begin(kObjectKeys), std::end(kObjectKeys),
                       [&](const ObjectKey& key) { return k == key.name; });
}

}  // namespace

// Builds object trees from scene and template JSON, and the fields of shared assets, resolving
// references at the end.
class AssetLoader : public ReadContext {
public:
    AssetLoader(AssetStore& store, std::string file) : m_store(store), m_file(std::move(file)) {}

    // Builds one root node (and its subtree) into a tree of its own.
    ObjectTree BuildRoot(const Json& node) {
        // May be called several times on one loader, as for a scene's roots. Ids and waiting
        // references then cover all the trees, so a root can refer to another. The registered
        // pointers survive moving a tree, because each object is held by its own unique_ptr.
        ObjectTree tree;
        Build(node, nullptr, tree);
        return tree;
    }

    // Reads `fields` into `o` (of `type`). Errors name the field after `objectWhere`, which names
    // the object ("" for the fields of a shared asset file).
    void ReadFields(const TypeInfo& type, Object* o, const Json& fields, const std::string& objectWhere) {
        if (!fields.is_object()) Fail("\"fields\" must be an object");
        FieldsReport report(*this, objectWhere);
        ReadFieldsStrictly(type, type.fromObject(o), fields, *this, report);
        // The report has left the last field's name in the location; this puts it back so that a
        // later error does not blame that field.
        m_where = objectWhere;
    }

    // Call it after the last BuildRoot or ReadFields and while the built objects are alive.
    // Waiting until then lets a field refer to an object further down in the file. Each entry
    // brings back the location saved with it, so an error names the field that holds the
    // reference.
    void Finish() {
        for (auto& p : m_pending) {
            m_where = p.where;
            Object* target = Resolve(p.ref, p.expected);
            p.assign(target);
        }
        m_pending.clear();
    }

    // Checks only the shape of the reference here and queues a copy of it with the current
    // location. Whether the id exists and has the right type is decided in Finish. Problems are
    // thrown as FieldError, to which the field report adds file, object and field.
    void RequestRef(const Json& j, const TypeInfo* expected, std::function<void(Object*)> assign) override {
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
            ThrowWrongType("a reference {\"ref\": \"id\"}", j);
        if (const std::string* k = FirstUnknownKey(j, {"ref", "component"}))
            throw FieldError(fmt::format("unknown key '{}' in a reference", *k));
        m_pending.push_back({j, expected, std::move(assign), m_where});
    }

    std::shared_ptr<Object> LoadAsset(const Json& j, const TypeInfo* expected) override {
        std::string path;
        if (j.is_string())
            path = j.get<std::string>();
        else if (j.is_object() && j.size() == 1 && j.contains("asset") && j["asset"].is_string())
            path = j["asset"].get<std::string>();
        else
            ThrowWrongType("an asset {\"asset\": \"path\"}", j);
        try {
            return m_store.LoadAssetOrThrow(path, expected);
        } catch (const AssetError& e) {
            // Changes the error's type so that it is reported as a failure of this field. The
            // message then names the outer file, object and field, followed by what went wrong in
            // the inner file.
            throw FieldError(e.what());
        }
    }

private:
    struct Pending {
        Json ref;
        const TypeInfo* expected;
        std::function<void(Object*)> assign;
        std::string where;
    };

    // A field read names the field it is in (for the references it leaves for Finish too).
    class FieldsReport final : public FieldReadReport {
    public:
        FieldsReport(AssetLoader& loader, std::string objectWhere)
            : m_loader(loader), m_objectWhere(std::move(objectWhere)) {}
        void OnField(const std::string& key) override {
            m_loader.m_where.assign(m_objectWhere).append("field '").append(key).append("': ");
        }
        [[noreturn]] void Fail(const std::string&, const TypeInfo& t, const FieldError* error) override {
            // A null error means the key matches no field of the type; otherwise the field exists
            // and its value was refused.
            m_loader.Fail(error ? std::string(error->what()) : fmt::format("unknown field of {}", t.name));
        }

    private:
        AssetLoader& m_loader;
        std::string m_objectWhere;
    };

    [[noreturn]] void Fail(const std::string& what) const {
        throw AssetError(fmt::format("{}: {}{}", m_file, m_where, what));
    }

    static std::string ObjectWhere(const std::string& object) { return "object '" + object + "': "; }

    // Set before every step of a build, read only when one fails: written into the string's own
    // storage, without formatting.
    void SetWhere(const std::string& object, const std::string& field = "") {
        m_where.assign("object '").append(object).append("': ");
        if (!field.empty()) m_where.append("field '").append(field).append("': ");
    }

    // The part of the id before the first slash is looked up among the registered ids, and the
    // rest is a path below that object: "car/Body/Wheel" finds "car" and then searches it for
    // "Body/Wheel". An optional "component" then picks a component by type. What remains must fit
    // the type the field expects.
    Object* Resolve(const Json& j, const TypeInfo* expected) {
        std::string id = j["ref"].get<std::string>();
        std::string head = id.substr(0, id.find('/'));
        auto it = m_ids.find(head);
        if (it == m_ids.end()) Fail(fmt::format("reference to unknown id '{}'", id));
        Object* target = it->second;
        if (head.size() < id.size()) {
            // An id can also belong to a component. The cast is then null, so a path behind such
            // an id fails.
            auto* obj = dynamic_cast<SceneObject*>(target);
            Transform* t = obj ? obj->transform().Find(id.substr(head.size() + 1)) : nullptr;
            if (!t) Fail(fmt::format("reference '{}' names no object", id));
            target = &t->sceneObject();
        }
        const TypeRegistry& reg = TypeRegistry::Instance();
        const TypeInfo* sceneObjectType = reg.Of<SceneObject>();
        if (j.contains("component")) {
            if (!j["component"].is_string()) Fail("\"component\" must be a type name");
            std::string typeName = j["component"].get<std::string>();
            const TypeInfo* want = reg.Find(typeName);
            if (!want) Fail(fmt::format("unknown component type '{}'", typeName));
            auto* obj = dynamic_cast<SceneObject*>(target);
            if (!obj) Fail(fmt::format("reference '{}' with a component must name an object", id));
            target = FindComponent(*obj, want);
            if (!target) Fail(fmt::format("object '{}' has no {} component", id, typeName));
        }
        const TypeInfo* actual = reg.TypeOf(target);
        if (expected && actual && actual->IsA(expected)) return target;
        // A field that expects a component may name just the object, and gets its first component
        // of that type. A field that expects a SceneObject is left out, since no component could
        // satisfy it.
        if (expected && expected != sceneObjectType) {
            if (auto* obj = dynamic_cast<SceneObject*>(target))
                if (Object* c = FindComponent(*obj, expected)) return c;
        }
        Fail(fmt::format("reference '{}' is not a {}", id, expected ? expected->name : "?"));
    }

    static Object* FindComponent(SceneObject& obj, const TypeInfo* want) {
        // The type set on the component comes first, and the registry is asked only if there is
        // none. A derived type matches as well, and the first match in component order wins.
        for (auto& c : obj.components())
            if (const TypeInfo* t = c->type() ? c->type() : TypeRegistry::Instance().TypeOf(c.get()))
                if (t->IsA(want)) return c.get();
        return nullptr;
    }

    void RegisterId(const Json& node, Object* o) {
        if (!node.contains("id")) return;
        if (!node["id"].is_string()) Fail("\"id\" must be a string");
        std::string id = node["id"].get<std::string>();
        // Resolve splits at the slash, so an id containing one could never be found.
        if (id.empty() || id.find('/') != std::string::npos) Fail(fmt::format("bad id '{}'", id));
        // Objects and components share one set of ids for the whole file. A template's inner ids
        // were registered in its own loader, so two instances of it do not clash.
        if (!m_ids.emplace(id, o).second) Fail(fmt::format("id '{}' is used twice", id));
    }

    // Gives error messages a name for the node: id, then name, then template path. It runs before
    // the node is known to be an object, which works because contains() is false for other JSON
    // values.
    static std::string Label(const Json& node) {
        if (node.contains("id") && node["id"].is_string()) return node["id"].get<std::string>();
        if (node.contains("name") && node["name"].is_string()) return node["name"].get<std::string>();
        if (node.contains("template") && node["template"].is_string())
            return node["template"].get<std::string>();
        return "?";
    }

    // The keys of a node that set the object itself (name, tag, layer, active, pose).
    void ApplyObjectKeys(const Json& node, SceneObject& o, const std::string& label) {
        // Checked before the first key is applied, so a misspelt key stops the build instead of
        // being ignored.
        if (const std::string* k = FirstUnknownKey(node, IsObjectKey))
            Fail(fmt::format("unknown key '{}'", *k));
        // Goes through the table and not the node, so the order in which keys stand in the file
        // has no effect.
        for (const ObjectKey& key : kObjectKeys) {
            if (!key.apply || !node.contains(key.name)) continue;
            SetWhere(label, key.name);
            try {
                key.apply(node[key.name], o);
            } catch (const FieldError& e) {
                Fail(e.what());
            }
        }
        SetWhere(label);
    }

    const TypeInfo& ComponentType(const Json& typeName) {
        if (!typeName.is_string()) Fail("component \"type\" must be a string");
        const TypeInfo* t = TypeRegistry::Instance().Find(typeName.get<std::string>());
        // The type must be a component as well as known; AddComponent relies on this for its
        // static_cast.
        if (!t || !t->isComponent)
            Fail(fmt::format("unknown component type '{}'", typeName.get<std::string>()));
        if (!t->create) Fail(fmt::format("component type '{}' cannot be created", t->name));
        return *t;
    }

    void Build(const Json& node, SceneObject* parent, ObjectTree& tree, int depth = 0) {
        std::string label = Label(node);
        SetWhere(label);
        if (!node.is_object()) Fail("an object must be a JSON object");
        // The root is at depth 0, so children down to depth 200 are accepted. The limit also
        // bounds this function's recursion.
        if (depth > kMaxDepth) Fail(fmt::format("objects nested more than {} deep", kMaxDepth));
        SceneObject* o = node.contains("template") ? BuildInstance(node, parent, tree, label)
                                                   : BuildPlain(node, parent, tree, label);
        if (node.contains("children")) {
            const Json& kids = node["children"];
            SetWhere(label);
            if (!kids.is_array()) Fail("\"children\" must be an array");
            // Children are built after their parent is complete and attached to it. For an
            // instance they are added to the copy, next to the children that came from the
            // template.
            for (const Json& k : kids) Build(k, o, tree, depth + 1);
        }
        // Children built from templates were appended after their parent: keep the
        // tree in parent-before-child order (it is, by construction).
    }

    // A template instance: a copy of the template's prototype tree, the node's keys overriding it.
    SceneObject* BuildInstance(const Json& node, SceneObject* parent, ObjectTree& tree,
                               const std::string& label) {
        const Json& tp = node["template"];
        if (!tp.is_string()) Fail("\"template\" must be a path");
        const std::string& path = tp.get_ref<const std::string&>();
        std::shared_ptr<Template> tpl;
        SetWhere(label, "template");
        try {
            // Returns the cached template or loads it with a loader of its own, so this loader's
            // ids and waiting references are not touched.
            tpl = m_store.LoadTemplateOrThrow(path);
        } catch (const AssetError& e) {
            Fail(fmt::format("template instance: {}", e.what()));
        }
        SetWhere(label);
        // Counted before copying, so an instance that would break the limit is never cloned.
        CountObjects(tpl->tree().objects.size(), path);
        ObjectTree copy = Scene::CloneTree(tpl->prototype());
        // Taken before the objects are moved. Only the owning pointers move to the file's tree, so
        // this pointer stays good.
        SceneObject* o = copy.root();
        for (auto& obj : copy.objects) tree.objects.push_back(std::move(obj));
        if (parent) o->transform().SetParent(&parent->transform(), false);
        // Keys the node leaves out keep the template's values, including the name.
        ApplyObjectKeys(node, *o, label);
        RegisterId(node, o);
        if (node.contains("components")) OverrideComponents(node["components"], *o, label);
        return o;
    }

    // An instance's "components": type name -> fields, read into the copy's first component of that type.
    void OverrideComponents(const Json& overrides, SceneObject& o, const std::string& label) {
        if (!overrides.is_object()) Fail("overrides \"components\" must map a type name to fields");
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            SetWhere(label, "components");
            // Wraps the key as a JSON string to use the same type check as a plain node's
            // components.
            const TypeInfo& t = ComponentType(Json(it.key()));
            Component* target = nullptr;
            for (auto& c : o.components())
                if (c->type() && c->type()->IsA(&t)) {
                    target = c.get();
                    break;
                }
            if (!target) Fail(fmt::format("the template has no {} component to override", t.name));
            ReadFields(t, target, it.value(), ObjectWhere(label));
        }
    }

    // A plain node: a new object with the components the node lists.
    SceneObject* BuildPlain(const Json& node, SceneObject* parent, ObjectTree& tree,
                            const std::string& label) {
        CountObjects(1, "");
        auto obj = std::make_unique<SceneObject>(label == "?" ? "SceneObject" : label);
        // Kept because ownership goes to the tree on the next line. The object sits in the tree
        // before its children are built, which keeps parents ahead of children.
        SceneObject* o = obj.get();
        tree.objects.push_back(std::move(obj));
        if (parent) o->transform().SetParent(&parent->transform(), false);
        // An object without a name takes its id, so {"id": "car"} is named "car"; with neither it
        // gets the general name.
        if (!node.contains("name")) o->SetName(node.contains("id") ? label : "SceneObject");
        ApplyObjectKeys(node, *o, label);
        RegisterId(node, o);
        if (node.contains("components")) {
            const Json& comps = node["components"];
            if (!comps.is_array()) Fail("\"components\" must be an array");
            for (const Json& cj : comps) AddComponent(cj, *o, label);
        }
        return o;
    }

    // One entry of a plain node's "components": {"type", "id"?, "enabled"?, "fields"?}.
    void AddComponent(const Json& cj, SceneObject& o, const std::string& label) {
        SetWhere(label);
        if (!cj.is_object() || !cj.contains("type")) Fail("a component needs a \"type\"");
        if (const std::string* k = FirstUnknownKey(cj, {"type", "id", "enabled", "fields"}))
            Fail(fmt::format("unknown key '{}' in a component", *k));
        SetWhere(label, "type");
        const TypeInfo& t = ComponentType(cj["type"]);
        SetWhere(label);
        // create returns a pointer to the concrete type, and toObject turns it into the Object
        // base before the cast. The component belongs to nobody until the unique_ptr below takes
        // it.
        auto* c = static_cast<Component*>(t.toObject(t.create()));
        // Set before the component joins the object, so that searches by type, such as
        // FindComponent, can use it.
        c->SetTypeInfo(&t);
        o.AddComponent(std::unique_ptr<Component>(c));
        if (cj.contains("enabled")) {
            SetWhere(label, "enabled");
            if (!cj["enabled"].is_boolean()) Fail("component \"enabled\" must be a boolean");
            SetWhere(label);
            c->SetEnabled(cj["enabled"].get<bool>());
        }
        RegisterId(cj, c);
        if (cj.contains("fields")) ReadFields(t, c, cj["fields"], ObjectWhere(label));
    }

    // Template instances multiply: the objects one file expands to are counted against a budget.
    void CountObjects(size_t added, const std::string& templatePath) {
        // Two counts with separate limits: one for this file, one for the whole outermost load. A
        // scene with three instances of a 10-object template adds 30 to its own count. The shared
        // count grows by 40 if the template is first loaded here, and by 30 if it was cached.
        m_objectCount += added;
        m_store.m_objectsBuilt += added;
        if (m_store.m_objectsBuilt > AssetStore::kMaxObjectsPerLoad)
            Fail(fmt::format("loading it builds more than {} objects, counting the templates it uses",
                             AssetStore::kMaxObjectsPerLoad));
        if (m_objectCount <= AssetStore::kMaxObjectsPerFile) return;
        Fail(templatePath.empty()
                 ? fmt::format("the file expands to more than {} objects", AssetStore::kMaxObjectsPerFile)
                 : fmt::format("field 'template': the file expands to more than {} objects (each instance of "
                               "'{}' adds {})",
                               AssetStore::kMaxObjectsPerFile, templatePath, added));
    }

    static constexpr int kMaxDepth = 200;
    size_t m_objectCount = 0;

    AssetStore& m_store;
    std::string m_file;
    std::string m_where;
    // These pointers own nothing; the objects belong to the trees, which must live until Finish is
    // done.
    std::unordered_map<std::string, Object*> m_ids;
    std::vector<Pending> m_pending;
};

// ---- files under the assets folder ----

void CheckAssetPath(const std::string& path, const char* what) {
    if (path.empty()) throw AssetError(fmt::format("empty {} path", what));
    fs::path p(path);
    // Joining an absolute path to the root would replace the root.
    if (p.is_absolute())
        throw AssetError(fmt::format("{} path '{}' must be relative to the assets folder", what, path));
    // Compares whole path components: "a/../b" is refused, while a file called "a..b" is accepted.
    for (const auto& part : p)
        if (part == "..") throw AssetError(fmt::format("{} path '{}' leaves the assets folder", what, path));
}

AssetFileBytes ReadAssetFile(const std::string& root, const std::string& path, const char* what,
                             size_t maxBytes, const std::string& folder, const std::string& extension) {
    // Comes before the path is joined or opened. Of the read results only Ok returns; the others
    // end in an AssetError.
    CheckAssetPath(path, what);
    AssetFileBytes file;
    file.path = (fs::path(root) / folder / (path + extension)).string();
    std::string reason;
    switch (DataFile::Read(file.path, maxBytes, file.bytes, reason)) {
        case DataFile::Status::Ok:
            return file;
        case DataFile::Status::Missing:
            throw AssetError(fmt::format("{}: no {} '{}' (no such file)", file.path, what, path));
        case DataFile::Status::NotRegular:
            throw AssetError(fmt::format("{} is {}", file.path, reason));
        case DataFile::Status::TooLarge:
            throw AssetError(fmt::format("{}: {}", file.path, reason));
        case DataFile::Status::Failed:
            break;
    }
    throw AssetError(fmt::format("{}: cannot read it: {}", file.path, reason));
}

// ---- AssetStore ----

AssetStore::AssetStore(std::string root) : m_root(std::move(root)) {}
AssetStore::~AssetStore() = default;

void AssetStore::SetRoot(std::string root) {
    m_root = std::move(root);
    // The caches are keyed by relative path, so old entries would otherwise answer for files in
    // the new folder.
    ClearCache();
}

// Registered builtins stay and are made again on their next load. Objects still held elsewhere
// through a shared_ptr live on, but later loads return different ones.
void AssetStore::ClearCache() {
    m_templates.clear();
    m_assets.clear();
}

std::string AssetStore::TemplateFile(const std::string& path) const {
    return m_root + "/Resources/" + path + ".json";
}
std::string AssetStore::SceneFile(const std::string& name) const {
    return m_root + "/Scenes/" + name + ".json";
}
std::string AssetStore::AssetFile(const std::string& path) const {
    return m_root + "/" + path + ".json";
}

bool AssetStore::TemplateExists(const std::string& path) const {
    try {
        CheckAssetPath(path, "template");
    } catch (const AssetError&) {
        return false;
    }
    std::error_code ec;
    // The error code version does not throw, so an unreadable location simply counts as not
    // existing.
    return fs::is_regular_file(TemplateFile(path), ec);
}

std::shared_ptr<Template> AssetStore::LoadTemplateOrThrow(const std::string& path) {
    // The cache can be asked before the path is checked, because only paths that passed the check
    // get into it.
    if (auto it = m_templates.find(path); it != m_templates.end()) return it->second;
    CheckAssetPath(path, "template");
    // Templates are listed by bare path, while assets, trees and scenes have a prefix, so a
    // template and an asset with the same path are not taken for a cycle.
    if (LoadingMark::IsLoading(m_loading, path))
        throw AssetError(fmt::format("{}: the template contains itself", TemplateFile(path)));
    if (m_loading.size() >= kMaxNesting)
        throw AssetError(fmt::format("{}: templates and assets nested more than {} deep", TemplateFile(path),
                                     kMaxNesting));
    AssetFileBytes text = ReadAssetFile(m_root, path, "template", kMaxFileBytes, "Resources", ".json");
    const std::string& file = text.path;
    Json j = ParseText(text.bytes, file);
    text.bytes.clear();
    LoadingMark mark(m_loading, path, m_objectsBuilt);
    AssetLoader loader(*this, file);
    auto tpl = std::make_shared<Template>();
    tpl->m_path = path;
    tpl->m_tree = loader.BuildRoot(j);
    loader.Finish();
    // Stored only when built and resolved. After a failure nothing is cached, and the next call
    // reads the file again.
    m_templates[path] = tpl;
    return tpl;
}

// The forgiving form: a failure is logged and gives null, which the caller has to test for.
std::shared_ptr<Template> AssetStore::LoadTemplate(const std::string& path) {
    try {
        return LoadTemplateOrThrow(path);
    } catch (const AssetError& e) {
        Log::Error("{}", e.what());
        return nullptr;
    }
}

int AssetStore::CountTemplates(const std::string& folder) const {
    try {
        CheckAssetPath(folder, "template folder");
    } catch (const AssetError&) {
        return 0;
    }
    std::error_code ec;
    fs::path dir = fs::path(m_root) / "Resources" / folder;
    if (!fs::is_directory(dir, ec)) return 0;
    int n = 0;
    // Looks only at files directly in the folder, not in subfolders. A bad path or a missing
    // folder gives 0.
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") ++n;
    return n;
}

void AssetStore::RegisterBuiltin(const std::string& path, std::function<std::shared_ptr<Object>()> make) {
    // The function runs on the first load of the path and its result is then cached. Registering
    // the path again after that has no effect until the cache is cleared.
    m_builtins[path] = std::move(make);
}

std::shared_ptr<Object> AssetStore::LoadAssetOrThrow(const std::string& path, const TypeInfo* expected) {
    // Applied to cached objects too, since the same path can be asked for with different expected
    // types. A mismatch throws but leaves the asset in the cache.
    auto check = [&](const std::shared_ptr<Object>& a) {
        const TypeInfo* t = TypeRegistry::Instance().TypeOf(a.get());
        if (expected && (!t || !t->IsA(expected)))
            throw AssetError(
                fmt::format("asset '{}' is a {}, not a {}", path, t ? t->name : "?", expected->name));
        return a;
    };
    if (auto it = m_assets.find(path); it != m_assets.end()) return check(it->second);
    // Builtins come before files, so a builtin hides a file with the same path.
    if (auto it = m_builtins.find(path); it != m_builtins.end()) {
        auto a = it->second();
        if (auto* asset = dynamic_cast<Asset*>(a.get())) asset->SetAssetPath(path);
        m_assets[path] = a;
        return check(a);
    }
    std::string loadingKey = "asset:" + path;
    if (LoadingMark::IsLoading(m_loading, loadingKey))
        throw AssetError(fmt::format("asset '{}' refers to itself", path));
    if (m_loading.size() >= kMaxNesting)
        throw AssetError(
            fmt::format("{}: templates and assets nested more than {} deep", AssetFile(path), kMaxNesting));
    AssetFileBytes text = ReadAssetFile(m_root, path, "asset", kMaxFileBytes, "", ".json");
    const std::string& file = text.path;
    Json j = ParseText(text.bytes, file);
    text.bytes.clear();
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        throw AssetError(fmt::format("{}: an asset needs a \"type\"", file));
    const TypeInfo* t = TypeRegistry::Instance().Find(j["type"].get<std::string>());
    if (!t || !t->isObject || !t->create)
        throw AssetError(fmt::format("{}: unknown asset type '{}'", file, j["type"].get<std::string>()));
    if (const std::string* k = FirstUnknownKey(j, {"type", "fields"}))
        throw AssetError(fmt::format("{}: unknown key '{}'", file, *k));
    std::shared_ptr<Object> obj(t->toObject(t->create()));
    obj->SetTypeInfo(t);
    if (auto* asset = dynamic_cast<Asset*>(obj.get())) asset->SetAssetPath(path);
    {
        // The mark covers reading the fields, where an asset can lead back to itself through
        // LoadAsset; that second request finds this key and fails.
        LoadingMark mark(m_loading, loadingKey, m_objectsBuilt);
        AssetLoader loader(*this, file);
        if (j.contains("fields")) loader.ReadFields(*t, obj.get(), j["fields"], "");
        // A shared asset file has no ids: a reference in it fails here instead of staying unset.
        loader.Finish();
        // Runs last, when fields are set and references are settled, and still under the mark.
        if (auto* asset = dynamic_cast<Asset*>(obj.get())) asset->OnAssetLoaded(m_root, file);
    }
    m_assets[path] = obj;
    return check(obj);
}

ObjectTree AssetStore::BuildTreeFromText(const std::string& text, const std::string& file) {
    // Applies the file size limit to text that did not come through ReadAssetFile.
    if (text.size() > kMaxFileBytes)
        throw AssetError(
            fmt::format("{}: {} bytes, more than the limit of {} bytes", file, text.size(), kMaxFileBytes));
    return BuildTreeFromValue(ParseText(text, file), file);
}

ObjectTree AssetStore::BuildTreeFromValue(const Json& node, const std::string& file) {
    // Trees built this way are not cached; each call builds new objects, which belong to the
    // caller.
    LoadingMark mark(m_loading, "tree:" + file, m_objectsBuilt);
    AssetLoader loader(*this, file);
    ObjectTree t = loader.BuildRoot(node);
    loader.Finish();
    return t;
}

void AssetStore::LoadSceneInto(const std::string& name, Scene& scene) {
    AssetFileBytes text = ReadAssetFile(m_root, name, "scene", kMaxFileBytes, "Scenes", ".json");
    const std::string& file = text.path;
    Json j = ParseText(text.bytes, file);
    text.bytes.clear();
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw AssetError(fmt::format("{}: a scene needs an \"objects\" array", file));
    // "name" is accepted in the file but not used; the scene is named after the argument.
    if (const std::string* k = FirstUnknownKey(j, {"objects", "name"}))
        throw AssetError(fmt::format("{}: unknown key '{}'", file, *k));
    LoadingMark mark(m_loading, "scene:" + name, m_objectsBuilt);
    AssetLoader loader(*this, file);
    std::vector<ObjectTree> roots;
    // One loader for all roots, so ids must be unique across the scene and references may cross
    // from root to root.
    for (const Json& node : j["objects"]) roots.push_back(loader.BuildRoot(node));
    loader.Finish();
    // The scene is first changed here, after everything is built and resolved, so a load that
    // throws earlier leaves it as it was.
    scene.SetName(name);
    scene.AdoptRoots(std::move(roots));
}

// ---- facades ----

AssetStore& CurrentAssets() {
    // Needs a current engine, as the pointer is used without a test. This holds for the facades
    // below as well.
    return Engine::Current()->assets();
}

std::shared_ptr<Template> Assets::LoadTemplate(const std::string& path) {
    return CurrentAssets().LoadTemplate(path);
}
std::shared_ptr<Template> Assets::LoadRequiredTemplate(const std::string& path) {
    try {
        return CurrentAssets().LoadTemplateOrThrow(path);
    } catch (const AssetError& e) {
        // Tells the engine that content is broken, where LoadTemplate only logs. It still returns
        // null, so the caller must handle that.
        Engine::Current()->ReportBrokenContent(e.what());
        return nullptr;
    }
}
int Assets::CountTemplates(const std::string& folder) {
    return CurrentAssets().CountTemplates(folder);
}

SceneObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
    return Engine::Current()->scene().Instantiate(t.prototype(), position, rotation, parent);
}
SceneObject* Instantiate(const Template& t, Transform* parent) {
    return Engine::Current()->scene().Instantiate(t.prototype(), parent);
}
SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation, Transform* parent) {
    return Engine::Current()->scene().Instantiate(original, position, rotation, parent);
}

}  // namespace engine
