// The one wait, over poll(): the descriptor waited for and the wake pipe that
// the signal handlers write to (the self-pipe), with EINTR handled here only.
#include "posix/wait.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ninthwise {

namespace {

// Without a wake pipe a signal could slip in just before poll(); the wait
// then looks at the signal record this often.
constexpr int unwoken_wait_ms = 250;

// poll()'s timeout for the deadline: -1 for none, rounded up so that the
// wait never ends just short of it.
int timeout_ms(std::optional<WaitClock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = *deadline - WaitClock::now();
  if (left <= WaitClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, 1'000'000));
}

}  // namespace

WaitEnd wait_for(int fd, WaitFor direction, std::optional<WaitClock::time_point> deadline,
                 const SignalWatch& signals) {
  const short events = direction == WaitFor::readable ? POLLIN : POLLOUT;
  for (;;) {
    // A handler records before it writes the pipe, so a record looked at
    // here is either seen now or wakes the poll below.
    int timeout = signals.ending_signal() != 0 ? 0 : timeout_ms(deadline);
    if (signals.wake_fd() < 0 && (timeout < 0 || timeout > unwoken_wait_ms)) {
      timeout = unwoken_wait_ms;
    }
    pollfd ready[2] = {{fd, events, 0}, {signals.wake_fd(), POLLIN, 0}};
    const int count = poll(ready, 2, timeout);
    bool woken = count < 0 && errno == EINTR;
    if (count > 0 && (ready[1].revents & POLLIN) != 0) {
      signals.drain_wake();
      woken = true;
    }
    const bool signalled = woken || signals.ending_signal() != 0;
    // Input waits for the signal to be acted on first: a resize that came
    // with the last key is then shown before that key ends the program.
    if (signalled && direction == WaitFor::readable) return WaitEnd::signal;
    if (count > 0 && ready[0].revents != 0) return WaitEnd::ready;
    if (signalled) return WaitEnd::signal;
    if (deadline && WaitClock::now() >= *deadline) return WaitEnd::deadline;
  }
}

bool can_stall(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return true;
  return !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode);
}

WaitEnd pause_until(WaitClock::time_point deadline, const SignalWatch& signals) {
  return wait_for(-1, WaitFor::readable, deadline, signals);
}

int write_all_through_wait(int fd, std::string_view bytes, const SignalWatch& signals,
                           WriteStart start) {
  bool wait = start == WriteStart::wait_first;
  while (!bytes.empty()) {
    // A blocking write that blocks part-way returns what it wrote on a
    // signal, so after a wait only a write that took nothing can hold on.
    if (wait && wait_for(fd, WaitFor::writable, std::nullopt, signals) != WaitEnd::ready) {
      if (signals.ending_signal() != 0) return EINTR;
      continue;
    }
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      wait = start == WriteStart::wait_first;
      continue;
    }
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait = true;
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    return written < 0 ? errno : EIO;
  }
  return 0;
}

}  // namespace ninthwise
