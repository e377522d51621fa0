#pragma once
// The parameters of an analytics event: names mapped to values, kept in the order they
// were added. A name can be added once; adding it again is an error and changes nothing.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/analytics/AnalyticsValue.h"

namespace Tavok::Core::Analytics {

class DuplicateKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class ParameterMap {
public:
    using Entry = std::pair<std::string, AnalyticsValue>;

    ParameterMap() = default;
    ParameterMap(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) Add(e.first, e.second);
    }

    // Throws DuplicateKeyError when `name` is already present.
    void Add(std::string name, AnalyticsValue value);
    // Adds or replaces.
    void Set(std::string name, AnalyticsValue value);
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    const AnalyticsValue* Find(std::string_view name) const;
    bool Remove(std::string_view name);

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    bool operator==(const ParameterMap& o) const = default;

private:
    std::vector<Entry> m_entries;
};

}  // namespace Tavok::Core::Analytics
