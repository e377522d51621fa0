#pragma once
// Subscription handles: disposing a handle ends what it stands for (a subscription,
// a pending timer). Disposing twice does nothing.
#include <functional>
#include <memory>

namespace platform::rx {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

using DisposableHandle = std::shared_ptr<IDisposable>;

// Runs its action on the first Dispose only.
class ActionDisposable final : public IDisposable {
public:
    explicit ActionDisposable(std::function<void()> action) : m_action(std::move(action)) {}
    void Dispose() override {
        if (!m_action) return;
        auto a = std::move(m_action);
        m_action = nullptr;
        a();
    }
    bool isDisposed() const { return !m_action; }

private:
    std::function<void()> m_action;
};

inline DisposableHandle MakeDisposable(std::function<void()> action) {
    return std::make_shared<ActionDisposable>(std::move(action));
}
// A handle that does nothing (for streams that have already finished).
inline DisposableHandle EmptyDisposable() {
    return std::make_shared<ActionDisposable>(nullptr);
}

}  // namespace platform::rx
