#pragma once
// Which vehicle a tag names: the player's vehicle is tagged "Player", the bot "Bot". Contacts
// compare a collider's tag exactly (IsVehicleTag, IsPlayerTag); the race result counts an
// arriving object as the player's when its tag contains "Player" (ArrivesAsPlayer).
#include <string_view>

inline constexpr std::string_view kPlayerTag = "Player";
inline constexpr std::string_view kBotTag = "Bot";

// The collider of a contact is the player's vehicle.
inline bool IsPlayerTag(std::string_view tag) {
    return tag == kPlayerTag;
}

// The collider of a contact is one of the two vehicles.
inline bool IsVehicleTag(std::string_view tag) {
    return tag == kPlayerTag || tag == kBotTag;
}

// An object arriving at the finish is the player's, for the race result.
inline bool ArrivesAsPlayer(std::string_view tag) {
    return tag.find(kPlayerTag) != std::string_view::npos;
}
