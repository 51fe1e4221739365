// The tests' scripted port: bytes come from a string, writes go to another
// and may trigger a modem script; waits advance the virtual clock.
#include <algorithm>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/serialport.h"

namespace {

ScriptedPort *current = nullptr;

// Wakes headless waits while the script has bytes to deliver.
bool scriptReady() {
  return current && !current->incoming.empty();
}

class ScriptedBackend : public SerialBackend {
public:
  explicit ScriptedBackend(ScriptedPort &s) : script(s) {
    current = &script;
    headlessSetReadyProbe(scriptReady);
  }
  ~ScriptedBackend() override {
    script.controls.push_back(0);
    script.isOpen = false;
    headlessSetReadyProbe(nullptr);
    current = nullptr;
  }
  size_t read(uint8_t *buffer, size_t capacity) override {
    script.reads++;
    if (script.onRead) script.onRead(script);
    if (gone()) return 0;
    size_t n = std::min(capacity, script.incoming.size());
    if (script.bytesPerSecond > 0 && n > 0) {
      n = 1;
      hostClockAdvance(1.0 / script.bytesPerSecond);
    }
    std::copy_n(script.incoming.begin(), n, buffer);
    script.incoming.erase(0, n);
    return n;
  }
  // One byte at a time, so that the modem script answers as a modem would;
  // like a UART under flow control it stops when CTS drops during the write
  // (the caller looks at CTS before it writes, unless told not to), and when
  // the device goes away.
  size_t write(const uint8_t *bytes, size_t count) override {
    if (gone() || !script.writable) return 0;
    if (!script.onWrite) { // nothing can change
      script.written.append(reinterpret_cast<const char *>(bytes), count);
      return count;
    }
    bool ctsOn = script.status & 0x10;
    for (size_t i = 0; i < count; i++) {
      script.written.push_back(char(bytes[i]));
      script.onWrite(script);
      if ((ctsOn && !(script.status & 0x10)) || gone()) return i + 1;
    }
    return count;
  }
  bool wait(int timeoutMs) override {
    if (!script.incoming.empty()) return true;
    hostSleepMs(timeoutMs);
    return !script.incoming.empty();
  }
  bool waitWritable(int timeoutMs) override {
    if (script.writable && !gone()) return true;
    hostSleepMs(timeoutMs);
    return false;
  }
  uint8_t modemStatus() override {
    if (script.onStatus) script.onStatus(script);
    return gone() ? 0 : script.status;
  }
  void setControl(uint8_t mcr) override { script.controls.push_back(mcr); }
  int descriptor() const override { return -1; }
  bool connected() const override { return !lost && script.present; }

private:
  // A device that went away while open stays gone for this opening, as a
  // tty or a connection does, even when it is back before the next one.
  bool gone() {
    lost = lost || !script.present;
    return lost;
  }

  ScriptedPort &script;
  bool lost = false;
};

} // namespace

std::unique_ptr<SerialBackend> openScriptedPort(ScriptedPort &script, int port, long baud) {
  if (!script.present) return nullptr;
  script.openedPort = port;
  script.openedBaud = baud;
  script.isOpen = true;
  script.controls.push_back(0x03);
  return std::make_unique<ScriptedBackend>(script);
}
