#pragma once
// A command made from a callback: the work receives a completion callback taking a bool.
#include <functional>
#include <memory>

#include "framework/core/commands/AbstractCommand.h"
#include "platform/di/DiContainer.h"

namespace Tavok::Core::Commands::custom {

class ActionCommand : public AbstractCommand {
public:
    using Action = std::function<void(std::function<void(bool)> complete)>;

    explicit ActionCommand(Action action);
    ~ActionCommand() override;
    ActionCommand(const ActionCommand&) = delete;
    ActionCommand& operator=(const ActionCommand&) = delete;

    // Runs the work (again on every call); without work nothing happens and the command never
    // completes. Each call of the completion callback raises Completed; a call that comes after
    // the command is gone does nothing.
    void Execute() override;

    // The container's one-argument factory of action commands.
    class Factory : public platform::di::PlaceholderFactory<Action, ActionCommand> {};

private:
    Action m_action;
    std::shared_ptr<ActionCommand*> m_self;
};

}  // namespace Tavok::Core::Commands::custom
