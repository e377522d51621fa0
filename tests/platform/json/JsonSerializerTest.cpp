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
struct Circle : Shape {
    float m_radius = 1;
    static void Describe(TypeBuilder<Circle>& t) { t.Field("m_radius", &Circle::m_radius); }
};
struct Unrelated {
    virtual ~Unrelated() = default;
    int m_x = 0;
    static void Describe(TypeBuilder<Unrelated>& t) { t.Field("m_x", &Unrelated::m_x); }
};
struct Inner {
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
    }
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
    auto bc = std::dynamic_pointer_cast<Circle>(back->m_shape);
    ASSERT_TRUE(bc);
    EXPECT_EQ(bc->m_id, 5);
    EXPECT_FLOAT_EQ(bc->m_radius, 2.5f);
    EXPECT_TRUE(std::dynamic_pointer_cast<Circle>(back->m_shapes[1]));
    EXPECT_FALSE(std::dynamic_pointer_cast<Circle>(back->m_shapes[0]));
    EXPECT_FALSE(back->m_none);
}

TEST_F(JsonSerializerTest, MissingMembersKeepDefaultsAndEmptyTextGivesNothing) {
    auto p =
        JsonSerializer::Deserialize<Payload>(R"({"m_count": 4, "m_inner": {"m_tag": "x"}, "unknown": 1})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_name, "default");
    EXPECT_EQ(p->m_count, 4);
    EXPECT_EQ(p->m_inner.m_level, 7);
    EXPECT_EQ(p->m_inner.m_tag, "x");
    EXPECT_FALSE(JsonSerializer::Deserialize(" ", engine::TypeRegistry::Instance().Require<Payload>()));
    EXPECT_FALSE(JsonSerializer::Deserialize("null", engine::TypeRegistry::Instance().Require<Payload>()));
}

TEST_F(JsonSerializerTest, HostileTypeNamesAndShapesAreRejected) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    std::string deep = R"({"m_name": )" + std::string(40, '[') + std::string(40, ']') + "}";
    std::string chain = "{}";
    for (int i = 0; i < 20; ++i) chain = R"({"m_next": )" + chain + "}";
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
    std::string big = R"({"m_name": ")" + std::string(100, 'a') + "\"}";
    EXPECT_NE(Read(big, small).find("exceeds the limit"), std::string::npos);
}

TEST_F(JsonSerializerTest, CreationConverterSuppliesTheObjectsToFill) {
    struct Converter : platform::json::CreationConverter {
        std::shared_ptr<Circle> made = std::make_shared<Circle>();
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
