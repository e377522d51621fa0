// Described structs read from JSON: each failure names the key path inside the struct, and a failed
// read leaves its context as it found it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodecs.h"
#include "engine/core/Registration.h"

namespace {

// Reads JSON into a small recursive struct and checks the values, the error text and the depth
// count kept in the context. Describe lists the fields, BandType registers them under a name, and
// ReadError turns a thrown FieldError into a string. An empty string from ReadError means the read
// succeeded.
struct Band {
    float lo = 0;
    int count = 0;
    std::vector<Band> inner;
    static void Describe(engine::TypeBuilder<Band>& t) {
        t.Field("lo", &Band::lo);
        t.Field("count", &Band::count).Range(0, 10);
        t.Field("inner", &Band::inner);
    }
};

// The name given here is the one that unknown-field messages end with.
const engine::TypeInfo& BandType() {
    return engine::TypeRegistry::Instance().Register<Band>("CodecBand");
}

std::string ReadError(const engine::Json& j, engine::ReadContext& ctx) {
    Band b;
    try {
        engine::ReadStructFields(BandType(), &b, j, ctx);
        return "";
    } catch (const engine::FieldError& e) {
        return e.what();
    }
}

// Builds from the inside out, each pass wrapping the last object in a one-element inner array.
// Nested(2) wraps an empty object twice, so the result holds levels + 1 objects.
engine::Json Nested(int levels) {
    engine::Json j = engine::Json::object();
    for (int i = 0; i < levels; ++i) j = engine::Json{{"inner", engine::Json::array({j})}};
    return j;
}

TEST(StructFields, ReadsNestedValues) {
    Band b;
    engine::ReadContext ctx;
    engine::ReadStructFields(BandType(), &b,
                             engine::Json::parse(R"({"lo": 2.5, "inner": [{"count": 3}, {}]})"), ctx);
    EXPECT_EQ(b.lo, 2.5f);
    ASSERT_EQ(b.inner.size(), 2u);
    EXPECT_EQ(b.inner[0].count, 3);
    EXPECT_EQ(ctx.depth, 0);
}

TEST(StructFields, EachFailureNamesItsPath) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Paths run from the outermost key inwards, with array indexes counted from 0. 11 is one past
    // the range of count, and 1e39 fits a double but not a float, whose limit is about 3.4e38.
    const Case cases[] = {
        {R"([1])", "expected an object, got an array"},
        {R"({"colour": 1})", "unknown field 'colour' of CodecBand"},
        {R"({"inner": [{}, {"lo": "x"}]})", "inner: [1]: lo: expected a number, got a string"},
        {R"({"inner": [{"colour": 1}]})", "inner: [0]: unknown field 'colour' of CodecBand"},
        {R"({"count": 11})", "count: 11 is outside the allowed range 0 to 10"},
        {R"({"lo": 1e39})", "lo: 1e+39 is beyond the range of a 32-bit float"},
    };
    for (const Case& c : cases) {
        engine::ReadContext ctx;
        EXPECT_EQ(ReadError(engine::Json::parse(c.json), ctx), c.error) << c.json;
        EXPECT_EQ(ctx.depth, 0) << c.json;
    }
}

TEST(StructFields, NestingIsBoundedAndAFailedReadLeavesTheDepthAsItWas) {
    engine::ReadContext ctx;
    // 63 wrappers make 64 nested objects, the deepest read that passes; one more is refused.
    EXPECT_EQ(ReadError(Nested(63), ctx), "");
    std::string deep = ReadError(Nested(64), ctx);
    EXPECT_NE(deep.find("nested too deeply"), std::string::npos) << deep;
    EXPECT_EQ(ctx.depth, 0);
    // The same context reads the next value as if nothing had failed.
    EXPECT_EQ(ReadError(Nested(63), ctx), "");
}

}  // namespace
