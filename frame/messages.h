#pragma once
// The texts and menu definitions of the message file (frame/resources.h loads
// them): message k is msg(k); the menu bar's seven entries with their derived
// text, end columns and hot keys; the nine item lists.
#include <array>
#include <string>

struct MenuBarEntry {
  int keyCode = 0; // scan code of the extended key that selects the entry
  std::string title;
};

// The number of messages the message files hold (message 1 to messageCount).
constexpr int messageCount = 180;

struct MessageTable {
  std::array<std::string, messageCount + 1> texts; // 1..messageCount used
  std::array<MenuBarEntry, 7> menuBar;
  std::string menuBarText;                              // " " + title, for entries 0..6
  std::array<int, 7> menuEndColumn{};                   // 1-based column after entry r
  std::string menuHotKeys;                              // 7 characters: the key codes
  std::array<std::array<std::string, 12>, 9> menuTable; // slot 0 topic, items, ""
};

inline MessageTable messages;

// Message k (1..messageCount); empty for any other k.
inline const std::string &msg(int k) {
  static const std::string none;
  return k >= 1 && k <= messageCount ? messages.texts[k] : none;
}
