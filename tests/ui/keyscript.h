#pragma once
// Key scripts for the headless tests of lists, fields and help: the extended
// keys by name, and queueing a script of keys and typed text.
#include <string>
#include <vector>

#include "platform/input.h"
#include "ui/input.h"

inline const std::string Home = extendedKey(71), Up = extendedKey(72), PgUp = extendedKey(73),
                         Left = extendedKey(75), Right = extendedKey(77), End = extendedKey(79),
                         Down = extendedKey(80), PgDn = extendedKey(81), F1 = extendedKey(59),
                         F5 = extendedKey(63), Esc = "\x1b", Enter = "\r";

// Queues each entry: an extended key as it is, anything else as text typed one
// key per byte.
inline void pushKeys(const std::vector<std::string> &keys) {
  for (const auto &k : keys)
    if (isExtended(k) && k[0] == '\0')
      headlessPushKey(k);
    else
      headlessPushText(k);
}
