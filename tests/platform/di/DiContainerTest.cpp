/*
 * Exercises the dependency container with small fake services whose constructors and lifecycle
 * methods append to one shared event list, so a test can check which object was resolved and also
 * when it was made. The Describe functions mark the fields to inject, and suite setup registers
 * those types once, before a container meets them. Most tests build local containers. The ones
 * that go through the process-wide ProjectContext set its installers, trigger the install and then
 * rely on teardown to shut it down and drop its hooks, so that no bindings carry over to the next
 * test.
 */
#include <gtest/gtest.h>

#include "engine/core/Registration.h"
#include "platform/PlatformTypes.h"
#include "platform/di/DiContainer.h"
#include "platform/di/ProjectContext.h"
#include "platform/di/SignalBus.h"
#include "support/Harness.h"

using namespace platform::di;
using engine::TypeBuilder;

namespace {

std::vector<std::string> g_events;

class IClock {
public:
    virtual ~IClock() = default;
    virtual int Now() const = 0;
};
class ILogger {
public:
    virtual ~ILogger() = default;
    virtual std::string Name() const = 0;
};
enum class Mode { Off, On };

// Returns 42 where Logger returns 1, so a number read through IClock tells which class is behind
// the pointer.
class Clock : public IClock {
public:
    Clock() { g_events.push_back("Clock"); }
    int Now() const override { return 42; }
};
// Two interfaces, so the ILogger subobject does not start at the object's address.
class Logger : public IClock, public ILogger, public IInitializable, public IDisposable {
public:
    Logger() { g_events.push_back("Logger"); }
    int Now() const override { return 1; }
    std::string Name() const override { return "logger"; }
    void Initialize() override { g_events.push_back("Logger.Initialize"); }
    void Dispose() override { g_events.push_back("Logger.Dispose"); }
};

class Consumer {
public:
    std::shared_ptr<IClock> m_clock;
    ILogger* m_logger = nullptr;
    std::shared_ptr<ILogger> m_optionalLogger;
    Mode m_mode = Mode::Off;
    // A field marked "Inject" is required, and failing to fill it fails the creation of the whole
    // object. "InjectOptional" leaves the field at its default when nothing is bound.
    static void Describe(TypeBuilder<Consumer>& t) {
        t.Field("m_clock", &Consumer::m_clock).Mark("Inject");
        t.Field("m_optionalLogger", &Consumer::m_optionalLogger).Mark("InjectOptional");
        t.Field("m_mode", &Consumer::m_mode).Mark("InjectOptional");
    }
};

class Product {
public:
    // The value comes in through the constructor and the clock through the marked field, so one
    // product covers both routes.
    explicit Product(int v) : value(v) {}
    int value;
    std::shared_ptr<IClock> m_clock;
    static void Describe(TypeBuilder<Product>& t) { t.Field("m_clock", &Product::m_clock).Mark("Inject"); }
};
class ProductFactory : public PlaceholderFactory<int, Product> {};

class ServiceComponent : public engine::Component {
public:
    std::shared_ptr<IClock> m_clock;
    int m_speed = 0;
    void OnWake() override { g_events.push_back("ServiceComponent.OnWake"); }
    static void Describe(TypeBuilder<ServiceComponent>& t) {
        t.Field("m_clock", &ServiceComponent::m_clock).Mark("Inject");
        // Described without a mark, so its value comes from the template's "fields" and not from
        // the container.
        t.Field("m_speed", &ServiceComponent::m_speed);
    }
};

class DiContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::RegisterPlatformTypes();
        auto& r = engine::TypeRegistry::Instance();
        r.Register<Consumer>("Test.Consumer");
        r.Register<Product>("Test.Product");
        r.Register<ServiceComponent, engine::Component>("Test.ServiceComponent");
        // C++ cannot list a class's bases at run time, so the contracts used by
        // BindInterfacesAndSelfTo are declared by hand. IInitializable and IDisposable are not
        // named here, yet the lifecycle test still sees Initialize and Dispose run.
        Interfaces::Declare<Logger, IClock, ILogger>();
    }
    void SetUp() override { g_events.clear(); }
    // Also runs after tests that never used the context or have already shut it down, so Shutdown
    // has to accept a repeated call.
    void TearDown() override {
        ProjectContext::Shutdown();
        ProjectContext::PreInstall.Clear();
    }
    support::Harness h;
};

TEST_F(DiContainerTest, TransientCachedAndSingleLifetimes) {
    DiContainer c;
    c.Bind<IClock>().To<Clock>();  // transient
    // Both temporaries live until the comparison is over, so the second object cannot reuse the
    // first one's address and look equal.
    EXPECT_NE(c.Resolve<IClock>(), c.Resolve<IClock>());

    DiContainer cached;
    cached.Bind<IClock>().To<Logger>().AsCached();
    cached.Bind<ILogger>().To<Logger>().AsCached();
    auto a = cached.Resolve<IClock>();
    EXPECT_EQ(a, cached.Resolve<IClock>());
    // One object per binding: the second binding made its own Logger.
    EXPECT_NE(dynamic_cast<Logger*>(a.get()), dynamic_cast<Logger*>(cached.Resolve<ILogger>().get()));

    DiContainer single;
    single.Bind<IClock>().To<Logger>().AsSingle();
    single.Bind<ILogger>().To<Logger>().AsSingle();
    auto clock = single.Resolve<IClock>();
    auto logger = single.Resolve<ILogger>();
    // One object per concrete type, each contract pointing at its own subobject.
    EXPECT_EQ(dynamic_cast<Logger*>(clock.get()), dynamic_cast<Logger*>(logger.get()));
    // Calling through each pointer matters: one adjusted to the wrong base would dispatch through
    // the wrong table.
    EXPECT_EQ(logger->Name(), "logger");
    EXPECT_EQ(clock->Now(), 1);
}

TEST_F(DiContainerTest, UnboundTypeGivesNullAndAClearError) {
    DiContainer c;
    EXPECT_EQ(c.Resolve<IClock>(), nullptr);
    EXPECT_TRUE(h.log().Contains("DI: no binding for type"));
    // Resolve has just logged "no binding", so the log is emptied to show that TryResolve adds no
    // such line.
    h.log().Clear();
    EXPECT_EQ(c.TryResolve<IClock>(), nullptr);
    EXPECT_FALSE(h.log().Contains("no binding"));
    // A required field that cannot be filled makes the creation fail.
    c.Bind<Consumer>().AsSingle();
    EXPECT_EQ(c.Resolve<Consumer>(), nullptr);
    EXPECT_TRUE(h.log().Contains("cannot inject Test.Consumer.m_clock"));
}

TEST_F(DiContainerTest, OptionalFieldsStayAtDefaultUnlessBound) {
    DiContainer c;
    c.Bind<IClock>().To<Clock>().AsSingle();
    // With no lifetime given the binding is transient, so the second Resolve below builds a new
    // Consumer that sees the later bindings. With AsSingle it would get the first one back.
    c.Bind<Consumer>();
    auto plain = c.Resolve<Consumer>();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->m_clock->Now(), 42);
    EXPECT_EQ(plain->m_optionalLogger, nullptr);
    EXPECT_EQ(plain->m_mode, Mode::Off);

    c.Bind<ILogger>().To<Logger>().AsSingle();
    // An enum is bound like a class: the instance arrives in a shared_ptr, and the by-value field
    // receives what it points to.
    c.Bind<Mode>().FromInstance(std::make_shared<Mode>(Mode::On));
    auto full = c.Resolve<Consumer>();
    ASSERT_TRUE(full && full->m_optionalLogger);
    EXPECT_EQ(full->m_optionalLogger->Name(), "logger");
    EXPECT_EQ(full->m_mode, Mode::On);
}

TEST_F(DiContainerTest, NonLazyObjectsAreMadeInBindingOrderAtInstall) {
    struct Setup : Installer {
        void InstallBindings() override {
            Container().Bind<ILogger>().To<Logger>().AsSingle().NonLazy();
            Container().Bind<IClock>().To<Clock>().AsCached();  // lazy
            Container().Bind<Clock>().AsCached().NonLazy();
        }
    };
    ProjectContext::Instance().SetNormalInstallers({std::make_shared<Setup>()});
    ProjectContext::EnsureIsInstalled();
    // The IClock binding sits between the two NonLazy ones and adds no entry, so the install has
    // skipped it.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Logger", "Clock"}));
    ProjectContext::Instance().Container().Resolve<IClock>();
    EXPECT_EQ(g_events.back(), "Clock");
    // Two objects from the install and one from this Resolve: AsCached keeps one object per
    // binding, so IClock does not share the Clock made for the Clock binding.
    EXPECT_EQ(g_events.size(), 3u);
}

TEST_F(DiContainerTest, PreInstallHookPutsAnInstallerFirstAndLifecycleRuns) {
    struct Named : Installer {
        std::string name;
        explicit Named(std::string n) : name(std::move(n)) {}
        void InstallBindings() override {
            g_events.push_back("install " + name);
            if (name == "core") Container().BindInterfacesAndSelfTo<Logger>().AsSingle();
        }
    };
    ProjectContext::Instance().SetNormalInstallers(
        {std::make_shared<Named>("a"), std::make_shared<Named>("b")});
    // The list is copied, extended at the front and set back. The hook runs inside
    // EnsureIsInstalled before the installers do, which is why "core" comes first although "a" and
    // "b" were set earlier.
    ProjectContext::PreInstall.Add([] {
        auto list = ProjectContext::Instance().NormalInstallers();
        list.insert(list.begin(), std::make_shared<Named>("core"));
        ProjectContext::Instance().SetNormalInstallers(list);
    });
    ProjectContext::EnsureIsInstalled();
    ProjectContext::EnsureIsInstalled();  // once only
    // All installers finish before Logger is built, and it is built without NonLazy because
    // Initialize needs an object to run on.
    EXPECT_EQ(g_events, (std::vector<std::string>{"install core", "install a", "install b", "Logger",
                                                  "Logger.Initialize"}));
    auto& c = ProjectContext::Instance().Container();
    // Bound under itself and every interface.
    auto self = c.Resolve<Logger>();
    EXPECT_EQ(dynamic_cast<Logger*>(c.Resolve<ILogger>().get()), self.get());
    EXPECT_EQ(dynamic_cast<Logger*>(c.Resolve<IClock>().get()), self.get());
    // The local pointer still shares the Logger here, so the Dispose entry comes from the shutdown
    // calling it and not from the object's release.
    ProjectContext::Shutdown();
    EXPECT_EQ(g_events.back(), "Logger.Dispose");
}

TEST_F(DiContainerTest, FactoryMakesInjectedProductsFromOneArgument) {
    DiContainer c;
    c.Bind<IClock>().To<Clock>().AsSingle();
    c.BindFactory<int, Product, ProductFactory>();
    auto f = c.Resolve<ProductFactory>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f, c.Resolve<ProductFactory>());
    auto p1 = f->Create(5), p2 = f->Create(6);
    EXPECT_EQ(p1->value, 5);
    EXPECT_EQ(p2->value, 6);
    EXPECT_NE(p1, p2);
    ASSERT_TRUE(p1->m_clock);
    // The products differ but share the AsSingle clock. The ASSERT above rules out two null
    // pointers passing as equal.
    EXPECT_EQ(p1->m_clock, p2->m_clock);
}

TEST_F(DiContainerTest, ComponentFromNewTemplateIsInjectedAndSingle) {
    // The component sits on a child, so the lookup has to go below the template's root. The
    // binding names the asset without "Resources/" and the extension.
    h.WriteAsset("Resources/Prefabs/Service.json", R"({"id": "root", "name": "Service",
        "children": [{"id": "child", "name": "Part",
            "components": [{"type": "Test.ServiceComponent", "fields": {"m_speed": 3}}]}]})");
    DiContainer c;
    c.Bind<IClock>().To<Clock>().AsSingle();
    c.Bind<ServiceComponent>().FromComponentInNewTemplate("Prefabs/Service").AsSingle().NonLazy();
    c.ResolveNonLazy();
    auto s = c.Resolve<ServiceComponent>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->m_speed, 3);
    ASSERT_TRUE(s->m_clock);
    EXPECT_EQ(s->sceneObject().name(), "Part");
    EXPECT_EQ(s, c.Resolve<ServiceComponent>());
    // OnWake comes before the Clock is even made, so a component from a template cannot use its
    // injected fields in OnWake.
    EXPECT_EQ(g_events, (std::vector<std::string>{"ServiceComponent.OnWake", "Clock"}));

    // The single is not rebuilt after its scene object is gone: resolving it again gives null and
    // an error.
    engine::Destroy(&s->sceneObject().transform().root().sceneObject());
    h.Step();
    EXPECT_EQ(c.Resolve<ServiceComponent>(), nullptr);
    EXPECT_TRUE(h.log().Contains("was destroyed"));

    DiContainer missing;
    missing.Bind<ServiceComponent>().FromComponentInNewTemplate("Prefabs/Nothing");
    EXPECT_EQ(missing.Resolve<ServiceComponent>(), nullptr);
    EXPECT_TRUE(h.log().Contains("could not be loaded"));
}

TEST_F(DiContainerTest, CircularDependencyIsReportedNotRecursed) {
    struct Loop : IClock {
        int Now() const override { return 0; }
    };
    DiContainer c;
    c.Bind<IClock>().FromMethod<Loop>([](DiContainer& d) -> std::shared_ptr<Loop> {
        // Asks for the contract that is being built. The result is ignored, so the outer call
        // still returns a Loop and the log alone shows the cycle.
        d.Resolve<IClock>();
        return std::make_shared<Loop>();
    });
    EXPECT_TRUE(c.Resolve<IClock>());
    EXPECT_TRUE(h.log().Contains("circular dependency"));
}

TEST_F(DiContainerTest, SignalBusDeliversDeclaredSignals) {
    struct Scored {
        int points;
    };
    DiContainer c;
    SignalBusInstaller::Install(c);
    auto bus = c.Resolve<SignalBus>();
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus, c.Resolve<SignalBus>());
    EXPECT_FALSE(bus->Fire(Scored{1}));
    EXPECT_TRUE(h.log().Contains("undeclared signal"));
    bus->DeclareSignal<Scored>();
    int sum = 0;
    auto token = bus->Subscribe<Scored>([&](const Scored& s) { sum += s.points; });
    EXPECT_TRUE(bus->Fire(Scored{2}));
    bus->Unsubscribe<Scored>(token);
    bus->Fire(Scored{5});
    // Only the 2 counts: the 1 was fired before the declaration and the 5 after unsubscribing,
    // which would have made 7.
    EXPECT_EQ(sum, 2);
}

}  // namespace
