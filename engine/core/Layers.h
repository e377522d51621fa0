#pragma once
// The named layer table and which layers collide with which.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kUI = 1;
    static constexpr int kWall = 2;

    Layers();
    // -1 when no layer has this name.
    int NameToLayer(std::string_view name) const;
    const std::string& LayerToName(int layer) const;
    // Names a free layer (or returns the existing one); -1 when the table is full.
    int Add(std::string_view name);

    bool Collides(int a, int b) const;
    void SetCollides(int a, int b, bool collides);

private:
    std::array<std::string, kCount> m_names;
    std::array<uint32_t, kCount> m_matrix;
};

}  // namespace engine
