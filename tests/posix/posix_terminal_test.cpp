// The POSIX terminal driven over a pseudo-terminal, for what needs a real
// terminal: the modes it sets and gives back, the moves its output processing
// allows, the size it reads after a resize, the keys it reads, a whole game,
// and how signals and a vanished terminal end its waits. The renderer's bytes
// themselves are tested in renderer_test.
#include "posix/posix_terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "errors/run_time_error.hpp"
#include "game/game_flow.hpp"
#include "game/program.hpp"
#include "support/game_at_terminal.hpp"
#include "support/pseudo_terminal.hpp"
#include "support/terminal_model.hpp"

namespace ninthwise {
namespace {

using testing::Environment;
using testing::GameAtTheTerminal;
using testing::modes_of;
using testing::Pty;
using testing::RecordFolder;
using testing::same_modes;
using testing::signal_is_default;
using testing::Watchdog;

using namespace std::string_literals;
using testing::TerminalModel;

// The bytes an action sends: a marker cell is drawn after it, and what came
// before the marker is the action's. The marker's glyph written first to the
// output, where it shows at the terminal's cursor, leaves that cursor where
// the renderer no longer knows it, so the move to the marker cell is always
// the absolute one. The cell stands away from column 1, where a carriage
// return could reach it instead.
constexpr int marker_row = 25;
constexpr int marker_column = 40;
constexpr std::string_view marker_move = "\x1b[25;40H";
std::string sent_by(Pty& pty, PosixTerminal& terminal, const std::function<void()>& action) {
  action();
  const std::uint8_t marker = pty.next_marker();
  terminal.write_output_byte(marker);
  terminal.write_cell(marker_row, marker_column, marker);
  terminal.flush_output();
  const std::string end = static_cast<char>(marker) + std::string(marker_move);
  std::string bytes = pty.read_until(end + static_cast<char>(marker));
  const auto cut = bytes.rfind(end);
  return cut == std::string::npos ? bytes : bytes.substr(0, cut);
}

std::string signal_name(int number) {
  switch (number) {
    case SIGTERM:
      return "TERM";
    case SIGHUP:
      return "HUP";
    case SIGINT:
      return "INT";
    case SIGQUIT:
      return "QUIT";
    case SIGSEGV:
      return "SEGV";
    case SIGBUS:
      return "BUS";
    case SIGFPE:
      return "FPE";
    case SIGABRT:
      return "ABRT";
    case SIGILL:
      return "ILL";
    default:
      return std::to_string(number);
  }
}

TEST(PosixTerminalModes, RawWhileRunningAndExactlyAsFoundAfterRestore) {
  Pty pty;
  REQUIRE_PTY(pty);
  const termios found = modes_of(pty.slave());
  {
    PosixTerminal terminal(pty.streams());
    const termios raw = modes_of(pty.slave());
    struct Flag {
      const char* name;
      tcflag_t set;
      tcflag_t bit;
    };
    // Each of these would turn a key into something else than its byte.
    for (const Flag& flag :
         {Flag{"ECHO", raw.c_lflag, ECHO}, Flag{"ICANON", raw.c_lflag, ICANON},
          Flag{"ISIG", raw.c_lflag, ISIG}, Flag{"IEXTEN", raw.c_lflag, IEXTEN},
          Flag{"IXON", raw.c_iflag, IXON}, Flag{"ICRNL", raw.c_iflag, ICRNL},
          Flag{"ISTRIP", raw.c_iflag, ISTRIP}, Flag{"OPOST", raw.c_oflag, OPOST}}) {
      EXPECT_EQ(flag.set & flag.bit, 0u) << flag.name << " still set";
    }
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    terminal.restore();
    EXPECT_TRUE(same_modes(found, modes_of(pty.slave())));
    terminal.restore();  // a second restore changes nothing
    EXPECT_TRUE(same_modes(found, modes_of(pty.slave())));
  }
  EXPECT_TRUE(same_modes(found, modes_of(pty.slave())));
}

TEST(PosixTerminalModes, DestructorGivesTheModesBack) {
  Pty pty;
  REQUIRE_PTY(pty);
  const termios found = modes_of(pty.slave());
  { PosixTerminal terminal(pty.streams()); }
  EXPECT_TRUE(same_modes(found, modes_of(pty.slave())));
}

struct OutputModesCase {
  const char* name;
  tcflag_t set;
  std::string cells;
  std::string scroll;
};

void PrintTo(const OutputModesCase& c, std::ostream* out) { *out << c.name; }

class PosixTerminalOutputModes : public ::testing::TestWithParam<OutputModesCase> {};

// With the keyboard redirected the display keeps the caller's modes: CR and
// LF move the cursor only where its output processing passes them on as
// such (turning LF into CR LF does no harm from column 1); else escape
// sequences do.
TEST_P(PosixTerminalOutputModes, LineMovesOnlyWhereTheyArriveAsSent) {
  Environment environment("C.UTF-8", "xterm");
  Pty pty;
  REQUIRE_PTY(pty);
  termios modes = modes_of(pty.slave());
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR | OCRNL | ONOCR | ONLRET);
  modes.c_oflag |= GetParam().set;
  ASSERT_EQ(tcsetattr(pty.slave(), TCSANOW, &modes), 0);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  {
    PosixTerminal terminal(TerminalStreams{input[0], pty.slave(), "/dev/null"});
    EXPECT_EQ(sent_by(pty, terminal,
                      [&] {
                        terminal.write_cell(3, 5, 'A');
                        terminal.write_cell(4, 1, 'B');
                      }),
              GetParam().cells);
    EXPECT_EQ(sent_by(pty, terminal, [&] { terminal.scroll_rows(1, 24); }), GetParam().scroll);
  }
  close(input[0]);
  close(input[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PosixTerminalOutputModes,
    ::testing::Values(OutputModesCase{"processing_off", 0, "\x1b[3;5HA\r\nB",
                                      "\x1b[1;24r\x1b[23B\n"},
                      OutputModesCase{"lf_as_cr_lf", OPOST | ONLCR, "\x1b[3;5HA\r\r\nB",
                                      "\x1b[1;24r\x1b[23B\r\n"},
                      OutputModesCase{"cr_as_lf", OPOST | OCRNL, "\x1b[3;5HA\x1b[4;1HB",
                                      "\x1b[1;24r\x1b[23B\x1b"
                                      "D"},
                      OutputModesCase{"lf_does_cr", OPOST | ONLRET, "\x1b[3;5HA\x1b[4;1HB",
                                      "\x1b[1;24r\x1b[23B\x1b"
                                      "D"},
                      OutputModesCase{"no_cr_at_column_0", OPOST | ONOCR, "\x1b[3;5HA\x1b[4;1HB",
                                      "\x1b[1;24r\x1b[23B\x1b"
                                      "D"}),
    [](const auto& info) { return std::string(info.param.name); });

// A resize is read from the terminal when its signal comes, at the wait
// that is going on, and the screen drawn again for the new size there (the
// repaint's bytes themselves are the renderer's, tested there); the model
// keeps its own size.
TEST(PosixTerminalScreen, RepaintAfterResizeShowsTheCellsClipped) {
  Environment environment("C.UTF-8", "xterm");
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(pty.streams());
  ASSERT_EQ(terminal.display_mode().width, 80);
  sent_by(pty, terminal, [&] {
    terminal.blank_rows(1, 25);
    terminal.write_cell(1, 1, 'y');
    terminal.write_cell(2, 5, 'z');
    terminal.write_cell(24, 2, 'w');
    terminal.write_cell(25, 2, 'v');
    terminal.scroll_rows(1, 24);  // y scrolls away, z moves to row 1, w to 23
    terminal.write_cell(1, 10, 'a');
    terminal.write_cell(1, 50, 'b');
    terminal.write_cell(12, 1, 'c');
    terminal.write_cell(2, 3, 'd');
  });
  // What a terminal of the size shows once the repaint has come.
  const auto shown_after_resize = [&](int rows, int columns, int last_row, std::string_view last) {
    pty.resize(static_cast<unsigned short>(rows), static_cast<unsigned short>(columns));
    raise(SIGWINCH);
    EXPECT_FALSE(terminal.peek_key().has_value());
    TerminalModel model(rows, columns);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!model.row_text(last_row).starts_with(last) &&
           std::chrono::steady_clock::now() < deadline) {
      model.feed(pty.read_some());
    }
    return model;
  };
  const TerminalModel small = shown_after_resize(10, 40, 2, "  d");
  EXPECT_EQ(small.row_text(1), "    z    a") << "b in column 50 lies outside 40 columns";
  EXPECT_EQ(small.row_text(2), "  d");
  EXPECT_EQ(small.screen_text().find('c'), std::string::npos) << "row 12 lies outside 10 rows";
  // The model keeps its size: what did not fit is still there.
  EXPECT_EQ(terminal.display_mode().width, 80);
  const TerminalModel large = shown_after_resize(25, 80, 25, " v");
  EXPECT_EQ(large.row_text(1), "    z    a" + std::string(39, ' ') + "b");
  EXPECT_EQ(large.row_text(12), "c");
  EXPECT_EQ(large.row_text(23), " w");
  EXPECT_EQ(large.row_text(24), "");
  // The row below the window holds the marker of the last action as well.
  EXPECT_TRUE(large.row_text(25).starts_with(" v ")) << large.row_text(25);
}

// A resize after the last wait (one that came with the key ending the game,
// say) is acted on before the terminal is given back: the screen is drawn
// again for the new size, and only then handed to the shell.
TEST(PosixTerminalScreen, ResizeSinceTheLastWaitIsDrawnBeforeTheGiveBack) {
  if (!signal_is_default(SIGWINCH)) GTEST_SKIP() << "SIGWINCH is not at its default here";
  Environment environment("C.UTF-8", "xterm");
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(pty.streams());
  sent_by(pty, terminal, [&] {
    terminal.blank_rows(1, 25);
    terminal.write_cell(2, 5, 'z');
    terminal.scroll_rows(1, 24);
  });
  pty.resize(30, 100);
  raise(SIGWINCH);
  terminal.restore();
  const std::string end = pty.sent();
  const auto redrawn = end.find("\x1b[2J");
  ASSERT_NE(redrawn, std::string::npos) << ::testing::PrintToString(end);
  EXPECT_NE(end.find('z', redrawn), std::string::npos) << ::testing::PrintToString(end);
  EXPECT_TRUE(end.ends_with("\x1b[?25h")) << ::testing::PrintToString(end);
}

struct KeyCase {
  const char* name;
  std::string typed;
  BiosKey key;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class PosixTerminalKeys : public ::testing::TestWithParam<KeyCase> {};

// The bytes the line discipline would otherwise have acted on arrive as keys.
TEST_P(PosixTerminalKeys, RawBytesReachTheDecoder) {
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(pty.streams());
  Watchdog watchdog;
  pty.type(GetParam().typed);
  EXPECT_EQ(terminal.take_key(), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, PosixTerminalKeys,
    ::testing::Values(
        KeyCase{"ctrl_c_is_a_key", "\x03", {3, 0}}, KeyCase{"ctrl_z_is_a_key", "\x1a", {26, 0}},
        KeyCase{"ctrl_backslash_is_a_key", "\x1c", {28, 0}},
        KeyCase{"ctrl_s_is_a_key", "\x13", {19, 0}}, KeyCase{"ctrl_q_is_a_key", "\x11", {17, 0}},
        KeyCase{"enter_is_13", "\r", {13, 0}}, KeyCase{"delete_is_backspace", "\x7f", {8, 0}},
        KeyCase{"up_arrow", "\x1b[A", {0, scan_code::up}},
        // Resolved when nothing follows within the decoder's wait.
        KeyCase{"lone_escape", "\x1b", {27, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PosixTerminalKeyboard, SequenceSplitAcrossReadsDecodesAsOneKey) {
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(pty.streams());
  Watchdog watchdog;
  pty.type("\x1b[");
  ASSERT_TRUE(pty.slave_readable());
  EXPECT_FALSE(terminal.peek_key().has_value()) << "half a sequence is no key yet";
  pty.type("B");
  EXPECT_EQ(terminal.take_key(), (BiosKey{0, scan_code::down}));
}

TEST(PosixTerminalKeyboard, PeekLeavesTheKeyAndFlushDropsEverythingTypedAhead) {
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(pty.streams());
  Watchdog watchdog;
  pty.type("ab");
  ASSERT_TRUE(pty.slave_readable());
  std::optional<BiosKey> peeked;
  while (!(peeked = terminal.peek_key())) {
  }
  EXPECT_EQ(peeked->character, 'a');
  EXPECT_EQ(terminal.peek_key()->character, 'a');
  pty.type("cd");
  ASSERT_TRUE(pty.slave_readable());
  terminal.flush_keys();
  EXPECT_FALSE(terminal.peek_key().has_value());
  pty.type("z");
  EXPECT_EQ(terminal.take_key().character, 'z');
}

struct WaitCase {
  const char* name;
  void (*wait)(PosixTerminal&);
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class PosixTerminalEndingSignals : public ::testing::TestWithParam<std::tuple<int, WaitCase>> {};

// A signal from outside ends every wait as HostSignal, however long the wait
// would otherwise have been.
TEST_P(PosixTerminalEndingSignals, EndEveryWait) {
  const auto& [number, wait] = GetParam();
  if (!signal_is_default(number)) GTEST_SKIP() << "the signal is not at its default here";
  Pty pty;
  REQUIRE_PTY(pty);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  {
    // The keyboard is the pty, except for the redirected-input wait.
    const bool redirected = std::string_view(wait.name) == "read_input_byte";
    PosixTerminal terminal(
        TerminalStreams{redirected ? input[0] : pty.slave(), pty.slave(), "/dev/null"});
    Watchdog watchdog;
    raise(number);
    try {
      wait.wait(terminal);
      ADD_FAILURE() << "the wait returned";
    } catch (const HostSignal& host_signal) {
      EXPECT_EQ(host_signal.number, number);
    }
    // It stays recorded: the closing steps' waits end by it too.
    EXPECT_THROW(terminal.pause(std::chrono::milliseconds(3000)), HostSignal);
  }
  close(input[0]);
  close(input[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, PosixTerminalEndingSignals,
    ::testing::Combine(
        ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
        ::testing::Values(
            WaitCase{"take_key", [](PosixTerminal& t) { t.take_key(); }},
            WaitCase{"peek_key", [](PosixTerminal& t) { t.peek_key(); }},
            WaitCase{"flush_keys_and_wait", [](PosixTerminal& t) { t.flush_keys_and_wait(); }},
            WaitCase{"pause", [](PosixTerminal& t) { t.pause(std::chrono::milliseconds(10000)); }},
            WaitCase{"read_input_byte", [](PosixTerminal& t) { t.read_input_byte(); }})),
    [](const auto& info) {
      return signal_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

TEST(PosixTerminalHangUp, WaitForAKeyEndsWhenTheTerminalGoesAway) {
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(pty.streams());
  Watchdog watchdog;
  pty.close_master();
  try {
    terminal.take_key();
    ADD_FAILURE() << "a key came from a closed terminal";
  } catch (const HostSignal& host_signal) {
    EXPECT_EQ(host_signal.number, SIGHUP);
  }
  // Every later wait ends at once the same way; nothing blocks.
  EXPECT_THROW(terminal.take_key(), HostSignal);
  EXPECT_THROW(terminal.peek_key(), HostSignal);
}

// An update of the screen, however many presents it takes, reaches the
// terminal in one piece: at the wait for a key that follows it, or with the
// bell's present.
TEST(PosixTerminalOutput, AnUpdateGoesOutWhole) {
  Environment environment("C.UTF-8", "xterm");
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(pty.streams());
  Watchdog watchdog;
  terminal.write_cell(3, 1, 'a');
  terminal.present();
  terminal.write_cell(3, 2, 'b');
  terminal.present();
  EXPECT_EQ(pty.sent(), "") << "written before the wait";
  pty.type("k");
  EXPECT_EQ(terminal.take_key().character, 'k');
  // The wait hides the cursor, which the terminal showed from the start.
  EXPECT_EQ(pty.read_until("\x1b[?25l"), "\x1b[3;1Hab\x1b[?25l");
  terminal.write_cell(3, 3, 'c');
  terminal.present();
  terminal.direct_console_output(7);
  terminal.present();
  EXPECT_EQ(pty.read_until("\a"), "c\a");
}

TEST(PosixTerminalHangUp, OutputToAVanishedTerminalEndsOnceThenIsDropped) {
  Pty pty;
  REQUIRE_PTY(pty);
  PosixTerminal terminal(pty.streams());
  pty.close_master();
  terminal.write_cell(1, 1, 'x');
  try {
    terminal.flush_output();
    ADD_FAILURE() << "output to a closed terminal reported as written";
  } catch (const HostSignal& host_signal) {
    EXPECT_EQ(host_signal.number, SIGHUP);
  }
  // The end sequence still runs to its end.
  terminal.write_cell(1, 2, 'y');
  EXPECT_NO_THROW(terminal.flush_output());
  EXPECT_NO_THROW(terminal.restore());
}

// Standard output is a pipe, the keyboard the terminal: the cells go to the
// controlling terminal at present(), the output bytes into the pipe with the
// bell's present.
TEST(PosixTerminalStreams, RedirectedOutputBesideTheDisplay) {
  Environment environment("C.UTF-8", "xterm");
  Pty pty;
  REQUIRE_PTY(pty);
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  fcntl(output[0], F_SETFL, O_NONBLOCK);
  {
    PosixTerminal terminal(TerminalStreams{pty.slave(), output[1], pty.slave_name().c_str()});
    EXPECT_TRUE(terminal.stream_is_console(StandardStream::input));
    EXPECT_FALSE(terminal.stream_is_console(StandardStream::output));
    terminal.write_output_byte('o');
    terminal.direct_console_output(7);
    char bytes[16];
    EXPECT_EQ(read(output[0], bytes, sizeof bytes), -1) << "written before present()";
    terminal.write_cell(3, 3, 'c');
    terminal.present();
    EXPECT_EQ(pty.read_until("c"), "\x1b[3;3Hc");
    ASSERT_EQ(read(output[0], bytes, sizeof bytes), 2);
    EXPECT_EQ(std::string(bytes, 2), "o\a");
    // The reader gone: the process is to end by SIGPIPE after the closing
    // steps, not die in the middle of a write.
    close(output[0]);
    output[0] = -1;
    terminal.write_output_byte('p');
    try {
      terminal.flush_output();
      ADD_FAILURE() << "output into a closed pipe reported as written";
    } catch (const HostSignal& host_signal) {
      EXPECT_EQ(host_signal.number, SIGPIPE);
    }
    terminal.write_output_byte('q');
    EXPECT_NO_THROW(terminal.flush_output());
  }
  if (output[0] >= 0) close(output[0]);
  close(output[1]);
}

TEST(PosixTerminalStreams, RedirectedInputGivesItsBytesThenItsEnd) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(output, 0);
  {
    PosixTerminal terminal(TerminalStreams{input[0], output, "/dev/null"});
    Watchdog watchdog;
    EXPECT_FALSE(terminal.stream_is_console(StandardStream::input));
    ASSERT_EQ(write(input[1], "a\0\xff", 3), 3);
    close(input[1]);
    EXPECT_EQ(terminal.read_input_byte(), std::optional<std::uint8_t>('a'));
    EXPECT_EQ(terminal.read_input_byte(), std::optional<std::uint8_t>(0));
    EXPECT_EQ(terminal.read_input_byte(), std::optional<std::uint8_t>(255));
    EXPECT_EQ(terminal.read_input_byte(), std::nullopt);
    EXPECT_EQ(terminal.read_input_byte(), std::nullopt);
    // No display: the model still runs and nothing fails.
    terminal.write_cell(1, 1, 'x');
    terminal.scroll_rows(1, 24);
    EXPECT_NO_THROW(terminal.present());
    EXPECT_EQ(terminal.display_mode().width, 80);
    EXPECT_EQ(terminal.display_mode().height, 25);
  }
  close(input[0]);
  close(output);
}

// The line editor waits for the next typed line of the game: a prompt came
// since the last key, and the cursor shows just after it.
auto editor_waits(const std::string& since_typed) {
  return [&since_typed](const TerminalModel& model) {
    return since_typed.find("? ") != std::string::npos && model.cursor_visible() &&
           model.column() == 3 && model.row_text(model.row()).starts_with("?");
  };
}
auto screen_shows(std::string text) {
  return [text = std::move(text)](const TerminalModel& model) {
    return model.screen_text().find(text) != std::string::npos;
  };
}

// The pick that wins this turn, or the one that loses it, from the problem
// and the answers above the input line: a sum ending in 9 wants the true
// sum, any other the wrong answer. Nothing when the turn cannot be lost.
std::optional<char> pick(const TerminalModel& model, bool to_win) {
  int a = 0;
  int b = 0;
  int first = 0;
  int second = 0;
  if (model.row() < 3 ||
      std::sscanf(model.row_text(model.row() - 2).c_str(), " %d + %d =?", &a, &b) != 2 ||
      std::sscanf(model.row_text(model.row() - 1).c_str(), "1= %d 2= %d", &first, &second) != 2) {
    return std::nullopt;
  }
  if (first == second) return to_win ? std::optional<char>('1') : std::nullopt;
  const bool first_is_true = first == a + b;
  const bool wants_true = (a + b) % 10 == 9;
  return (first_is_true == wants_true) == to_win ? '1' : '2';
}

// A whole game typed key by key, each key once the one before has shown:
// the terminal ends up showing exactly the screen model, with every move to
// column 1 done by CR or CR LF where those serve, each scroll by a line feed,
// the cursor's shape sent only when it changes, and the cursor hidden only at
// the key waits outside the line editor.
TEST(PosixTerminalGame, TheTerminalShowsTheModelWithTheShortestMoves) {
  Pty pty;
  REQUIRE_PTY(pty);
  {
    GameAtTheTerminal game(pty, "xterm");
    ASSERT_TRUE(game.started());
    int lines = 0;
    // Starts the next typed line and types it key by key: each printable key
    // echoes as itself alone, without any cursor sequence.
    const auto type_keys = [&](std::string_view keys) {
      ++lines;
      ASSERT_TRUE(game.wait_for(editor_waits(game.since_typed()))) << "line " << lines << "\n"
                                                                   << game.model().screen_text();
      for (const char key : keys) {
        const int column = game.model().column();
        game.type(std::string(1, key));
        ASSERT_TRUE(game.wait_for([&](const TerminalModel& m) { return m.column() > column; }));
        EXPECT_EQ(game.since_typed(), std::string(1, key));
      }
    };

    // Each key wait is met as a player meets it: the cursor hidden once the
    // game waits there.
    const auto hidden = [](const TerminalModel& m) { return !m.cursor_visible(); };
    ASSERT_TRUE(game.wait_for(screen_shows("Press any key to start...")));
    ASSERT_TRUE(game.wait_for(hidden));
    game.type("k");
    ASSERT_NO_FATAL_FAILURE(type_keys("Na"));
    // Insert mode mid-line: only the new shape is sent, and the next line
    // starts in overwrite mode again.
    game.type("\x1b[2~");
    ASSERT_TRUE(game.wait_for([](const TerminalModel& m) { return m.shapes().size() == 2; }));
    EXPECT_EQ(game.since_typed(), "\x1b[1 q");
    game.type("m");
    ASSERT_TRUE(game.wait_for([](const TerminalModel& m) { return m.column() == 6; }));
    EXPECT_EQ(game.since_typed(), "m");
    game.type("\r");
    ASSERT_TRUE(game.wait_for(screen_shows("Ready?(Press anykey.)")));
    ASSERT_TRUE(game.wait_for(hidden));
    game.type("k");
    // Two turns won, then lost as soon as a turn can be lost; the text
    // window scrolls on the way.
    int won = 0;
    for (int turn = 1;; ++turn) {
      ASSERT_LT(turn, 20) << "no turn could be lost";
      ASSERT_TRUE(game.wait_for(editor_waits(game.since_typed()))) << game.model().screen_text();
      std::optional<char> choice = pick(game.model(), won >= 2 ? false : true);
      const bool losing = choice && won >= 2;
      if (!choice) choice = pick(game.model(), true);
      ASSERT_TRUE(choice) << game.model().screen_text();
      ASSERT_NO_FATAL_FAILURE(type_keys(std::string(1, *choice)));
      game.type("\r");
      if (losing) break;
      ++won;
    }
    ASSERT_NO_FATAL_FAILURE(type_keys("n"));
    game.type("\r");
    ASSERT_TRUE(game.wait_for([](const TerminalModel& m) { return m.shapes().size() == 4; }))
        << "the terminal was not given back";
    Watchdog watchdog;
    const GameAtTheTerminal::Report report = game.end();
    EXPECT_EQ(report.status, 0);
    const TerminalModel& model = game.model();
    ASSERT_EQ(report.rows.size(), static_cast<std::size_t>(GameAtTheTerminal::game_rows));
    for (int row = 1; row <= GameAtTheTerminal::game_rows; ++row) {
      EXPECT_EQ(model.row_bytes(row), report.rows[static_cast<std::size_t>(row - 1)])
          << "row " << row;
    }
    EXPECT_NE(model.screen_text().find("Your score is " + std::to_string(won) + "\n"),
              std::string::npos)
        << model.screen_text();
    EXPECT_EQ(model.faults(), std::vector<std::string>{});
    EXPECT_EQ(model.long_moves(), std::vector<std::string>{});
    // Underline for a typed line, the block of insert mode, underline again,
    // then the terminal's own shape given back.
    EXPECT_EQ(model.shapes(), (std::vector<std::string>{"3", "1", "3", "0"}));
    // Shown at the first typed line and again after the rules' key wait;
    // never hidden and shown again around the turns.
    EXPECT_EQ(model.shows(), 2);
    EXPECT_TRUE(model.cursor_visible());
    EXPECT_TRUE(model.whole_screen_scrolls());
    EXPECT_EQ(std::pair(model.row(), model.column()),
              std::pair(report.cursor_row, report.cursor_column));
  }
}

// A stop gives the shell the cursor as it expects it, shown in its own
// shape; on continuing, the game's cursor is as it was: hidden while the
// title waits for a key, and at the line editor shown again in the editor's
// shape, which the give-back had reset.
TEST(PosixTerminalStop, TheCursorAfterAStopAndContinueIsAsBefore) {
  if (!signal_is_default(SIGTSTP)) GTEST_SKIP() << "SIGTSTP is not at its default here";
  Pty pty;
  REQUIRE_PTY(pty);
  GameAtTheTerminal game(pty, "xterm");
  ASSERT_TRUE(game.started());
  const auto cursor_shown = [](const TerminalModel& m) { return m.cursor_visible(); };
  const auto title_redrawn = [](const TerminalModel& m) {
    return !m.cursor_visible() && m.screen_text().find("Press any key") != std::string::npos;
  };

  ASSERT_TRUE(game.wait_for(screen_shows("Press any key to start...")));
  game.settle();
  ASSERT_FALSE(game.model().cursor_visible());
  ASSERT_TRUE(game.stop_and_continue()) << "the game did not stop";
  EXPECT_NE(game.given_back().find("\x1b[?25h"), std::string::npos)
      << "the shell's cursor not shown while stopped";
  ASSERT_TRUE(game.wait_for(title_redrawn));
  game.settle();
  EXPECT_FALSE(game.model().cursor_visible()) << "the title shows a cursor after continuing";
  EXPECT_EQ(game.model().shapes(), std::vector<std::string>{}) << "a shape never shown was sent";

  game.type("k");
  ASSERT_TRUE(game.wait_for(editor_waits(game.since_typed())));
  game.settle();
  const int prompt_row = game.model().row();
  ASSERT_EQ(game.model().shapes(), std::vector<std::string>{"3"});
  ASSERT_TRUE(game.stop_and_continue()) << "the game did not stop";
  EXPECT_NE(game.given_back().find("\x1b[0 q"), std::string::npos)
      << "the shell's cursor shape not given back while stopped";
  ASSERT_TRUE(game.wait_for([](const TerminalModel& m) { return m.shapes().size() == 3; }));
  ASSERT_TRUE(game.wait_for(cursor_shown));
  game.settle();
  EXPECT_EQ(game.model().shapes(), (std::vector<std::string>{"3", "0", "3"}));
  EXPECT_TRUE(game.model().cursor_visible());
  EXPECT_EQ(std::pair(game.model().row(), game.model().column()), std::pair(prompt_row, 3));
}

// A terminal that says it is dumb gets only printable text, CR, LF, BS and
// BEL: the screens as the plain stream of a redirected output, and the name
// echoed as it is typed and edited, over which the finished line is written.
TEST(PosixTerminalDumb, OnlyPlainBytesAndTheLineEchoedAsTyped) {
  Pty pty;
  REQUIRE_PTY(pty);
  GameAtTheTerminal game(pty, "dumb");
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_for(screen_shows("Press any key to start...")));
  game.type("k");
  ASSERT_TRUE(game.wait_for(screen_shows("What's your name please?\n?")));
  const auto typed = [&game](std::string_view keys, std::string line) {
    game.type(keys);
    ASSERT_TRUE(game.wait_for([&line](const TerminalModel& m) {
      return m.row_text(m.row()) == line;
    })) << game.model().screen_text();
  };
  ASSERT_NO_FATAL_FAILURE(typed("Bx", "? Bx"));
  ASSERT_NO_FATAL_FAILURE(typed("\x7f", "? B"));
  ASSERT_NO_FATAL_FAILURE(typed("oo", "? Boo"));
  game.type("\x1b[D");  // Left, then Home and Ctrl-End: the line is "?"
  game.type("\x1b[H");
  ASSERT_TRUE(game.wait_for([](const TerminalModel& m) { return m.column() == 3; }));
  ASSERT_NO_FATAL_FAILURE(typed("\x05", "?"));
  ASSERT_NO_FATAL_FAILURE(typed("Bo", "? Bo"));
  game.type("\r");
  ASSERT_TRUE(game.wait_for(screen_shows("OK, Bo,the rule is very easy.")))
      << game.model().screen_text();
  EXPECT_NE(game.model().screen_text().find("What's your name please?\n? Bo\nOK, Bo,"),
            std::string::npos)
      << game.model().screen_text();
  for (const char c : game.all_sent()) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE((byte >= 0x20 && byte < 0x7f) || byte == '\r' || byte == '\n' || byte == '\b' ||
                byte == '\a')
        << "byte " << int(byte) << " in " << ::testing::PrintToString(game.all_sent());
  }
}

// Both standard streams redirected, with a controlling terminal present: the
// game is played from the input and written to the output, and the terminal
// is neither written to nor changed.
TEST(PosixTerminalStreams, BothRedirectedLeaveTheControllingTerminalAlone) {
  Pty pty;
  REQUIRE_PTY(pty);
  RecordFolder directory;
  ASSERT_TRUE(directory.ok());
  const termios found = modes_of(pty.slave());
  const std::string keys = directory.path() + "/keys";
  const std::string output = directory.path() + "/out";
  std::ofstream(keys, std::ios::binary) << "x\rBo\rx3\r3\r";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A session of its own, whose controlling terminal is the pty: that is
    // the /dev/tty the terminal could open.
    if (setsid() < 0 || ioctl(pty.slave(), TIOCSCTTY, 0) != 0) _exit(3);
    const int input = open(keys.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (input < 0 || out < 0 || chdir(directory.path().c_str()) != 0) _exit(4);
    try {
      PosixTerminal terminal(TerminalStreams{input, out, "/dev/tty"});
      const ProgramExit exit = run_program(terminal);
      _exit(exit.status);
    } catch (...) {
      _exit(5);
    }
  }
  Watchdog watchdog;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(pty.sent(), "");
  EXPECT_TRUE(same_modes(found, modes_of(pty.slave())));
  std::ifstream written(output, std::ios::binary);
  const std::string transcript((std::istreambuf_iterator<char>(written)),
                               std::istreambuf_iterator<char>());
  EXPECT_NE(transcript.find("What's your name please?"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("Input past end of file"), std::string::npos) << transcript;
}

// Standard output a regular file that reaches the file-size limit: the
// write that goes past it fails (the signal it would raise is ignored), and
// the game ends with "Disk full", the report kept for standard error since
// standard output takes nothing more. The file holds the output up to the
// limit.
TEST(PosixTerminalStreams, OutputFilePastTheSizeLimitIsADiskFull) {
  RecordFolder directory;
  ASSERT_TRUE(directory.ok());
  const std::string keys = directory.path() + "/keys";
  const std::string output = directory.path() + "/out";
  {
    std::ofstream typed(keys, std::ios::binary);
    typed << "x\rBo\rx";
    // Picks that are neither 1 nor 2: scolded, and the turn asked again.
    for (int i = 0; i < 2000; ++i) typed << "3\r";
  }
  constexpr rlim_t limit = 4096;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    const int input = open(keys.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const rlimit size{limit, limit};
    if (input < 0 || out < 0 || chdir(directory.path().c_str()) != 0 ||
        setrlimit(RLIMIT_FSIZE, &size) != 0) {
      _exit(3);
    }
    try {
      PosixTerminal terminal(TerminalStreams{input, out, "/dev/null"});
      const ProgramExit exit = run_program(terminal);
      terminal.restore();
      const std::string& text = exit.unwritten_report;
      if (write(report[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        _exit(4);
      }
      _exit(exit.signal == 0 ? exit.status : 128 + exit.signal);
    } catch (...) {
      _exit(5);
    }
  }
  close(report[1]);
  Watchdog watchdog;
  const std::string unwritten = testing::read_to_end(report[0]);
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(unwritten.starts_with("Disk full in module NIVO     at address ")) << unwritten;
  EXPECT_EQ(std::filesystem::file_size(output), limit);
}

class PosixTerminalCrash : public ::testing::TestWithParam<int> {};

// Dies by the same signal, the terminal's modes and cursor given back from
// inside the handler.
TEST_P(PosixTerminalCrash, GivesTheTerminalBackThenDiesByTheSignal) {
  const int number = GetParam();
  if (!signal_is_default(number)) GTEST_SKIP() << "another handler owns this signal here";
  GTEST_FLAG_SET(death_test_style, "fast");
  Pty pty;
  REQUIRE_PTY(pty);
  const termios found = modes_of(pty.slave());
  EXPECT_EXIT(
      {
        PosixTerminal terminal(pty.streams());
        terminal.set_cursor_shape(CursorShape::underline);
        terminal.present();
        raise(number);
      },
      ::testing::KilledBySignal(number), "");
  EXPECT_TRUE(same_modes(found, modes_of(pty.slave())));
  const std::string sent = pty.read_until("\x1b[0 q");
  EXPECT_NE(sent.find("\x1b"
                      "7\x1b[r\x1b"
                      "8\x1b[?25h\x1b[0 q"),
            std::string::npos)
      << sent;
}

INSTANTIATE_TEST_SUITE_P(Signals, PosixTerminalCrash,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL),
                         [](const auto& info) { return signal_name(info.param); });

}  // namespace
}  // namespace ninthwise
