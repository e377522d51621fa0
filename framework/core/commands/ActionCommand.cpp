/*
 * Runs a callback as a command and passes its reported result to OnCompleted. The completion
 * function may outlive the command, so it holds a shared cell that the destructor sets to null.
 */
#include "framework/core/commands/ActionCommand.h"

namespace Tavok::Core::Commands::custom {

ActionCommand::ActionCommand(Action action)
    : m_action(std::move(action)), m_self(std::make_shared<ActionCommand*>(this)) {}

ActionCommand::~ActionCommand() {
    *m_self = nullptr;
}

void ActionCommand::Execute() {
    if (!m_action) return;
    std::shared_ptr<ActionCommand*> self = m_self;
    m_action([self](bool result) {
        if (ActionCommand* c = *self) c->OnCompleted(result);
    });
}

}  // namespace Tavok::Core::Commands::custom
