#pragma once
// Observables with value and completion notifications.
//
//   Subject<T>          pushes values to whoever is subscribed now
//   ReactiveProperty<T> holds a value; subscribers get it at once, then every change
//   Observable::Return  a one-value stream: delivers its value on subscribe, then completes
//   Observable::Timer   (Timer.h) a one-shot timer ending on the main thread
//
// Everything runs on the engine's main thread; nothing takes a lock.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rx/Disposable.h"

namespace platform::rx {

// The value of streams that only signal (timers).
struct Unit {
    bool operator==(const Unit&) const = default;
};

template <class T>
class IObservable {
public:
    using OnNext = std::function<void(const T&)>;
    using OnCompleted = std::function<void()>;
    virtual ~IObservable() = default;
    // Subscribes to value notifications (and, when given, completion). The handle ends it.
    virtual DisposableHandle Subscribe(OnNext onNext, OnCompleted onCompleted = {}) = 0;
};

template <class T>
using ObservablePtr = std::shared_ptr<IObservable<T>>;

// A list of observers; removal while notifying is safe.
template <class T>
class ObserverList {
public:
    struct Entry {
        uint64_t id;
        typename IObservable<T>::OnNext next;
        typename IObservable<T>::OnCompleted completed;
        bool alive = true;
    };
    uint64_t Add(typename IObservable<T>::OnNext n, typename IObservable<T>::OnCompleted c) {
        auto e = std::make_shared<Entry>(Entry{++m_next, std::move(n), std::move(c)});
        m_entries.push_back(e);
        return e->id;
    }
    void Remove(uint64_t id) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if ((*it)->id == id) {
                (*it)->alive = false;
                m_entries.erase(it);
                return;
            }
    }
    void Next(const T& v) {
        auto copy = m_entries;
        for (auto& e : copy)
            if (e->alive && e->next) e->next(v);
    }
    void Completed() {
        auto copy = std::move(m_entries);
        m_entries.clear();
        for (auto& e : copy)
            if (e->alive && e->completed) e->completed();
    }
    size_t size() const { return m_entries.size(); }

private:
    std::vector<std::shared_ptr<Entry>> m_entries;
    uint64_t m_next = 0;
};

template <class T>
class Subject : public IObservable<T>, public std::enable_shared_from_this<Subject<T>> {
public:
    DisposableHandle Subscribe(typename IObservable<T>::OnNext onNext,
                               typename IObservable<T>::OnCompleted onCompleted = {}) override {
        if (m_completed) {
            if (onCompleted) onCompleted();
            return EmptyDisposable();
        }
        uint64_t id = m_observers->Add(std::move(onNext), std::move(onCompleted));
        std::weak_ptr<ObserverList<T>> list = m_observers;
        return MakeDisposable([list, id] {
            if (auto l = list.lock()) l->Remove(id);
        });
    }
    void OnNext(const T& v) {
        if (!m_completed) m_observers->Next(v);
    }
    void OnCompleted() {
        if (m_completed) return;
        m_completed = true;
        m_observers->Completed();
    }
    size_t observerCount() const { return m_observers->size(); }
    bool completed() const { return m_completed; }

private:
    std::shared_ptr<ObserverList<T>> m_observers = std::make_shared<ObserverList<T>>();
    bool m_completed = false;
};

// A value that announces itself: subscribers receive the current value at once, then each
// new value that differs from the previous one.
template <class T>
class ReactiveProperty : public IObservable<T> {
public:
    ReactiveProperty() = default;
    explicit ReactiveProperty(T v) : m_value(std::move(v)) {}

    const T& Value() const { return m_value; }
    void SetValue(T v) {
        if (v == m_value) return;
        m_value = std::move(v);
        m_observers->Next(m_value);
    }
    // Notifies even when the value is unchanged.
    void SetValueAndForceNotify(T v) {
        m_value = std::move(v);
        m_observers->Next(m_value);
    }
    DisposableHandle Subscribe(typename IObservable<T>::OnNext onNext,
                               typename IObservable<T>::OnCompleted onCompleted = {}) override {
        auto next = onNext;
        uint64_t id = m_observers->Add(std::move(onNext), std::move(onCompleted));
        std::weak_ptr<ObserverList<T>> list = m_observers;
        auto handle = MakeDisposable([list, id] {
            if (auto l = list.lock()) l->Remove(id);
        });
        if (next) next(m_value);
        return handle;
    }
    size_t observerCount() const { return m_observers->size(); }

private:
    T m_value{};
    std::shared_ptr<ObserverList<T>> m_observers = std::make_shared<ObserverList<T>>();
};

// A stream of one value that is already known: each subscriber gets it during Subscribe,
// followed by completion.
template <class T>
class ReturnObservable final : public IObservable<T> {
public:
    explicit ReturnObservable(T v) : m_value(std::move(v)) {}
    DisposableHandle Subscribe(typename IObservable<T>::OnNext onNext,
                               typename IObservable<T>::OnCompleted onCompleted = {}) override {
        if (onNext) onNext(m_value);
        if (onCompleted) onCompleted();
        return EmptyDisposable();
    }

private:
    T m_value;
};

struct Observable {
    template <class T>
    static ObservablePtr<std::decay_t<T>> Return(T&& v) {
        return std::make_shared<ReturnObservable<std::decay_t<T>>>(std::forward<T>(v));
    }
    // A one-shot timer of `seconds` of scaled game time (Timer.cpp).
    static ObservablePtr<Unit> Timer(float seconds);
};

}  // namespace platform::rx
