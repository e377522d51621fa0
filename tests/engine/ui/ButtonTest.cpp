// Buttons: a click reaches the operation named in the scene file, only for a press and
// a release on the same topmost button; broken bindings log once.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/core/Registration.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "support/Harness.h"

using engine::Vec2;

namespace {

// Taps the buttons of a JSON scene through the harness's pointer and checks which counters change.
// The buttons name their operation as text, and Describe is what ties that text to a member
// function of ClickCounter. SetUp registers the component types first; each test then calls Load,
// which writes and loads the scene, runs one frame and keeps pointers to the two counters. Press
// and Release each end with a frame of their own, so a test can change the scene while the pointer
// is held down.
class ClickCounter : public engine::Component {
public:
    int clicks = 0;
    int resets = 0;
    void Increment() { ++clicks; }
    void Reset() { ++resets; }
    // The strings must match m_operation in the scene letter for letter, since a button finds its
    // method by them alone.
    static void Describe(engine::TypeBuilder<ClickCounter>& t) {
        t.Operation("Increment", &ClickCounter::Increment);
        t.Operation("Reset", &ClickCounter::Reset);
    }
};

// A derived type reaches the operations its base declares.
class LoudCounter : public ClickCounter {
public:
    // Declares nothing, so "Increment" can be found on a LoudCounter only by going on to its base.
    static void Describe(engine::TypeBuilder<LoudCounter>&) {}
};

// On 1080 x 1920 one reference unit is one pixel. Buttons: "a" centred at (540, 960),
// 400 x 200; "b" overlaps the right half of "a" and is drawn after it; "lone" at
// (540, 400) has a label child; "covered" at (540, 1500) lies under a later panel.
constexpr const char* kScene = R"({"objects": [
    {"id": "counter", "components": [{"type": "ClickCounter"}]},
    {"id": "other", "components": [{"type": "ClickCounter"}]},
    {"id": "canvas", "components": [{"type": "Canvas"}], "children": [
        {"id": "a", "components": [
            {"type": "RectTransform", "fields": {"m_sizeDelta": [400, 200]}},
            {"type": "Image", "fields": {"m_color": [0.2, 0.6, 1, 1]}},
            {"type": "Button", "fields": {"m_target": {"ref": "counter", "component": "ClickCounter"},
                                          "m_operation": "Increment"}}]},
        {"id": "b", "components": [
            {"type": "RectTransform", "fields": {"m_anchoredPosition": [200, 0], "m_sizeDelta": [200, 200]}},
            {"type": "Image"},
            {"type": "Button", "fields": {"m_target": {"ref": "other", "component": "ClickCounter"},
                                          "m_operation": "Increment"}}]},
        {"id": "lone", "components": [
            {"type": "RectTransform", "fields": {"m_anchoredPosition": [0, -560], "m_sizeDelta": [400, 200]}},
            {"type": "Image"},
            {"type": "Button", "fields": {"m_target": {"ref": "counter"}, "m_operation": "Reset"}}],
         "children": [
            {"id": "label", "components": [
                {"type": "RectTransform", "fields": {"m_anchorMin": [0, 0], "m_anchorMax": [1, 1], "m_sizeDelta": [0, 0]}},
                {"type": "Text", "fields": {"m_text": "Reset"}}]}]},
        {"id": "covered", "components": [
            {"type": "RectTransform", "fields": {"m_anchoredPosition": [0, 540], "m_sizeDelta": [400, 200]}},
            {"type": "Image"},
            {"type": "Button", "fields": {"m_target": {"ref": "counter"}, "m_operation": "Increment"}}]},
        {"id": "shield", "components": [
            {"type": "RectTransform", "fields": {"m_anchoredPosition": [0, 540], "m_sizeDelta": [800, 400]}},
            {"type": "Image", "fields": {"m_color": [0, 0, 0, 0.5]}}]}
    ]}
]})";

// "a" covers x 340 to 740 and "b" covers x 640 to 840, both at y 860 to 1060, so 440 misses "b"
// while 700 lies on both.
const Vec2 kA{440, 960};        // on "a" only
const Vec2 kOverlap{700, 960};  // on "a" and on "b" drawn over it
const Vec2 kLone{540, 400};
// The shield covers x 140 to 940 and y 1300 to 1700 and so hides the whole of "covered".
const Vec2 kCovered{540, 1500};
const Vec2 kNowhere{100, 100};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TypeRegistry::Instance().Register<ClickCounter, engine::Component>("ClickCounter");
        // The second type argument names the base class, the link along which the operations of
        // ClickCounter are found.
        engine::TypeRegistry::Instance().Register<LoudCounter, ClickCounter>("LoudCounter");
    }
    // The text can be swapped for a variant of kScene, which still has to hold the ids "counter"
    // and "other" looked up below.
    void Load(const std::string& text = kScene) {
        h.WriteAsset("Scenes/Buttons.json", text);
        ASSERT_TRUE(h.LoadScene("Buttons"));
        // Draws the scene once; the tint test reads the draw list straight after Load.
        h.Step();
        // Asking for the base type also finds a LoudCounter, which one test puts in its place.
        counter = h.scene().Find("counter")->GetComponent<ClickCounter>();
        other = h.scene().Find("other")->GetComponent<ClickCounter>();
    }
    // Leaves the pointer down, so a Release has to follow to finish the gesture.
    void Press(Vec2 p) {
        h.PointerDown(p);
        h.Step();
    }
    void Release(Vec2 p) {
        // Moves first, so that the release happens at p and not where the press was.
        h.PointerMove(p);
        h.PointerUp();
        h.Step();
    }
    void Tap(Vec2 p) {
        Press(p);
        Release(p);
    }
    // Needs the id of an object that Find can resolve, because the result is dereferenced at once.
    engine::Button* ButtonOn(const char* id) { return h.scene().Find(id)->GetComponent<engine::Button>(); }

    support::Harness h{uitest::ScreenOptions(1080, 1920)};
    // Both counters are borrowed from the scene and are valid only while their objects live.
    ClickCounter* counter = nullptr;
    ClickCounter* other = nullptr;
};

TEST_F(ButtonTest, TapInsideCallsTheNamedOperation) {
    Load();
    Tap(kA);
    EXPECT_EQ(counter->clicks, 1);
    // The second tap shows that a finished click leaves the button ready for another.
    Tap(kA);
    EXPECT_EQ(counter->clicks, 2);
    EXPECT_EQ(other->clicks, 0);
    EXPECT_TRUE(h.log().texts(engine::LogLevel::Error).empty());
}

TEST_F(ButtonTest, OnlyAPressAndAReleaseOnTheSameButtonClick) {
    Load();
    struct Gesture {
        const char* name;
        std::vector<Vec2> path;  // press at the first point, move through the rest, release at the last
        int clicks;
    };
    const Gesture gestures[] = {
        {"press outside, release inside", {kNowhere, kA}, 0},
        {"press inside, release outside", {kA, kNowhere}, 0},
        {"press inside, wander off and come back", {kA, kNowhere, kA}, 1},
        {"press on another button, release on this one", {kLone, kA}, 0},
        {"press and release nowhere", {kNowhere, kNowhere}, 0},
    };
    for (const Gesture& g : gestures) {
        // Zeroed for each row so that a click from one gesture cannot be counted in the next.
        counter->clicks = 0;
        h.Drag(g.path);
        EXPECT_EQ(counter->clicks, g.clicks) << g.name;
        // The row that presses on "lone" would show here if the press alone set off its Reset.
        EXPECT_EQ(counter->resets, 0) << g.name;
    }
}

TEST_F(ButtonTest, OnlyTheTopmostButtonClicks) {
    Load();
    Tap(kOverlap);
    EXPECT_EQ(other->clicks, 1);
    // The click is not passed on to "a", although the point lies inside it too.
    EXPECT_EQ(counter->clicks, 0);
}

// The shield has an Image and no Button, and is half transparent, yet it takes the tap. The label
// is stretched over all of "lone", so a tap there can reach the button only by passing through the
// text.
TEST_F(ButtonTest, APanelInFrontShieldsAButtonAndALabelOnABUttonDoesNot) {
    Load();
    Tap(kCovered);
    EXPECT_EQ(counter->clicks, 0);
    Tap(kLone);  // on the label child, which is no raycast target
    EXPECT_EQ(counter->resets, 1);
}

// Each switch is set back before the next is tried, so every tap has a single reason to fail. The
// last tap must count, which proves that the zeros before it did not come from a button left
// broken.
TEST_F(ButtonTest, InactiveDisabledOrNonInteractableButtonsTakeNoClicks) {
    Load();
    engine::SceneObject* a = h.scene().Find("a");
    a->SetActive(false);
    Tap(kA);
    EXPECT_EQ(counter->clicks, 0);
    a->SetActive(true);
    ButtonOn("a")->SetInteractable(false);
    Tap(kA);
    EXPECT_EQ(counter->clicks, 0);
    ButtonOn("a")->SetInteractable(true);
    ButtonOn("a")->SetEnabled(false);
    Tap(kA);
    EXPECT_EQ(counter->clicks, 0);
    ButtonOn("a")->SetEnabled(true);
    Tap(kA);
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(ButtonTest, ButtonHiddenBetweenPressAndReleaseDoesNotClick) {
    Load();
    engine::SceneObject* a = h.scene().Find("a");
    Press(kA);
    a->SetActive(false);
    // A whole frame passes with the button hidden and the pointer still down. By the release "a"
    // is active again under the pointer, so only the hidden frame can explain the missing click.
    h.Step();
    a->SetActive(true);
    Release(kA);
    EXPECT_EQ(counter->clicks, 0);
}

TEST_F(ButtonTest, RaisesOnClickAfterTheOperation) {
    Load();
    std::vector<int> seen;
    // Records the counter as it stands when the event is raised: a 1 means that the operation has
    // already run, a 0 would mean the reverse order. The single entry also shows that one tap
    // raises the event once.
    ButtonOn("a")->OnClick.Add([&] { seen.push_back(counter->clicks); });
    Tap(kA);
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST_F(ButtonTest, OperationsDeclaredOnABaseTypeAreFound) {
    std::string scene = kScene;
    // Changes only the first match, which is the component of "counter". The button's reference
    // still says ClickCounter, so it has to accept a derived component as well.
    scene.replace(scene.find("\"ClickCounter\"}]}"), std::string("\"ClickCounter\"}]}").size(),
                  "\"LoudCounter\"}]}");
    Load(scene);
    // Makes sure that the text replacement took effect; otherwise the test would pass with a plain
    // ClickCounter.
    ASSERT_NE(dynamic_cast<LoudCounter*>(counter), nullptr);
    Tap(kA);
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(ButtonTest, UnknownOperationLogsOnceAndDoesNothing) {
    Load();
    ButtonOn("a")->SetOperation("Explode");
    Tap(kA);
    Tap(kA);
    EXPECT_EQ(counter->clicks, 0);
    // Two taps, one message: repeated clicks on a broken binding must not fill the log.
    EXPECT_EQ(h.log().Count("has no operation 'Explode'"), 1u);
    EXPECT_TRUE(h.log().Contains("ClickCounter"));
}

TEST_F(ButtonTest, MissingOrDestroyedTargetLogsOnceAndDoesNothing) {
    Load();
    // From here on the pointer held in counter is dead, so the checks below read only the log and
    // the other counter.
    engine::DestroyNow(h.scene().Find("counter"));
    h.Step();
    Tap(kA);
    Tap(kA);
    EXPECT_EQ(h.log().Count("no target component for operation 'Increment'"), 1u);
    EXPECT_EQ(other->clicks, 0);
}

TEST_F(ButtonTest, ShowsThePressedTintWhileHeldOverIt) {
    Load();
    // Returns a copy of the quad and fetches it anew on each call, so a colour kept from one frame
    // can be compared with a later one.
    auto quadOfA = [&] { return h.engine().drawList2D().quads().at(0); };  // "a" is drawn first
    const engine::Color normal{0.2f, 0.6f, 1, 1};
    EXPECT_EQ(quadOfA().color, normal);
    Press(kA);
    engine::Color tint = ButtonOn("a")->pressedTint();
    engine::Color pressed = quadOfA().color;
    // The tint multiplies the image's own colour, channel by channel, and does not replace it.
    EXPECT_FLOAT_EQ(pressed.r, normal.r * tint.r);
    EXPECT_FLOAT_EQ(pressed.b, normal.b * tint.b);
    h.PointerMove(kNowhere);  // dragged off: back to normal while still held
    h.Step();
    EXPECT_EQ(quadOfA().color, normal);
    h.PointerMove(kA);
    h.Step();
    // Coming back over the button restores the tint without a new press, as the press is still
    // held.
    EXPECT_EQ(quadOfA().color, pressed);
    Release(kA);
    EXPECT_EQ(quadOfA().color, normal);
}

}  // namespace
