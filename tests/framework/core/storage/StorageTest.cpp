/*
 * Saves an object graph as JSON text in the settings store and loads it back. A ProgressKeeper
 * carries the graph as a boxed payload: Save turns the box into text under a key, and Load takes
 * the type to read from the box already there, then replaces the payload. The tests inspect the
 * stored text through the harness's settings and the failures through the log. The test types must
 * be registered by name first, which the fixture does once for the suite.
 */
#include <gtest/gtest.h>

#include "engine/core/Registration.h"
#include "framework/FrameworkTypes.h"
#include "framework/core/storage/IPersistenceExtensions.h"
#include "framework/core/storage/Storage.h"
#include "support/Harness.h"

using platform::json::Box;
using Tavok::Storage::IPersistenceExtensions;

namespace StorageFixtures {

struct Reward {
    virtual ~Reward() = default;
    int m_amount = 0;
    static void Describe(engine::TypeBuilder<Reward>& t) { t.Field("m_amount", &Reward::m_amount); }
};
// Held through a Reward pointer, so the text must name this type for the right class to be made on
// load. m_amount is described by the base class, which the registration names.
struct CoinReward : Reward {
    std::string m_coin = "gold";
    static void Describe(engine::TypeBuilder<CoinReward>& t) { t.Field("m_coin", &CoinReward::m_coin); }
};
struct Progress {
    virtual ~Progress() = default;
    int m_level = 1;
    std::string m_nick = "new";
    std::shared_ptr<Reward> m_reward;
    static void Describe(engine::TypeBuilder<Progress>& t) {
        t.Field("m_level", &Progress::m_level);
        t.Field("m_nick", &Progress::m_nick);
        t.Field("m_reward", &Progress::m_reward);
    }
};

class ProgressKeeper : public Tavok::Storage::IPersistence {
public:
    bool JustCreate() const override { return m_justCreate; }
    void SetJustCreate(bool v) override { m_justCreate = v; }
    Box Persistence() const override { return m_payload; }
    void SetPersistence(Box v) override { m_payload = std::move(v); }

private:
    bool m_justCreate = false;
    Box m_payload;
};

}  // namespace StorageFixtures

namespace {

using namespace StorageFixtures;

class StorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Tavok::RegisterFrameworkTypes();
        auto& r = engine::TypeRegistry::Instance();
        r.Register<Reward>("StorageTest.Reward");
        r.Register<CoinReward, Reward>("StorageTest.CoinReward");
        r.Register<Progress>("StorageTest.Progress");
    }
    // Returns the value of a stream that emits once and completes. The callbacks refer to locals
    // and the checks follow Subscribe at once, so the stream has to finish during Subscribe. With
    // no emission the result is false, but the count check fails the test.
    static bool Value(const platform::rx::ObservablePtr<bool>& s) {
        int n = 0;
        bool v = false, done = false;
        s->Subscribe([&](const bool& b) { v = b, ++n; }, [&] { done = true; });
        EXPECT_EQ(n, 1);
        EXPECT_TRUE(done);
        return v;
    }
    // Declared before storage, so it is built first and destroyed last.
    support::Harness h;
    Tavok::Storage::Storage storage;
};

TEST_F(StorageTest, HasPropertyIsTrueOnlyForNonEmptyStrings) {
    EXPECT_FALSE(Value(storage.HasProperty("never")));
    h.settings().SetString("empty", "");
    EXPECT_FALSE(Value(storage.HasProperty("empty")));
    h.settings().SetString("full", "x");
    EXPECT_TRUE(Value(storage.HasProperty("full")));
}

TEST_F(StorageTest, SaveThenLoadRestoresNestedDerivedMembers) {
    ProgressKeeper saved;
    auto p = std::make_shared<Progress>();
    p->m_level = 12;
    auto coin = std::make_shared<CoinReward>();
    coin->m_amount = 30;
    coin->m_coin = "silver";
    p->m_reward = coin;
    saved.SetPersistence(Box::Of(p));
    ASSERT_TRUE(storage.Save(saved, "progress"));

    std::string text = h.settings().GetString("progress");
    EXPECT_NE(text.find("\"$type\": \"StorageTest.CoinReward\""), std::string::npos) << text;
    EXPECT_EQ(text.find("StorageTest.Progress"), std::string::npos) << "no type name on the top level";

    ProgressKeeper loaded;
    // The top level of the text has no type name, so an object of the target type has to be in the
    // box before Load.
    loaded.SetPersistence(Box::Make<Progress>());
    EXPECT_TRUE(Value(storage.Load(loaded, "progress")));
    auto back = loaded.Persistence().As<Progress>();
    ASSERT_TRUE(back);
    // A different address shows that the object was rebuilt from text, not handed back.
    EXPECT_NE(back.get(), p.get());
    EXPECT_EQ(back->m_level, 12);
    EXPECT_EQ(back->m_nick, "new");
    auto r = std::dynamic_pointer_cast<CoinReward>(back->m_reward);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->m_amount, 30);
    EXPECT_EQ(r->m_coin, "silver");
}

TEST_F(StorageTest, MalformedTextKeepsThePayloadAndLogsTheLine) {
    // The text stops after the colon, so parsing fails and the old payload must stay, down to the
    // same pointer.
    h.settings().SetString("broken", "{\"m_level\": ");
    ProgressKeeper k;
    auto before = std::make_shared<Progress>();
    k.SetPersistence(Box::Of(before));
    EXPECT_FALSE(Value(storage.Load(k, "broken")));
    EXPECT_EQ(k.Persistence().As<Progress>(), before);
    auto errors = h.log().texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    const std::string& line = errors[0];
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(line.rfind("Error on load StorageFixtures.ProgressKeeper by key 'broken': malformed JSON", 0),
              0u)
        << line;
    EXPECT_NE(line.find("\r\n   at platform::json::JsonError"), std::string::npos) << line;
}

TEST_F(StorageTest, LoadFailuresAndEmptyEntries) {
    // A hostile type name in the stored text is refused like any other bad text.
    h.settings().SetString("hostile", R"({"m_reward": {"$type": "StorageTest.Progress"}})");
    ProgressKeeper k;
    k.SetPersistence(Box::Make<Progress>());
    EXPECT_FALSE(Value(storage.Load(k, "hostile")));
    EXPECT_TRUE(h.log().Contains("does not fit"));
    EXPECT_TRUE(h.log().Contains("in $.m_reward"));

    // No payload: no type to read into.
    ProgressKeeper empty;
    EXPECT_FALSE(Value(storage.Load(empty, "hostile")));
    EXPECT_FALSE(empty.Persistence());
    EXPECT_TRUE(h.log().Contains("no type to read into"));

    // A key holding nothing reads as no object: the payload becomes empty, the result true.
    ProgressKeeper fresh;
    fresh.SetPersistence(Box::Make<Progress>());
    EXPECT_TRUE(Value(storage.Load(fresh, "nothing-here")));
    EXPECT_FALSE(fresh.Persistence());
}

TEST_F(StorageTest, SaveTheStoreCannotWriteIsReportedAndStoresNothing) {
    engine::LogCapture log;
    ProgressKeeper keeper;
    auto saved = std::make_shared<Progress>();
    saved->m_level = 4;
    keeper.SetPersistence(Box::Of(saved));
    ASSERT_TRUE(storage.Save(keeper, "progress"));

    // Quotes: the payload's text escapes each one (two bytes, well under the serializer's own
    // limit), the settings file escapes that again (four bytes, over the file's limit).
    auto huge = std::make_shared<Progress>();
    // If the limit were 1000 bytes, this would make 300 quotes: 600 bytes as payload text, but
    // 1200 bytes in the file.
    huge->m_nick = std::string(engine::SettingsStore::kMaxFileBytes * 3 / 10, '"');
    keeper.SetPersistence(Box::Of(huge));
    // One key already holds a good save and the other holds nothing, so a failed write is checked
    // against both states.
    EXPECT_FALSE(storage.Save(keeper, "progress"));
    EXPECT_FALSE(storage.Save(keeper, "fresh"));
    EXPECT_TRUE(log.Contains("more than the limit"));
    EXPECT_TRUE(log.Contains("Error on save"));
    EXPECT_TRUE(log.Contains("by key 'fresh'"));

    // The earlier save stands, in this run and on disk; the failed key holds nothing.
    EXPECT_FALSE(Value(storage.HasProperty("fresh")));
    // A second store opened on the same path shows what reached the disk, apart from what the
    // running store holds.
    engine::SettingsStore fromDisk(h.settingsPath());
    for (engine::SettingsStore* s : {&h.settings(), &fromDisk}) {
        EXPECT_NE(s->GetString("progress").find("\"m_level\": 4"), std::string::npos)
            << s->GetString("progress");
        EXPECT_FALSE(s->HasKey("fresh"));
    }
    // A new Progress has level 1, so the 4 expected below must come from the stored text.
    keeper.SetPersistence(Box::Of(std::make_shared<Progress>()));
    ASSERT_TRUE(Value(storage.Load(keeper, "progress")));
    EXPECT_EQ(keeper.Persistence().As<Progress>()->m_level, 4);
}

TEST_F(StorageTest, DefaultKeyIsTheClassNameOfThePersistingObject) {
    // Only a gets a payload, so equal keys show that the key comes from the keeper's class and not
    // from its content.
    ProgressKeeper a, b;
    a.SetPersistence(Box::Make<Progress>());
    EXPECT_EQ(IPersistenceExtensions::GetDefaultSaveKey(a), "StorageFixtures.ProgressKeeper");
    EXPECT_EQ(IPersistenceExtensions::GetDefaultSaveKey(a), IPersistenceExtensions::GetDefaultSaveKey(b));
}

}  // namespace
