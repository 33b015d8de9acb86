// The game started as a background job of a terminal's session: it leaves
// the terminal alone until a shell brings it to the foreground, stopping as
// a background job does or, where its caller ignores SIGTTOU, waiting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "posix/posix_terminal.hpp"
#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using testing::modes_of;
using testing::Pty;
using testing::same_modes;
using testing::Watchdog;

char read_byte(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char byte = 0;
  if (poll(&ready, 1, 10'000) != 1 || read(fd, &byte, 1) != 1) return 0;
  return byte;
}

// The session a shell would make, its leader playing the shell: the pty is
// its controlling terminal, and the game a job of its own in the
// background. The test tells the leader what to do over a pipe: 'w' to wait
// for the job to stop and say by which signal ('T' for SIGTTOU), 'c' to
// continue it in the background as bg does ('c' once sent), 'f' to bring it
// to the foreground as fg does and say how it ended ('0' for exit status 0).
class BackgroundJob {
 public:
  BackgroundJob(Pty& pty, bool ignore_ttou) {
    if (pipe(to_leader_) != 0 || pipe(from_leader_) != 0 || pipe(from_game_) != 0) return;
    leader_ = fork();
    if (leader_ == 0) _exit(lead(pty, ignore_ttou));
    close(to_leader_[0]);
    close(from_leader_[1]);
    close(from_game_[1]);
  }
  ~BackgroundJob() {
    if (leader_ > 0) {
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    for (const int fd : {to_leader_[1], from_leader_[0], from_game_[0]}) close(fd);
  }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  bool started() const { return leader_ > 0; }
  // 'p' once the game is about to draw its first screen.
  char game_says() { return read_byte(from_game_[0]); }
  char ask(char command) {
    if (write(to_leader_[1], &command, 1) != 1) return 0;
    return read_byte(from_leader_[0]);
  }

 private:
  int lead(Pty& pty, bool ignore_ttou) {
    if (setsid() < 0 || ioctl(pty.slave(), TIOCSCTTY, 0) != 0) return 3;
    const pid_t game = fork();
    if (game == 0) {
      setpgid(0, 0);
      if (ignore_ttou) {
        signal(SIGTTOU, SIG_IGN);
        signal(SIGTTIN, SIG_IGN);
      }
      PosixTerminal terminal(TerminalStreams{pty.slave(), pty.slave(), "/dev/null"});
      if (write(from_game_[1], "p", 1) != 1) _exit(4);
      terminal.write_cell(1, 1, 'x');
      terminal.present();
      terminal.restore();
      _exit(0);
    }
    setpgid(game, game);
    char command;
    while (read(to_leader_[0], &command, 1) == 1) {
      int status = 0;
      char answer = '?';
      if (command == 'w') {
        if (waitpid(game, &status, WUNTRACED) == game && WIFSTOPPED(status)) {
          answer = WSTOPSIG(status) == SIGTTOU ? 'T' : 'S';
        }
      } else if (command == 'c') {
        if (kill(game, SIGCONT) == 0) answer = 'c';
      } else if (command == 'f') {
        tcsetpgrp(pty.slave(), game);
        kill(game, SIGCONT);
        if (waitpid(game, &status, 0) == game && WIFEXITED(status)) {
          answer = static_cast<char>('0' + WEXITSTATUS(status));
        }
      }
      if (write(from_leader_[1], &answer, 1) != 1) return 5;
    }
    return 0;
  }

  int to_leader_[2] = {-1, -1};
  int from_leader_[2] = {-1, -1};
  int from_game_[2] = {-1, -1};
  pid_t leader_ = -1;
};

class Background : public ::testing::TestWithParam<bool> {};

TEST_P(Background, TheTerminalIsLeftAloneUntilTheForeground) {
  const bool ignore_ttou = GetParam();
  Pty pty;
  REQUIRE_PTY(pty);
  const termios found = modes_of(pty.slave());
  BackgroundJob job(pty, ignore_ttou);
  ASSERT_TRUE(job.started());
  Watchdog watchdog;
  ASSERT_EQ(job.game_says(), 'p');
  if (!ignore_ttou) {
    EXPECT_EQ(job.ask('w'), 'T') << "not stopped as a background job is";
  } else {
    // Waiting: nothing comes in the time a drawing would take, nor after a
    // continue in the background, which wakes the wait, nor after the wait
    // has looked again by itself.
    const auto left_alone = [&](int ms, const char* after) {
      pollfd ready{-1, 0, 0};
      poll(&ready, 0, ms);
      EXPECT_EQ(pty.sent(), "") << "written from the background " << after;
      EXPECT_TRUE(same_modes(found, modes_of(pty.slave())))
          << "modes changed from the background " << after;
    };
    left_alone(200, "at once");
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(job.ask('c'), 'c');
      left_alone(100, "after a continue");
    }
    left_alone(1200, "once the wait looked again");
  }
  EXPECT_EQ(pty.sent(), "") << "written from the background";
  EXPECT_TRUE(same_modes(found, modes_of(pty.slave()))) << "modes changed from the background";
  EXPECT_EQ(job.ask('f'), '0');
  EXPECT_NE(pty.read_until("x").find('x'), std::string::npos) << "not drawn in the foreground";
  EXPECT_TRUE(same_modes(found, modes_of(pty.slave())));
}

INSTANTIATE_TEST_SUITE_P(Jobs, Background, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "ttou_ignored_waits" : "ttou_at_default_stops");
});

}  // namespace
}  // namespace ninthwise
