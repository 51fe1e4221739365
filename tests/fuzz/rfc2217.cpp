// What an RFC 2217 server sends, decoded by the client: the client's answers
// are only well-formed Telnet negotiations, never more than one for each of
// the server's, and the data it passes on is no longer than what came.
#include "platform/rfc2217.h"
#include "tests/fuzz/fuzzfix.h"

namespace {

constexpr uint8_t IAC = 255, WILL = 251;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ComPortClient client;
  size_t negotiations = 0;
  for (size_t i = 0; i < size; i++) {
    comPortClientTake(client, data[i]);
    if (i >= 2 && data[i - 2] == IAC && data[i - 1] >= WILL) negotiations++;
  }
  const std::string &out = client.toServer;
  FUZZ_CHECK(out.size() % 3 == 0 && out.size() / 3 <= negotiations);
  for (size_t i = 0; i < out.size(); i += 3)
    FUZZ_CHECK(uint8_t(out[i]) == IAC && uint8_t(out[i + 1]) >= WILL);
  FUZZ_CHECK(client.data.size() <= size && client.sub.size() <= 64);
  return 0;
}
