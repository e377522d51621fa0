#pragma once
// Starts the social-network SDK once before its first frame and, when it reports success,
// tells it that the app was activated.
#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

class FBInit : public engine::Component {
public:
    void OnStart() override;
    // The SDK's completion callback. It reads nothing of the component, so an activation
    // is still reported when the scene that started the SDK has gone by then.
    static void InitCallback();

    static void Describe(engine::TypeBuilder<FBInit>&) {}
};
