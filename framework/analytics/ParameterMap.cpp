/*
 * Keeps parameters in a vector searched from the front, which preserves insertion order at the
 * cost of linear lookups. Add and Set look for the name before appending, and that keeps names
 * unique.
 */
#include "framework/analytics/ParameterMap.h"

#include <fmt/format.h>

namespace Tavok::Core::Analytics {

void ParameterMap::Add(std::string name, AnalyticsValue value) {
    if (Contains(name))
        throw DuplicateKeyError(
            fmt::format("An item with the same key has already been added. Key: {}", name));
    m_entries.emplace_back(std::move(name), std::move(value));
}

void ParameterMap::Set(std::string name, AnalyticsValue value) {
    for (Entry& e : m_entries)
        if (e.first == name) {
            // Replaced in place, so the entry keeps its position in the order.
            e.second = std::move(value);
            return;
        }
    m_entries.emplace_back(std::move(name), std::move(value));
}

// The pointer leads into the vector, so a later Add, Set or Remove can invalidate it.
const AnalyticsValue* ParameterMap::Find(std::string_view name) const {
    for (const Entry& e : m_entries)
        if (e.first == name) return &e.second;
    return nullptr;
}

bool ParameterMap::Remove(std::string_view name) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->first == name) {
            m_entries.erase(it);
            return true;
        }
    return false;
}

}  // namespace Tavok::Core::Analytics
