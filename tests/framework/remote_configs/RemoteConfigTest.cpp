/*
 * Checks config objects whose fields are marked with a remote name. Describe attaches the marks;
 * the listing walks the marked fields and prints names with values, and SetJsonToConfig parses a
 * text into the fields whose remote name matches. Text that does not parse and names that do not
 * match leave the config as it was. Parsing follows the global locale, and the config types have
 * to be registered first, which the fixture does before each test.
 */
#include <gtest/gtest.h>

#include <locale>

#include "engine/core/Registration.h"
#include "framework/FrameworkTypes.h"
#include "framework/ads/AbstractAdConfig.h"
#include "framework/remote_configs/RemoteConfig.h"
#include "framework/remote_configs/attributes/RemoteFloatField.h"
#include "framework/remote_configs/extensions/RemoteConfigExtensions.h"

using Tavok::Core::Ads::AbstractAdConfig;
using Tavok::Core::RemoteConfigs::RemoteConfig;
using Tavok::Core::RemoteConfigs::Attributes::RemoteFieldTypeError;
using Tavok::Core::RemoteConfigs::Attributes::RemoteFloatField;
using Tavok::Core::RemoteConfigs::Extensions::DuplicateRemoteNameError;
using Tavok::Core::RemoteConfigs::Extensions::RemappedData;
using Tavok::Core::RemoteConfigs::Extensions::RemoteConfigExtensions;

namespace {

// A network's settings asset with nothing of its own.
class PlainAdConfig : public AbstractAdConfig {};

// Own marked fields (one of them private and listed before the base's), an unmarked one.
class TunedAdConfig : public AbstractAdConfig {
public:
    float BannerRefresh() const { return m_bannerRefresh; }
    static void Describe(engine::TypeBuilder<TunedAdConfig>& t) {
        // The marker carries the remote name, which is what the listing and the setter use in
        // place of the member name. m_label has no marker and stays out of both.
        t.Field("m_bannerRefresh", &TunedAdConfig::m_bannerRefresh)
            .Mark(RemoteFloatField::kMarker, "banner_refresh");
        t.Field("m_label", &TunedAdConfig::m_label);
    }

private:
    float m_bannerRefresh = 0.3f;
    std::string m_label = "x";
};

class NoRemoteConfig : public RemoteConfig {
public:
    static void Describe(engine::TypeBuilder<NoRemoteConfig>& t) {
        // Described but not marked, so it must not appear in the listing.
        t.Field("m_value", &NoRemoteConfig::m_value);
    }

private:
    float m_value = 1;
};

// Two fields under one remote name, and a float marker on an int field.
class FaultyConfig : public RemoteConfig {
public:
    float A() const { return m_a; }
    float B() const { return m_b; }
    static void Describe(engine::TypeBuilder<FaultyConfig>& t) {
        t.Field("m_a", &FaultyConfig::m_a).Mark(RemoteFloatField::kMarker, "same");
        t.Field("m_b", &FaultyConfig::m_b).Mark(RemoteFloatField::kMarker, "same");
        t.Field("m_count", &FaultyConfig::m_count).Mark(RemoteFloatField::kMarker, "count");
    }

private:
    float m_a = 1, m_b = 2;
    int m_count = 3;
};

// Decimal comma and dot groups, as a continental culture writes numbers.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
};

class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tavok::RegisterFrameworkTypes();
        auto& r = engine::TypeRegistry::Instance();
        r.Register<PlainAdConfig, AbstractAdConfig>("Test.PlainAdConfig");
        r.Register<TunedAdConfig, AbstractAdConfig>("Test.TunedAdConfig");
        r.Register<NoRemoteConfig, RemoteConfig>("Test.NoRemoteConfig");
        r.Register<FaultyConfig, RemoteConfig>("Test.FaultyConfig");
    }
};

}  // namespace

TEST_F(RemoteConfigTest, AdConfigListsThePrivateBaseFieldWithItsDefault) {
    PlainAdConfig config;
    EXPECT_EQ(RemoteConfigExtensions::GetRemappedData(config),
              (RemappedData{{"interstitial_timeout", "30.0"}}));
    // The blank before the line break is part of the format, and a whole number still shows one
    // decimal.
    EXPECT_EQ(config.GetConfigJson(), "interstitial_timeout - 30.0 \n");
}

TEST_F(RemoteConfigTest, WithoutMarkedFieldsTheListingIsEmpty) {
    NoRemoteConfig config;
    EXPECT_TRUE(RemoteConfigExtensions::GetRemappedData(config).empty());
    EXPECT_EQ(config.GetConfigJson(), "");
}

TEST_F(RemoteConfigTest, OwnFieldsComeBeforeTheBaseClassFields) {
    TunedAdConfig config;
    // The class's own fields come first although the base class is where interstitial_timeout
    // lives.
    EXPECT_EQ(config.GetConfigJson(), "banner_refresh - 0.3 \ninterstitial_timeout - 30.0 \n");
}

TEST_F(RemoteConfigTest, SetByRemoteNameParsesTextOnlyForAnExactName) {
    struct Case {
        const char* name;
        const char* text;
        float expected;
    };
    // Blanks around the number and an exponent are accepted, quotes are not. Names must match in
    // case and without extra blanks. An expected 30 means the default survived. No locale is set
    // here, so "1,000" relies on the global one treating the comma as a group separator.
    const Case cases[] = {
        {"interstitial_timeout", "12.5", 12.5f},
        {"interstitial_timeout", " -1e1 ", -10.0f},
        {"interstitial_timeout", "1,000", 1000.0f},
        {"interstitial_timeout", "twelve", 30.0f},
        {"interstitial_timeout", "\"12\"", 30.0f},
        {"interstitial_timeout", "", 30.0f},
        {"Interstitial_Timeout", "12.5", 30.0f},
        {"interstitial_timeout ", "12.5", 30.0f},
        {"unknown", "12.5", 30.0f},
    };
    for (const Case& c : cases) {
        // A new config per row, so a value set by one row cannot hide a failure in the next.
        PlainAdConfig config;
        config.SetJsonToConfig(c.name, c.text);
        EXPECT_EQ(config.InterstitialTimeout(), c.expected) << c.name << " <- '" << c.text << "'";
    }
}

TEST_F(RemoteConfigTest, SetReachesTheRightFieldOfADerivedConfig) {
    TunedAdConfig config;
    config.SetJsonToConfig("banner_refresh", "2.5");
    EXPECT_EQ(config.BannerRefresh(), 2.5f);
    // Setting the derived field must leave the base field at its default; the next lines check the
    // other direction.
    EXPECT_EQ(config.InterstitialTimeout(), 30.0f);
    config.SetJsonToConfig("interstitial_timeout", "45");
    EXPECT_EQ(config.InterstitialTimeout(), 45.0f);
    EXPECT_EQ(config.GetConfigJson(), "banner_refresh - 2.5 \ninterstitial_timeout - 45.0 \n");
}

TEST_F(RemoteConfigTest, ParsingFollowsTheCurrentCulture) {
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    PlainAdConfig config;
    // The dot is dropped as a group separator and the comma marks the decimals, which gives
    // 1234.5.
    config.SetJsonToConfig("interstitial_timeout", "1.234,5");
    float withComma = config.InterstitialTimeout();
    config.SetJsonToConfig("interstitial_timeout", "7.5");  // a group separator, not a decimal point
    float withDot = config.InterstitialTimeout();
    // The results are held in locals so that the old locale is back before the checks run.
    std::locale::global(previous);
    EXPECT_EQ(withComma, 1234.5f);
    EXPECT_EQ(withDot, 75.0f);
}

TEST_F(RemoteConfigTest, DuplicateRemoteNamesFailTheListingButSetBothFields) {
    FaultyConfig config;
    // The listing is keyed by remote name, so two fields called "same" cannot both be in it and it
    // throws. The setter has no such limit and writes to both.
    EXPECT_THROW(config.GetConfigJson(), DuplicateRemoteNameError);
    config.SetJsonToConfig("same", "9");
    EXPECT_EQ(config.A(), 9.0f);
    EXPECT_EQ(config.B(), 9.0f);
}

TEST_F(RemoteConfigTest, FloatMarkerOnAnIntFieldIsATypeError) {
    FaultyConfig config;
    // The field type matters once the text has parsed: "4" is a valid float and throws on the int
    // field, whereas the unparsable text below ends before that point.
    EXPECT_THROW(config.SetJsonToConfig("count", "4"), RemoteFieldTypeError);
    config.SetJsonToConfig("count", "not a number");  // nothing parsed, nothing stored
}
