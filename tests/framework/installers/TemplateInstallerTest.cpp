/*
 * Checks two ways in which the container and JSON data meet. A template installer binds a
 * component that is made from a JSON asset once the container starts, and a custom converter lets
 * the JSON reader fill an object taken from the container instead of a new one. Types are found by
 * registered name, so each test calls RegisterTestTypes before it touches assets or converters.
 */
#include <gtest/gtest.h>

#include "engine/core/Registration.h"
#include "engine/core/SceneObject.h"
#include "framework/FrameworkTypes.h"
#include "framework/core/installers/CustomConverter.h"
#include "framework/core/installers/TemplateInstaller.h"
#include "platform/di/Interfaces.h"
#include "support/Harness.h"

namespace {

class ITestService {
public:
    virtual ~ITestService() = default;
    virtual int Value() const = 0;
};

class TestService : public engine::Component, public ITestService {
public:
    int Value() const override { return m_value; }
    // Counts wake-ups across all instances. It is static and outlives a test, so a test that reads
    // it sets it to zero first.
    static int made;
    void OnWake() override { ++made; }
    static void Describe(engine::TypeBuilder<TestService>& t) { t.Field("m_value", &TestService::m_value); }

private:
    int m_value = 0;
};
int TestService::made = 0;

class TestServiceInstaller : public Tavok::Core::Installers::TemplateInstaller<TestService> {
public:
    // Nothing of its own to describe: the m_template field that the assets set is inherited.
    static void Describe(engine::TypeBuilder<TestServiceInstaller>&) {}
};

// Plain objects the JSON reader fills.
class Settings {
public:
    virtual ~Settings() = default;
    int Level() const { return m_level; }
    // Left out of Describe, so the reader does not touch it. Its value tells a new object from the
    // one bound in the container.
    std::string origin = "new";
    static void Describe(engine::TypeBuilder<Settings>& t) { t.Field("m_level", &Settings::m_level); }

private:
    int m_level = 0;
};
class Other {
public:
    virtual ~Other() = default;
    static void Describe(engine::TypeBuilder<Other>&) {}
};

// Runs at the start of each test, so the same types are registered repeatedly within one process.
// Bases are registered ahead of the classes that name them.
void RegisterTestTypes() {
    Tavok::RegisterFrameworkTypes();
    auto& r = engine::TypeRegistry::Instance();
    r.RegisterInterface<ITestService>("Test.ITestService");
    r.Register<TestService, engine::Component>("Test.TestService");
    // Ties the component to its interface; the first test resolves the service by both types.
    platform::di::Interfaces::Declare<TestService, ITestService>();
    using Base = Tavok::Core::Installers::TemplateInstaller<TestService>;
    r.Register<Base, platform::di::ComponentInstaller>("TemplateInstaller<Test.TestService>");
    r.Register<TestServiceInstaller, Base>("Test.TestServiceInstaller");
    r.Register<Settings>("Test.Settings");
    r.Register<Other>("Test.Other");
}

}  // namespace

TEST(TemplateInstallerTest, MakesTheServiceFromItsTemplateWhenTheContainerStarts) {
    RegisterTestTypes();
    support::Harness h;
    h.WriteAsset(
        "Resources/Prefabs/TestService.json",
        R"({"id": "s", "name": "Service", "components": [{"type": "Test.TestService", "fields": {"m_value": 42}}]})");
    TestService::made = 0;
    engine::SceneObject* holder = h.scene().CreateObject("Installers");
    auto* installer = holder->AddComponent<TestServiceInstaller>();
    // The template path leaves out the Resources folder and the .json ending of the asset written
    // above.
    installer->SetTemplate("Prefabs/TestService");
    platform::di::DiContainer c;
    installer->InstallInto(c);
    // Installing just records the binding; the component is made by ResolveNonLazy.
    EXPECT_EQ(TestService::made, 0);
    c.ResolveNonLazy();
    EXPECT_EQ(TestService::made, 1) << "non-lazy: made when the container starts";
    auto self = c.Resolve<TestService>();
    auto iface = c.Resolve<ITestService>();
    ASSERT_NE(self, nullptr);
    ASSERT_NE(iface, nullptr);
    // ITestService is a second base class, so its address can differ from that of the component.
    // The cast converts the pointer before the comparison.
    EXPECT_EQ(static_cast<ITestService*>(self.get()), iface.get());
    EXPECT_EQ(iface->Value(), 42);
    EXPECT_EQ(TestService::made, 1) << "single: one instance";
    EXPECT_NE(h.scene().Find("Service"), nullptr);
}

TEST(TemplateInstallerTest, TemplateIsReadFromTheInstallersFields) {
    RegisterTestTypes();
    support::Harness h;
    h.WriteAsset("Resources/Prefabs/TestService.json",
                 R"({"id": "s", "components": [{"type": "Test.TestService", "fields": {"m_value": 7}}]})");
    h.WriteAsset(
        "Resources/Context.json",
        R"({"id": "c", "components": [{"type": "Test.TestServiceInstaller", "fields": {"m_template": "Prefabs/TestService"}}]})");
    auto tmpl = h.assets().LoadTemplate("Context");
    ASSERT_NE(tmpl, nullptr);
    // No container is involved here: the installer gets its template path purely from the asset's
    // fields when the object is instantiated.
    auto* installer = engine::Instantiate(*tmpl)->GetComponent<TestServiceInstaller>();
    ASSERT_NE(installer, nullptr);
    EXPECT_EQ(installer->Template(), "Prefabs/TestService");
}

TEST(CustomConverterTest, TakesTheObjectsTheReaderFillsFromTheContainer) {
    RegisterTestTypes();
    platform::di::DiContainer c;
    auto bound = std::make_shared<Settings>();
    bound->origin = "container";
    c.Bind<Settings>().FromInstance(bound);
    platform::json::JsonSettings js;
    js.converters.push_back(std::make_shared<Tavok::Storage::CustomConverter<Settings>>(c));
    auto read = platform::json::JsonSerializer::Deserialize<Settings>(R"({"m_level": 5})", js);
    // Equal pointers mean the reader filled the bound object in place. The level then comes from
    // the text, while origin keeps the value set before binding.
    ASSERT_EQ(read, bound);
    EXPECT_EQ(read->Level(), 5);
    EXPECT_EQ(read->origin, "container");
}

TEST(CustomConverterTest, EmptyResultIsEmptyAndAnotherTypeIsAnInvalidCast) {
    RegisterTestTypes();
    platform::di::DiContainer c;
    Tavok::Storage::CustomConverter<Settings> converter(c);
    auto& reg = engine::TypeRegistry::Instance();
    // CanCreate looks at the type alone: it is true for Settings even though nothing is bound yet.
    EXPECT_TRUE(converter.CanCreate(reg.Require<Settings>()));
    EXPECT_FALSE(converter.CanCreate(reg.Require<Other>()));
    EXPECT_FALSE(converter.Create(reg.Require<Settings>()));  // nothing bound
    // With Other bound, the container can supply an object, but it is not a Settings, so Create
    // throws instead of returning empty.
    c.Bind<Other>().AsSingle();
    EXPECT_THROW(converter.Create(reg.Require<Other>()), Tavok::Storage::InvalidCastError);
}
