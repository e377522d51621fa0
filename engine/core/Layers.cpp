/*
 * Keeps up to 32 layer names and, for each layer, a 32-bit row whose bit b says whether it
 * collides with layer b; an empty name marks a free slot.
 */
#include "engine/core/Layers.h"

namespace engine {

Layers::Layers() {
    m_names[kDefault] = "Default";
    m_names[kUI] = "UI";
    m_names[kWall] = "Wall";
    // Every pair collides until SetCollides turns it off.
    m_matrix.fill(0xffffffffu);
}

int Layers::NameToLayer(std::string_view name) const {
    for (int i = 0; i < kCount; ++i)
        if (!m_names[i].empty() && m_names[i] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) const {
    static const std::string empty;
    return layer >= 0 && layer < kCount ? m_names[layer] : empty;
}

int Layers::Add(std::string_view name) {
    if (int l = NameToLayer(name); l >= 0) return l;
    for (int i = 0; i < kCount; ++i)
        if (m_names[i].empty()) {
            m_names[i] = std::string(name);
            return i;
        }
    return -1;
}

bool Layers::Collides(int a, int b) const {
    if (a < 0 || b < 0 || a >= kCount || b >= kCount) return false;
    return (m_matrix[a] >> b) & 1u;
}

void Layers::SetCollides(int a, int b, bool c) {
    if (a < 0 || b < 0 || a >= kCount || b >= kCount) return;
    if (c) {
        // Both rows change to keep the table symmetric: for layers 1 and 2, bit 2 of row 1 and bit
        // 1 of row 2.
        m_matrix[a] |= 1u << b;
        m_matrix[b] |= 1u << a;
    } else {
        m_matrix[a] &= ~(1u << b);
        m_matrix[b] &= ~(1u << a);
    }
}

}  // namespace engine
