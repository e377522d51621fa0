#pragma once
// The lifecycle contracts the container honours: Initialize once the context has installed,
// Dispose when it shuts down.
namespace platform::di {

class IInitializable {
public:
    virtual ~IInitializable() = default;
    virtual void Initialize() = 0;
};

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

}  // namespace platform::di
