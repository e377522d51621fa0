#include "engine/assets/Assets.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Asset paths name files inside the assets folder only.
void CheckRelativePath(const std::string& path, const char* what) {
    if (path.empty()) throw AssetError(fmt::format("empty {} path", what));
    fs::path p(path);
    if (p.is_absolute())
        throw AssetError(fmt::format("{} path '{}' must be relative to the assets folder", what, path));
    for (const auto& part : p)
        if (part == "..") throw AssetError(fmt::format("{} path '{}' leaves the assets folder", what, path));
}

Json ParseFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError(fmt::format("{}: cannot open file", file));
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return Json::parse(ss.str());
    } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number too large
        throw AssetError(fmt::format("{}: not valid JSON: {}", file, e.what()));
    }
}

}  // namespace

// Builds object trees from scene and template JSON, resolving references at the end.
class AssetLoader : public ReadContext {
public:
    AssetLoader(AssetStore& store, std::string file) : m_store(store), m_file(std::move(file)) {}

    // Builds one root node (and its subtree) into a tree of its own.
    ObjectTree BuildRoot(const Json& node) {
        ObjectTree tree;
        Build(node, nullptr, tree);
        return tree;
    }

    void Finish() {
        for (auto& p : m_pending) {
            m_where = p.where;
            Object* target = Resolve(p.ref, p.expected);
            p.assign(target);
        }
        m_pending.clear();
    }

    void RequestRef(const Json& j, const TypeInfo* expected, std::function<void(Object*)> assign) override {
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
            ThrowWrongType("a reference {\"ref\": \"id\"}", j);
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "ref" && it.key() != "component")
                throw FieldError(fmt::format("unknown key '{}' in a reference", it.key()));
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

    [[noreturn]] void Fail(const std::string& what) const {
        throw AssetError(fmt::format("{}: {}{}", m_file, m_where, what));
    }

    void SetWhere(const std::string& object, const std::string& field = "") {
        m_where = fmt::format("object '{}': ", object);
        if (!field.empty()) m_where += fmt::format("field '{}': ", field);
    }

    Object* Resolve(const Json& j, const TypeInfo* expected) {
        std::string id = j["ref"].get<std::string>();
        std::string head = id.substr(0, id.find('/'));
        auto it = m_ids.find(head);
        if (it == m_ids.end()) Fail(fmt::format("reference to unknown id '{}'", id));
        Object* target = it->second;
        if (head.size() < id.size()) {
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
        if (expected && expected != sceneObjectType) {
            if (auto* obj = dynamic_cast<SceneObject*>(target))
                if (Object* c = FindComponent(*obj, expected)) return c;
        }
        Fail(fmt::format("reference '{}' is not a {}", id, expected ? expected->name : "?"));
    }

    static Object* FindComponent(SceneObject& obj, const TypeInfo* want) {
        for (auto& c : obj.components())
            if (const TypeInfo* t = c->type() ? c->type() : TypeRegistry::Instance().TypeOf(c.get()))
                if (t->IsA(want)) return c.get();
        return nullptr;
    }

    void RegisterId(const Json& node, Object* o, const std::string& label) {
        if (!node.contains("id")) return;
        if (!node["id"].is_string()) Fail("\"id\" must be a string");
        std::string id = node["id"].get<std::string>();
        if (id.empty() || id.find('/') != std::string::npos) Fail(fmt::format("bad id '{}'", id));
        if (!m_ids.emplace(id, o).second) Fail(fmt::format("id '{}' is used twice", id));
    }

    static std::string Label(const Json& node) {
        if (node.contains("id") && node["id"].is_string()) return node["id"].get<std::string>();
        if (node.contains("name") && node["name"].is_string()) return node["name"].get<std::string>();
        if (node.contains("template") && node["template"].is_string())
            return node["template"].get<std::string>();
        return "?";
    }

    void ApplyObjectKeys(const Json& node, SceneObject& o, bool instance) {
        static const char* kPlain[] = {"id",       "name",     "tag",   "layer",      "active",
                                       "position", "rotation", "scale", "components", "children"};
        for (auto it = node.begin(); it != node.end(); ++it) {
            const std::string& k = it.key();
            if (k == "template" && instance) continue;
            if (std::find(std::begin(kPlain), std::end(kPlain), k) == std::end(kPlain))
                Fail(fmt::format("unknown key '{}'", k));
        }
        auto field = [&](const char* k) -> const Json* { return node.contains(k) ? &node[k] : nullptr; };
        try {
            if (auto* v = field("name")) {
                m_where += "field 'name': ";
                if (!v->is_string()) ThrowWrongType("a string", *v);
                o.SetName(v->get<std::string>());
            }
            SetWhere(Label(node));
            if (auto* v = field("tag")) {
                m_where += "field 'tag': ";
                if (!v->is_string()) ThrowWrongType("a string", *v);
                o.SetTag(v->get<std::string>());
            }
            SetWhere(Label(node));
            if (auto* v = field("layer")) {
                m_where += "field 'layer': ";
                Layers& layers = Engine::Current() ? Engine::Current()->layers() : DefaultLayers();
                if (v->is_string()) {
                    int l = layers.NameToLayer(v->get<std::string>());
                    if (l < 0) throw FieldError(fmt::format("unknown layer \"{}\"", v->get<std::string>()));
                    o.SetLayer(l);
                } else if (v->is_number_integer() && v->get<long long>() >= 0 &&
                           v->get<long long>() < Layers::kCount) {
                    o.SetLayer(static_cast<int>(v->get<long long>()));
                } else {
                    ThrowWrongType("a layer name", *v);
                }
            }
            SetWhere(Label(node));
            if (auto* v = field("active")) {
                m_where += "field 'active': ";
                if (!v->is_boolean()) ThrowWrongType("a boolean", *v);
                o.SetActive(v->get<bool>());
            }
            SetWhere(Label(node));
            Transform& t = o.transform();
            if (auto* v = field("position")) {
                m_where += "field 'position': ";
                Vec3 p;
                ReadFloats<3>(p, *v);
                t.SetLocalPosition(p);
            }
            SetWhere(Label(node));
            if (auto* v = field("rotation")) {
                m_where += "field 'rotation': ";
                Vec3 e;
                ReadFloats<3>(e, *v);
                t.SetLocalRotation(QuatFromEulerDegrees(e));
            }
            SetWhere(Label(node));
            if (auto* v = field("scale")) {
                m_where += "field 'scale': ";
                Vec3 s;
                if (v->is_number())
                    s = Vec3(ReadFloat(*v));
                else
                    ReadFloats<3>(s, *v);
                t.SetLocalScale(s);
            }
            SetWhere(Label(node));
        } catch (const FieldError& e) {
            Fail(e.what());
        }
    }

    static Layers& DefaultLayers() {
        static Layers l;
        return l;
    }

    void ReadFields(const TypeInfo& type, Component* c, const Json& fields, const std::string& label) {
        if (!fields.is_object()) Fail("\"fields\" must be an object");
        void* inst = type.fromObject(c);
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            SetWhere(label, it.key());
            const FieldInfo* f = type.FindField(it.key());
            if (!f) Fail(fmt::format("unknown field of {}", type.name));
            try {
                f->ReadInto(inst, it.value(), *this);
            } catch (const FieldError& e) {
                Fail(e.what());
            }
        }
        SetWhere(label);
    }

    const TypeInfo& ComponentType(const Json& typeName) {
        if (!typeName.is_string()) Fail("component \"type\" must be a string");
        const TypeInfo* t = TypeRegistry::Instance().Find(typeName.get<std::string>());
        if (!t || !t->isComponent)
            Fail(fmt::format("unknown component type '{}'", typeName.get<std::string>()));
        if (!t->create) Fail(fmt::format("component type '{}' cannot be created", t->name));
        return *t;
    }

    void Build(const Json& node, SceneObject* parent, ObjectTree& tree, int depth = 0) {
        std::string label = Label(node);
        SetWhere(label);
        if (!node.is_object()) Fail("an object must be a JSON object");
        if (depth > kMaxDepth) Fail(fmt::format("objects nested more than {} deep", kMaxDepth));
        SceneObject* o = nullptr;
        if (node.contains("template")) {
            const Json& tp = node["template"];
            if (!tp.is_string()) Fail("\"template\" must be a path");
            std::shared_ptr<Template> tpl;
            SetWhere(label, "template");
            try {
                tpl = m_store.LoadTemplateOrThrow(tp.get<std::string>());
            } catch (const AssetError& e) {
                Fail(fmt::format("template instance: {}", e.what()));
            }
            SetWhere(label);
            CountObjects(tpl->tree().objects.size(), tp.get<std::string>());
            ObjectTree copy = Scene::CloneTree(tpl->prototype());
            o = copy.root();
            for (auto& obj : copy.objects) tree.objects.push_back(std::move(obj));
            if (parent) o->transform().SetParent(&parent->transform(), false);
            ApplyObjectKeys(node, *o, true);
            RegisterId(node, o, label);
            if (node.contains("components")) {
                const Json& ov = node["components"];
                if (!ov.is_object()) Fail("overrides \"components\" must map a type name to fields");
                for (auto it = ov.begin(); it != ov.end(); ++it) {
                    SetWhere(label, "components");
                    const TypeInfo& t = ComponentType(Json(it.key()));
                    Component* target = nullptr;
                    for (auto& c : o->components())
                        if (c->type() && c->type()->IsA(&t)) {
                            target = c.get();
                            break;
                        }
                    if (!target) Fail(fmt::format("the template has no {} component to override", t.name));
                    ReadFields(t, target, it.value(), label);
                }
            }
        } else {
            CountObjects(1, "");
            auto obj = std::make_unique<SceneObject>(label == "?" ? "SceneObject" : label);
            o = obj.get();
            tree.objects.push_back(std::move(obj));
            if (parent) o->transform().SetParent(&parent->transform(), false);
            if (!node.contains("name")) o->SetName(node.contains("id") ? label : "SceneObject");
            ApplyObjectKeys(node, *o, false);
            RegisterId(node, o, label);
            if (node.contains("components")) {
                const Json& comps = node["components"];
                if (!comps.is_array()) Fail("\"components\" must be an array");
                for (const Json& cj : comps) {
                    SetWhere(label);
                    if (!cj.is_object() || !cj.contains("type")) Fail("a component needs a \"type\"");
                    for (auto it = cj.begin(); it != cj.end(); ++it)
                        if (it.key() != "type" && it.key() != "id" && it.key() != "enabled" &&
                            it.key() != "fields")
                            Fail(fmt::format("unknown key '{}' in a component", it.key()));
                    SetWhere(label, "type");
                    const TypeInfo& t = ComponentType(cj["type"]);
                    SetWhere(label);
                    auto* c = static_cast<Component*>(t.toObject(t.create()));
                    c->SetTypeInfo(&t);
                    o->AddComponent(std::unique_ptr<Component>(c));
                    if (cj.contains("enabled")) {
                        SetWhere(label, "enabled");
                        if (!cj["enabled"].is_boolean()) Fail("component \"enabled\" must be a boolean");
                        SetWhere(label);
                        c->SetEnabled(cj["enabled"].get<bool>());
                    }
                    RegisterId(cj, c, label);
                    if (cj.contains("fields")) ReadFields(t, c, cj["fields"], label);
                }
            }
        }
        if (node.contains("children")) {
            const Json& kids = node["children"];
            SetWhere(label);
            if (!kids.is_array()) Fail("\"children\" must be an array");
            for (const Json& k : kids) Build(k, o, tree, depth + 1);
        }
        // Children built from templates were appended after their parent: keep the
        // tree in parent-before-child order (it is, by construction).
    }

    // Template instances multiply: the objects one file expands to are counted against a budget.
    void CountObjects(size_t added, const std::string& templatePath) {
        m_objectCount += added;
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
    std::unordered_map<std::string, Object*> m_ids;
    std::vector<Pending> m_pending;
};

// ---- AssetStore ----

AssetStore::AssetStore(std::string root) : m_root(std::move(root)) {}
AssetStore::~AssetStore() = default;

void AssetStore::SetRoot(std::string root) {
    m_root = std::move(root);
    ClearCache();
}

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
        CheckRelativePath(path, "template");
    } catch (const AssetError&) {
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(TemplateFile(path), ec);
}

std::shared_ptr<Template> AssetStore::LoadTemplateOrThrow(const std::string& path) {
    if (auto it = m_templates.find(path); it != m_templates.end()) return it->second;
    CheckRelativePath(path, "template");
    if (std::find(m_loading.begin(), m_loading.end(), path) != m_loading.end())
        throw AssetError(fmt::format("{}: the template contains itself", TemplateFile(path)));
    std::string file = TemplateFile(path);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw AssetError(fmt::format("{}: no template '{}'", file, path));
    Json j = ParseFile(file);
    m_loading.push_back(path);
    try {
        AssetLoader loader(*this, file);
        auto tpl = std::make_shared<Template>();
        tpl->m_path = path;
        tpl->m_tree = loader.BuildRoot(j);
        loader.Finish();
        m_loading.pop_back();
        m_templates[path] = tpl;
        return tpl;
    } catch (...) {
        m_loading.pop_back();
        throw;
    }
}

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
        CheckRelativePath(folder, "template folder");
    } catch (const AssetError&) {
        return 0;
    }
    std::error_code ec;
    fs::path dir = fs::path(m_root) / "Resources" / folder;
    if (!fs::is_directory(dir, ec)) return 0;
    int n = 0;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".json") ++n;
    return n;
}

void AssetStore::RegisterBuiltin(const std::string& path, std::function<std::shared_ptr<Object>()> make) {
    m_builtins[path] = std::move(make);
}

std::shared_ptr<Object> AssetStore::LoadAssetOrThrow(const std::string& path, const TypeInfo* expected) {
    auto check = [&](const std::shared_ptr<Object>& a) {
        const TypeInfo* t = TypeRegistry::Instance().TypeOf(a.get());
        if (expected && (!t || !t->IsA(expected)))
            throw AssetError(
                fmt::format("asset '{}' is a {}, not a {}", path, t ? t->name : "?", expected->name));
        return a;
    };
    if (auto it = m_assets.find(path); it != m_assets.end()) return check(it->second);
    if (auto it = m_builtins.find(path); it != m_builtins.end()) {
        auto a = it->second();
        if (auto* asset = dynamic_cast<Asset*>(a.get())) asset->SetAssetPath(path);
        m_assets[path] = a;
        return check(a);
    }
    CheckRelativePath(path, "asset");
    if (std::find(m_loading.begin(), m_loading.end(), "asset:" + path) != m_loading.end())
        throw AssetError(fmt::format("asset '{}' refers to itself", path));
    std::string file = AssetFile(path);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw AssetError(fmt::format("{}: no asset '{}'", file, path));
    Json j = ParseFile(file);
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        throw AssetError(fmt::format("{}: an asset needs a \"type\"", file));
    const TypeInfo* t = TypeRegistry::Instance().Find(j["type"].get<std::string>());
    if (!t || !t->isObject || !t->create)
        throw AssetError(fmt::format("{}: unknown asset type '{}'", file, j["type"].get<std::string>()));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "type" && it.key() != "fields")
            throw AssetError(fmt::format("{}: unknown key '{}'", file, it.key()));
    std::shared_ptr<Object> obj(t->toObject(t->create()));
    obj->SetTypeInfo(t);
    if (auto* asset = dynamic_cast<Asset*>(obj.get())) asset->SetAssetPath(path);
    m_loading.push_back("asset:" + path);
    try {
        AssetLoader loader(*this, file);
        if (j.contains("fields")) {
            const Json& fields = j["fields"];
            if (!fields.is_object()) throw AssetError(fmt::format("{}: \"fields\" must be an object", file));
            void* inst = t->fromObject(obj.get());
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                const FieldInfo* f = t->FindField(it.key());
                if (!f)
                    throw AssetError(
                        fmt::format("{}: field '{}': unknown field of {}", file, it.key(), t->name));
                try {
                    f->ReadInto(inst, it.value(), loader);
                } catch (const FieldError& e) {
                    throw AssetError(fmt::format("{}: field '{}': {}", file, it.key(), e.what()));
                }
            }
        }
        if (auto* asset = dynamic_cast<Asset*>(obj.get())) asset->OnAssetLoaded(m_root, file);
        m_loading.pop_back();
    } catch (...) {
        m_loading.pop_back();
        throw;
    }
    m_assets[path] = obj;
    return check(obj);
}

ObjectTree AssetStore::BuildTreeFromText(const std::string& text, const std::string& file) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number too large
        throw AssetError(fmt::format("{}: not valid JSON: {}", file, e.what()));
    }
    AssetLoader loader(*this, file);
    ObjectTree t = loader.BuildRoot(j);
    loader.Finish();
    return t;
}

void AssetStore::LoadSceneInto(const std::string& name, Scene& scene) {
    CheckRelativePath(name, "scene");
    std::string file = SceneFile(name);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw AssetError(fmt::format("{}: no scene '{}'", file, name));
    Json j = ParseFile(file);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw AssetError(fmt::format("{}: a scene needs an \"objects\" array", file));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && it.key() != "name")
            throw AssetError(fmt::format("{}: unknown key '{}'", file, it.key()));
    AssetLoader loader(*this, file);
    std::vector<ObjectTree> roots;
    for (const Json& node : j["objects"]) roots.push_back(loader.BuildRoot(node));
    loader.Finish();
    scene.SetName(name);
    scene.AdoptRoots(std::move(roots));
}

// ---- facades ----

AssetStore& CurrentAssets() {
    return Engine::Current()->assets();
}

std::shared_ptr<Template> Assets::LoadTemplate(const std::string& path) {
    return CurrentAssets().LoadTemplate(path);
}
std::shared_ptr<Template> Assets::LoadRequiredTemplate(const std::string& path) {
    try {
        return CurrentAssets().LoadTemplateOrThrow(path);
    } catch (const AssetError& e) {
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
