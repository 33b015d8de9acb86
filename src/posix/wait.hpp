// The program's one wait: every read of the keyboard or of standard input,
// every write to the display or to a standard stream, every pause and every
// wait for a key blocks here and nowhere else, so that a signal from outside
// ends each of them in the same way.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "posix/signals.hpp"

namespace ninthwise {

enum class WaitFor { readable, writable };

enum class WaitEnd {
  ready,     // the descriptor can be read or written without blocking
  deadline,  // the deadline passed first
  signal,    // a signal was recorded (the wake pipe), or an ending one is
};

using WaitClock = std::chrono::steady_clock;

// Waits until the descriptor is ready, the deadline passes or a signal is
// recorded; no descriptor (fd < 0) waits for the other two alone, and no
// deadline waits as long as it takes. A signal recorded while the wait ran,
// or an ending one recorded at all, is reported before input that came with
// it, so that the caller acts on the signal before the input; but a
// descriptor ready for output wins over it, so that output still goes out
// while the program ends. Once an ending signal is recorded the wait never
// blocks, whatever the descriptor. A hang-up or an error on the descriptor
// counts as ready: the read or write that follows reports it.
WaitEnd wait_for(int fd, WaitFor direction, std::optional<WaitClock::time_point> deadline,
                 const SignalWatch& signals);

// Waits until the deadline passes or a signal is recorded, whichever comes
// first: a pause that a signal from outside still ends at once.
WaitEnd pause_until(WaitClock::time_point deadline, const SignalWatch& signals);

// Whether a write to the descriptor can block until someone reads (a pipe,
// a terminal, a socket). A regular file or a block device never waits for a
// reader.
bool can_stall(int fd);

// How write_all_through_wait meets a descriptor that may not take the bytes
// now.
enum class WriteStart {
  // Blocking and able to stall: wait first, so that the program waits in
  // poll(), which a signal ends, and not in write(), which it may not.
  wait_first,
  // Non-blocking (it answers EAGAIN), or never stalling: write first, and
  // wait only when it has taken nothing.
  write_first,
};

// Writes all the bytes, waiting through wait_for whenever the descriptor
// cannot take more. Returns 0, the errno that stopped it, or EINTR when an
// ending signal was recorded while the descriptor could take nothing.
int write_all_through_wait(int fd, std::string_view bytes, const SignalWatch& signals,
                           WriteStart start);

}  // namespace ninthwise
