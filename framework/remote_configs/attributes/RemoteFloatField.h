#pragma once
// The remote-field marker of float fields; parses text in the current culture's format.
#include "framework/remote_configs/NumberFormat.h"
#include "framework/remote_configs/attributes/RemoteField.h"

namespace Tavok::Core::RemoteConfigs::Attributes {

class RemoteFloatField : public RemoteField {
public:
    static constexpr const char* kMarker = "RemoteFloatField";

    explicit RemoteFloatField(std::string name) : RemoteField(std::move(name)) {}

    // The parsed float, or 0 when parsing fails.
    bool TryParse(const std::string& stringValue, float& convertedValue) const {
        return ParseFloat(stringValue, NumberFormat::Current(), convertedValue);
    }
    bool TryParse(const std::string& stringValue, std::any& convertedValue) const override;
    std::type_index ValueType() const override { return typeid(float); }

protected:
    void Assign(void* field, const std::any& value) const override {
        *static_cast<float*>(field) = std::any_cast<float>(value);
    }
};

}  // namespace Tavok::Core::RemoteConfigs::Attributes
