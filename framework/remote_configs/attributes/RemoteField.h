#pragma once
// Remote-field markers: a settings field that carries one can be listed and set under a
// remote name (see RemoteConfigExtensions).
//
// In a Describe the marker is a field marker whose key names the marker kind and whose
// value is the remote name:
//
//   t.Field("m_interstitialTimeout", &AbstractAdConfig::m_interstitialTimeout)
//       .Mark(RemoteFloatField::kMarker, "interstitial_timeout");
//
// Marker kinds are looked up by key; the float kind is built in and others can be added
// with RegisterKind.
#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {
struct FieldInfo;
}

namespace Tavok::Core::RemoteConfigs::Attributes {

// A parsed value that does not fit the marked field.
class RemoteFieldTypeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class RemoteField {
public:
    explicit RemoteField(std::string name) : m_name(std::move(name)) {}
    virtual ~RemoteField() = default;

    const std::string& Name() const { return m_name; }

    // Parses the text into a value of the field's type; false when it does not parse.
    virtual bool TryParse(const std::string& stringValue, std::any& convertedValue) const = 0;
    // The type TryParse produces.
    virtual std::type_index ValueType() const = 0;

    // Stores a parsed value into `field` (the address of `info`'s field). Throws
    // RemoteFieldTypeError when the field's type is not ValueType().
    void Store(const engine::FieldInfo& info, void* field, const std::any& value) const;

    using Factory = std::function<std::unique_ptr<RemoteField>(std::string name)>;
    // Adds a marker kind under its marker key (replacing one of the same key).
    static void RegisterKind(std::string markerKey, Factory factory);
    // The marker a field carries, or null when it carries none.
    static std::unique_ptr<RemoteField> FromField(const engine::FieldInfo& info);

protected:
    // Writes a value of ValueType() into a field of that type.
    virtual void Assign(void* field, const std::any& value) const = 0;

private:
    std::string m_name;
};

}  // namespace Tavok::Core::RemoteConfigs::Attributes
