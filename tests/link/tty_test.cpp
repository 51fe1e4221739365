// The tty path on a real pseudo-terminal pair: the line settings, raw bytes
// both ways, the UUCP lock, devices that cannot be used, and the driver's
// waits on a real descriptor.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "frame/config.h"
#include "frame/messages.h"
#include "link/modem.h"
#include "link/serial.h"
#include "platform/clock.h"
#include "platform/serialhost.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string fileText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TtyTest : public ::testing::Test {
protected:
  int master = -1;
  std::string slave, lockDir, lockFile;

  void SetUp() override {
    hostClockSetVirtual(false);
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
    char dir[] = "/tmp/corvanel-lock-XXXXXX";
    lockDir = mkdtemp(dir);
    setenv("CORVANEL_LOCK_DIR", lockDir.c_str(), 1);
    setenv("CORVANEL_COM3", slave.c_str(), 1);
    lockFile = lockDir + "/LCK.." + slave.substr(5); // /dev/pts/N gives LCK..pts_N
    lockFile[lockDir.size() + 9] = '_';
  }
  void TearDown() override {
    hostSerialClose();
    if (master >= 0) close(master);
    std::system(("rm -rf '" + lockDir + "'").c_str());
    hostClockSetVirtual(true);
  }

  void writeLock(const std::string &text) { std::ofstream(lockFile) << text; }

  // Runs `check` in a child as an ordinary user (root, who may open and
  // remove anything, drops to nobody first); true when it held.
  template <typename Check> bool holdsForAnOrdinaryUser(Check check) {
    pid_t child = fork();
    if (child == 0) {
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
      _exit(check() ? 0 : 1);
    }
    int status = -1;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  // Reads what the master side gets within 2 s, up to `count` bytes.
  std::string masterReads(size_t count) {
    std::string got;
    for (auto end = Clock::now() + std::chrono::seconds(2);
         got.size() < count && Clock::now() < end;) {
      pollfd p{master, POLLIN, 0};
      poll(&p, 1, 100);
      char chunk[512];
      ssize_t n = read(master, chunk, sizeof chunk);
      if (n > 0) got.append(chunk, size_t(n));
    }
    return got;
  }

  std::string portReads(size_t count) {
    std::string got;
    for (auto end = Clock::now() + std::chrono::seconds(2);
         got.size() < count && Clock::now() < end;) {
      uint8_t chunk[512];
      size_t n = hostSerialRead(chunk, sizeof chunk);
      got.append(reinterpret_cast<char *>(chunk), n);
      if (n == 0) hostSerialWait(100);
    }
    return got;
  }
};

} // namespace

TEST_F(TtyTest, OpenSetsARawLineAndTakesTheLock) {
  ASSERT_TRUE(hostSerialOpen(3, 4800));
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10ld\n", long(getpid()));
  EXPECT_EQ(fileText(lockFile), expected);
  EXPECT_EQ(hostSerialModemStatus(), 0x90); // no modem lines: CTS and DCD on

  // A second open of the device: refused by TIOCEXCL, except for root, who
  // can then read the settings.
  int other = open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (other < 0) {
    EXPECT_EQ(errno, EBUSY);
  } else {
    termios t{};
    ASSERT_EQ(tcgetattr(other, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B4800);
    EXPECT_EQ(cfgetispeed(&t), B4800);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    close(other);
  }
  hostSerialClose();
  EXPECT_NE(access(lockFile.c_str(), F_OK), 0); // the lock is gone
}

TEST_F(TtyTest, EveryByteValuePassesUnchangedBothWays) {
  ASSERT_TRUE(hostSerialOpen(3, 4800));
  std::string all;
  for (int i = 0; i < 256; i++) all += char(i);
  ASSERT_EQ(write(master, all.data(), all.size()), 256);
  EXPECT_EQ(portReads(256), all);
  ASSERT_EQ(hostSerialWrite(reinterpret_cast<const uint8_t *>(all.data()), all.size()), all.size());
  EXPECT_EQ(masterReads(256), all);
}

// A pseudo-terminal outlives our close while its other side stays open (a
// simulated station): the exclusive mode must not stay behind, or the next
// open by an ordinary user fails as busy.
TEST_F(TtyTest, CloseReleasesTheExclusiveMode) {
  ASSERT_TRUE(hostSerialOpen(3, 4800));
  hostSerialClose();
  int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  close(fd);
}

// The modem check then says that another program holds the port, rather
// than sending the user to the settings.
TEST_F(TtyTest, LockOfALiveProcessKeepsThePortBusy) {
  writeLock("         1\n"); // init never ends
  EXPECT_FALSE(hostSerialOpen(3, 4800));
  EXPECT_EQ(hostSerialRefusal(), SerialRefusal::busy);
  EXPECT_EQ(fileText(lockFile), "         1\n");
  config.comPort = 3;
  messages.texts[95] = "<95>";
  messages.texts[170] = "<170>";
  EXPECT_EQ(checkModem(), "<170>3");
  std::remove(lockFile.c_str());
  setenv("CORVANEL_COM3", (lockDir + "/missing").c_str(), 1);
  EXPECT_FALSE(hostSerialOpen(3, 4800));
  EXPECT_EQ(hostSerialRefusal(), SerialRefusal::none);
  EXPECT_EQ(checkModem(), "<95>");
}

// A user outside the device's group (no lock either: the lock folder is not
// theirs) is told that the right is missing, rather than sent to the
// settings. Root opens every device, so a child drops to an ordinary user.
TEST_F(TtyTest, DeviceWithoutTheRightToOpenItIsNamedAsSuch) {
  ASSERT_EQ(chmod(slave.c_str(), 0), 0);
  config.comPort = 3;
  messages.texts[95] = "<95>";
  messages.texts[178] = "<178>";
  EXPECT_TRUE(holdsForAnOrdinaryUser([] {
    bool refused = !hostSerialOpen(3, 4800) && hostSerialRefusal() == SerialRefusal::denied;
    return refused && checkModem() == "<178>3";
  }));
}

// A stale lock of another user in a shared folder with the sticky bit (as
// /run/lock is) cannot be removed; it holds no one, so the port opens, and
// the lock stays.
TEST_F(TtyTest, StaleLockThatIsNotOursToRemoveLeavesThePortUsable) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0); // its PID now names no process
  const std::string lock = std::to_string(child) + "\n";
  writeLock(lock);
  ASSERT_EQ(chmod(lockDir.c_str(), 01777), 0);
  ASSERT_EQ(chmod(slave.c_str(), 0666), 0);
  if (geteuid() != 0) GTEST_SKIP() << "needs a lock of another user";
  EXPECT_TRUE(holdsForAnOrdinaryUser([] {
    bool opened = hostSerialOpen(3, 4800);
    hostSerialClose();
    return opened;
  }));
  EXPECT_EQ(fileText(lockFile), lock);
}

TEST_F(TtyTest, StaleOrDamagedLocksAreRemoved) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0); // its PID now names no process
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10ld\n", long(getpid()));
  for (std::string lock : {std::to_string(child) + " extra text\n", std::string("garbage\n")}) {
    writeLock(lock);
    EXPECT_TRUE(hostSerialOpen(3, 4800)) << lock;
    EXPECT_EQ(fileText(lockFile), expected);
    hostSerialClose();
  }
}

TEST_F(TtyTest, DevicesThatCannotBeUsedFailAndLeaveNoLock) {
  std::string plainFile = lockDir + "/not-a-tty";
  std::ofstream(plainFile) << "x";
  for (const std::string &device : {plainFile, lockDir + "/missing", std::string("/dev/null")}) {
    setenv("CORVANEL_COM3", device.c_str(), 1);
    EXPECT_FALSE(hostSerialOpen(3, 4800)) << device;
    EXPECT_FALSE(hostSerialIsOpen());
  }
  // Only the file itself is left in the lock directory.
  EXPECT_NE(access((lockDir + "/LCK..null").c_str(), F_OK), 0);
  EXPECT_NE(access((lockDir + "/LCK..not-a-tty").c_str(), F_OK), 0);
  setenv("CORVANEL_COM3", slave.c_str(), 1);
  EXPECT_FALSE(hostSerialOpen(3, 7200)); // no such line speed
}

TEST_F(TtyTest, OtherSideClosingLeavesADeadLineThatDoesNotSpin) {
  ASSERT_TRUE(hostSerialOpen(3, 4800));
  close(master);
  master = -1;
  uint8_t b;
  EXPECT_EQ(hostSerialRead(&b, 1), 0u);
  EXPECT_TRUE(hostSerialLost());
  EXPECT_EQ(hostSerialModemStatus(), 0);
  auto start = Clock::now();
  std::clock_t cpu = std::clock();
  EXPECT_FALSE(hostSerialWait(300));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.1);
}

// A device that goes away while nothing is read (a run waiting for the
// carrier, which only looks at the modem lines) is noticed by that look.
TEST_F(TtyTest, AHangUpIsSeenByTheLookAtTheModemLines) {
  ASSERT_TRUE(hostSerialOpen(3, 4800));
  EXPECT_EQ(hostSerialModemStatus(), 0x90);
  EXPECT_FALSE(hostSerialLost());
  close(master);
  master = -1;
  EXPECT_EQ(hostSerialModemStatus(), 0);
  EXPECT_TRUE(hostSerialLost());
}

TEST_F(TtyTest, DriverWaitsBlockOnTheDescriptor) {
  ASSERT_EQ(openSerialPort(3, 4800), 0x3E8);
  ASSERT_EQ(write(master, "Z", 1), 1);
  EXPECT_EQ(receiveByteWithin(18), 'Z');
  auto start = Clock::now();
  std::clock_t cpu = std::clock();
  EXPECT_EQ(receiveByteWithin(9), -1); // about half a second of nothing
  auto taken = Clock::now() - start;
  EXPECT_GE(taken, std::chrono::milliseconds(440));
  EXPECT_LT(taken, std::chrono::milliseconds(2000));
  EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.05);
  EXPECT_EQ(sendBytes("ATI7\r", 18), 0);
  EXPECT_EQ(masterReads(5), "ATI7\r");
  closeSerialPort();
}
