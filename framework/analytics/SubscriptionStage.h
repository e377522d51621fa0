#pragma once
// Subscription stages, declared for the framework's users.
namespace Tavok::Core::Enums {

enum class SubscriptionStage : int {
    None = 0,
    Inactive = 1,
    Show = 2,
};

}  // namespace Tavok::Core::Enums
