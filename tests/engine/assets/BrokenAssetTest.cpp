// Every kind of broken asset fails with an error naming the file, the object and the
// field, never crashes, and leaves nothing half-built in the scene.
#include <gtest/gtest.h>

#include "support/Harness.h"
#include "support/Recorder.h"

namespace {

// One row of the parameter table below. `name` becomes the test's suffix, so it has to be unique
// and made of letters, digits or underscores. `scene` is a bare pointer to text the row does not
// own, so that text must live as long as the tests do, as a string literal or a namespace-scope
// constant does.
struct BrokenCase {
    const char* name;
    const char* scene;
    std::vector<std::string> fragments;  // each must appear in the error
};

// Builds a scene whose objects sit one inside another. The first loop leaves its brackets open and
// the second closes them, so Nested(2) gives {"objects": [{"id": "n0", "children": [{"id": "n1",
// "children": []}]}]}.
std::string Nested(int depth) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < depth; ++i) s += R"({"id": "n)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s + "]}";
}

class BrokenAssets : public ::testing::TestWithParam<BrokenCase> {
protected:
    void SetUp() override {
        // The journal is reached through a global accessor rather than through the harness, so
        // lines left by an earlier test would otherwise be counted here.
        support::ResetJournal();
        support::RegisterTestTypes();
        // The shortest cycle: the template's only child is an instance of the template itself.
        h.WriteAsset("Resources/Prefabs/Loop.json",
                     R"({"id": "loop", "children": [{"template": "Prefabs/Loop", "id": "again"}]})");
        // A cycle through two files: PingA holds PingB and PingB holds PingA, so neither file
        // looks wrong when read alone.
        h.WriteAsset("Resources/Prefabs/PingA.json",
                     R"({"id": "a", "children": [{"template": "Prefabs/PingB", "id": "toB"}]})");
        h.WriteAsset("Resources/Prefabs/PingB.json",
                     R"({"id": "b", "children": [{"template": "Prefabs/PingA", "id": "toA"}]})");
        // Each level instances the one below ten times: level k expands to 10^k leaves.
        h.WriteAsset("Resources/Prefabs/Fan0.json", R"({"id": "leaf"})");
        // Counting the inner objects too, level k holds 1 + 10 times the level below: 11, 111,
        // 1111, 11111 for Fan4 and 111111 for Fan5. Fan5 is therefore the first level that cannot
        // fit in 100000 objects, which is why the budget case asks for Fan8 yet expects Fan5.json
        // and Prefabs/Fan4 in the error.
        for (int k = 1; k <= 8; ++k) {
            std::string kids;
            // The comma goes in front of each entry except the first, because a trailing one would
            // make the template invalid JSON and hide the failure under test.
            for (int i = 0; i < 10; ++i)
                kids += std::string(i ? "," : "") + R"({"template": "Prefabs/Fan)" + std::to_string(k - 1) +
                        "\"}";
            h.WriteAsset("Resources/Prefabs/Fan" + std::to_string(k) + ".json",
                         R"({"id": "fan)" + std::to_string(k) + R"(", "children": [)" + kids + "]}");
        }
        // A valid template with one Recorder. It serves the case that overrides a component it
        // lacks, and the load that must succeed after the failure.
        h.WriteAsset("Resources/Prefabs/Good.json",
                     R"({"id": "good", "components": [{"type": "Recorder", "fields": {"label": "good"}}]})");
    }
    void TearDown() override { support::ResetJournal(); }
    support::Harness h;
};

TEST_P(BrokenAssets, FailsWithFileObjectAndFieldAndBuildsNothing) {
    const BrokenCase& c = GetParam();
    // The returned path is what the error must contain, so the test does not depend on where the
    // harness keeps its files.
    std::string file = h.WriteAsset("Scenes/Broken.json", c.scene);
    // Puts an object in the scene ahead of the load, to show that a failed load still clears what
    // was there.
    support::Recorder* before = support::MakeRecorded(h.scene(), "before");
    // After the load the raw pointer can no longer be used to ask whether the object survived; the
    // Ref can, by turning false.
    engine::Ref<support::Recorder> rb(before);
    // Drops whatever was journalled while making `before`, so that a "wake" line found further
    // down can come only from the broken scene.
    support::ResetJournal();

    // The failure arrives as a false return with the text in lastError(), not as an exception.
    EXPECT_FALSE(h.engine().LoadSceneNow("Broken"));
    const std::string& err = h.engine().lastError();
    EXPECT_NE(err.find(file), std::string::npos) << err;
    for (auto& f : c.fragments)
        EXPECT_NE(err.find(f), std::string::npos) << "missing '" << f << "' in: " << err;
    EXPECT_TRUE(h.log().Contains(err));
    // Empty means both that the old object is gone and that no object read before the error stayed
    // behind.
    EXPECT_TRUE(h.scene().objects().empty());
    // An object that was built and then removed would pass the check above, but its Recorder would
    // have left a wake line here.
    for (auto& line : support::TheJournal().lines) EXPECT_EQ(line.find("wake"), std::string::npos) << line;
    EXPECT_FALSE(rb);

    // The engine keeps running, and a good scene loads afterwards.
    h.Step(2);
    // Exactly one object afterwards shows that nothing from the failed load was carried into the
    // next one.
    h.WriteAsset("Scenes/Fine.json", R"({"objects": [{"template": "Prefabs/Good"}]})");
    EXPECT_TRUE(h.LoadScene("Fine"));
    EXPECT_EQ(h.scene().objects().size(), 1u);
}

// Must stay at namespace scope and above the table: the NestedTooDeep row keeps kDeep.c_str(),
// which is valid only while this string lives unchanged.
const std::string kDeep = Nested(400);

// The numeric rows fail at different limits. 1e999 is refused while the JSON is parsed; 1e300 fits
// a double but no int; 1e39 and 4e38 fit a double but exceed the largest 32-bit float, about
// 3.4e38. WrongValueType puts a valid object first, so the error comes after something has been
// read. In WrongTypeInAList, "[1]" is the zero-based index of "x". The template rows expect the
// outer instance as well as the place inside the template where reading stopped.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenAssets,
    ::testing::Values(
        BrokenCase{"NotJson", R"({"objects": [ {"id": "a",, } ]})", {"not valid JSON", "line 1"}},
        BrokenCase{"NumberTooLarge",
                   R"({"objects": [{"id": "box", "position": [1e999, 0, 0]}]})",
                   {"not valid JSON", "1e999"}},
        BrokenCase{"NotAScene", R"([1, 2, 3])", {"\"objects\""}},
        BrokenCase{"UnknownComponentType",
                   R"({"objects": [{"id": "box", "components": [{"type": "NoSuchThing"}]}]})",
                   {"object 'box'", "field 'type'", "NoSuchThing"}},
        BrokenCase{
            "UnknownField",
            R"({"objects": [{"id": "box", "components": [{"type": "Recorder", "fields": {"colour": 1}}]}]})",
            {"object 'box'", "field 'colour'", "unknown field of Recorder"}},
        BrokenCase{"UnknownObjectKey",
                   R"({"objects": [{"id": "box", "colour": 1}]})",
                   {"object 'box'", "unknown key 'colour'"}},
        BrokenCase{
            "WrongValueType",
            R"({"objects": [{"id": "ok"}, {"id": "box", "components": [{"type": "Recorder", "fields": {"count": "seven"}}]}]})",
            {"object 'box'", "field 'count'", "expected an integer, got a string"}},
        BrokenCase{
            "HugeInteger",
            R"({"objects": [{"id": "box", "components": [{"type": "Recorder", "fields": {"count": 1e300}}]}]})",
            {"object 'box'", "field 'count'", "out of range"}},
        BrokenCase{
            "WrongTypeInAList",
            R"({"objects": [{"id": "box", "components": [{"type": "Recorder", "fields": {"values": [1, "x"]}}]}]})",
            {"object 'box'", "field 'values'", "[1]"}},
        BrokenCase{"WrongTransformValue",
                   R"({"objects": [{"id": "box", "position": [1, 2]}]})",
                   {"object 'box'", "field 'position'", "3 numbers"}},
        BrokenCase{
            "DanglingReference",
            R"({"objects": [{"id": "plain"}, {"id": "box", "components": [{"type": "Recorder", "fields": {"target": {"ref": "ghost"}}}]}]})",
            {"object 'box'", "field 'target'", "unknown id 'ghost'"}},
        BrokenCase{
            "ReferenceOfTheWrongType",
            R"({"objects": [{"id": "plain"}, {"id": "box", "components": [{"type": "Recorder", "fields": {"other": {"ref": "plain"}}}]}]})",
            {"object 'box'", "field 'other'", "is not a Recorder"}},
        BrokenCase{"MissingTemplate",
                   R"({"objects": [{"id": "inst", "template": "Prefabs/Nope"}]})",
                   {"object 'inst'", "field 'template'", "Prefabs/Nope"}},
        BrokenCase{
            "OverrideOfAMissingComponent",
            R"({"objects": [{"id": "inst", "template": "Prefabs/Good", "components": {"BoxCollider": {}}}]})",
            {"object 'inst'", "field 'components'", "no BoxCollider component"}},
        BrokenCase{"TemplateContainsItself",
                   R"({"objects": [{"id": "inst", "template": "Prefabs/Loop"}]})",
                   {"object 'inst'", "field 'template'", "Loop.json", "object 'again'", "contains itself"}},
        BrokenCase{"TemplatesContainEachOther",
                   R"({"objects": [{"id": "inst", "template": "Prefabs/PingA"}]})",
                   {"object 'inst'", "object 'toB'", "object 'toA'", "contains itself"}},
        BrokenCase{"TemplatePathLeavesTheAssets",
                   R"({"objects": [{"id": "inst", "template": "../../x"}]})",
                   {"object 'inst'", "field 'template'", "leaves the assets folder"}},
        BrokenCase{"DuplicateId", R"({"objects": [{"id": "a"}, {"id": "a"}]})", {"object 'a'", "used twice"}},
        BrokenCase{"NestedTooDeep", kDeep.c_str(), {"nested more than"}},
        BrokenCase{
            "InstancesExpandBeyondTheBudget",
            R"({"objects": [{"id": "inst", "template": "Prefabs/Fan8"}]})",
            {"object 'inst'", "Fan5.json", "field 'template'", "more than 100000 objects", "Prefabs/Fan4"}},
        BrokenCase{
            "FloatBeyondAFloat",
            R"({"objects": [{"id": "box", "components": [{"type": "Recorder", "fields": {"speed": 1e39}}]}]})",
            {"object 'box'", "field 'speed'", "beyond the range of a 32-bit float"}},
        BrokenCase{"PositionBeyondAFloat",
                   R"({"objects": [{"id": "box", "position": [0, -1e39, 0]}]})",
                   {"object 'box'", "field 'position'", "beyond the range of a 32-bit float"}},
        BrokenCase{"ScaleBeyondAFloat",
                   R"({"objects": [{"id": "box", "scale": 4e38}]})",
                   {"object 'box'", "field 'scale'", "beyond the range"}}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

// Unlike a scene load, a template load reports failure by returning null, and the reason is found
// in the log. A file with a bad field and a file that does not exist give the same null and differ
// only in the message.
TEST(BrokenTemplate, LoadTemplateGivesNullWithTheErrorLogged) {
    support::Harness h;
    support::RegisterTestTypes();
    h.WriteAsset("Resources/Prefabs/Bad.json",
                 R"({"id": "bad", "components": [{"type": "Recorder", "fields": {"speed": "fast"}}]})");
    EXPECT_EQ(engine::Assets::LoadTemplate("Prefabs/Bad"), nullptr);
    EXPECT_TRUE(h.log().Contains("Bad.json: object 'bad': field 'speed': expected a number, got a string"));
    EXPECT_EQ(engine::Assets::LoadTemplate("Prefabs/Absent"), nullptr);
    EXPECT_TRUE(h.log().Contains("no template 'Prefabs/Absent'"));
}

// Here the text comes from memory and the second argument serves as the file name in the message.
// The error reaches the caller as an AssetError instead of a null result.
TEST(BrokenTemplate, BuildTreeFromTextReportsTheNamedFile) {
    support::Harness h;
    support::RegisterTestTypes();
    try {
        h.assets().BuildTreeFromText(R"({"id": "x", "components": [{"type": "Recorder", "enabled": 3}]})",
                                     "memory.json");
        // Without this line the test would pass when nothing is thrown, since the checks sit in
        // the handler.
        FAIL() << "no error";
    } catch (const engine::AssetError& e) {
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(e.what(),
                     "memory.json: object 'x': field 'enabled': component \"enabled\" must be a boolean");
    }
}

}  // namespace
