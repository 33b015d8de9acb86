// The tests' watchdog: a wait that would never end, while a signal watch
// exists, ends the test run as a failure instead of hanging it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "posix/signals.hpp"
#include "posix/wait.hpp"
#include "support/pseudo_terminal.hpp"

namespace ninthwise {
namespace {

using namespace std::chrono_literals;

// In a child process, since the watchdog ends the whole process: a wait for
// nothing, with no deadline, which only a signal could end. A watchdog that
// sent a signal would be taken by the watch as a reason to end the wait, and
// the child would go on as if the wait had ended by itself.
TEST(Watchdog, EndsAHungWaitAsAFailureWhileASignalWatchExists) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SignalWatch signals;
    const testing::Watchdog watchdog(100ms);
    wait_for(-1, WaitFor::readable, std::nullopt, signals);
    _exit(0);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the watchdog did not end the hung wait";
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), EXIT_FAILURE);
}

}  // namespace
}  // namespace ninthwise
