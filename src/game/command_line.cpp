// The command line, the usage and the hint for a folder without a record.
#include "game/command_line.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "game/record.hpp"

namespace ninthwise {

namespace {

// Builds the lines the program writes outside the game, as strings that the caller prints.
// answer_command_line refuses an unknown argument, answers with the usage or the version, or
// returns a default answer that lets the game start. The usage and no_record_line both give the cp
// command from copy_command when a fresh record was found, and otherwise tell the player to copy
// it with the manual page's help.
constexpr std::string_view program_name = "ninthwise";

// A path as one word of a shell command, so that a copied command works for
// a template under a folder with blanks or quotes in its name.
std::string shell_word(std::string_view path) {
  const auto plain = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:=@%").find(static_cast<char>(c)) != std::string_view::npos;
  };
  // An empty path goes on to the quoted form and gives '', since an unquoted empty word would
  // vanish from the command.
  if (!path.empty() && std::all_of(path.begin(), path.end(), plain)) return std::string(path);
  std::string word = "'";
  // Nothing can be escaped inside single quotes, so a quote in the path closes the word, adds an
  // escaped quote and opens the word again: it's becomes 'it'\''s'.
  for (const char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// An argument as it is shown back: control bytes as \xHH, so that what a
// caller typed cannot move the cursor or change the terminal's state.
std::string shown_argument(std::string_view argument) {
  std::string shown = "'";
  for (const char c : argument) {
    // Where char is signed, a byte of 0x80 or more would be negative and count as below 0x20; the
    // cast keeps UTF-8 letters as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      // Room for the backslash, the x, two hex digits and the closing zero: byte 27 gives \x1b.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown + "'";
}

std::string copy_command(const std::string& fresh_record) {
  return "cp " + shell_word(fresh_record) + " .";
}

std::string usage(const std::optional<std::string>& fresh_record) {
  std::string text =
      "Usage: ninthwise [--help | --version]\n"
      "A console game of sums for one player. Each turn shows an addition and two\n"
      "answers: when the true sum ends in 9, pick it; otherwise pick the wrong one.\n"
      "\n"
      "The best score and its holder are kept in the record file " +
      std::string(record_file_name) +
      " in the\n"
      "directory the game is started in, which must hold one. To start a record in\n"
      "the current directory, copy the fresh one that came with the game";
  text += fresh_record ? ":\n    " + copy_command(*fresh_record) + "\n"
                       : std::string(",\nnamed in the manual page.\n");
  text +=
      "\n"
      "  --help     show this text and end\n"
      "  --version  show the version and end\n"
      "\n"
      "The manual page: man 6 ninthwise\n";
  return text;
}

}  // namespace

CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments,
                                      const std::optional<std::string>& fresh_record) {
  const auto known = [](std::string_view argument) {
    return argument == "--help" || argument == "--version";
  };
  // The whole list is checked before anything is answered, so --help followed by an unknown
  // argument is refused with status 2.
  const auto unknown = std::find_if_not(arguments.begin(), arguments.end(), known);
  if (unknown != arguments.end()) {
    const std::string refusal = std::string(program_name) + ": unknown argument " +
                                shown_argument(*unknown) + "; see 'ninthwise --help'\n";
    return {.play = false, .status = 2, .output = "", .error = refusal};
  }
  if (arguments.empty()) return {};
  // Only known arguments are left here, and the first decides: --version --help prints the
  // version.
  const std::string output = arguments.front() == "--help"
                                 ? usage(fresh_record)
                                 : std::string(program_name) + " " + NINTHWISE_VERSION + "\n";
  return {.play = false, .status = 0, .output = output, .error = ""};
}

std::string no_record_line(const std::optional<std::string>& fresh_record) {
  std::string line =
      std::string(program_name) + ": no record file " + std::string(record_file_name) + " here; ";
  line += fresh_record ? "to play here: " + copy_command(*fresh_record)
                       : std::string(
                             "to play here, copy the fresh one that came with the game "
                             "(man 6 ninthwise)");
  return line + "\n";
}

// Joins and shortens the path as text, without looking at the disk: /usr/bin/game with
// ../share/fresh gives /usr/share/fresh.
std::string template_beside(std::string_view program, std::string_view template_from_program) {
  return (std::filesystem::path(program).parent_path() / template_from_program)
      .lexically_normal()
      .string();
}

}  // namespace ninthwise
