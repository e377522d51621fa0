#pragma once
namespace Tavok {
// Registers the types of the ads, analytics, attribution start-up and remote-config parts of
// the framework (idempotent). Called by RegisterFrameworkTypes.
void RegisterAdsAnalyticsTypes();
}  // namespace Tavok
