// Recording the signals from outside, and the crash path that gives the
// terminal back from inside a signal handler.
#include "posix/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace ninthwise {

namespace {

// How the watch answers a signal whose disposition it finds at the default.
enum class Answer {
  // Recorded, and acted on where the program waits: the ending signals
  // end it there (closing steps, terminal given back, death by the signal);
  // a stop, a continue and a resize are done there.
  record,
  // A fault the program cannot go on from: the terminal is given back in
  // the handler itself, and the process dies by the signal.
  crash,
  // Ignored, so that the failure comes back from the call instead: a closed
  // pipe as EPIPE, a write past the file-size limit as EFBIG.
  ignore,
};

struct Watched {
  int number;
  Answer answer;
};

// Every signal whose default action would leave the terminal raw and the
// cursor hidden, except KILL and STOP, which no program can catch; those a
// host lacks are left out. The real-time signals, numbered only at run time,
// come on top. Whatever ends a process by default ends the game as TERM does.
constexpr std::array fixed_signals{
    Watched{SIGTERM, Answer::record},   Watched{SIGHUP, Answer::record},
    Watched{SIGINT, Answer::record},    Watched{SIGQUIT, Answer::record},
    Watched{SIGUSR1, Answer::record},   Watched{SIGUSR2, Answer::record},
    Watched{SIGALRM, Answer::record},   Watched{SIGVTALRM, Answer::record},
    Watched{SIGPROF, Answer::record},   Watched{SIGXCPU, Answer::record},
#ifdef SIGPWR
    Watched{SIGPWR, Answer::record},
#endif
#ifdef SIGSTKFLT
    Watched{SIGSTKFLT, Answer::record},
#endif
#ifdef SIGIO
    Watched{SIGIO, Answer::record},
#elif defined(SIGPOLL)
    Watched{SIGPOLL, Answer::record},
#endif
#ifdef SIGEMT
    Watched{SIGEMT, Answer::record},
#endif
#ifdef SIGLOST
    Watched{SIGLOST, Answer::record},
#endif
    Watched{SIGTSTP, Answer::record},   Watched{SIGCONT, Answer::record},
    Watched{SIGWINCH, Answer::record},  Watched{SIGSEGV, Answer::crash},
    Watched{SIGBUS, Answer::crash},     Watched{SIGFPE, Answer::crash},
    Watched{SIGABRT, Answer::crash},    Watched{SIGILL, Answer::crash},
    Watched{SIGTRAP, Answer::crash},    Watched{SIGSYS, Answer::crash},
    Watched{SIGPIPE, Answer::ignore},   Watched{SIGXFSZ, Answer::ignore},
};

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

SignalWatch::SignalWatch() {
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
  std::vector<Watched> watched(fixed_signals.begin(), fixed_signals.end());
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    watched.push_back(Watched{number, Answer::record});
  }
  dispositions_.reserve(watched.size());
  for (const Watched& signal : watched) {
    // Two names for one number (an alias on this host) are watched once.
    const auto same = [&signal](const Disposition& d) { return d.number == signal.number; };
    if (std::any_of(dispositions_.begin(), dispositions_.end(), same)) continue;
    Disposition& disposition = dispositions_.emplace_back(Disposition{signal.number, {}, false});
    switch (signal.answer) {
      case Answer::ignore:
        watch(disposition, SIG_IGN, 0);
        break;
      case Answer::crash:
        watch(disposition, give_back_and_die, SA_RESETHAND);
        break;
      case Answer::record:
        // SA_RESTART: a write or read elsewhere in the program (a file
        // channel) must not fail because the window was resized; poll()
        // still wakes.
        watch(disposition, record_signal, SA_RESTART);
        break;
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
