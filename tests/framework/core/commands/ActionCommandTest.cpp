/*
 * Checks a command that wraps a function. Execute hands the function a done callback; calling it
 * marks the command completed and raises Completed with the command and the result. The function
 * may call back inside Execute, later, or not at all.
 */
#include <gtest/gtest.h>

#include "framework/core/commands/ActionCommand.h"
#include "support/Harness.h"

using Tavok::Core::Commands::ICommand;
using Tavok::Core::Commands::custom::ActionCommand;

TEST(ActionCommandTest, CompletionFlagsAndResults) {
    struct Case {
        const char* what;
        ActionCommand::Action action;
        bool listen;
        bool completed;
        std::vector<bool> results;
    };
    // Each call of done raises Completed, so two calls give two results, true and then false. A
    // null action makes Execute do nothing, and the command stays incomplete.
    const Case cases[] = {
        {"fails", [](auto done) { done(false); }, true, true, {false}},
        {"succeeds", [](auto done) { done(true); }, true, true, {true}},
        {"no listeners still completes", [](auto done) { done(true); }, false, true, {}},
        {"calls back twice", [](auto done) { done(true), done(false); }, true, true, {true, false}},
        {"no work never completes", nullptr, true, false, {}},
    };
    for (const Case& c : cases) {
        ActionCommand cmd(c.action);
        std::vector<bool> results;
        ICommand* sender = nullptr;
        if (c.listen) cmd.Completed.Add([&](ICommand& who, bool r) { sender = &who, results.push_back(r); });
        cmd.Execute();  // immediate work completes inside Execute
        EXPECT_EQ(cmd.IsCompleted(), c.completed) << c.what;
        EXPECT_EQ(results, c.results) << c.what;
        // Without a result the listener did not run and sender is still null, so it is compared
        // only when something arrived.
        if (!results.empty()) {
            EXPECT_EQ(sender, &cmd) << c.what;
        }
    }
}

TEST(ActionCommandTest, LateCompletionAndCompletionAfterTheCommandIsGone) {
    // Declared before the command and so outlives it; this keeps the done callback usable after
    // the command is destroyed.
    std::function<void(bool)> later;
    auto cmd =
        std::make_unique<ActionCommand>([&](std::function<void(bool)> done) { later = std::move(done); });
    int raised = 0;
    cmd->Completed.Add([&](ICommand&, bool) { ++raised; });
    cmd->Execute();
    EXPECT_FALSE(cmd->IsCompleted());
    // Completion is tied to the callback, not to Execute returning: the flag was still false
    // above.
    later(true);
    EXPECT_TRUE(cmd->IsCompleted());
    EXPECT_EQ(raised, 1);
    cmd.reset();
    later(true);  // nothing left to tell: no effect, no crash
    EXPECT_EQ(raised, 1);
}

TEST(ActionCommandTest, FactoryFromTheContainerMakesNewCommands) {
    platform::di::DiContainer c;
    // The types are the argument of Create, the product and the factory. Each Create must give a
    // separate command with its own action and its own completion flag.
    c.BindFactory<ActionCommand::Action, ActionCommand, ActionCommand::Factory>();
    auto f = c.Resolve<ActionCommand::Factory>();
    ASSERT_TRUE(f);
    int runs = 0;
    auto a = f->Create([&](auto done) { ++runs, done(true); });
    // Runs without calling done, so it counts in runs but b stays incomplete.
    auto b = f->Create([&](auto done) { ++runs; });
    EXPECT_NE(a, b);
    a->Execute();
    b->Execute();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(a->IsCompleted());
    EXPECT_FALSE(b->IsCompleted());
}
