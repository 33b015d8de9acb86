// The command line's answers, the usage and the hint for a directory without
// a record.
#include "game/command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ninthwise {
namespace {

// Checks the command line's functions by calling them directly and comparing the values they
// return. answer_for hands an argument list to answer_command_line with a template path and a
// small fixed locale, and tables of cases then compare whether to play, the exit status, the
// output and the error text. The other tests work the same way on the line for a failed write, the
// line for a missing record and the path of the template. Most share this one path, so their
// expected texts must change with it.
const std::optional<std::string> installed = "/usr/share/ninthwise/data.nxr";

// A locale's printable text, as the host reads it: here the printable ASCII
// characters and the UTF-8 e acute, and nothing else.
std::size_t printable_in_test_locale(std::string_view text) {
  // The result is how many bytes the first printable character takes, or 0 if there is none. The
  // pair has to be tested as a whole: a lone \xc3 falls through to the next line and gives 0, so
  // it is shown as an escape.
  if (text.starts_with("\xc3\xa9")) return 2;
  // The test for empty text guards text[0]. Bytes from 0x80 up fail one of the two bounds whether
  // char is signed or not, and DEL fails the strict upper one.
  return !text.empty() && text[0] >= 0x20 && text[0] < 0x7f ? 1 : 0;
}

// Binds the default to the installed path, so a test names a template only when it matters. The
// span merely views the caller's vector, which has to live until the call returns.
CommandLineAnswer answer_for(std::span<const std::string_view> arguments,
                             const std::optional<std::string>& fresh_record = installed) {
  return answer_command_line(arguments, fresh_record, printable_in_test_locale);
}

// A case has one of three shapes: play with both texts empty, status 0 with output only, or status
// 2 with an error only.
struct ArgumentsCase {
  std::vector<std::string_view> arguments;
  bool play;
  int status;
  std::string output_start;  // the whole output when it is short
  std::string error;
};

// The whole list is judged before anything is answered. With --version, -- and x, the version is
// not printed, because x after the end of the options is refused with status 2.
TEST(CommandLineTest, EachArgumentListGetsItsAnswer) {
  // Some literals are split because a hex escape takes every hex digit that follows: "\x9b2J" in
  // one piece would read 9b2 as a single escape. The expected texts hold a real backslash and need
  // no split.
  const ArgumentsCase cases[] = {
      {{}, true, 0, "", ""},
      {{"--help"}, false, 0, "Usage: ninthwise [--help | --version]\n", ""},
      {{"--version"}, false, 0, "ninthwise 1.2\n", ""},
      // The first that is asked for is answered.
      {{"--version", "--help"}, false, 0, "ninthwise 1.2\n", ""},
      {{"--help", "--version"}, false, 0, "Usage: ", ""},
      // Anything unknown is refused wherever it stands, before any answer.
      {{"-h"}, false, 2, "", "ninthwise: unknown argument '-h'; see 'ninthwise --help'\n"},
      {{"--help", "extra"},
       false,
       2,
       "",
       "ninthwise: unknown argument 'extra'; see 'ninthwise --help'\n"},
      {{"--he", "--help"},
       false,
       2,
       "",
       "ninthwise: unknown argument '--he'; see 'ninthwise --help'\n"},
      {{""}, false, 2, "", "ninthwise: unknown argument ''; see 'ninthwise --help'\n"},
      // "--" ends the options; the game takes no operands after it.
      {{"--"}, true, 0, "", ""},
      {{"--help", "--"}, false, 0, "Usage: ", ""},
      {{"--", "--help"},
       false,
       2,
       "",
       "ninthwise: unknown argument '--help'; see 'ninthwise --help'\n"},
      {{"--", "--"}, false, 2, "", "ninthwise: unknown argument '--'; see 'ninthwise --help'\n"},
      {{"--version", "--", "x"},
       false,
       2,
       "",
       "ninthwise: unknown argument 'x'; see 'ninthwise --help'\n"},
      // What a caller passes is shown back without its control bytes acting
      // on the terminal: C0 and DEL, and the C1 controls as bytes of their
      // own and in their UTF-8 form; the locale's printable text stays.
      {{"\x1b[2J\n\x7f"},
       false,
       2,
       "",
       "ninthwise: unknown argument '\\x1b[2J\\x0a\\x7f'; see 'ninthwise --help'\n"},
      {{"\x9b"
        "2J\x9d"
        "0;t\x07"},
       false,
       2,
       "",
       "ninthwise: unknown argument '\\x9b2J\\x9d0;t\\x07'; see 'ninthwise --help'\n"},
      {{"Zo\xc3\xa9\xc2\x9b"
        "2J\xc3"},
       false,
       2,
       "",
       "ninthwise: unknown argument 'Zo\xc3\xa9\\xc2\\x9b2J\\xc3'; see 'ninthwise --help'\n"},
  };
  for (const ArgumentsCase& c : cases) {
    // All cases fail on the same lines below, so the trace tells which argument list was at fault.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLineAnswer answer = answer_for(c.arguments);
    EXPECT_EQ(answer.play, c.play);
    EXPECT_EQ(answer.status, c.status);
    // Only the start is compared, so a long usage text can be checked by its first words. An
    // output shorter than that start fails here without an exception, since substr stops at the
    // end.
    EXPECT_EQ(answer.output.substr(0, c.output_start.size()), c.output_start);
    // An empty start matches any output above, so this is what catches output where none is
    // expected.
    EXPECT_EQ(answer.output.empty(), c.output_start.empty());
    EXPECT_EQ(answer.error, c.error);
  }
}

TEST(CommandLineTest, TheUsageSaysWhereTheRecordLivesHowToStartOneAndWhereTheManualIs) {
  const std::vector<std::string_view> help = {"--help"};
  // With a template path the usage gives a command to copy. Without one it must send the reader to
  // the manual page.
  struct {
    std::optional<std::string> fresh_record;
    std::string how_to_start;
  } cases[] = {
      {installed,
       "copy the fresh one that came with the game:\n"
       "    cp /usr/share/ninthwise/data.nxr .\n"},
      {std::nullopt, "copy the fresh one that came with the game,\nnamed in the manual page.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fresh_record.value_or("no template"));
    const std::string usage = answer_for(help, c.fresh_record).output;
    EXPECT_NE(usage.find("record file data.nxr in the\ndirectory the game is started in"),
              std::string::npos)
        << usage;
    EXPECT_NE(usage.find(c.how_to_start), std::string::npos) << usage;
    EXPECT_NE(usage.find("man 6 ninthwise"), std::string::npos) << usage;
    EXPECT_NE(usage.find("  --version"), std::string::npos) << usage;
    // It ends with where to report a fault: a name and an address.
    const std::string end = usage.substr(usage.rfind("\nReport faults to:\n") + 1);
    // The +1 steps over the newline before the heading. If the heading is missing, rfind gives
    // npos, the sum wraps to 0 and the whole usage is taken, which then fails this check.
    EXPECT_TRUE(end.starts_with("Report faults to:\n  Ninthwise maintainers <")) << end;
    EXPECT_TRUE(end.ends_with(">\n")) << end;
    // Two newlines mean the heading and one address line, with nothing after them.
    EXPECT_EQ(std::count(end.begin(), end.end(), '\n'), 2) << end;
    EXPECT_NE(end.find('@'), std::string::npos) << end;
    std::istringstream lines(usage);
    // The newline is not counted, so a line fits a terminal of 80 columns with one to spare.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  }
}

// The copyright line and the licence lines of a GNU program's version.
TEST(CommandLineTest, TheVersionStatesTheCopyrightTheLicenceAndNoWarranty) {
  const std::vector<std::string_view> version = {"--version"};
  const std::string output = answer_for(version).output;
  std::istringstream lines(output);
  std::vector<std::string> line;
  for (std::string one; std::getline(lines, one);) line.push_back(one);
  // This has to stop the test, since the checks below index up to line[4]. The newline at the very
  // end adds no sixth line.
  ASSERT_EQ(line.size(), 5u) << output;
  EXPECT_EQ(line[0], "ninthwise 1.2");
  // Only the century is fixed, so a new year in the notice does not break the test.
  EXPECT_TRUE(line[1].starts_with("Copyright (C) 20")) << line[1];
  EXPECT_TRUE(line[1].ends_with(" Ninthwise maintainers")) << line[1];
  EXPECT_EQ(line[2], "License MIT: <https://spdx.org/licenses/MIT.html>");
  EXPECT_EQ(line[3], "This is free software: you are free to change and redistribute it.");
  EXPECT_EQ(line[4], "There is NO WARRANTY, to the extent permitted by law.");
}

TEST(CommandLineTest, AnAnswerNotWrittenSaysWhy) {
  EXPECT_EQ(unwritten_answer_line("No space left on device"),
            "ninthwise: write error: No space left on device\n");
}

TEST(CommandLineTest, TheNoRecordLineIsACommandToCopyThatWorksAsTyped) {
  // The paths cover what a shell would change. A blank or a dollar sign puts the path in single
  // quotes, a plain path stays bare, and an apostrophe closes the quotes, stands escaped and opens
  // them again: ann'\''s.
  const struct {
    std::optional<std::string> fresh_record;
    std::string line;
  } cases[] = {
      {installed,
       "ninthwise: no record file data.nxr here; to play here: cp "
       "/usr/share/ninthwise/data.nxr .\n"},
      {"/home/ann/my games/share/ninthwise/data.nxr",
       "ninthwise: no record file data.nxr here; to play here: cp "
       "'/home/ann/my games/share/ninthwise/data.nxr' .\n"},
      {"/srv/ann's/data.nxr",
       "ninthwise: no record file data.nxr here; to play here: cp '/srv/ann'\\''s/data.nxr' .\n"},
      {"/opt/$HOME/data.nxr",
       "ninthwise: no record file data.nxr here; to play here: cp '/opt/$HOME/data.nxr' .\n"},
      {std::nullopt,
       "ninthwise: no record file data.nxr here; to play here, copy the fresh one that came "
       "with the game (man 6 ninthwise)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(no_record_line(c.fresh_record), c.line);
}

TEST(CommandLineTest, TheTemplateIsFoundFromTheProgramsOwnPlace) {
  // The relative path starts from the program's folder, and each .. takes one folder off. From
  // /usr/games/ninthwise, the name goes first, then games, which leaves
  // /usr/share/ninthwise/data.nxr. A staged or moved tree therefore finds its own template, not
  // the system's.
  const struct {
    std::string_view program;
    std::string_view template_from_program;
    std::string template_path;
  } cases[] = {
      {"/usr/games/ninthwise", "../share/ninthwise/data.nxr", "/usr/share/ninthwise/data.nxr"},
      {"/stage/usr/local/games/ninthwise", "../share/ninthwise/data.nxr",
       "/stage/usr/local/share/ninthwise/data.nxr"},
      {"/home/ann/nw/build/src/ninthwise", "../share/ninthwise/data.nxr",
       "/home/ann/nw/build/share/ninthwise/data.nxr"},
      {"/opt/nw/bin/ninthwise", "../lib/ninthwise/data.nxr", "/opt/nw/lib/ninthwise/data.nxr"},
      {"/usr/games/ninthwise", "data.nxr", "/usr/games/data.nxr"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(template_beside(c.program, c.template_from_program), c.template_path);
  }
}

}  // namespace
}  // namespace ninthwise
