#pragma once
// The listing of what a level file can hold: every component type of the game and the engine, each
// with its fields, their value types and defaults, and the plain value types those fields use. It is
// read off the type registry (each type's Describe), so a field added there shows up here at once.
// `deepline --list-components` prints it; docs/LEVELS.md is the same text, and a test keeps the two
// equal.
#include <string>

// The listing as Markdown. Registers the game's types (idempotent) first.
std::string ComponentListMarkdown();
