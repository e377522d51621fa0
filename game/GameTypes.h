#pragma once
// Registers every component and settings-asset type of the game (idempotent).
void RegisterGameTypes();
