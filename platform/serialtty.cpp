// A tty as the modem port: raw 8N1 at the asked speed, non-blocking, held
// exclusively (UUCP lock file and TIOCEXCL), CTS and DCD read and DTR and RTS
// set by ioctl. A device whose modem lines cannot be read (a pseudo-terminal)
// reports CTS and DCD on.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/serialport.h"

namespace {

// The lock directory: CORVANEL_LOCK_DIR (tests), else /var/lock.
std::string lockDirectory() {
  const char *dir = std::getenv("CORVANEL_LOCK_DIR");
  return dir && *dir ? dir : "/var/lock";
}

// LCK..<name> for the real device (a link is followed), where the name is
// the path below /dev with "/" as "_" (/dev/pts/3 gives LCK..pts_3).
std::string lockPathFor(const std::string &device) {
  char real[PATH_MAX];
  std::string name = realpath(device.c_str(), real) ? real : device;
  if (name.compare(0, 5, "/dev/") == 0)
    name.erase(0, 5);
  else
    name.erase(0, name.rfind('/') + 1);
  for (char &c : name)
    if (c == '/') c = '_';
  return lockDirectory() + "/LCK.." + name;
}

// The PID at the start of a lock file; 0 when there is none.
long lockOwner(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return 0;
  long pid = 0;
  if (std::fscanf(f, "%ld", &pid) != 1) pid = 0;
  std::fclose(f);
  return pid;
}

// True when the lock file names a process that still runs (not this one).
bool heldByLiveProcess(const std::string &path) {
  long pid = lockOwner(path);
  if (pid <= 0 || pid == long(getpid())) return false;
  return kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Creates the lock file with this PID in ten characters and a newline; a
// stale lock is removed first. Sets `path` empty when the lock directory or
// a stale lock cannot be used (then only TIOCEXCL guards the device). False
// when busy.
bool takeLock(std::string &path) {
  for (int attempt = 0; attempt < 2; attempt++) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      char text[16];
      int n = std::snprintf(text, sizeof text, "%10ld\n", long(getpid()));
      bool ok = write(fd, text, size_t(n)) == n;
      close(fd);
      if (!ok) unlink(path.c_str());
      return ok;
    }
    if (errno != EEXIST) {
      path.clear();
      return true;
    }
    if (heldByLiveProcess(path)) return false;
    // A stale lock that is not ours to remove (another user's, in a folder
    // with the sticky bit) holds no one: TIOCEXCL alone guards the device.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      path.clear();
      return true;
    }
  }
  return false;
}

speed_t speedOf(long baud) {
  switch (baud) {
  case 300: return B300;
  case 600: return B600;
  case 1200: return B1200;
  case 2400: return B2400;
  case 4800: return B4800;
  case 9600: return B9600;
  case 19200: return B19200;
  case 38400: return B38400;
  case 57600: return B57600;
  case 115200: return B115200;
  default: return B0;
  }
}

class TtyPort : public SerialBackend {
public:
  TtyPort(int descriptor, std::string lock, bool lines)
      : fd(descriptor), lockPath(std::move(lock)), hasLines(lines) {}
  ~TtyPort() override {
    if (fd >= 0) {
      setControl(0);
      // A pseudo-terminal keeps the exclusive mode past our close while its
      // other side is open; the next open would then be refused as busy.
      ioctl(fd, TIOCNXCL);
      close(fd);
    }
    if (!lockPath.empty()) unlink(lockPath.c_str());
  }

  size_t read(uint8_t *buffer, size_t capacity) override {
    if (fd < 0) return 0;
    ssize_t n = ::read(fd, buffer, capacity);
    if (n > 0) return size_t(n);
    // With VMIN 1 an empty non-blocking tty says EAGAIN; 0 or another error
    // means the other side has hung up.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) lose();
    return 0;
  }

  size_t write(const uint8_t *bytes, size_t count) override {
    if (fd < 0) return 0;
    ssize_t n = ::write(fd, bytes, count);
    if (n > 0) return size_t(n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) lose();
    return 0;
  }

  // A hang-up wakes the wait too; the read that follows notices it.
  bool wait(int timeoutMs) override { return waitReadable(fd, timeoutMs); }
  bool waitWritable(int timeoutMs) override { return ::waitWritable(fd, timeoutMs); }

  uint8_t modemStatus() override {
    if (fd < 0) return 0;
    // A device that went away (a USB modem unplugged, the other side of a
    // pseudo-terminal closed) shows a hang-up; its lines mean nothing then.
    pollfd p{fd, 0, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & POLLHUP)) {
      lose();
      return 0;
    }
    if (!hasLines) return 0x90;
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return 0;
    return uint8_t((bits & TIOCM_CTS ? 0x10 : 0) | (bits & TIOCM_DSR ? 0x20 : 0) |
                   (bits & TIOCM_RNG ? 0x40 : 0) | (bits & TIOCM_CAR ? 0x80 : 0));
  }

  void setControl(uint8_t mcr) override {
    if (fd < 0 || !hasLines) return;
    int on = (mcr & 1 ? TIOCM_DTR : 0) | (mcr & 2 ? TIOCM_RTS : 0);
    int off = (TIOCM_DTR | TIOCM_RTS) & ~on;
    if (on) ioctl(fd, TIOCMBIS, &on);
    if (off) ioctl(fd, TIOCMBIC, &off);
  }

  int descriptor() const override { return fd; }
  bool connected() const override { return fd >= 0; }

private:
  // The device went away (a pseudo-terminal whose other side closed): stop
  // using it, so that waits do not wake for its hang-up over and over.
  void lose() {
    close(fd);
    fd = -1;
  }

  int fd;
  std::string lockPath;
  bool hasLines;
};

// Raw 8N1 at the speed, receiver on, modem lines left to the program.
bool setLine(int fd, speed_t speed) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1; // with O_NONBLOCK: EAGAIN when empty, 0 only after a hang-up
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  tcflush(fd, TCIOFLUSH);
  return true;
}

} // namespace

std::unique_ptr<SerialBackend> openTtyPort(const std::string &device, long baud,
                                           SerialRefusal &refusal) {
  speed_t speed = speedOf(baud);
  if (speed == B0) return nullptr;
  std::string lock = lockPathFor(device);
  if (!takeLock(lock)) {
    refusal = SerialRefusal::busy;
    return nullptr;
  }
  auto release = [&] {
    if (!lock.empty()) unlink(lock.c_str());
  };
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == EBUSY) refusal = SerialRefusal::busy; // in exclusive use, without our lock
    if (errno == EACCES || errno == EPERM) refusal = SerialRefusal::denied; // not in its group
    release();
    return nullptr;
  }
  if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0 || !setLine(fd, speed)) {
    close(fd);
    release();
    return nullptr;
  }
  int bits = 0;
  bool lines = ioctl(fd, TIOCMGET, &bits) == 0;
  auto port = std::make_unique<TtyPort>(fd, lock, lines);
  port->setControl(0x03); // set again after the settings: some drivers reset them
  return port;
}
