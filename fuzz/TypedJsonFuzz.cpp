// Fuzzes the typed JSON reader: any text gives an object or a JsonError, never a crash, a
// type outside the registered set or a wrongly cast interface. What is read is written
// again and reads back.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Registration.h"
#include "platform/json/JsonSerializer.h"

namespace {

using engine::TypeBuilder;
using platform::json::JsonError;
using platform::json::JsonSerializer;

struct IScored {
    virtual ~IScored() = default;
    virtual int Score() const = 0;
};
struct Shape {
    virtual ~Shape() = default;
    int id = 0;
    static void Describe(TypeBuilder<Shape>& t) { t.Field("id", &Shape::id); }
};
struct Circle : Shape {
    float radius = 1;
    static void Describe(TypeBuilder<Circle>& t) { t.Field("radius", &Circle::radius); }
};
// The interface as a second base: a wrong cast shows as a bad virtual call.
struct Scored : Shape, IScored {
    int points = 0;
    int Score() const override { return points; }
    static void Describe(TypeBuilder<Scored>& t) { t.Field("points", &Scored::points); }
};
struct Inner {
    std::string tag;
    std::vector<float> values;
    static void Describe(TypeBuilder<Inner>& t) {
        t.Field("tag", &Inner::tag);
        t.Field("values", &Inner::values);
    }
};
struct Payload {
    virtual ~Payload() = default;
    int count = 0;
    bool flag = false;
    double ratio = 0;
    Inner inner;
    std::shared_ptr<Shape> shape;
    std::shared_ptr<IScored> scored;
    std::shared_ptr<Payload> next;
    std::vector<std::shared_ptr<Shape>> shapes;
    static void Describe(TypeBuilder<Payload>& t) {
        t.Field("count", &Payload::count);
        t.Field("flag", &Payload::flag);
        t.Field("ratio", &Payload::ratio);
        t.Field("inner", &Payload::inner);
        t.Field("shape", &Payload::shape);
        t.Field("scored", &Payload::scored);
        t.Field("next", &Payload::next);
        t.Field("shapes", &Payload::shapes);
    }
};

const engine::TypeInfo& PayloadType() {
    static const engine::TypeInfo& t = [&]() -> const engine::TypeInfo& {
        auto& r = engine::TypeRegistry::Instance();
        r.RegisterInterface<IScored>("IScored");
        r.Register<Shape>("Shape");
        r.Register<Circle, Shape>("Circle");
        r.Register<Scored, Shape>("Scored");
        r.AddInterface<Scored, IScored>();
        r.Register<Inner>("Inner");
        return r.Register<Payload>("Payload");
    }();
    return t;
}

void Touch(const Payload& p, int depth = 0) {
    if (depth > 64) std::abort();  // the reader's depth limit was not kept
    if (p.scored) (void)p.scored->Score();
    if (p.shape) (void)dynamic_cast<const Circle*>(p.shape.get());
    for (const auto& s : p.shapes)
        if (s) (void)s->id;
    if (p.next) Touch(*p.next, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const engine::TypeInfo& type = PayloadType();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<Payload> p;
    try {
        p = JsonSerializer::Deserialize(text, type).As<Payload>();
    } catch (const JsonError&) {
        return 0;
    }
    if (!p) return 0;
    Touch(*p);
    std::string again;
    try {
        again = JsonSerializer::Serialize(*p);
    } catch (const JsonError&) {
        return 0;  // indentation can take a value read near the size limit over it
    }
    // What the writer accepts, the reader reads.
    try {
        auto back = JsonSerializer::Deserialize(again, type).As<Payload>();
        if (!back) std::abort();
        if (JsonSerializer::Serialize(*back) != again) std::abort();
    } catch (const JsonError&) {
        std::abort();
    }
    return 0;
}
