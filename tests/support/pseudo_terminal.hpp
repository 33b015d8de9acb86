// What the terminal tests share: a pseudo-terminal pair whose master side the
// test plays as the terminal, a signal sent from another thread while the
// test's thread waits, and a watchdog that ends a wait that never would.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "posix/posix_terminal.hpp"

namespace ninthwise::testing {

// A pseudo-terminal pair of a given size; the PosixTerminal under test gets
// the slave as its streams.
class Pty {
 public:
  explicit Pty(unsigned short rows = 25, unsigned short columns = 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_name_ = ptsname(master_);
    slave_ = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    resize(rows, columns);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    close_master();
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  const std::string& slave_name() const { return slave_name_; }
  TerminalStreams streams() const { return TerminalStreams{slave_, slave_, "/dev/null"}; }

  void resize(unsigned short rows, unsigned short columns) {
    winsize size{rows, columns, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }

  void type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything the terminal has sent, up to and including the first `until`.
  std::string read_until(std::string_view until) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got_.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      read_waiting();
    }
    const auto end = got_.find(until);
    if (end == std::string::npos) return std::exchange(got_, {});
    std::string taken = got_.substr(0, end + until.size());
    got_.erase(0, end + until.size());
    return taken;
  }

  // Whatever the terminal sends within 50 ms.
  std::string read_some() {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 50) > 0) read_waiting();
    return std::exchange(got_, {});
  }

  // What the terminal has sent so far, without waiting for more.
  std::string sent() {
    read_waiting();
    return std::exchange(got_, {});
  }

  // The slave has input waiting (typed bytes reached its queue).
  bool slave_readable() const {
    pollfd ready{slave_, POLLIN, 0};
    return poll(&ready, 1, 5000) == 1;
  }

  // A cell byte that differs from the one before, to mark the end of output.
  std::uint8_t next_marker() { return marker_ = marker_ == '#' ? '%' : '#'; }

  void close_master() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  // The master is non-blocking: this takes what is there and returns.
  void read_waiting() {
    char bytes[4096];
    ssize_t count;
    while ((count = read(master_, bytes, sizeof bytes)) > 0) {
      got_.append(bytes, static_cast<std::size_t>(count));
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  std::string got_;
  std::uint8_t marker_ = '#';
};

// A terminal's modes now, and whether two sets of modes are the same.
inline termios modes_of(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  return modes;
}

inline bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Everything a pipe or file gives until its end (a child's report, say).
inline std::string read_to_end(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0) {
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

// A scratch directory for a game run in a child: it holds a record file,
// and goes at the end.
class RecordFolder {
 public:
  RecordFolder() {
    path_ = (std::filesystem::temp_directory_path() / "ninthwise-terminal-XXXXXX").string();
    if (mkdtemp(path_.data()) == nullptr) {
      path_.clear();
      return;
    }
    std::ofstream(path_ + "/data.nxr", std::ios::binary) << "Noname\r\n 0 \r\n";
  }
  ~RecordFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  RecordFolder(const RecordFolder&) = delete;
  RecordFolder& operator=(const RecordFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

#define REQUIRE_PTY(pty) \
  if (!(pty).ok()) GTEST_SKIP() << "no pseudo-terminal available"

// Whether this signal is at its default disposition (the watch under test
// must put back what it found).
inline bool signal_is_default(int number) {
  struct sigaction now {};
  return sigaction(number, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
         now.sa_handler == SIG_DFL;
}

// Sends the signal to the process from another thread after a while, so
// that it arrives while the test's thread waits.
class LateSignal {
 public:
  LateSignal(int number, std::chrono::milliseconds after)
      : thread_([number, after] {
          std::this_thread::sleep_for(after);
          kill(getpid(), number);
        }) {}
  ~LateSignal() { thread_.join(); }
  LateSignal(const LateSignal&) = delete;
  LateSignal& operator=(const LateSignal&) = delete;

 private:
  std::thread thread_;
};

// A wait that should end by itself: if it does not in time (20 s unless
// told), the test run ends as a failure instead of hanging. Not by a signal such as SIGALRM:
// while a signal watch exists, the terminal takes that as a reason to end,
// and the hang would turn into some other outcome, or into none.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::milliseconds limit = std::chrono::seconds(20))
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
          constexpr std::string_view message = "watchdog: a wait did not end in time\n";
          if (write(STDERR_FILENO, message.data(), message.size()) < 0) {
            // Nowhere to say it; the status still says it.
          }
          std::_Exit(EXIT_FAILURE);
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;  // last: it uses the members above
};

}  // namespace ninthwise::testing
