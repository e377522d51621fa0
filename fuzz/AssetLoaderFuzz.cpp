// Fuzzes the asset loader: any text must give a tree or an AssetError, never a crash
// or another exception. The tree is then copied, put into a scene and destroyed.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registration.h"

namespace {

enum class Mood { Calm, Busy };

// One field of every kind the codecs know.
struct Tuning {
    float gain = 1;
    std::vector<int> steps;
    static void Describe(engine::TypeBuilder<Tuning>& t) {
        t.Field("gain", &Tuning::gain);
        t.Field("steps", &Tuning::steps);
    }
};

// The fields are private, yet Describe can take their addresses because it is a static member of
// the class.
class Everything : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<Everything>& t) {
        t.Field("b", &Everything::m_b);
        t.Field("i", &Everything::m_i);
        t.Field("u8", &Everything::m_u8);
        t.Field("f", &Everything::m_f);
        t.Field("s", &Everything::m_s);
        t.Field("v2", &Everything::m_v2);
        t.Field("v3", &Everything::m_v3);
        t.Field("q", &Everything::m_q);
        t.Field("c", &Everything::m_c);
        t.Field("mood", &Everything::m_mood);
        t.Field("obj", &Everything::m_obj);
        t.Field("self", &Everything::m_self);
        t.Field("list", &Everything::m_list);
        t.Field("refs", &Everything::m_refs);
        t.Field("tuning", &Everything::m_tuning);
        t.Field("tunings", &Everything::m_tunings);
    }

private:
    bool m_b = false;
    int m_i = 0;
    uint8_t m_u8 = 0;
    float m_f = 0;
    std::string m_s;
    engine::Vec2 m_v2{0.0f};
    engine::Vec3 m_v3{0.0f};
    engine::Quat m_q{1, 0, 0, 0};
    engine::Color m_c;
    Mood m_mood = Mood::Calm;
    engine::Ref<engine::SceneObject> m_obj;
    // A reference to the component's own type, so an input can make a component point at itself,
    // as Prefabs/A does.
    engine::Ref<Everything> m_self;
    std::vector<std::string> m_list;
    std::vector<engine::Ref<engine::SceneObject>> m_refs;
    Tuning m_tuning;
    std::vector<Tuning> m_tunings;
};

// One engine serves the whole run: the static is built on the first input and reused, so whatever
// an input leaves in it carries over to the next.
engine::Engine& TheEngine() {
    static std::unique_ptr<engine::Engine> e = [] {
        engine::Log::SetConsole(false);
        namespace fs = std::filesystem;
        // The process id keeps fuzzers running side by side out of each other's files.
        fs::path dir = fs::temp_directory_path() / ("deepline-fuzz-assets-" + std::to_string(::getpid()));
        fs::create_directories(dir / "Resources/Prefabs");
        // Gives inputs a template to name, with a component, a reference to itself and a child.
        // The stream is a temporary, so the file is closed and complete when the statement ends.
        std::ofstream(dir / "Resources/Prefabs/A.json")
            << R"({"id": "a", "components": [{"type": "Everything", "id": "e", "fields": {"self": {"ref": "e"}}}],
                   "children": [{"id": "k", "name": "K"}]})";
        // This template names itself as its child's template, so an input that uses it leads the
        // loader into a cycle.
        std::ofstream(dir / "Resources/Prefabs/Loop.json")
            << R"({"children": [{"template": "Prefabs/Loop"}]})";
        engine::EngineOptions o;
        o.assetsDir = dir.string();
        o.settingsPath = ":memory:";
        // A fixed seed helps a failing input behave the same when it is run again.
        o.seed = 1;
        auto eng = std::make_unique<engine::Engine>(o);
        // The names given here are the ones asset text uses, as in "type": "Everything" above, so
        // they must be registered before the first tree is built.
        auto& r = engine::TypeRegistry::Instance();
        r.Register<Tuning>("Tuning");
        r.Register<Everything, engine::Component>("Everything");
        return eng;
    }();
    return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Engine& eng = TheEngine();
    // The explicit size keeps zero bytes inside the input, which a C string would cut off.
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        engine::ObjectTree tree = eng.assets().BuildTreeFromText(text, "fuzz.json");
        // A tree may have no root, and then there is nothing to copy.
        if (engine::SceneObject* root = tree.root()) {
            engine::ObjectTree copy = engine::Scene::CloneTree(*root);
            // The scene takes over the copy by move, while the first tree stays alive until the
            // end of the try block. Destroying the copy at once stops objects from piling up over
            // many inputs.
            engine::SceneObject* live = eng.scene().Adopt(std::move(copy));
            eng.scene().DestroyNow(live);
        }
    } catch (const engine::AssetError&) {
    }
    // Runs after refused inputs too, so each input that returns normally ends its own frame.
    eng.scene().EndOfFrame();
    return 0;
}
