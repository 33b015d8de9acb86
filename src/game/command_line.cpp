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

// An argument as it is shown back: every byte that is not printable text in
// the caller's locale as \xHH, so that what a caller typed cannot move the
// cursor or change the terminal's state, whether as a C0 control or as a C1
// one (a byte 0x80 to 0x9F, or its UTF-8 form).
std::string shown_argument(std::string_view argument, const PrintableLength& printable) {
  std::string shown = "'";
  while (!argument.empty()) {
    const std::size_t length = std::min(printable(argument), argument.size());
    if (length > 0) {
      shown += argument.substr(0, length);
      argument.remove_prefix(length);
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(argument[0]));
    shown += escaped;
    argument.remove_prefix(1);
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
      "  --         end the options\n"
      "\n"
      "The manual page: man 6 ninthwise\n"
      "Report faults to:\n"
      "  " NINTHWISE_CONTACT "\n";
  return text;
}

std::string version() {
  return std::string(program_name) + " " + NINTHWISE_VERSION +
         "\n" NINTHWISE_COPYRIGHT
         "\n"
         "License MIT: <https://spdx.org/licenses/MIT.html>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace

// The game takes no operands, so an argument after "--" is refused like an
// unknown option.
CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments,
                                      const std::optional<std::string>& fresh_record,
                                      const PrintableLength& printable) {
  std::optional<std::string_view> asked;
  bool options_ended = false;
  for (const std::string_view argument : arguments) {
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && (argument == "--help" || argument == "--version")) {
      if (!asked) asked = argument;
    } else {
      const std::string refusal = std::string(program_name) + ": unknown argument " +
                                  shown_argument(argument, printable) +
                                  "; see 'ninthwise --help'\n";
      return {.play = false, .status = 2, .output = "", .error = refusal};
    }
  }
  if (!asked) return {};
  const std::string output = *asked == "--help" ? usage(fresh_record) : version();
  return {.play = false, .status = 0, .output = output, .error = ""};
}

std::string unwritten_answer_line(std::string_view reason) {
  return std::string(program_name) + ": write error: " + std::string(reason) + "\n";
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
