// The program's command line and the lines it writes outside the game: the
// usage, the version, a refused argument, and the hint after a start in a
// folder without a record. Nothing here touches the terminal or a file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ninthwise {

// What the arguments ask for: the game, or an answer in its place.
struct CommandLineAnswer {
  bool play = true;
  int status = 0;
  std::string output;  // for standard output
  std::string error;   // for standard error
};

// How many bytes at the front of a text make one character that the
// caller's locale prints as text; 0 where the first byte starts none.
using PrintableLength = std::function<std::size_t(std::string_view)>;

// The arguments after the program's name; fresh_record is the template that
// came with the program, when one was found; printable tells which of an
// argument's bytes may be shown back as they are.
CommandLineAnswer answer_command_line(std::span<const std::string_view> arguments,
                                      const std::optional<std::string>& fresh_record,
                                      const PrintableLength& printable);

// The line for standard error when an answer could not be written to
// standard output, with the system's reason.
std::string unwritten_answer_line(std::string_view reason);

// The line for standard error after the game ended for want of a record in
// the current folder, naming the template to copy when there is one.
std::string no_record_line(const std::optional<std::string>& fresh_record);

// The template's path from the program's own absolute path and the path
// from the program's folder to the template.
std::string template_beside(std::string_view program, std::string_view template_from_program);

}  // namespace ninthwise
