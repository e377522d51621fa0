#pragma once
// The bot's two built-in drill strokes, in drawing-panel pixels (x right, y up, z = 0).
// Stroke 0 runs left along y = 439 and bends down into a hook that ends heading right;
// stroke 1 runs left near y = 510, then bends down and back to the right.
#include <array>

#include "engine/core/Math.h"

namespace BotStrokes {

inline const std::array<engine::Vec3, 31> kStroke0{{
    {528, 439, 0}, {522, 439, 0}, {517, 439, 0}, {509, 439, 0}, {502, 439, 0}, {489, 439, 0}, {479, 439, 0},
    {475, 439, 0}, {467, 439, 0}, {456, 439, 0}, {448, 439, 0}, {439, 439, 0}, {433, 439, 0}, {420, 439, 0},
    {403, 434, 0}, {400, 429, 0}, {398, 421, 0}, {399, 411, 0}, {403, 400, 0}, {408, 387, 0}, {418, 372, 0},
    {426, 356, 0}, {434, 331, 0}, {440, 314, 0}, {448, 300, 0}, {455, 293, 0}, {463, 291, 0}, {473, 291, 0},
    {487, 294, 0}, {499, 295, 0}, {505, 296, 0},
}};

inline const std::array<engine::Vec3, 20> kStroke1{{
    {871, 510, 0}, {868, 510, 0}, {830, 510, 0}, {772, 510, 0}, {661, 510, 0}, {534, 508, 0}, {441, 495, 0},
    {352, 478, 0}, {307, 464, 0}, {283, 458, 0}, {276, 452, 0}, {275, 447, 0}, {275, 440, 0}, {291, 417, 0},
    {306, 388, 0}, {335, 331, 0}, {352, 298, 0}, {366, 272, 0}, {374, 261, 0}, {387, 250, 0},
}};

}  // namespace BotStrokes
