// A mailbox file as it may be found (damaged, cut, hand-made): one packet is
// filed into it, which must leave a chain that ends exactly at the end of the
// file or at its open record, and the mail processing then reads it.
#include "mailstore/mailbox.h"
#include "link/incoming.h"
#include "tests/fuzz/fuzzfix.h"

namespace {

// True when the records chain from offset 0 to the end of the file, or to an
// open record (length 0), which then runs to the end.
bool chainIsWhole(const std::string &bytes) {
  size_t offset = 0;
  while (offset < bytes.size()) {
    if (bytes.size() - offset < 4) return false;
    uint32_t v = uint32_t(uint8_t(bytes[offset])) | uint32_t(uint8_t(bytes[offset + 1])) << 8 |
                 uint32_t(uint8_t(bytes[offset + 2])) << 16 |
                 uint32_t(uint8_t(bytes[offset + 3])) << 24;
    int32_t length = int32_t(v);
    if (length == 0) return true;
    if (length < 0 || size_t(length) > bytes.size() - offset - 4) return false;
    offset += 4 + size_t(length);
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzReset();
  FuzzInput in{data, size};
  uint8_t choices = in.byte();
  runFlags.batchMode = !(choices & 8);
  if (!runFlags.batchMode) in.queueKeys();
  const std::string mailbox = "C:\\12AB34CD.MMR";
  writeDosFile(mailbox, in.rest());
  fuzzRun([&] {
    if (choices & 1) {
      ReceivedPacket p;
      p.sender = "0A0B0C12AB34CD";
      p.recipient = "0D0E0F56CD78EF";
      p.dateText = "31.12.93";
      p.timeText = "23:59";
      p.startsMessage = choices & 2;
      p.data = p.startsMessage ? "\\NEW.TXT\rnew text" : " and more";
      appendToMailbox(p, choices & 4 ? 3 : 1);
      FUZZ_CHECK(chainIsWhole(readDosFile(mailbox)));
    }
    processReceivedMail();
  });
  return 0;
}
