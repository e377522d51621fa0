#pragma once
// Told when a level is completed.
namespace Tavok::Core::Analytics {

class ILevelCompleteListener {
public:
    virtual ~ILevelCompleteListener() = default;
    virtual void OnLevelComplete(int levelNumber) = 0;
};

}  // namespace Tavok::Core::Analytics
