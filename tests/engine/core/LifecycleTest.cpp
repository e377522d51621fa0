// Callback order across a frame, activation, destruction, scene singletons and scene loads.
#include <gtest/gtest.h>

#include "engine/core/SceneSingleton.h"
#include "support/Harness.h"
#include "support/Recorder.h"

using engine::Ref;
using engine::SceneObject;
using support::MakeRecorded;
using support::Recorder;
using support::TheJournal;
using Lines = std::vector<std::string>;

namespace {

// The hook and the lines sit in one global journal, so every test empties it on both sides. The
// scene-load tests name "Recorder" in their JSON without registering it themselves, so the types
// have to be in place before a test body runs.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        support::ResetJournal();
        support::RegisterTestTypes();
    }
    // The harness is a member and is destroyed only after this call, so anything its teardown logs
    // comes after the reset. The reset in SetUp gives the next test an empty start all the same.
    void TearDown() override { support::ResetJournal(); }
    Lines& lines() { return TheJournal().lines; }
    support::Harness h;
};

// Runs `f` once, on the first matching callback.
void OnceOn(const std::string& line, std::function<void(Recorder&)> f) {
    // The hook captures by copy, and one test below copies the whole hook into another. The flag
    // therefore sits behind a shared pointer, so that all copies see the same value; a plain
    // captured bool would also be const inside the lambda.
    auto done = std::make_shared<bool>(false);
    TheJournal().hook = [=](Recorder& r, const std::string& ev) {
        // The line to match is label and event joined by a colon, as in "A:update", the form the
        // journal's lines have too.
        if (!*done && r.label() + ":" + ev == line) {
            *done = true;
            // The flag is already set at this point, so an event that `f` itself raises cannot run
            // `f` a second time.
            f(r);
        }
    };
}

TEST_F(Lifecycle, FrameOrderIsStartsThenUpdatesThenLateUpdatesInCreationOrder) {
    SceneObject* o = h.scene().CreateObject("o");
    auto* a = new Recorder();
    // The label must be set before the component is attached, because attaching to a live object
    // sends wake and enable at once and both lines carry the label.
    a->SetLabel("A");
    auto* b = new Recorder();
    b->SetLabel("B");
    o->AddComponent(std::unique_ptr<engine::Component>(a));
    o->AddComponent(std::unique_ptr<engine::Component>(b));
    EXPECT_EQ(lines(), (Lines{"A:wake", "A:enable", "B:wake", "B:enable"}));
    lines().clear();
    // The first frame logs six lines, two of them starts, and the second only four. Each kind of
    // callback is a pass over all components, so B:start comes before A:update.
    h.Step(2);
    EXPECT_EQ(lines(), (Lines{"A:start", "B:start", "A:update", "B:update", "A:late", "B:late", "A:update",
                              "B:update", "A:late", "B:late"}));
}

TEST_F(Lifecycle, ObjectMadeDuringUpdateWakesAtOnceAndStartsBeforeAnyUpdateOfTheNextFrame) {
    MakeRecorded(h.scene(), "A");
    MakeRecorded(h.scene(), "B");
    h.Step();
    lines().clear();
    OnceOn("A:update", [&](Recorder&) { MakeRecorded(h.scene(), "C"); });
    h.Step();
    // C wakes inside A's update, before B has had its turn. It still gets neither update nor late
    // update in this frame, although the late pass had not begun when it was made.
    EXPECT_EQ(lines(), (Lines{"A:update", "C:wake", "C:enable", "B:update", "A:late", "B:late"}));
    lines().clear();
    h.Step();
    // C:start precedes A:update although C was created last: starts have a pass of their own ahead
    // of the updates. Within the update and late passes C then takes its place at the end.
    EXPECT_EQ(lines(), (Lines{"C:start", "A:update", "B:update", "C:update", "A:late", "B:late", "C:late"}));
}

TEST_F(Lifecycle, ComponentMadeDuringStartStartsInTheSameFrameBeforeUpdates) {
    MakeRecorded(h.scene(), "A");
    // B is made while the start pass is still running. That pass must pick up components added
    // during it, or B would have to wait a frame as C does in the test above.
    OnceOn("A:start", [&](Recorder&) { MakeRecorded(h.scene(), "B"); });
    h.Step();
    EXPECT_EQ(lines(), (Lines{"A:wake", "A:enable", "A:start", "B:wake", "B:enable", "B:start", "A:update",
                              "B:update", "A:late", "B:late"}));
}

TEST_F(Lifecycle, StartRunsOnceAcrossDisableAndEnable) {
    Recorder* a = MakeRecorded(h.scene(), "A");
    h.Step();
    a->SetEnabled(false);
    h.Step();
    a->SetEnabled(true);
    // This switches the same component off and on by the other route, through its object. Neither
    // route may bring back wake or start.
    a->sceneObject().SetActive(false);
    a->sceneObject().SetActive(true);
    h.Step();
    EXPECT_EQ(TheJournal().Count("A:start"), 1u);
    EXPECT_EQ(TheJournal().Count("A:wake"), 1u);
    // Read it by step: five entries up to the first late, then a lone disable for the frame spent
    // disabled, then enable, disable, enable from the three calls without a frame between them,
    // and last a plain update and late.
    EXPECT_EQ(TheJournal().For("A"), (Lines{"wake", "enable", "start", "update", "late", "disable", "enable",
                                            "disable", "enable", "update", "late"}));
}

TEST_F(Lifecycle, DisabledComponentWakesButIsNeitherStartedNorUpdatedUntilEnabled) {
    SceneObject* o = h.scene().CreateObject("o");
    auto* a = new Recorder();
    a->SetLabel("A");
    // Disabling comes before attaching, so attaching sends wake but no enable. Wake depends on the
    // object being active, start and update on the component being enabled as well.
    a->SetEnabled(false);
    o->AddComponent(std::unique_ptr<engine::Component>(a));
    h.Step(2);
    EXPECT_EQ(TheJournal().For("A"), (Lines{"wake"}));
    a->SetEnabled(true);
    h.Step();
    EXPECT_EQ(TheJournal().For("A"), (Lines{"wake", "enable", "start", "update", "late"}));
}

TEST_F(Lifecycle, InactiveObjectWakesOnFirstActivationNotBefore) {
    // The tree is built outside any scene, so adding components to it sends no callbacks. On a
    // live scene object they would wake at once, before the parent could be switched off.
    engine::ObjectTree tree;
    tree.objects.push_back(std::make_unique<SceneObject>("parent"));
    tree.objects.push_back(std::make_unique<SceneObject>("child"));
    SceneObject* parent = tree.objects[0].get();
    SceneObject* child = tree.objects[1].get();
    child->transform().SetParent(&parent->transform(), false);
    for (auto [o, label] : {std::pair{parent, "P"}, std::pair{child, "C"}}) {
        auto* r = new Recorder();
        r->SetLabel(label);
        o->AddComponent(std::unique_ptr<engine::Component>(r));
    }
    // Only the parent is switched off, and before the adoption. The child keeps its own flag and
    // is inactive only through its parent, which the two checks on it below tell apart.
    parent->SetActive(false);
    h.scene().Adopt(std::move(tree));
    h.Step(3);
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());

    parent->SetActive(true);
    EXPECT_EQ(lines(), (Lines{"P:wake", "P:enable", "C:wake", "C:enable"}));  // parent before child
    lines().clear();
    // The three frames spent inactive leave nothing to catch up on: both components get one start,
    // and it falls in the first frame after activation.
    h.Step();
    EXPECT_EQ(lines(), (Lines{"P:start", "C:start", "P:update", "C:update", "P:late", "C:late"}));
}

TEST_F(Lifecycle, SetActiveAndSetEnabledSendDisableAndEnableOnce) {
    Recorder* p = MakeRecorded(h.scene(), "P");
    Recorder* c = MakeRecorded(h.scene(), "C", &p->transform());
    lines().clear();
    p->sceneObject().SetActive(false);
    p->sceneObject().SetActive(false);  // no change, no callback
    // Switching the parent off reaches the child's component too, parent first, though the child's
    // own flag was not touched.
    EXPECT_EQ(lines(), (Lines{"P:disable", "C:disable"}));
    EXPECT_FALSE(c->isActiveAndEnabled());
    lines().clear();
    c->SetEnabled(false);  // on an inactive object: nothing to send
    p->sceneObject().SetActive(true);
    // C's enabled flag was cleared while its object was inactive. No callback told of it then, but
    // the flag counts now: reactivating the parent enables P alone.
    EXPECT_EQ(lines(), (Lines{"P:enable"}));
    lines().clear();
    c->SetEnabled(true);
    c->SetEnabled(true);
    EXPECT_EQ(lines(), (Lines{"C:enable"}));
    h.Step();
    EXPECT_EQ(TheJournal().Count("C:update"), 1u);
}

// ---- destruction ----

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    Recorder* a = MakeRecorded(h.scene(), "A");
    Recorder* b = MakeRecorded(h.scene(), "B");
    // References are used because the raw pointers cannot show whether their target still exists.
    // A Ref tests false once its target is destroyed.
    Ref<SceneObject> ra(&a->sceneObject());
    Ref<Recorder> rb(b);
    h.Step();
    lines().clear();
    bool liveAfterCall = false;
    // The reference is read inside the callback, straight after the request. By the time Step
    // returns the object is gone, so a check out here could not show that the call itself left it
    // alive.
    OnceOn("A:update", [&](Recorder& r) {
        engine::Destroy(&r.sceneObject());
        liveAfterCall = static_cast<bool>(ra);
    });
    h.Step();
    EXPECT_TRUE(liveAfterCall);
    // A still gets its late update in the frame of the request; disable and destroy come after the
    // last late update of all objects.
    EXPECT_EQ(lines(), (Lines{"A:update", "B:update", "A:late", "B:late", "A:disable", "A:destroy"}));
    EXPECT_FALSE(ra);
    EXPECT_TRUE(rb);
    lines().clear();
    h.Step();
    EXPECT_EQ(lines(), (Lines{"B:update", "B:late"}));
}

TEST_F(Lifecycle, DestroyNowClearsRefsAtOnceAndStopsCallbacks) {
    Recorder* a = MakeRecorded(h.scene(), "A");
    MakeRecorded(h.scene(), "B");
    Ref<Recorder> ra(a);
    h.Step();
    lines().clear();
    OnceOn("B:update", [&](Recorder&) { engine::DestroyNow(&a->sceneObject()); });
    bool nullAtOnce = false;
    // The new hook holds a copy of the one set by OnceOn and calls it first, so the reference is
    // read right after DestroyNow but still within B's update. The copy is made before the
    // assignment replaces the old hook.
    TheJournal().hook = [&, hook = TheJournal().hook](Recorder& r, const std::string& ev) {
        hook(r, ev);
        if (r.label() == "B" && ev == "update") nullAtOnce = !ra;
    };
    h.Step();
    EXPECT_TRUE(nullAtOnce);
    // A had its update before B destroyed it, but its late update is missing: the late pass must
    // skip objects that went away earlier in the frame.
    EXPECT_EQ(lines(), (Lines{"A:update", "B:update", "A:disable", "A:destroy", "B:late"}));
}

TEST_F(Lifecycle, DestroyingAParentDestroysItsChildren) {
    Recorder* p = MakeRecorded(h.scene(), "P");
    Recorder* c = MakeRecorded(h.scene(), "C", &p->transform());
    Recorder* g = MakeRecorded(h.scene(), "G", &c->transform());
    // X is an unrelated root. It has to survive, which shows that only the subtree of P is taken.
    Recorder* other = MakeRecorded(h.scene(), "X");
    Ref<SceneObject> rc(&c->sceneObject()), rg(&g->sceneObject());
    Ref<Recorder> rgc(g);
    lines().clear();
    engine::Destroy(&p->sceneObject());
    EXPECT_TRUE(rc && rg);
    // The frame first runs its normal callbacks, so only the last six lines of the journal belong
    // to the destruction.
    h.Step();
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rg);
    EXPECT_FALSE(rgc);
    EXPECT_EQ(h.scene().objects().size(), 1u);
    EXPECT_EQ(h.scene().RootObjects(), std::vector<SceneObject*>{&other->sceneObject()});
    // Disables first, then destroys, parent before children.
    Lines tail(lines().end() - 6, lines().end());
    EXPECT_EQ(tail, (Lines{"P:disable", "C:disable", "G:disable", "P:destroy", "C:destroy", "G:destroy"}));
}

TEST_F(Lifecycle, DestroyRequestedFromOnDestroyRunsInTheSameEndOfFrame) {
    Recorder* a = MakeRecorded(h.scene(), "A");
    Recorder* b = MakeRecorded(h.scene(), "B");
    Ref<Recorder> rb(b);
    // B is queued while the queue is already being worked through for A. The end of the frame must
    // go on until no request is left, so one Step removes both.
    OnceOn("A:destroy", [&](Recorder&) { engine::Destroy(&b->sceneObject()); });
    engine::Destroy(&a->sceneObject());
    h.Step();
    EXPECT_FALSE(rb);
    EXPECT_EQ(h.scene().objects().size(), 0u);
}

TEST_F(Lifecycle, ComponentDestroyDeferredAndNow) {
    SceneObject* o = h.scene().CreateObject("o");
    auto add = [&](const char* label) {
        auto* r = new Recorder();
        r->SetLabel(label);
        // This overload takes ownership and returns a pointer to the base class, hence the cast
        // back to Recorder.
        return static_cast<Recorder*>(o->AddComponent(std::unique_ptr<engine::Component>(r)));
    };
    Recorder* a = add("A");
    Recorder* b = add("B");
    Ref<Recorder> ra(a), rb(b);
    engine::Destroy(a);
    EXPECT_TRUE(ra);
    // A component waiting for its deferred destruction is still attached and can still be found by
    // type.
    EXPECT_EQ(o->GetComponent<Recorder>(), a);
    h.scene().DestroyNow(b);
    EXPECT_FALSE(rb);
    h.Step();
    EXPECT_FALSE(ra);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(o->components().empty());
    EXPECT_EQ(TheJournal().For("B"), (Lines{"wake", "enable", "disable", "destroy"}));
    // The request came before A's first frame, yet A still has a complete one, start included. B
    // was removed on the spot before any frame and so has no start.
    EXPECT_EQ(TheJournal().For("A"),
              (Lines{"wake", "enable", "start", "update", "late", "disable", "destroy"}));
}

TEST_F(Lifecycle, InactiveNeverWokenObjectIsDestroyedWithoutCallbacks) {
    engine::ObjectTree tree;
    tree.objects.push_back(std::make_unique<SceneObject>("o"));
    auto* r = new Recorder();
    r->SetLabel("A");
    tree.objects[0]->AddComponent(std::unique_ptr<engine::Component>(r));
    // Switched off before the adoption, the component never wakes. Disable and destroy are sent
    // only to components that had the matching enable and wake, so here the journal stays empty.
    tree.objects[0]->SetActive(false);
    SceneObject* o = h.scene().Adopt(std::move(tree));
    engine::Destroy(o);
    h.Step();
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(h.scene().objects().empty());
}

TEST_F(Lifecycle, ComponentAddedToADestroyedObjectIsNeverCalled) {
    Recorder* a = MakeRecorded(h.scene(), "A");
    SceneObject* o = &a->sceneObject();
    std::vector<Ref<Recorder>> added;
    // Each attached component is followed by a reference, since it may be deleted while the test
    // still wants to ask about it.
    auto attach = [&](SceneObject* to, const char* label) {
        auto* r = new Recorder();
        r->SetLabel(label);
        to->AddComponent(std::unique_ptr<engine::Component>(r));
        added.emplace_back(r);
    };
    // This attaches from within the object's own destruction, when its components are already
    // being told to go. The second attach below comes after DestroyNow has returned.
    OnceOn("A:destroy", [&](Recorder&) { attach(o, "DuringDestroy"); });
    h.scene().DestroyNow(o);
    attach(o, "AfterDestroy");
    h.Step(3);
    for (auto& r : added) EXPECT_FALSE(r);
    EXPECT_TRUE(TheJournal().For("AfterDestroy").empty());
    // For the component attached mid-destruction only start and update are ruled out; the test
    // leaves open whether it receives others, such as wake.
    for (const auto& ev : TheJournal().For("DuringDestroy"))
        EXPECT_TRUE(ev != "start" && ev != "update") << ev;
    EXPECT_TRUE(h.scene().objects().empty());
}

// ---- scene singletons ----

class Manager : public engine::Component {
public:
    // The slot is a Ref, so this returns null once the registered instance has been destroyed,
    // with no code needed to clear it.
    static Manager* Instance() { return _instance.get(); }
    void OnWake() override {
        // Registration fails when another live instance holds the slot, and the losing object is
        // destroyed from inside this call. Returning at once keeps the rest of the set-up, here
        // the wake count, to the winner.
        if (!engine::RegisterSingleton(this, _instance)) return;
        ++m_wakes;
    }
    int wakes() const { return m_wakes; }
    static void Describe(engine::TypeBuilder<Manager>&) {}

private:
    static engine::Ref<Manager> _instance;
    int m_wakes = 0;
};
engine::Ref<Manager> Manager::_instance;

TEST_F(Lifecycle, SecondSingletonDestroysItsOwnObjectAndTheFirstStaysRegistered) {
    // The name given here is the one the scene JSON further down uses to create the component.
    engine::TypeRegistry::Instance().Register<Manager, engine::Component>("LifecycleTestManager");
    SceneObject* first = h.scene().CreateObject("first");
    auto* m1 = first->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), m1);

    SceneObject* second = h.scene().CreateObject("second");
    Ref<SceneObject> rs(second);
    auto* other = new Recorder();
    other->SetLabel("S");
    // Attaching wakes the component, so the loss and the destruction of `second` both happen
    // before this call returns.
    auto* m2 = second->AddComponent<Manager>();
    second->AddComponent(std::unique_ptr<engine::Component>(other));  // after the loss: never wakes
    EXPECT_FALSE(rs);
    EXPECT_EQ(m2->wakes(), 0);
    EXPECT_EQ(Manager::Instance(), m1);
    h.Step(2);
    EXPECT_TRUE(TheJournal().For("S").empty());
    EXPECT_EQ(Manager::Instance(), m1);
    EXPECT_EQ(m1->wakes(), 1);

    // After a reload the new instance takes over. (The new one may sit at the old one's address,
    // so the old one is followed by a reference, not compared by pointer.)
    Ref<Manager> old(m1);
    h.WriteAsset("Scenes/Managed.json",
                 R"({"objects": [{"id": "m", "components": [{"type": "LifecycleTestManager"}]}]})");
    // Load only files a request; the scenes change at the end of the following Step. The old
    // manager is destroyed in that change, which frees the slot for the new one.
    engine::Scenes::Load("Managed");
    h.Step();
    Manager* fresh = Manager::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(old);
    EXPECT_EQ(fresh->wakes(), 1);
    EXPECT_EQ(fresh->sceneObject().name(), "m");
    engine::DestroyNow(&fresh->sceneObject());
    EXPECT_EQ(Manager::Instance(), nullptr);  // a destroyed instance counts as absent
}

// ---- scene loads ----

TEST_F(Lifecycle, SceneLoadAtEndOfFrameReplacesAllButKeptObjects) {
    h.WriteAsset("Scenes/Next.json", R"({"objects": [
        {"id": "n", "components": [{"type": "Recorder", "fields": {"label": "N"}}],
         "children": [{"id": "nc", "components": [{"type": "Recorder", "fields": {"label": "NC"}}]}]}]})");
    Recorder* old = MakeRecorded(h.scene(), "Old");
    MakeRecorded(h.scene(), "OldChild", &old->transform());
    Recorder* kept = MakeRecorded(h.scene(), "Kept");
    MakeRecorded(h.scene(), "KeptChild", &kept->transform());
    // Keeping a root keeps its whole subtree, so KeptChild needs no call of its own.
    engine::KeepAcrossLoads(&kept->sceneObject());
    Ref<Recorder> rOld(old), rKept(kept);
    h.Step();
    lines().clear();
    OnceOn("Old:update", [](Recorder&) { engine::Scenes::Load("Next"); });
    h.Step();
    EXPECT_FALSE(rOld);
    EXPECT_TRUE(rKept);
    EXPECT_EQ(engine::Scenes::ActiveName(), "Next");
    // The four are Kept, KeptChild, and N and NC from the file; Old and OldChild are gone.
    EXPECT_EQ(h.scene().objects().size(), 4u);
    // The old objects ran the whole frame; the new ones woke during the load and did not start.
    EXPECT_EQ(TheJournal().For("Old"), (Lines{"update", "late", "disable", "destroy"}));
    EXPECT_EQ(TheJournal().For("N"), (Lines{"wake", "enable"}));
    EXPECT_EQ(TheJournal().For("NC"), (Lines{"wake", "enable"}));
    EXPECT_EQ(TheJournal().Count("Kept:destroy") + TheJournal().Count("KeptChild:destroy"), 0u);
    lines().clear();
    h.Step();
    // Objects made by a load wake during it but wait for the next frame to start, while Kept
    // carries on without a second start.
    EXPECT_EQ(TheJournal().For("N"), (Lines{"start", "update", "late"}));
    EXPECT_EQ(TheJournal().For("Kept"), (Lines{"update", "late"}));
}

TEST_F(Lifecycle, KeepAcrossLoadsRefusesChildObjects) {
    Recorder* p = MakeRecorded(h.scene(), "P");
    Recorder* c = MakeRecorded(h.scene(), "C", &p->transform());
    Ref<Recorder> rc(c);
    // The call is refused with a log line and has no other effect, so the load below destroys the
    // child together with its parent.
    engine::KeepAcrossLoads(&c->sceneObject());
    EXPECT_TRUE(h.log().Contains("root objects only"));
    h.WriteAsset("Scenes/Empty.json", R"({"objects": []})");
    engine::Scenes::Load("Empty");
    h.Step();
    EXPECT_FALSE(rc);
}

TEST_F(Lifecycle, DestroyRequestedForAKeptObjectSurvivesTheLoad) {
    h.WriteAsset("Scenes/Empty.json", R"({"objects": []})");
    Recorder* kept = MakeRecorded(h.scene(), "Kept");
    engine::KeepAcrossLoads(&kept->sceneObject());
    Ref<Recorder> rk(kept);
    MakeRecorded(h.scene(), "Old");
    // The old object's OnDestroy (during the load) asks for the kept one to go.
    OnceOn("Old:destroy", [&](Recorder&) { engine::Destroy(&kept->sceneObject()); });
    engine::Scenes::Load("Empty");
    // Unlike a request made from OnDestroy in an ordinary end of frame, one raised by the load
    // itself stays queued. The kept object lives through this Step and goes at the end of the
    // next.
    h.Step();
    EXPECT_TRUE(rk);
    h.Step();
    EXPECT_FALSE(rk);
}

}  // namespace
