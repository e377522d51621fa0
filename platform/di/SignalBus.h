#pragma once
// A bus of typed signals: a signal type is declared once, then fired to its subscribers.
//
//   bus.DeclareSignal<LevelDone>();
//   auto token = bus.Subscribe<LevelDone>([](const LevelDone& s) { ... });
//   bus.Fire(LevelDone{3});
//
// Firing or subscribing to an undeclared signal logs an error and does nothing.
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "platform/di/TypeNames.h"

namespace platform::di {

class DiContainer;

class SignalBus {
public:
    SignalBus() = default;
    SignalBus(const SignalBus&) = delete;
    SignalBus& operator=(const SignalBus&) = delete;

    template <class S>
    void DeclareSignal() {
        auto& slot = m_channels[typeid(S)];
        if (!slot) slot = std::make_unique<Channel<S>>();
    }
    template <class S>
    bool IsDeclared() const {
        return m_channels.count(typeid(S)) != 0;
    }
    template <class S>
    engine::EventToken Subscribe(std::function<void(const S&)> handler) {
        Channel<S>* c = Find<S>("subscribe to");
        return c ? c->event.Add(std::move(handler)) : 0;
    }
    template <class S>
    void Unsubscribe(engine::EventToken token) {
        if (Channel<S>* c = Find<S>("unsubscribe from")) c->event.Remove(token);
    }
    // False when the signal was never declared.
    template <class S>
    bool Fire(const S& signal) {
        Channel<S>* c = Find<S>("fire");
        if (!c) return false;
        c->event.Raise(signal);
        return true;
    }

private:
    struct ChannelBase {
        virtual ~ChannelBase() = default;
    };
    template <class S>
    struct Channel : ChannelBase {
        engine::Event<std::function<void(const S&)>> event;
    };
    template <class S>
    Channel<S>* Find(const char* what) {
        auto it = m_channels.find(typeid(S));
        if (it == m_channels.end()) {
            engine::Log::Error("SignalBus: cannot {} undeclared signal {}", what, CppTypeName(typeid(S)));
            return nullptr;
        }
        return static_cast<Channel<S>*>(it->second.get());
    }
    std::unordered_map<std::type_index, std::unique_ptr<ChannelBase>> m_channels;
};

// The standard installer of the bus: one SignalBus per container.
struct SignalBusInstaller {
    static void Install(DiContainer& container);
};

}  // namespace platform::di
