// Times the echo of typed letters: runs each command on a new pseudo-terminal,
// brings it to where it reads a line (steps of "wait for this text, then type
// these keys"), then types letters one at a time, taking turns among the
// commands, each letter once its command has been quiet for a while, and
// measures from the write of each letter to the moment it comes back. Taking
// turns letter by letter, a change of load on the machine meets every
// command alike. Prints each echo time as a line of the command's name and
// the time in microseconds.
//
//   echo_timer LETTERS NAME STEPS COMMAND [NAME STEPS COMMAND]...
//
// STEPS is "TEXT|KEYS|TEXT|KEYS..." (empty: none); COMMAND runs with sh -c.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Quiet this long, the command is taken to be waiting for the next key.
constexpr int settle_ms = 5;
constexpr int give_up_ms = 10'000;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "echo_timer: %s\n", what);
  std::exit(1);
}

// Reads what the command sent within timeout_ms into out; false on nothing.
bool read_some(int master, std::string& out, int timeout_ms) {
  pollfd ready{master, POLLIN, 0};
  if (poll(&ready, 1, timeout_ms) <= 0) return false;
  char bytes[4096];
  const ssize_t count = read(master, bytes, sizeof bytes);
  if (count <= 0) fail("the command's terminal closed");
  out.append(bytes, static_cast<std::size_t>(count));
  return true;
}

void wait_for_text(int master, std::string& seen, std::string_view text) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(give_up_ms);
  while (seen.find(text) == std::string::npos) {
    if (Clock::now() > deadline) fail("the expected text never came");
    read_some(master, seen, 100);
  }
  seen.erase(0, seen.find(text) + text.size());
}

void settle(int master) {
  std::string ignored;
  while (read_some(master, ignored, settle_ms)) {
  }
}

void send(int master, std::string_view keys) {
  if (!keys.empty() &&
      write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    fail("could not type");
  }
}

pid_t spawn(int master, char** command) {
  const char* slave_name = ptsname(master);
  if (slave_name == nullptr) fail("no pseudo-terminal");
  const pid_t child = fork();
  if (child < 0) fail("fork");
  if (child > 0) return child;
  setsid();
  const int slave = open(slave_name, O_RDWR);
  if (slave < 0) _exit(127);
  ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
  if (slave > 2) close(slave);
  close(master);
  execvp(command[0], command);
  _exit(127);
}

struct Target {
  std::string name;
  int master = -1;
  pid_t child = -1;
};

std::vector<std::string> split_steps(std::string_view steps) {
  std::vector<std::string> parts;
  if (steps.empty()) return parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t bar = steps.find('|', at);
    parts.emplace_back(steps.substr(at, bar - at));
    if (bar == std::string_view::npos) break;
    at = bar + 1;
  }
  if (parts.size() % 2 != 0) fail("STEPS must be pairs of TEXT|KEYS");
  return parts;
}

Target start(const char* name, const char* steps, const char* command) {
  Target target;
  target.name = name;
  target.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (target.master < 0 || grantpt(target.master) != 0 || unlockpt(target.master) != 0) {
    fail("no pseudo-terminal");
  }
  winsize size{25, 80, 0, 0};
  ioctl(target.master, TIOCSWINSZ, &size);
  const std::string shell_command = std::string("exec ") + command;
  char* arguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                       const_cast<char*>(shell_command.c_str()), nullptr};
  target.child = spawn(target.master, arguments);
  const std::vector<std::string> parts = split_steps(steps);
  std::string seen;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    wait_for_text(target.master, seen, parts[i]);
    send(target.master, parts[i + 1]);
  }
  settle(target.master);
  return target;
}

double time_echo(const Target& target, char letter) {
  std::string echo;
  const auto begin = Clock::now();
  send(target.master, std::string_view(&letter, 1));
  while (echo.find(letter) == std::string::npos) {
    if (!read_some(target.master, echo, give_up_ms)) fail("no echo");
  }
  const double took = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
  settle(target.master);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) fail("usage: echo_timer LETTERS NAME STEPS COMMAND...");
  const int letters = std::atoi(argv[1]);
  std::vector<Target> targets;
  for (int at = 2; at + 2 < argc; at += 3)
    targets.push_back(start(argv[at], argv[at + 1], argv[at + 2]));
  for (int i = 0; i < letters; ++i) {
    const char letter = static_cast<char>('a' + i % 26);
    for (Target& target : targets) {
      std::printf("%s %.1f\n", target.name.c_str(), time_echo(target, letter));
    }
  }
  for (Target& target : targets) {
    close(target.master);
    kill(target.child, SIGHUP);
    int status;
    waitpid(target.child, &status, 0);
  }
  return 0;
}
