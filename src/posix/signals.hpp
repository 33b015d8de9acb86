// Signals from outside the program: their handlers only record them, and the
// terminal acts on the record where the program waits. The crash signals are
// the exception: their handler gives the terminal back on the spot, with
// async-signal-safe calls only, and the process dies by the same signal.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>
#include <vector>

namespace ninthwise {

class SignalWatch {
 public:
  // Installs the handlers, each only where the signal's disposition is the
  // default, so that a signal the caller ignores (nohup's SIGHUP) stays
  // ignored. One watch at a time: the handlers belong to the whole process.
  SignalWatch();
  // Puts every disposition back as it was found.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable once a signal has been recorded, so that a wait in poll() wakes
  // for it; drain it before looking at the record.
  int wake_fd() const;
  void drain_wake() const;

  // The first recorded signal of those that end a process by default
  // (SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGALRM, a real-time signal, ...), or
  // 0. It stays recorded: every later wait ends by it too.
  int ending_signal() const;
  // Each true once per recorded SIGTSTP, SIGCONT, SIGWINCH.
  bool take_stop();
  bool take_continue();
  bool take_resize();

  // Stops the process as SIGTSTP's default action does; returns once it is
  // continued (at once in an orphaned process group, where nobody could
  // continue it and the system does not stop it).
  void stop_process();

  // Whether the caller had this signal ignored when the watch began.
  bool ignored_by_caller(int number) const;

  // The crash path's restore: the modes to set on the keyboard's terminal
  // and the bytes that give the display back. Armed once the modes are saved,
  // before the terminal is changed; disarmed once it is given back.
  void arm_emergency(int keyboard_fd, const termios* modes, int display_fd, std::string_view bytes);
  void disarm_emergency();

 private:
  struct Disposition {
    int number;
    struct sigaction found;  // as the caller left it
    bool replaced;           // ours is in place and must be undone
  };
  void watch(Disposition& disposition, void (*handler)(int), int flags);

  // Every signal the watch looks at: recorded, crash, and the ignored ones.
  std::vector<Disposition> dispositions_;
};

// Ends the process by this signal's default action (the shell sees it).
// Returns only if the signal does not end a process by default.
void die_by_signal(int number);

}  // namespace ninthwise
