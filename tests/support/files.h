#pragma once
// Writing and reading whole files in the DOS view for tests (C: is the test's
// temporary home).
#include <filesystem>
#include <string>

#include "platform/dosfs.h"

inline void writeDosFile(const std::string &name, const std::string &bytes) {
  int h = dosOpen(name, DosMode::Write);
  dosWrite(h, bytes);
  dosClose(h);
}

inline std::string readDosFile(const std::string &name) {
  int h = dosOpen(name, DosMode::Read);
  std::string all, chunk(4096, '\0');
  for (size_t n; (n = dosRead(h, chunk.data(), chunk.size())) > 0;) all.append(chunk, 0, n);
  dosClose(h);
  return all;
}

// True when a save left its temporary file in the DOS directory's host folder.
inline bool saveTempLeft(const std::string &dosDir) {
  for (const auto &e : std::filesystem::directory_iterator(dosHostPath(dosDir)))
    if (e.path().filename().string().starts_with(".corvanel-save-")) return true;
  return false;
}
