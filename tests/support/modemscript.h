#pragma once
// A small modem behind a scripted port for the tests and the fuzz targets:
// it answers the command lines it is sent from a table.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/serialhost.h"

// Answers each command line ("ATI7", or "" for a lone CR) from a table; a
// line without an entry gets no answer. Several answers to one command are
// given in turn, the last one again after that.
struct ScriptedModem {
  std::map<std::string, std::vector<std::string>> answers;
  std::vector<std::string> commands; // every line received
  std::string line;
  // Runs for every command line before its answer is queued.
  std::function<void(const std::string &)> onCommand;

  void attach(ScriptedPort &port) {
    port.onWrite = [this](ScriptedPort &p) { take(p); };
  }
  void take(ScriptedPort &p) {
    char b = p.written.back();
    if (b != '\r') {
      line += b;
      return;
    }
    std::string command = line;
    line.clear();
    commands.push_back(command);
    if (onCommand) onCommand(command);
    auto it = answers.find(command);
    if (it == answers.end() || it->second.empty()) return;
    p.incoming += it->second.front();
    if (it->second.size() > 1) it->second.erase(it->second.begin());
  }
};
