// Recording the signals from outside, and the crash path that gives the
// terminal back from inside a signal handler.
#include "console/terminal/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <stdexcept>

namespace ninthwise {

namespace {

// Signals whose default would leave the terminal raw and the cursor hidden.
constexpr std::array crash_signals{SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};

// What the handlers record. These, the wake pipe and the emergency restore
// are process-wide because a signal handler can reach nothing else.
volatile std::sig_atomic_t recorded_ending = 0;
volatile std::sig_atomic_t recorded_stop = 0;
volatile std::sig_atomic_t recorded_continue = 0;
volatile std::sig_atomic_t recorded_resize = 0;

// Set before any handler is installed and cleared after they are all
// removed, so a handler never sees them change.
int wake_read = -1;
int wake_write = -1;

// Filled while disarmed; the crash handler reads it only while armed.
struct EmergencyRestore {
  volatile std::sig_atomic_t armed = 0;
  int keyboard_fd = -1;
  bool has_modes = false;
  termios modes{};
  int display_fd = -1;
  char bytes[96] = {};
  std::size_t length = 0;
};
EmergencyRestore emergency;

void record_signal(int number) {
  const int saved_errno = errno;
  switch (number) {
    case SIGTSTP:
      recorded_stop = 1;
      break;
    case SIGCONT:
      recorded_continue = 1;
      break;
    case SIGWINCH:
      recorded_resize = 1;
      break;
    default:
      if (recorded_ending == 0) recorded_ending = number;
      break;
  }
  if (wake_write >= 0) {
    const char byte = 0;
    // A full pipe already holds a wake-up; nothing is lost when this fails.
    const ssize_t written = write(wake_write, &byte, 1);
    static_cast<void>(written);
  }
  errno = saved_errno;
}

void set_default(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void unblock(int number) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Only async-signal-safe calls from here on: write, tcsetattr, sigaction,
// sigprocmask, raise.
void give_back_and_die(int number) {
  if (emergency.armed != 0) {
    emergency.armed = 0;
    if (emergency.display_fd >= 0) {
      const char* next = emergency.bytes;
      std::size_t left = emergency.length;
      for (int tries = 0; left > 0 && tries < 16; ++tries) {
        const ssize_t written = write(emergency.display_fd, next, left);
        if (written > 0) {
          next += written;
          left -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno != EINTR) {
          break;
        }
      }
    }
    if (emergency.has_modes) tcsetattr(emergency.keyboard_fd, TCSANOW, &emergency.modes);
  }
  // Dies by the same signal: at once, or (for a fault) when the faulting
  // instruction runs again on return.
  set_default(number);
  unblock(number);
  raise(number);
}

bool is_default(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool is_ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

SignalWatch::SignalWatch()
    : dispositions_{{{SIGTERM, {}, false},
                     {SIGHUP, {}, false},
                     {SIGINT, {}, false},
                     {SIGQUIT, {}, false},
                     {SIGTSTP, {}, false},
                     {SIGCONT, {}, false},
                     {SIGWINCH, {}, false},
                     {SIGSEGV, {}, false},
                     {SIGBUS, {}, false},
                     {SIGFPE, {}, false},
                     {SIGABRT, {}, false},
                     {SIGILL, {}, false},
                     {SIGPIPE, {}, false}}} {
  if (wake_read >= 0) throw std::logic_error("a second SignalWatch");
  int ends[2];
  if (pipe(ends) == 0) {
    for (const int end : ends) {
      fcntl(end, F_SETFD, FD_CLOEXEC);
      fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    wake_read = ends[0];
    wake_write = ends[1];
  }
  recorded_ending = 0;
  recorded_stop = 0;
  recorded_continue = 0;
  recorded_resize = 0;
  for (Disposition& disposition : dispositions_) {
    const int number = disposition.number;
    if (number == SIGPIPE) {
      watch(disposition, SIG_IGN, 0);
    } else if (std::find(crash_signals.begin(), crash_signals.end(), number) !=
               crash_signals.end()) {
      watch(disposition, give_back_and_die, SA_RESETHAND);
    } else {
      // SA_RESTART: a write or read elsewhere in the program (a file channel)
      // must not fail because the window was resized; poll() still wakes.
      watch(disposition, record_signal, SA_RESTART);
    }
  }
}

void SignalWatch::watch(Disposition& disposition, void (*handler)(int), int flags) {
  if (sigaction(disposition.number, nullptr, &disposition.found) != 0) return;
  if (!is_default(disposition.found)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  disposition.replaced = sigaction(disposition.number, &action, nullptr) == 0;
}

SignalWatch::~SignalWatch() {
  disarm_emergency();
  for (Disposition& disposition : dispositions_) {
    if (disposition.replaced) sigaction(disposition.number, &disposition.found, nullptr);
  }
  if (wake_read >= 0) {
    close(wake_read);
    close(wake_write);
  }
  wake_read = -1;
  wake_write = -1;
}

int SignalWatch::wake_fd() const { return wake_read; }

void SignalWatch::drain_wake() const {
  if (wake_read < 0) return;
  char bytes[64];
  while (read(wake_read, bytes, sizeof bytes) > 0) {
  }
}

int SignalWatch::ending_signal() const { return recorded_ending; }

bool SignalWatch::take_stop() {
  if (recorded_stop == 0) return false;
  recorded_stop = 0;
  return true;
}

bool SignalWatch::take_continue() {
  if (recorded_continue == 0) return false;
  recorded_continue = 0;
  return true;
}

bool SignalWatch::take_resize() {
  if (recorded_resize == 0) return false;
  recorded_resize = 0;
  return true;
}

void SignalWatch::stop_process() {
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  unblock(SIGTSTP);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

bool SignalWatch::ignored_by_caller(int number) const {
  for (const Disposition& disposition : dispositions_) {
    if (disposition.number == number) return is_ignored(disposition.found);
  }
  struct sigaction now {};
  return sigaction(number, nullptr, &now) == 0 && is_ignored(now);
}

void SignalWatch::arm_emergency(int keyboard_fd, const termios* modes, int display_fd,
                                std::string_view bytes) {
  emergency.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  emergency.keyboard_fd = keyboard_fd;
  emergency.has_modes = modes != nullptr;
  if (modes != nullptr) emergency.modes = *modes;
  emergency.display_fd = display_fd;
  emergency.length = std::min(bytes.size(), sizeof emergency.bytes);
  std::copy_n(bytes.begin(), emergency.length, emergency.bytes);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  emergency.armed = 1;
}

void SignalWatch::disarm_emergency() {
  emergency.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void die_by_signal(int number) {
  set_default(number);
  unblock(number);
  raise(number);
}

}  // namespace ninthwise
