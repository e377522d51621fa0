/*
 * Checks the JSON serializer in both directions on small types whose Describe functions list the
 * fields to read and write. Round trips show when a type name is recorded and how it brings the
 * runtime type back. Bad input must end in a JsonError whose text names the cause, and the writer
 * is held to the reader's limits on depth and size. Suite setup fills the shared type registry
 * once, and the bases and interfaces stated there decide which types fit a member.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/Registration.h"
#include "platform/json/JsonSerializer.h"

using engine::TypeBuilder;
using platform::json::Box;
using platform::json::JsonError;
using platform::json::JsonSerializer;
using platform::json::JsonSettings;

namespace {

struct Shape {
    virtual ~Shape() = default;
    int m_id = 0;
    static void Describe(TypeBuilder<Shape>& t) { t.Field("m_id", &Shape::m_id); }
};
// Describes only its own field. The inherited m_id is read and written because Shape is named as
// the base at registration.
struct Circle : Shape {
    float m_radius = 1;
    static void Describe(TypeBuilder<Circle>& t) { t.Field("m_radius", &Circle::m_radius); }
};
// Registered like the others but not derived from Shape, so its name is known and still must not
// fit a Shape member.
struct Unrelated {
    virtual ~Unrelated() = default;
    int m_x = 0;
    static void Describe(TypeBuilder<Unrelated>& t) { t.Field("m_x", &Unrelated::m_x); }
};
struct Inner {
    // The defaults are neither zero nor empty, so a partial read shows which members were left
    // alone.
    int m_level = 7;
    std::string m_tag = "start";
    static void Describe(TypeBuilder<Inner>& t) {
        t.Field("m_level", &Inner::m_level);
        t.Field("m_tag", &Inner::m_tag);
    }
};
struct Node {
    virtual ~Node() = default;
    std::shared_ptr<Node> m_next;
    static void Describe(TypeBuilder<Node>& t) { t.Field("m_next", &Node::m_next); }
};
struct Payload {
    virtual ~Payload() = default;
    std::string m_name = "default";
    int m_count = 0;
    Inner m_inner;
    // The three Shape pointers cover the cases for a member: m_shape holds a derived object,
    // m_plain one of exactly the declared type, and m_none stays null.
    std::shared_ptr<Shape> m_shape;
    std::shared_ptr<Shape> m_plain;
    std::shared_ptr<Shape> m_none;
    std::vector<std::shared_ptr<Shape>> m_shapes;
    std::shared_ptr<Unrelated> m_service;
    static void Describe(TypeBuilder<Payload>& t) {
        t.Field("m_name", &Payload::m_name);
        t.Field("m_count", &Payload::m_count);
        t.Field("m_inner", &Payload::m_inner);
        t.Field("m_shape", &Payload::m_shape);
        t.Field("m_plain", &Payload::m_plain);
        t.Field("m_none", &Payload::m_none);
        t.Field("m_shapes", &Payload::m_shapes);
        t.Field("m_service", &Payload::m_service).Mark("Inject");
    }
};

// An interface implemented as a first base, as a second base (after a class base), and a
// holder of it.
struct IScored {
    virtual ~IScored() = default;
    virtual int Score() const = 0;
};
struct ScoreFirst : IScored {
    int m_points = 0;
    int Score() const override { return m_points; }
    static void Describe(TypeBuilder<ScoreFirst>& t) { t.Field("m_points", &ScoreFirst::m_points); }
};
struct ScoreSecond : Shape, IScored {
    int m_points = 0;
    // The added 1000 shows that this override was reached: 7 points must come out as 1007, where
    // ScoreFirst gives 7.
    int Score() const override { return m_points + 1000; }
    static void Describe(TypeBuilder<ScoreSecond>& t) { t.Field("m_points", &ScoreSecond::m_points); }
};
struct Scores {
    virtual ~Scores() = default;
    std::shared_ptr<IScored> m_score;
    static void Describe(TypeBuilder<Scores>& t) { t.Field("m_score", &Scores::m_score); }
};

class JsonSerializerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto& r = engine::TypeRegistry::Instance();
        r.Register<Shape>("Test.Shape");
        r.Register<Circle, Shape>("Test.Circle");
        r.Register<Unrelated>("Test.Unrelated");
        r.Register<Inner>("Test.Inner");
        r.Register<Node>("Test.Node");
        r.Register<Payload>("Test.Payload");
        r.RegisterInterface<IScored>("Test.IScored");
        r.Register<ScoreFirst>("Test.ScoreFirst");
        // This link is what lets the class fill an IScored member. Circle and Unrelated have none
        // and are refused there.
        r.AddInterface<ScoreFirst, IScored>();
        r.Register<ScoreSecond, Shape>("Test.ScoreSecond");
        r.AddInterface<ScoreSecond, IScored>();
        r.Register<Scores>("Test.Scores");
    }
    // Turns the outcome into text, "ok" or the error message, so the table of bad inputs can
    // search it. An exception of another type is not caught and fails the test.
    static std::string Read(const std::string& text, const JsonSettings& s = {}) {
        try {
            JsonSerializer::Deserialize<Payload>(text, s);
            return "ok";
        } catch (const JsonError& e) {
            return e.what();
        }
    }
};

TEST_F(JsonSerializerTest, RoundTripWritesTypeOnlyWhereTheRuntimeTypeDiffers) {
    Payload p;
    p.m_name = "run";
    p.m_count = 3;
    p.m_inner.m_level = 9;
    auto c = std::make_shared<Circle>();
    c->m_id = 5;
    c->m_radius = 2.5f;
    p.m_shape = c;
    p.m_plain = std::make_shared<Shape>();
    p.m_shapes = {std::make_shared<Shape>(), std::make_shared<Circle>()};
    p.m_service = std::make_shared<Unrelated>();

    std::string text = JsonSerializer::Serialize(p);
    auto j = engine::Json::parse(text);
    EXPECT_FALSE(j.contains("$type"));  // never on the top level
    EXPECT_EQ(j["m_shape"]["$type"], "Test.Circle");
    EXPECT_EQ(j["m_shape"].begin().key(), "$type");
    EXPECT_FALSE(j["m_plain"].contains("$type"));
    EXPECT_FALSE(j.contains("m_none"));     // null members are left out
    EXPECT_FALSE(j.contains("m_service"));  // injected services are not data
    EXPECT_FALSE(j["m_shapes"][0].contains("$type"));
    EXPECT_EQ(j["m_shapes"][1]["$type"], "Test.Circle");
    EXPECT_NE(text.find("\n  \"m_count\": 3"), std::string::npos) << text;  // two blanks a level

    auto back = JsonSerializer::Deserialize<Payload>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_name, "run");
    EXPECT_EQ(back->m_inner.m_level, 9);
    // The member is declared as Shape, so only the written type name can bring a Circle back. The
    // 5 in m_id shows that the base class's field made the trip too.
    auto bc = std::dynamic_pointer_cast<Circle>(back->m_shape);
    ASSERT_TRUE(bc);
    EXPECT_EQ(bc->m_id, 5);
    EXPECT_FLOAT_EQ(bc->m_radius, 2.5f);
    EXPECT_TRUE(std::dynamic_pointer_cast<Circle>(back->m_shapes[1]));
    EXPECT_FALSE(std::dynamic_pointer_cast<Circle>(back->m_shapes[0]));
    EXPECT_FALSE(back->m_none);
}

TEST_F(JsonSerializerTest, MissingMembersKeepDefaultsAndEmptyTextGivesNothing) {
    // The nested object names only m_tag, so m_level keeps its 7: members are filled into a
    // default object, and the unknown one is ignored.
    auto p =
        JsonSerializer::Deserialize<Payload>(R"({"m_count": 4, "m_inner": {"m_tag": "x"}, "unknown": 1})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_name, "default");
    EXPECT_EQ(p->m_count, 4);
    EXPECT_EQ(p->m_inner.m_level, 7);
    EXPECT_EQ(p->m_inner.m_tag, "x");
    // Blank text and a JSON null give an empty result and no exception, so a caller has to test
    // the result before using it.
    EXPECT_FALSE(JsonSerializer::Deserialize(" ", engine::TypeRegistry::Instance().Require<Payload>()));
    EXPECT_FALSE(JsonSerializer::Deserialize("null", engine::TypeRegistry::Instance().Require<Payload>()));
}

TEST_F(JsonSerializerTest, HostileTypeNamesAndShapesAreRejected) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // Forty arrays inside one object make 41 levels. They sit in a string member, yet the depth
    // error is the one expected, so nesting has to be checked before the member's type.
    std::string deep = R"({"m_name": )" + std::string(40, '[') + std::string(40, ']') + "}";
    std::string chain = "{}";
    // Twenty wraps around "{}" give 21 nested objects, which is within the default depth but far
    // beyond the limit of 8 set below.
    for (int i = 0; i < 20; ++i) chain = R"({"m_next": )" + chain + "}";
    // Each message only has to occur somewhere in the error text. The last case looks for a path
    // instead, which checks that the error says which member was wrong.
    const Case cases[] = {
        {"unregistered name", R"({"m_shape": {"$type": "System.Diagnostics.Process"}})", "unknown type name"},
        {"registered but not a Shape", R"({"m_shape": {"$type": "Test.Unrelated"}})", "does not fit"},
        {"registered payload type in a shape slot", R"({"m_shape": {"$type": "Test.Payload"}})",
         "does not fit"},
        {"type name not a string", R"({"m_shape": {"$type": 3}})", "must be a string"},
        {"too deep", deep, "nested deeper than"},
        {"malformed", R"({"m_count": )", "malformed JSON"},
        {"wrong member type", R"({"m_count": "three"})", "$.m_count"},
    };
    for (const Case& c : cases) {
        std::string r = Read(c.text);
        EXPECT_NE(r.find(c.message), std::string::npos) << c.what << ": " << r;
    }
    // Deep chains of nested objects are bounded by the same limit.
    JsonSettings tight;
    tight.maxDepth = 8;
    auto& node = engine::TypeRegistry::Instance().Require<Node>();
    EXPECT_THROW(JsonSerializer::Deserialize(chain, node, tight), JsonError);
    EXPECT_NO_THROW(JsonSerializer::Deserialize(chain, node));
    // And so is the size of the text.
    JsonSettings small;
    small.maxBytes = 64;
    // The text is 114 bytes long, 12 before the letters, 100 letters and 2 after, against a limit
    // of 64.
    std::string big = R"({"m_name": ")" + std::string(100, 'a') + "\"}";
    EXPECT_NE(Read(big, small).find("exceeds the limit"), std::string::npos);
}

TEST_F(JsonSerializerTest, InterfaceMembersHoldTheInterfaceWhereverItSitsInTheObject) {
    struct Case {
        const char* type;
        int score;  // what the member's Score() gives; -1: the read fails
        const char* message;
    };
    const Case cases[] = {
        {"Test.ScoreFirst", 7, nullptr},
        {"Test.ScoreSecond", 1007, nullptr},  // IScored is not at the start of the object
        {"Test.Unrelated", -1, "does not fit"},
        {"Test.Circle", -1, "does not fit"},
    };
    for (const Case& c : cases) {
        // Doubled braces are literal ones to fmt, so the first case reads {"m_score": {"$type":
        // "Test.ScoreFirst", "m_points": 7}}.
        std::string text = fmt::format(R"({{"m_score": {{"$type": "{}", "m_points": 7}}}})", c.type);
        try {
            auto s = JsonSerializer::Deserialize<Scores>(text);
            ASSERT_TRUE(s && s->m_score) << c.type;
            // Also catches a type that should have been refused but was read, since its expected
            // score is -1.
            EXPECT_EQ(c.score, s->m_score->Score()) << c.type;
            // And back: the runtime type's name and fields are written from the whole object.
            auto j = engine::Json::parse(JsonSerializer::Serialize(*s));
            EXPECT_EQ(j["m_score"]["$type"], c.type);
            EXPECT_EQ(j["m_score"]["m_points"], 7);
        } catch (const JsonError& e) {
            // A case that should read but throws fails here, as its score is 7 or 1007. Its
            // message is null, and the ASSERT returns before find() could be given that null
            // pointer.
            EXPECT_EQ(c.score, -1) << c.type << ": " << e.what();
            ASSERT_NE(c.message, nullptr);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    auto second = std::make_shared<ScoreSecond>();
    second->m_points = 1;
    // As has to move the pointer to the IScored part, which is not at the object's start. The one
    // point then reads as 1001.
    auto held = Box::Of(second).As<IScored>();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->Score(), 1001);
}

TEST_F(JsonSerializerTest, TheWriterStopsAtCyclesAndAtTheReadersLimits) {
    auto& nodeType = engine::TypeRegistry::Instance().Require<Node>();
    // A missing exception is recorded with ADD_FAILURE, which does not throw, so the handler below
    // cannot mistake it for the expected error.
    auto expectFails = [&](const Node& n, const JsonSettings& s, const char* message) {
        try {
            JsonSerializer::Serialize(&n, nodeType, s);
            ADD_FAILURE() << "expected: " << message;
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    };
    // A value that refers back to itself, directly and through another.
    auto self = std::make_shared<Node>();
    self->m_next = self;
    expectFails(*self, {}, "refers back");
    auto a = std::make_shared<Node>(), b = std::make_shared<Node>();
    a->m_next = b;
    b->m_next = a;
    expectFails(*a, {}, "refers back");
    // Nodes that own each other in a ring are never freed by shared_ptr, so one link of each ring
    // is cut once the checks are done.
    self->m_next.reset();
    b->m_next.reset();

    // Depth: what the writer accepts, the reader reads, and one level more is refused by both.
    JsonSettings tight;
    tight.maxDepth = 8;
    // Makes one node more than the number of links. The last node's null m_next is left out of the
    // text and adds no level.
    auto chain = [](int links) {
        auto head = std::make_shared<Node>();
        for (auto n = head; links-- > 0; n = n->m_next) n->m_next = std::make_shared<Node>();
        return head;
    };
    // Seven links are eight nested objects, exactly the limit, and eight links are nine. The
    // temporary head lives until the full expression ends, so the raw pointer stays valid during
    // the call.
    std::string text = JsonSerializer::Serialize(&*chain(7), nodeType, tight);
    EXPECT_NO_THROW(JsonSerializer::Deserialize(text, nodeType, tight));
    expectFails(*chain(8), tight, "deeper than 8");

    // Size: a payload beyond the reader's limit is refused when written.
    Payload big;
    // The name alone uses up the whole limit, so its quotes and the other members push the text
    // over it.
    big.m_name = std::string(JsonSettings{}.maxBytes, 'a');
    EXPECT_THROW(JsonSerializer::Serialize(big), JsonError);
    big.m_name.resize(1000);
    EXPECT_EQ(JsonSerializer::Deserialize<Payload>(JsonSerializer::Serialize(big))->m_name, big.m_name);

    // One shared value held many times is written once per holder, within the same limit.
    Payload many;
    // Little memory but a long text: even {"m_id":0} is ten characters, so 100000 copies come to
    // about a million. The limit therefore has to count the output and not the distinct objects.
    many.m_shapes.assign(100000, std::make_shared<Shape>());
    EXPECT_THROW(JsonSerializer::Serialize(many), JsonError);
}

TEST_F(JsonSerializerTest, CreationConverterSuppliesTheObjectsToFill) {
    // Hands out the same prepared Circle on each call, so the test can compare addresses and see
    // that the text was read into that object and not into a new one.
    struct Converter : platform::json::CreationConverter {
        std::shared_ptr<Circle> made = std::make_shared<Circle>();
        // Matches the type named in the text, not the Shape that the member is declared as.
        bool CanCreate(const engine::TypeInfo& t) const override { return t.name == "Test.Circle"; }
        Box Create(const engine::TypeInfo&) override { return Box::Of(made); }
    };
    auto conv = std::make_shared<Converter>();
    conv->made->m_radius = 9;  // not in the text: stays
    JsonSettings s;
    s.converters.push_back(conv);
    auto p = JsonSerializer::Deserialize<Payload>(R"({"m_shape": {"$type": "Test.Circle", "m_id": 2}})", s);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_shape.get(), conv->made.get());
    EXPECT_EQ(conv->made->m_id, 2);
    EXPECT_FLOAT_EQ(conv->made->m_radius, 9);
}

}  // namespace
