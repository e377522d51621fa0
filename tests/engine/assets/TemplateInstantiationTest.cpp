// Templates: reference remapping, instance overrides, nesting, and where copies are placed.
#include <gtest/gtest.h>

#include "support/Harness.h"
#include "support/Recorder.h"

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;
using support::Recorder;
using support::TheJournal;
using Lines = std::vector<std::string>;

namespace {

// Compares each axis with an absolute tolerance, since positions that pass through a rotation do
// not come out exact.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The references cover three directions: from the root to a child object, from the root to that
// child's Recorder, and from the child back to the root's component, through the component id
// "rec" rather than an object id. The hidden child is inactive, so that its silence in the journal
// can be checked.
constexpr const char* kCell = R"({
  "id": "cell", "name": "Cell", "tag": "ground", "position": [0.5, 0, 0],
  "components": [{"type": "Recorder", "id": "rec", "fields": {
      "label": "cell", "count": 1, "values": [1, 2, 3],
      "target": {"ref": "mark"}, "other": {"ref": "mark", "component": "Recorder"}}}],
  "children": [
    {"id": "mark", "name": "Mark", "position": [0, 1, 0],
     "components": [{"type": "Recorder", "fields": {"label": "mark", "other": {"ref": "rec"}}}]},
    {"id": "hidden", "name": "Hidden", "active": false,
     "components": [{"type": "Recorder", "fields": {"label": "hidden"}}]}
  ]})";

class Templates : public ::testing::Test {
protected:
    void SetUp() override {
        support::ResetJournal();
        support::RegisterTestTypes();
        h.WriteAsset("Resources/Prefabs/Cell.json", kCell);
    }
    void TearDown() override { support::ResetJournal(); }
    // Each call asks the loader again and gets the same shared template, so a test can reach the
    // prototype after making instances from it.
    std::shared_ptr<engine::Template> Cell() {
        auto t = engine::Assets::LoadTemplate("Prefabs/Cell");
        EXPECT_TRUE(t) << h.log().texts(engine::LogLevel::Error).size();
        return t;
    }
    static Recorder* Rec(SceneObject* o) { return o->GetComponent<Recorder>(); }
    support::Harness h;
};

// Two copies are made because one alone could not show whether references go to its own child or
// to the child of the first copy made.
TEST_F(Templates, ReferencesInsideTheCopyPointToTheCopies) {
    auto tpl = Cell();
    SceneObject* a = engine::Instantiate(*tpl);
    SceneObject* b = engine::Instantiate(*tpl);
    // Stops the test here if the child is missing, since the next line dereferences the result.
    ASSERT_NE(a->transform().Find("Mark"), nullptr);
    SceneObject* markA = &a->transform().Find("Mark")->sceneObject();
    EXPECT_EQ(Rec(a)->target(), markA);
    EXPECT_EQ(Rec(a)->other(), Rec(markA));
    EXPECT_EQ(Rec(markA)->other(), Rec(a));
    EXPECT_NE(Rec(b)->target(), markA);
    // The prototype's objects belong to no scene, so this rules out a reference still pointing
    // into the template.
    EXPECT_EQ(Rec(b)->target()->scene(), &h.scene());
    EXPECT_EQ(Rec(a)->values(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a->tag(), "ground");
    // The prototype itself is never in the scene.
    EXPECT_EQ(tpl->prototype().scene(), nullptr);
    EXPECT_EQ(engine::Assets::LoadTemplate("Prefabs/Cell"), tpl);  // loaded once
}

// The rule for copying a live object: a reference to something inside the copied tree moves to the
// matching copy, and one to something outside it keeps its target.
TEST_F(Templates, CopyOfALiveObjectKeepsReferencesThatLeaveItsTree) {
    SceneObject* outside = h.scene().CreateObject("outside");
    Recorder* orig = support::MakeRecorded(h.scene(), "orig");
    Recorder* child = support::MakeRecorded(h.scene(), "child", &orig->transform());
    orig->SetTarget(outside);
    orig->SetOther(child);
    SceneObject* copy = h.scene().Instantiate(orig->sceneObject());
    EXPECT_EQ(Rec(copy)->target(), outside);
    ASSERT_EQ(copy->transform().childCount(), 1u);
    EXPECT_EQ(Rec(copy)->other(), Rec(&copy->transform().GetChild(0)->sceneObject()));
    EXPECT_NE(Rec(copy)->other(), child);
}

TEST_F(Templates, InstantiateWakesAndEnablesDuringTheCallAndStartsNextFrame) {
    auto tpl = Cell();
    engine::Instantiate(*tpl);
    // The journal is read before the first step, so these lines were written during Instantiate
    // itself. The parent is woken and enabled before its child is touched, and the inactive child
    // does neither.
    EXPECT_EQ(TheJournal().lines, (Lines{"cell:wake", "cell:enable", "mark:wake", "mark:enable"}));
    // Cleared so that the lines checked next come only from the step.
    TheJournal().Clear();
    h.Step();
    EXPECT_EQ(TheJournal().For("cell"), (Lines{"start", "update", "late"}));
    EXPECT_TRUE(TheJournal().For("hidden").empty());  // inactive in the template: asleep
}

TEST_F(Templates, PositionRotationAndParentOfInstantiate) {
    auto tpl = Cell();
    SceneObject* holder = h.scene().CreateObject("holder");
    // The holder is moved, turned and scaled so that a world pose and a local pose give clearly
    // different results.
    holder->transform().SetLocal({10, 0, 0}, engine::QuatFromEulerDegrees({0, 0, 90}), {2, 2, 2});

    engine::Quat rot = engine::QuatFromEulerDegrees({0, 0, 90});
    // A pose passed along with a parent is in world space: the copy must end at (1, 2, 3) despite
    // the holder's own transform.
    SceneObject* placed = engine::Instantiate(*tpl, {1, 2, 3}, rot, &holder->transform());
    EXPECT_EQ(placed->transform().parent(), &holder->transform());
    ExpectNear(placed->transform().position(), {1, 2, 3});
    // A quaternion and its negation describe the same rotation, so the dot product may be near 1
    // or near -1; the absolute value accepts both.
    EXPECT_GT(std::abs(glm::dot(placed->transform().rotation(), rot)), 1 - 1e-5f);

    // Under a parent without a pose: the template's local pose, relative to the parent.
    SceneObject* local = engine::Instantiate(*tpl, &holder->transform());
    ExpectNear(local->transform().localPosition(), {0.5f, 0, 0});
    // Local (0.5, 0, 0) is scaled by 2 to (1, 0, 0), turned 90 degrees about Z to (0, 1, 0), then
    // moved by the holder to (10, 1, 0).
    ExpectNear(local->transform().position(), {10, 1, 0});

    SceneObject* root = engine::Instantiate(*tpl, {0, -4, 0}, engine::Quat(1, 0, 0, 0));
    EXPECT_EQ(root->transform().parent(), nullptr);
    // The given position replaces the template's 0.5 offset, so Mark, one unit above its parent,
    // is at (0, -4 + 1, 0).
    ExpectNear(root->transform().Find("Mark")->position(), {0, -3, 0});
}

TEST_F(Templates, InstanceOverridesAndReferencesIntoInstances) {
    // One instance overrides component fields, the other its name and active flag. The watcher
    // reaches into c1 with "c1/Mark", where the part after the slash is the child's name, not its
    // id "mark".
    h.WriteAsset("Scenes/Level.json", R"({"objects": [
      {"id": "level", "children": [
        {"template": "Prefabs/Cell", "id": "c1", "position": [2, 3, 0],
         "components": {"Recorder": {"count": 7, "label": "c1"}}},
        {"template": "Prefabs/Cell", "id": "c2", "name": "Second", "active": false, "position": [4, 0, 0]}]},
      {"id": "watcher", "components": [{"type": "Recorder", "fields": {
         "label": "w", "target": {"ref": "c1/Mark"}, "other": {"ref": "c2", "component": "Recorder"}}}]}]})");
    ASSERT_TRUE(h.LoadScene("Level"));
    SceneObject* level = h.scene().Find("level");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->transform().childCount(), 2u);
    SceneObject* c1 = &level->transform().GetChild(0)->sceneObject();
    SceneObject* c2 = &level->transform().GetChild(1)->sceneObject();
    EXPECT_EQ(c1->name(), "Cell");
    EXPECT_EQ(c2->name(), "Second");
    EXPECT_FALSE(c2->activeSelf());
    ExpectNear(c1->transform().position(), {2, 3, 0});
    EXPECT_EQ(Rec(c1)->count(), 7);
    EXPECT_EQ(Rec(c1)->label(), "c1");
    // c2 sets no component fields, so it must still have the template's count and not the 7 given
    // to c1.
    EXPECT_EQ(Rec(c2)->count(), 1);
    EXPECT_EQ(Rec(c1)->target(), &c1->transform().Find("Mark")->sceneObject());
    Recorder* w = Rec(h.scene().Find("watcher"));
    EXPECT_EQ(w->target(), &c1->transform().Find("Mark")->sceneObject());
    EXPECT_EQ(w->other(), Rec(c2));
    // Overrides change the instance only.
    EXPECT_EQ(Rec(const_cast<SceneObject*>(&Cell()->prototype()))->count(), 1);
}

// Three files deep in references: the row points into one of its two cell instances, and each cell
// keeps its own inner references. Two rows are made to show that the remapping does not cross from
// one copy to the other.
TEST_F(Templates, NestedTemplatesRemapThroughEveryLevel) {
    h.WriteAsset("Resources/Prefabs/Row.json", R"({"id": "row", "name": "Row",
      "components": [{"type": "Recorder", "fields": {"label": "row", "target": {"ref": "b/Mark"}}}],
      "children": [{"template": "Prefabs/Cell", "id": "a", "position": [0, 0, 0]},
                   {"template": "Prefabs/Cell", "id": "b", "position": [1, 0, 0]}]})");
    auto row = engine::Assets::LoadTemplate("Prefabs/Row");
    ASSERT_TRUE(row);
    SceneObject* r1 = engine::Instantiate(*row, {10, 0, 0}, engine::Quat(1, 0, 0, 0));
    SceneObject* r2 = engine::Instantiate(*row, {20, 0, 0}, engine::Quat(1, 0, 0, 0));
    ASSERT_EQ(r1->transform().childCount(), 2u);
    // Children keep the order of the file, so index 1 is the instance "b" that the row's reference
    // names.
    engine::Transform* bMark = r1->transform().GetChild(1)->Find("Mark");
    ASSERT_NE(bMark, nullptr);
    EXPECT_EQ(Rec(r1)->target(), &bMark->sceneObject());
    // The row is at x 10, b at 1 inside it, and Mark at y 1 inside b. The instance's position
    // replaces the cell's own 0.5.
    ExpectNear(bMark->position(), {11, 1, 0});
    EXPECT_NE(Rec(r1)->target(), Rec(r2)->target());
    EXPECT_EQ(h.scene().objects().size(), 14u);  // 2 rows x (row + 2 x (cell, mark, hidden))
    // The inner copies point inside their own cell copy.
    SceneObject* cellA = &r2->transform().GetChild(0)->sceneObject();
    EXPECT_EQ(Rec(cellA)->target(), &cellA->transform().Find("Mark")->sceneObject());
}

TEST_F(Templates, CountTemplatesCountsTemplateFilesOfOneFolder) {
    h.WriteAsset("Resources/Prefabs/Levels/Level1.json", "{}");
    h.WriteAsset("Resources/Prefabs/Levels/Level2.json", "{}");
    h.WriteAsset("Resources/Prefabs/Levels/notes.txt", "x");
    h.WriteAsset("Resources/Prefabs/Levels/Old/Level9.json", "{}");
    // Two, because notes.txt has another extension and Level9.json lies in a subfolder, which is
    // not searched.
    EXPECT_EQ(engine::Assets::CountTemplates("Prefabs/Levels"), 2);
    EXPECT_EQ(engine::Assets::CountTemplates("Prefabs/None"), 0);
    // A path that climbs out of the assets folder counts as empty here, and as a missing template
    // in the load below; neither call throws.
    EXPECT_EQ(engine::Assets::CountTemplates("../.."), 0);
    EXPECT_EQ(engine::Assets::LoadTemplate("../../etc/passwd"), nullptr);
}

}  // namespace
