#pragma once
// A unit of work started with Execute() that reports its end later through Completed, with a
// success flag. Main thread only, like the rest of the framework.
#include <functional>

#include "engine/core/Event.h"

namespace Tavok::Core::Commands {

class ICommand {
public:
    using CompletedHandler = std::function<void(ICommand& command, bool result)>;
    virtual ~ICommand() = default;

    engine::Event<CompletedHandler> Completed;
    virtual void Execute() = 0;
};

}  // namespace Tavok::Core::Commands
