#pragma once
// The colour table: every colour the program uses is taken from here by role.
// An attribute is background * 16 + foreground.
#include <array>
#include <cstdint>

enum ColourRole {
  mainBack,
  mainFore,
  barBack,
  barFore,
  windowBack,
  windowFore,
  highlightBack,
  highlightFore,
  fieldFore,
  errorFore
};

inline constexpr std::array<uint8_t, 10> defaultColours = {1, 7, 2, 0, 7, 0, 0, 7, 0, 0};
inline std::array<uint8_t, 10> ColourTable = defaultColours;

inline uint8_t attributeOf(ColourRole back, ColourRole fore) {
  return uint8_t(ColourTable[back] * 16 + ColourTable[fore]);
}
