// Speed of the mail store and of loading a text, each against an anchor
// timed in the same run:
// - appending a received packet to a mailbox, in a home with 1000 other files
//   and into a mailbox of 500 records, against the same in an empty home and
//   an empty mailbox;
// - filing 50 messages of 1 MB into 50 mailboxes, and writing them out
//   (processReceivedMail in batch mode), against `cp` of 50 files of 1 MB,
//   and against that `cp` with each copy synced to the disk, in an empty
//   home and with 1000 other files;
// - loading a 996-line text into the editor against a plain line reader.
//
// Usage: mail_bench [--smoke]       (--smoke: small sizes, results checked)
//        mail_bench --text FILE N   writes the sample text of N lines (CR LF)
#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "bench/benchutil.h"
#include "commands/filecmds.h"
#include "editor/textbuffer.h"
#include "link/incoming.h"
#include "mailstore/mailbox.h"
#include "mailstore/mailproc.h"
#include "tests/support/files.h"

namespace {

const char *program = "mail_bench";
const size_t packetData = 450;

struct Sizes {
  int packets = 500;     // appends timed per case
  int records = 500;     // records already in the mailbox
  int otherFiles = 1000; // other files in the home
  int mailboxes = 50;    // messages filed and written out
  size_t messageSize = 1 << 20;
  int textLines = 996; // the longest text that loads without the length warning
  int textRounds = 200;
};

// The sender of mailbox k: its last 8 digits name the file.
std::string senderOf(int k) {
  char s[16];
  std::snprintf(s, sizeof s, "0D0E0F%08X", 0x56CD0000u + unsigned(k));
  return s;
}

ReceivedPacket packetOf(const std::string &sender, const std::string &data, bool first) {
  ReceivedPacket p;
  p.sender = sender;
  p.recipient = "0A0B0C12AB34CD";
  p.dateText = "24.12.25";
  p.timeText = "12:00";
  p.data = data;
  p.startsMessage = first;
  return p;
}

// Files one message of `body` bytes (name line first) in packets.
void fileMessage(const std::string &sender, const std::string &name, const std::string &body) {
  std::string stream = "\\" + name + "\r" + body;
  for (size_t at = 0; at < stream.size(); at += packetData) {
    bool last = at + packetData >= stream.size();
    appendToMailbox(packetOf(sender, stream.substr(at, packetData), at == 0),
                    last ? packetLast : packetMore);
  }
}

void makeOtherFiles(const std::string &home, int count) {
  for (int i = 0; i < count; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "/F%04d.TXT", i);
    std::ofstream(home + name) << "other file\r\n";
  }
}

// Microseconds per packet of `count` continuation packets into sender's mailbox.
double appendMicros(const std::string &sender, int count) {
  std::string data(packetData, 'x');
  appendToMailbox(packetOf(sender, data, true), packetMore);
  double s = bench::timed([&] {
    for (int i = 0; i < count; i++) appendToMailbox(packetOf(sender, data, false), packetMore);
  });
  return s / count * 1e6;
}

// Seconds of one `cp` of every file of `from` into the folder `to`; with
// `durable`, followed by `sync -d` of the copies (each on the disk, as the
// write-out makes each file it writes).
double cpSeconds(const std::string &from, const std::string &to, bool durable) {
  std::string cmd = "rm -rf '" + to + "' && mkdir -p '" + to + "' && cp '" + from + "'/* '" + to +
                    "'/" + (durable ? " && sync -d '" + to + "'/*" : "");
  return bench::timed([&] {
    if (std::system(cmd.c_str()) != 0) bench::fail(program, "cp failed");
  });
}

// The mailboxes filed and written out, against cp, in a home with `others`
// other files. Checks that every message comes out whole.
bool fileAndWriteOut(const Sizes &z, int others, const char *appendRow, const char *writeRow) {
  std::string home = bench::startHome();
  makeOtherFiles(home, others);
  std::vector<std::string> bodies;
  for (int k = 0; k < z.mailboxes; k++)
    bodies.push_back(bench::sampleBytes(z.messageSize, uint32_t(k + 1)));
  double filing = bench::timed([&] {
    for (int k = 0; k < z.mailboxes; k++) {
      char name[24];
      std::snprintf(name, sizeof name, "M%04d.BIN", k);
      fileMessage(senderOf(k), name, bodies[size_t(k)]);
    }
  });
  // cp of the same amount: the mailboxes as they are now, into a folder.
  std::string spool = home + "/spool";
  std::string move = "mkdir -p '" + spool + "' && cp '" + home + "'/*.MMR '" + spool + "'/";
  if (std::system(move.c_str()) != 0) return bench::fail(program, "cannot copy the mailboxes");
  double cp = cpSeconds(spool, home + "/copies", false);
  double cpSynced = cpSeconds(spool, home + "/copies", true);
  bench::result(appendRow, filing, cp);
  runFlags.batchMode = true;
  double writing = bench::timed([] { processReceivedMail(); });
  runFlags.batchMode = false;
  bench::result(writeRow, writing, cp);
  bench::result((std::string(writeRow) + ".durable").c_str(), writing, cpSynced);
  bool ok = true;
  for (int k = 0; k < z.mailboxes && ok; k++) {
    char name[24];
    std::snprintf(name, sizeof name, "C:\\M%04d.BIN", k);
    if (readDosFile(name) != bodies[size_t(k)])
      ok = bench::fail(program, std::string(name) + " is not whole");
    struct stat st;
    if (stat((home + "/" + senderOf(k).substr(6) + ".MMR").c_str(), &st) == 0)
      ok = bench::fail(program, "a written mailbox was kept");
  }
  bench::removeTree(home);
  return ok;
}

// Loads the text file into the editor against a plain line reader.
bool textLoad(const Sizes &z) {
  std::string home = bench::startHome();
  std::string text = bench::sampleText(z.textLines, "\r\n");
  writeDosFile("C:\\LETTER.TXT", text);
  double load = bench::timed([&] {
                  for (int i = 0; i < z.textRounds; i++) loadTextFile("C:\\LETTER.TXT");
                }) /
                z.textRounds;
  std::vector<std::string> lines;
  double plain = bench::timed([&] {
                   for (int i = 0; i < z.textRounds; i++) {
                     lines.clear();
                     std::ifstream in(home + "/LETTER.TXT", std::ios::binary);
                     for (std::string l; std::getline(in, l);) {
                       if (!l.empty() && l.back() == '\r') l.pop_back();
                       lines.push_back(l);
                     }
                   }
                 }) /
                 z.textRounds;
  bool ok = textBuffer.lineCount == int(lines.size()) ||
            bench::fail(program, "the text came in with " + std::to_string(textBuffer.lineCount) +
                                     " lines, not " + std::to_string(lines.size()));
  for (int i = 0; ok && i < textBuffer.lineCount; i++)
    if (textBuffer.lines[size_t(i)] != lines[size_t(i)])
      ok = bench::fail(program, "a line differs");
  bench::result("textload", load * 1e3, plain * 1e3);
  bench::removeTree(home);
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  std::string first = argc > 1 ? argv[1] : "";
  if (first == "--text" && argc == 4) {
    std::ofstream(argv[2], std::ios::binary) << bench::sampleText(std::atoi(argv[3]), "\r\n");
    return 0;
  }
  Sizes z;
  if (first == "--smoke") {
    z.packets = z.records = 20;
    z.otherFiles = 50;
    z.mailboxes = 3;
    z.messageSize = 20000;
    z.textRounds = 2;
  }
  bool ok = true;

  // Appending: into a new mailbox of an empty home, into a mailbox of many
  // records, and into a new mailbox once the home holds many other files.
  std::string home = bench::startHome();
  double empty = appendMicros(senderOf(1), z.packets);
  for (int i = 0; i < z.records; i++) fileMessage(senderOf(3), "R.TXT", std::string(100, 'r'));
  double full = appendMicros(senderOf(3), z.packets);
  makeOtherFiles(home, z.otherFiles);
  double crowded = appendMicros(senderOf(2), z.packets);
  bench::result("append.files", crowded, empty);
  bench::result("append.records", full, empty);
  bench::removeTree(home);

  ok = fileAndWriteOut(z, 0, "filing.empty", "writeout.empty") && ok;
  ok = fileAndWriteOut(z, z.otherFiles, "filing.files", "writeout.files") && ok;
  ok = textLoad(z) && ok;
  return ok ? 0 : 1;
}
