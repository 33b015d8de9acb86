// Times the echo of typed letters: runs a command on a new pseudo-terminal,
// brings it to where it reads a line (steps of "wait for this text, then
// type these keys"), then types letters one at a time, each once the command
// has been quiet for a while, and measures from the write of each letter to
// the moment the letter comes back. Prints every echo time in microseconds,
// one a line.
//
//   echo_timer LETTERS [TEXT KEYS]... -- COMMAND [ARGUMENT]...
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) fail("usage: echo_timer LETTERS [TEXT KEYS]... -- COMMAND...");
  const int letters = std::atoi(argv[1]);
  int at = 2;
  std::vector<std::pair<std::string, std::string>> steps;
  while (at + 1 < argc && std::string_view(argv[at]) != "--") {
    steps.emplace_back(argv[at], argv[at + 1]);
    at += 2;
  }
  if (at >= argc || std::string_view(argv[at]) != "--" || at + 1 >= argc) fail("no command");

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("no pseudo-terminal");
  winsize size{25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &size);
  const pid_t child = spawn(master, argv + at + 1);

  std::string seen;
  for (const auto& [text, keys] : steps) {
    wait_for_text(master, seen, text);
    send(master, keys);
  }
  settle(master);
  for (int i = 0; i < letters; ++i) {
    const char letter = static_cast<char>('a' + i % 26);
    std::string echo;
    const auto start = Clock::now();
    send(master, std::string_view(&letter, 1));
    while (echo.find(letter) == std::string::npos) {
      if (!read_some(master, echo, give_up_ms)) fail("no echo");
    }
    const auto took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    std::printf("%.1f\n", took);
    settle(master);
  }
  close(master);
  kill(child, SIGHUP);
  int status;
  waitpid(child, &status, 0);
  return 0;
}
