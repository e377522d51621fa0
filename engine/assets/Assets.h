#pragma once
// Assets: JSON scenes, templates and shared assets (materials, settings assets)
// under one assets folder.
//
//   assets/Scenes/Game.json                      scene "Game"
//   assets/Resources/Prefabs/Levels/Level3.json  template "Prefabs/Levels/Level3"
//   assets/Materials/Ground.json                 asset {"asset": "Materials/Ground"}
//
// A broken file fails with an AssetError naming the file, the object and the
// field; nothing is half-built into the scene then.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A shared asset loaded from a file or made by a built-in provider.
class Asset : public Object {
public:
    // Called once the fields are read from `file` (assets folder `root`); an asset that needs
    // more than its fields (a texture's PNG) reads it here and throws AssetError when it cannot.
    virtual void OnAssetLoaded(const std::string& root, const std::string& file) {}
    const std::string& assetPath() const { return m_assetPath; }
    void SetAssetPath(std::string p) { m_assetPath = std::move(p); }

private:
    std::string m_assetPath;
};

// A loaded template: its prototype tree is built once and copied on every instantiation.
class Template {
public:
    const std::string& path() const { return m_path; }
    const SceneObject& prototype() const { return *m_tree.root(); }
    const ObjectTree& tree() const { return m_tree; }

private:
    friend class AssetStore;
    friend class AssetLoader;
    std::string m_path;
    ObjectTree m_tree;
};

class AssetStore {
public:
    explicit AssetStore(std::string root);
    ~AssetStore();

    // The most objects one scene or template file may expand to, template instances included.
    static constexpr size_t kMaxObjectsPerFile = 100000;
    // The most objects one load may build, with every template it loads on the way.
    static constexpr size_t kMaxObjectsPerLoad = 250000;
    // How deep templates and assets may load one another (a template in a template ...).
    static constexpr size_t kMaxNesting = 32;
    // The largest scene, template or asset file read.
    static constexpr size_t kMaxFileBytes = 16 << 20;

    const std::string& root() const { return m_root; }
    void SetRoot(std::string root);

    // "Prefabs/Levels/Level3" -> Resources/Prefabs/Levels/Level3.json. Throws AssetError.
    std::shared_ptr<Template> LoadTemplateOrThrow(const std::string& path);
    // As above, but a missing or broken template gives null with the error logged.
    std::shared_ptr<Template> LoadTemplate(const std::string& path);
    // The number of template files directly in Resources/<folder>.
    int CountTemplates(const std::string& folder) const;
    bool TemplateExists(const std::string& path) const;

    // A shared asset by path (cached). Throws AssetError.
    std::shared_ptr<Object> LoadAssetOrThrow(const std::string& path, const TypeInfo* expected);
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        return std::static_pointer_cast<T>(LoadAssetOrThrow(path, &TypeRegistry::Instance().Require<T>()));
    }
    // Built-in assets ("Builtin/Cube", ...) made in code.
    void RegisterBuiltin(const std::string& path, std::function<std::shared_ptr<Object>()> make);

    // Builds scene `name` (Scenes/<name>.json) into `scene`: throws AssetError, leaving the
    // scene untouched, when the file is broken.
    void LoadSceneInto(const std::string& name, Scene& scene);
    // Builds a tree from JSON text (used by tests and tools); `file` names it in errors.
    ObjectTree BuildTreeFromText(const std::string& text, const std::string& file);
    // Builds a tree from a JSON value made in memory (a template laid out by code), as
    // BuildTreeFromText builds it from the value's text; `file` names it in errors.
    ObjectTree BuildTreeFromValue(const Json& node, const std::string& file);

    std::string TemplateFile(const std::string& path) const;
    std::string SceneFile(const std::string& name) const;
    std::string AssetFile(const std::string& path) const;

    void ClearCache();

private:
    friend class AssetLoader;
    std::string m_root;
    std::unordered_map<std::string, std::shared_ptr<Template>> m_templates;
    std::unordered_map<std::string, std::shared_ptr<Object>> m_assets;
    std::unordered_map<std::string, std::function<std::shared_ptr<Object>()>> m_builtins;
    std::vector<std::string> m_loading;  // templates and assets being loaded (cycle check)
    size_t m_objectsBuilt = 0;           // by the outermost load under way
};

// Checks that `path`, written in an asset or asked for by the game, stays inside the assets
// folder (relative, no ".."): else an AssetError naming it as a `what` path.
void CheckAssetPath(const std::string& path, const char* what);

struct AssetFileBytes {
    std::string path;   // the file's path on disk, for messages
    std::string bytes;  // its contents
};
// The one way a file under the assets folder is read: `path` is checked as above, the file
// root/folder/path+extension is opened without blocking, must be a regular file (a directory,
// a FIFO or a device is refused with its kind named) and at most `maxBytes` long (checked from
// its size before anything is read). Every failure is an AssetError naming the file and the
// `what` ("template", "sound file", "PNG file").
AssetFileBytes ReadAssetFile(const std::string& root, const std::string& path, const char* what,
                             size_t maxBytes, const std::string& folder = "",
                             const std::string& extension = "");

// Facade over the current engine's asset store.
struct Assets {
    // Null (with the error logged) when the template is missing or broken.
    static std::shared_ptr<Template> LoadTemplate(const std::string& path);
    // A template the scene cannot do without: a missing or broken one is reported to the engine
    // as broken content (Engine::ReportBrokenContent), and null is returned.
    static std::shared_ptr<Template> LoadRequiredTemplate(const std::string& path);
    static int CountTemplates(const std::string& folder);
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path);
};

// Copies a template into the current scene at a position and rotation, under `parent` when given.
SceneObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent = nullptr);
SceneObject* Instantiate(const Template& t, Transform* parent = nullptr);
SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                         Transform* parent = nullptr);

AssetStore& CurrentAssets();
template <class T>
std::shared_ptr<T> Assets::Load(const std::string& path) {
    return CurrentAssets().Load<T>(path);
}

}  // namespace engine
