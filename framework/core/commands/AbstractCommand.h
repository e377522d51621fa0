#pragma once
// The completion bookkeeping of a command.
#include "framework/core/commands/ICommand.h"

namespace Tavok::Core::Commands {

class AbstractCommand : public ICommand {
public:
    // False until the command has completed; stays true once set.
    bool IsCompleted() const { return m_isCompleted; }

protected:
    // Marks the command completed (whatever the result) and tells the listeners.
    void OnCompleted(bool result) {
        m_isCompleted = true;
        Completed.Raise(*this, result);
    }

private:
    bool m_isCompleted = false;
};

}  // namespace Tavok::Core::Commands
