// The game itself at a pseudo-terminal, in a process of its own with a
// scratch directory as its current directory; the test plays the person at
// the terminal. The child reports the screen model as it was at the end.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pseudo_terminal.hpp"
#include "support/terminal_model.hpp"

namespace ninthwise::testing {

// The locale and terminal type a case runs under, put back afterwards.
class Environment {
 public:
  Environment(const char* lang, const char* term);
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  std::vector<std::optional<std::string>> saved_;
};

// What the scratch directory holds when the game starts.
enum class StartRecord { fresh, missing };

class GameAtTheTerminal {
 public:
  // The game runs under this TERM, in a UTF-8 locale, at the terminal's
  // size when it starts.
  GameAtTheTerminal(Pty& pty, const char* term, StartRecord record = StartRecord::fresh);
  ~GameAtTheTerminal();
  GameAtTheTerminal(const GameAtTheTerminal&) = delete;
  GameAtTheTerminal& operator=(const GameAtTheTerminal&) = delete;

  bool started() const { return child_ > 0; }
  const TerminalModel& model() const { return model_; }

  // Reads what the game sends until the condition holds; false after 10 s.
  bool wait_for(const std::function<bool(const TerminalModel&)>& condition);
  // Every byte the game has sent so far.
  const std::string& all_sent() const { return all_sent_; }

  void type(std::string_view keys);
  // Reads what the game sends until it has sent nothing for a while.
  void settle();

  // Stops the game as a shell's Ctrl-Z would and, once it has stopped,
  // continues it; false if it never stopped.
  bool stop_and_continue();
  // What the game sent as it stopped.
  const std::string& given_back() const { return given_back_; }
  // The bytes sent since the last key was typed.
  const std::string& since_typed() const { return since_typed_; }

  // The screen model and cursor the game ended with, and its exit status.
  struct Report {
    std::vector<std::string> rows;
    int cursor_row = 0;
    int cursor_column = 0;
    int status = -1;
  };
  Report end();
  // Presses the key every 100 ms until the game ends (the closing prompt
  // drops the keys that come before it waits), then as end().
  Report end_by_pressing(std::string_view key);

  static constexpr int game_rows = 25;
  static constexpr int game_columns = 80;

 private:
  int play(const std::string& directory);
  void take(const std::string& bytes);

  Pty& pty_;
  Environment environment_;
  RecordFolder directory_;
  int report_[2] = {-1, -1};
  pid_t child_ = -1;
  bool ended_ = false;
  TerminalModel model_{game_rows, game_columns};
  std::string since_typed_;
  std::string all_sent_;
  std::string given_back_;
};

}  // namespace ninthwise::testing
