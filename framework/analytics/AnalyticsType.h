#pragma once
// The analytics back-ends an event is meant for, as a set of flags.
namespace Tavok::Core::Analytics {

enum class AnalyticsType : int {
    Facebook = 1,
    AppMetrica = 2,
    Firebase = 4,
    Appsflyer = 8,
    Amplitude = 16,
    UA = Firebase | Appsflyer,
    Default = Facebook | AppMetrica | Firebase | Amplitude,
    All = Facebook | AppMetrica | Firebase | Appsflyer | Amplitude,
};

constexpr AnalyticsType operator|(AnalyticsType a, AnalyticsType b) {
    return static_cast<AnalyticsType>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr AnalyticsType operator&(AnalyticsType a, AnalyticsType b) {
    return static_cast<AnalyticsType>(static_cast<int>(a) & static_cast<int>(b));
}
// True when every back-end of `flag` is in `set`.
constexpr bool HasFlag(AnalyticsType set, AnalyticsType flag) {
    return (set & flag) == flag;
}

}  // namespace Tavok::Core::Analytics
