// Strict reading of asset files: every place that lists the keys it takes refuses any other, every
// field reader refuses a key that names no field, each with its exact message; and a load that
// fails part-way leaves nothing behind that makes a later load of the same file look like a cycle.
#include <gtest/gtest.h>

#include "engine/core/Registration.h"
#include "support/Harness.h"
#include "support/Recorder.h"

namespace {

// A plain struct with no engine base class, read from a JSON object nested inside a field. Members
// left out of that object keep the defaults given here: {"lo": -1} yields lo -1 and hi 1.
struct Gauge {
    float lo = 0;
    float hi = 1;
    // The names given to Field are the keys the reader accepts; another key inside a gauge fails
    // as an unknown field of Gauge.
    static void Describe(engine::TypeBuilder<Gauge>& t) {
        t.Field("lo", &Gauge::lo);
        t.Field("hi", &Gauge::hi);
    }
};

// A shared asset with a plain field, a struct, another asset and a reference; `failOnLoad` makes
// its after-load step throw, as an asset that cannot find its data would.
class Palette : public engine::Asset {
public:
    // Covers one field of each kind the reader treats differently, so that the error prefix of
    // each can be checked within a shared asset.
    static void Describe(engine::TypeBuilder<Palette>& t) {
        t.Field("gain", &Palette::gain);
        t.Field("gauge", &Palette::gauge);
        t.Field("next", &Palette::next);
        t.Field("owner", &Palette::owner);
        t.Field("failOnLoad", &Palette::failOnLoad);
    }
    // Runs once the fields have been read, which is what lets failOnLoad, itself a field, decide
    // the outcome. It gives the tests a failure at the last step of a load whose JSON is entirely
    // valid.
    void OnAssetLoaded(const std::string&, const std::string& file) override {
        if (failOnLoad) throw engine::AssetError(file + ": its data is missing");
    }
    float gain = 0;
    Gauge gauge;
    // Lets one asset file pull in another while it is still being loaded, and so also lets a file
    // name itself, as the cycle test does.
    std::shared_ptr<Palette> next;
    // A shared asset has no scene objects around it to look an id up in, so {"ref": "x"} fails as
    // an unknown id, while null is accepted.
    engine::Ref<engine::SceneObject> owner;
    bool failOnLoad = false;
};

// Brings the struct and the shared asset into a scene object, so errors from both can be seen with
// the object's id in front.
class Gauged : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<Gauged>& t) {
        t.Field("gauge", &Gauged::gauge);
        t.Field("palette", &Gauged::palette);
    }
    Gauge gauge;
    std::shared_ptr<Palette> palette;
};

using Files = std::vector<std::pair<std::string, std::string>>;

// Base of the plain tests and of both parameterised fixtures below. It turns a load of any kind
// into a string, so a test can compare outcomes without caring which loader ran.
class AssetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        support::RegisterTestTypes();
        // SetUp runs before each test, so these names are registered again every time; a type used
        // as a field here needs its own line.
        auto& r = engine::TypeRegistry::Instance();
        r.Register<Gauge>("Gauge");
        r.Register<Palette, engine::Object>("Palette");
        r.Register<Gauged, engine::Component>("Gauged");
        // Rec is the valid template that the instance and override rows build on. Broken, written
        // next, has one bad field and is pulled in by rows that check how an inner file's error is
        // wrapped by the outer one.
        h.WriteAsset("Resources/Prefabs/Rec.json", R"({"id": "rec", "components": [{"type": "Recorder"}]})");
        h.WriteAsset("Palettes/Broken.json", R"({"type": "Palette", "fields": {"gain": "loud"}})");
    }

    // Writes in the order given. Writing a path a second time replaces its text, which FailedLoad
    // relies on to repair a file.
    void Write(const Files& files) {
        for (auto& [path, text] : files) h.WriteAsset(path, text);
    }
    // "Scenes/X.json" loads scene X, "Resources/P.json" template P, any other path the asset it names;
    // the error ("" when it loaded) with the assets folder written as {root}.
    std::string LoadError(const std::string& file) {
        // Expects the path to end in ".json" and cuts those five characters:
        // "Resources/Prefabs/T.json" becomes "Resources/Prefabs/T", and dropping the 10 characters
        // of "Resources/" below leaves the template name "Prefabs/T".
        std::string name = file.substr(0, file.size() - std::string(".json").size());
        try {
            // rfind with position 0 can match only at the start, so this is a prefix test; a
            // "Scenes/" deeper in the path does not count.
            if (name.rfind("Scenes/", 0) == 0)
                h.assets().LoadSceneInto(name.substr(7), h.scene());
            else if (name.rfind("Resources/", 0) == 0)
                h.assets().LoadTemplateOrThrow(name.substr(10));
            else
                h.assets().LoadAssetOrThrow(name, nullptr);
            // Reached only if the loader returned normally. An exception other than AssetError is
            // not turned into text and fails the test.
            return "";
        } catch (const engine::AssetError& e) {
            std::string message = e.what();
            // Searches again from the start after each replacement, because a wrapped error holds
            // the folder more than once, in the outer file's path and in the inner one's. It ends
            // because the inserted {root} does not contain the folder's path.
            for (size_t at; (at = message.find(h.assetsDir())) != std::string::npos;)
                message.replace(at, h.assetsDir().size(), "{root}");
            return message;
        }
    }
    support::Harness h;
};

// A row with a single file and the whole message expected from it, with the assets folder already
// written as {root}.
struct RuleCase {
    const char* name;
    const char* file;  // written, then loaded
    const char* text;
    const char* error;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase. Failures then show the row's name instead of a dump of its pointers.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

// AssetFiles already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EveryRule : public AssetFiles, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(EveryRule, FailsWithItsExactMessage) {
    const RuleCase& c = GetParam();
    Write({{c.file, c.text}});
    // Compares the complete text, so a change in wording, order or prefix fails here, where
    // BrokenAssets would still find its fragments.
    EXPECT_EQ(LoadError(c.file), c.error);
}

// The same key, 'colour', is placed at each level that takes a fixed set of keys. Scene, object,
// instance and asset errors end at the key; inside a component or a reference the message also
// says so, because the prefix names only the object or the field around it.
INSTANTIATE_TEST_SUITE_P(
    UnknownKeys, EveryRule,
    ::testing::Values(
        RuleCase{"OfAScene", "Scenes/K.json", R"({"objects": [], "colour": 1})",
                 "{root}/Scenes/K.json: unknown key 'colour'"},
        RuleCase{"OfAnObject", "Scenes/K.json", R"({"objects": [{"id": "box", "colour": 1}]})",
                 "{root}/Scenes/K.json: object 'box': unknown key 'colour'"},
        RuleCase{"OfATemplateInstance", "Scenes/K.json",
                 R"({"objects": [{"id": "inst", "template": "Prefabs/Rec", "colour": 1}]})",
                 "{root}/Scenes/K.json: object 'inst': unknown key 'colour'"},
        RuleCase{"OfAComponent", "Scenes/K.json",
                 R"({"objects": [{"id": "box", "components": [{"type": "Recorder", "colour": 1}]}]})",
                 "{root}/Scenes/K.json: object 'box': unknown key 'colour' in a component"},
        RuleCase{"OfAReference", "Scenes/K.json",
                 R"({"objects": [{"id": "box", "components": [{"type": "Recorder", "fields":
                     {"target": {"ref": "box", "colour": 1}}}]}]})",
                 "{root}/Scenes/K.json: object 'box': field 'target': unknown key 'colour' in a reference"},
        RuleCase{"OfASharedAsset", "Palettes/K.json", R"({"type": "Palette", "colour": 1})",
                 "{root}/Palettes/K.json: unknown key 'colour'"}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// The prefix grows from the outside in: file, object if there is one, field, then the detail. For
// {"gauge": {"hi": "x"}} in F.json that gives the file, "field 'gauge'", "hi" and then the type
// mismatch. When the field names another asset file, that file's whole message, path included,
// follows the outer field, so two {root} paths appear in one error.
INSTANTIATE_TEST_SUITE_P(
    Fields, EveryRule,
    ::testing::Values(
        RuleCase{
            "UnknownOfAComponent", "Scenes/F.json",
            R"({"objects": [{"id": "box", "components": [{"type": "Recorder", "fields": {"colour": 1}}]}]})",
            "{root}/Scenes/F.json: object 'box': field 'colour': unknown field of Recorder"},
        RuleCase{
            "UnknownOfAnOverride", "Scenes/F.json",
            R"({"objects": [{"id": "inst", "template": "Prefabs/Rec", "components": {"Recorder": {"colour": 1}}}]})",
            "{root}/Scenes/F.json: object 'inst': field 'colour': unknown field of Recorder"},
        RuleCase{"UnknownOfASharedAsset", "Palettes/F.json",
                 R"({"type": "Palette", "fields": {"colour": 1}})",
                 "{root}/Palettes/F.json: field 'colour': unknown field of Palette"},
        RuleCase{
            "UnknownOfAStruct", "Scenes/F.json",
            R"({"objects": [{"id": "box", "components": [{"type": "Gauged", "fields": {"gauge": {"lo": 0, "colour": 1}}}]}]})",
            "{root}/Scenes/F.json: object 'box': field 'gauge': unknown field 'colour' of Gauge"},
        RuleCase{"ComponentFieldsNotAnObject", "Scenes/F.json",
                 R"({"objects": [{"id": "box", "components": [{"type": "Recorder", "fields": [1]}]}]})",
                 "{root}/Scenes/F.json: object 'box': \"fields\" must be an object"},
        RuleCase{"OverrideFieldsNotAnObject", "Scenes/F.json",
                 R"({"objects": [{"id": "inst", "template": "Prefabs/Rec", "components": {"Recorder": 3}}]})",
                 "{root}/Scenes/F.json: object 'inst': field 'components': \"fields\" must be an object"},
        RuleCase{"AssetFieldsNotAnObject", "Palettes/F.json", R"({"type": "Palette", "fields": 3})",
                 "{root}/Palettes/F.json: \"fields\" must be an object"},
        RuleCase{"StructNotAnObject", "Palettes/F.json",
                 R"({"type": "Palette", "fields": {"gauge": [0, 1]}})",
                 "{root}/Palettes/F.json: field 'gauge': expected an object, got an array"},
        RuleCase{"WrongValueInAnAsset", "Palettes/F.json",
                 R"({"type": "Palette", "fields": {"gain": "loud"}})",
                 "{root}/Palettes/F.json: field 'gain': expected a number, got a string"},
        RuleCase{"WrongValueInAStructOfAnAsset", "Palettes/F.json",
                 R"({"type": "Palette", "fields": {"gauge": {"hi": "x"}}})",
                 "{root}/Palettes/F.json: field 'gauge': hi: expected a number, got a string"},
        RuleCase{"ReferenceInAnAsset", "Palettes/F.json",
                 R"({"type": "Palette", "fields": {"owner": {"ref": "x"}}})",
                 "{root}/Palettes/F.json: field 'owner': reference to unknown id 'x'"},
        RuleCase{
            "BrokenAssetOfAnAsset", "Palettes/F.json",
            R"({"type": "Palette", "fields": {"next": "Palettes/Broken"}})",
            "{root}/Palettes/F.json: field 'next': {root}/Palettes/Broken.json: field 'gain': expected a "
            "number, got a string"},
        RuleCase{
            "BrokenAssetOfAComponent", "Scenes/F.json",
            R"({"objects": [{"id": "box", "components": [{"type": "Gauged", "fields": {"palette": {"asset": "Palettes/Broken"}}}]}]})",
            "{root}/Scenes/F.json: object 'box': field 'palette': {root}/Palettes/Broken.json: field 'gain': "
            "expected a number, got a string"}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// The counterpart of the error rows: a scene reads a component, which reads an asset, which reads
// a second asset. It also covers a null reference and an asset given as a plain path string, where
// a row above uses the {"asset": ...} form.
TEST_F(AssetFiles, GoodFilesReadEveryField) {
    Write(
        {{"Palettes/Good.json",
          R"({"type": "Palette", "fields": {"gain": 2, "gauge": {"hi": 5}, "next": "Palettes/Leaf", "owner": null}})"},
         {"Palettes/Leaf.json", R"({"type": "Palette", "fields": {"gain": 3}})"},
         {"Scenes/Good.json",
          R"({"name": "Good", "objects": [{"id": "box", "components": [{"type": "Gauged", "fields": {"gauge": {"lo": -1}, "palette": "Palettes/Good"}}]}]})"}});
    // ASSERT rather than EXPECT, because the next line follows Find("box") without a null check.
    ASSERT_EQ(LoadError("Scenes/Good.json"), "");
    auto* g = h.scene().Find("box")->GetComponent<Gauged>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gauge.lo, -1);
    // The scene sets only `lo`, so `hi` must still hold the default 1 from Gauge.
    EXPECT_EQ(g->gauge.hi, 1);
    ASSERT_NE(g->palette, nullptr);
    EXPECT_EQ(g->palette->gain, 2);
    EXPECT_EQ(g->palette->gauge.hi, 5);
    ASSERT_NE(g->palette->next, nullptr);
    EXPECT_EQ(g->palette->next->gain, 3);
    // Compares the shared pointers, not the contents: asking for the file again must hand back the
    // very object the component holds.
    EXPECT_EQ(g->palette, h.assets().Load<Palette>("Palettes/Good"));  // cached
}

// A load that throws part-way, at each depth a file can fail at.
struct MidLoadCase {
    const char* name;
    const char* file;  // the file loaded
    Files broken;      // written first: the load fails
    // Needs only the files that change. Those from `broken` stay on disk, so the nested rows
    // repair the inner file and leave the outer one as it was.
    Files fixed;       // written then: the same load succeeds
    // A part of the message, found with find(); the full text is checked by EveryRule.
    const char* error;
    // Rows that leave this out keep the null default, and the test skips the checks on the inner
    // file.
    const char* inner = nullptr;  // a file the failed load was inside of, loaded on its own afterwards
};
void PrintTo(const MidLoadCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedLoad : public AssetFiles, public ::testing::WithParamInterface<MidLoadCase> {};

// Runs the same load three times: twice broken and once repaired. A leftover mark saying that a
// file is still being loaded would show up in the second run as a cycle error, and in the third as
// a failure of a good file.
TEST_P(FailedLoad, LeavesNoMarkThatALaterLoadTakesForACycle) {
    const MidLoadCase& c = GetParam();
    Write(c.broken);
    std::string first = LoadError(c.file);
    EXPECT_NE(first.find(c.error), std::string::npos) << first;
    // Equality with the first message is the real check: a stale mark would change the text even
    // though the load still fails.
    EXPECT_EQ(LoadError(c.file), first);
    if (c.inner) {
        std::string inner = LoadError(c.inner);
        EXPECT_NE(inner, "");
        // Both cycle messages, "refers to itself" and "contains itself", hold this word, so one
        // search covers assets and templates. The inner file must fail for its own reason.
        EXPECT_EQ(inner.find("itself"), std::string::npos) << inner;
    }
    // Success after this also shows that the failed result was not remembered: the new text has to
    // be read from disk.
    Write(c.fixed);
    EXPECT_EQ(LoadError(c.file), "");
    if (c.inner) {
        EXPECT_EQ(LoadError(c.inner), "");
    }
}

// The rows stop a load at different points: while reading a field, while resolving a reference, in
// the after-load step, and inside a nested file, where the outer and the inner load are both
// unfinished when the error is thrown. In the repaired dangling reference, "t" is the template's
// own root.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLoad,
    ::testing::Values(
        MidLoadCase{"TemplateWithABadField",
                    "Resources/Prefabs/T.json",
                    {{"Resources/Prefabs/T.json",
                      R"({"id": "t", "components": [{"type": "Recorder", "fields": {"count": "x"}}]})"}},
                    {{"Resources/Prefabs/T.json",
                      R"({"id": "t", "components": [{"type": "Recorder", "fields": {"count": 2}}]})"}},
                    "field 'count': expected an integer"},
        MidLoadCase{
            "TemplateWithADanglingReference",
            "Resources/Prefabs/T.json",
            {{"Resources/Prefabs/T.json",
              R"({"id": "t", "components": [{"type": "Recorder", "fields": {"target": {"ref": "ghost"}}}]})"}},
            {{"Resources/Prefabs/T.json",
              R"({"id": "t", "components": [{"type": "Recorder", "fields": {"target": {"ref": "t"}}}]})"}},
            "unknown id 'ghost'"},
        MidLoadCase{
            "TemplateInsideABrokenTemplate",
            "Resources/Prefabs/Outer.json",
            {{"Resources/Prefabs/Outer.json", R"({"id": "o", "children": [{"template": "Prefabs/In"}]})"},
             {"Resources/Prefabs/In.json", R"({"id": "i", "scale": "big"})"}},
            {{"Resources/Prefabs/In.json", R"({"id": "i", "scale": 2})"}},
            "object 'i': field 'scale'",
            "Resources/Prefabs/In.json"},
        MidLoadCase{"AssetWithABadField",
                    "Palettes/P.json",
                    {{"Palettes/P.json", R"({"type": "Palette", "fields": {"gauge": {"lo": "x"}}})"}},
                    {{"Palettes/P.json", R"({"type": "Palette", "fields": {"gauge": {"lo": 2}}})"}},
                    "field 'gauge': lo:"},
        MidLoadCase{"AssetWhoseDataIsMissing",
                    "Palettes/P.json",
                    {{"Palettes/P.json", R"({"type": "Palette", "fields": {"failOnLoad": true}})"}},
                    {{"Palettes/P.json", R"({"type": "Palette", "fields": {"failOnLoad": false}})"}},
                    "its data is missing"},
        MidLoadCase{"AssetInsideABrokenAsset",
                    "Palettes/P.json",
                    {{"Palettes/P.json", R"({"type": "Palette", "fields": {"next": "Palettes/Q"}})"},
                     {"Palettes/Q.json", R"({"type": "Palette", "fields": {"failOnLoad": true}})"}},
                    {{"Palettes/Q.json", R"({"type": "Palette"})"}},
                    "field 'next': {root}/Palettes/Q.json: its data is missing",
                    "Palettes/Q.json"}),
    [](const ::testing::TestParamInfo<MidLoadCase>& i) { return std::string(i.param.name); });

// Guards the other side of FailedLoad: clearing marks after an error must not stop real cycles
// from being found, for assets and for templates.
TEST_F(AssetFiles, ACycleIsStillACycle) {
    Write({{"Palettes/Self.json", R"({"type": "Palette", "fields": {"next": "Palettes/Self"}})"}});
    EXPECT_EQ(LoadError("Palettes/Self.json"),
              "{root}/Palettes/Self.json: field 'next': asset 'Palettes/Self' refers to itself");
    // The child has no id, so the expected message names it by its template path, object
    // 'Prefabs/Self'.
    Write({{"Resources/Prefabs/Self.json", R"({"id": "s", "children": [{"template": "Prefabs/Self"}]})"}});
    EXPECT_EQ(
        LoadError("Resources/Prefabs/Self.json"),
        "{root}/Resources/Prefabs/Self.json: object 'Prefabs/Self': field 'template': template instance: "
        "{root}/Resources/Prefabs/Self.json: the template contains itself");
}

}  // namespace
