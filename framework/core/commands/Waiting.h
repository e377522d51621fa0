#pragma once
// A settings asset that hands out a waiting command; concrete kinds say how they wait.
#include <memory>

#include "engine/assets/Assets.h"
#include "framework/core/commands/AbstractCommand.h"

namespace Tavok::Core::Waiting {

class Waiting : public engine::Asset {
public:
    // A command that completes when its wait is over.
    virtual std::shared_ptr<Commands::AbstractCommand> GetWaiter() = 0;
};

}  // namespace Tavok::Core::Waiting
