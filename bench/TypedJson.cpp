// Typed JSON: writing and reading a storage payload with nested derived members.
#include <benchmark/benchmark.h>

#include "engine/core/Registration.h"
#include "platform/PlatformTypes.h"
#include "platform/json/JsonSerializer.h"

namespace {

struct Item {
    // A virtual member makes the type polymorphic, so the real type of a Weapon can be found
    // through a pointer to Item.
    virtual ~Item() = default;
    int m_id = 0;
    std::string m_name = "item";
    static void Describe(engine::TypeBuilder<Item>& t) {
        t.Field("m_id", &Item::m_id);
        t.Field("m_name", &Item::m_name);
    }
};
struct Weapon : Item {
    float m_damage = 1.5f;
    // Describes only the field it adds; the link to Item's fields is the base type given to
    // Register in MakeSave.
    static void Describe(engine::TypeBuilder<Weapon>& t) { t.Field("m_damage", &Weapon::m_damage); }
};
struct Save {
    virtual ~Save() = default;
    int m_level = 3;
    std::vector<std::shared_ptr<Item>> m_items;
    static void Describe(engine::TypeBuilder<Save>& t) {
        t.Field("m_level", &Save::m_level);
        t.Field("m_items", &Save::m_items);
    }
};

// Registers the types before any payload is written or read, each base ahead of the type derived
// from it.
Save MakeSave() {
    platform::RegisterPlatformTypes();
    auto& r = engine::TypeRegistry::Instance();
    r.Register<Item>("Bench.Item");
    r.Register<Weapon, Item>("Bench.Weapon");
    r.Register<Save>("Bench.Save");
    Save s;
    // Odd indices get a Weapon and even ones an Item, 50 of each, so half the elements differ from
    // the declared element type.
    for (int i = 0; i < 100; ++i)
        s.m_items.push_back(i % 2 ? std::make_shared<Weapon>() : std::make_shared<Item>());
    return s;
}

void BM_Serialize100Items(benchmark::State& state) {
    Save s = MakeSave();
    for (auto _ : state) benchmark::DoNotOptimize(platform::json::JsonSerializer::Serialize(s));
}
BENCHMARK(BM_Serialize100Items);

void BM_Deserialize100Items(benchmark::State& state) {
    Save s = MakeSave();
    // Written once outside the loop, so only reading is timed.
    std::string text = platform::json::JsonSerializer::Serialize(s);
    for (auto _ : state) benchmark::DoNotOptimize(platform::json::JsonSerializer::Deserialize<Save>(text));
    // Total bytes read over all iterations, which the library reports as bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Deserialize100Items);

}  // namespace

BENCHMARK_MAIN();
