// The game's opening as a redirected run writes it, and the rows that a
// transcript fills on the screen, so that the tests of whole games state the
// title and the rules once.
#pragma once

#include <string>
#include <string_view>

namespace ninthwise::testing {

// The rules as the game prints them, one item of 165 characters.
inline constexpr std::string_view rules_text =
    "You will see some ADD problems. If it equals to 9,19,29..., choose the right answer. Or "
    "you should choose the WRONG answer.Enter the number and then ENTER to choose.";

// The title with the record, the name question answered with the name, the
// greeting and the rules, up to "GO!" and the blank line after it: every line
// with its CR LF, and the bell that rings before "GO!".
std::string opening_transcript(std::string_view holder, int record_score, std::string_view name);

// What a transcript of printable lines, bells and CR LF line ends shows on a
// cleared screen of this width, in the form of TestConsole::screen_text: each
// line cut into rows at the right edge, each row cut of its trailing blanks
// and ended with '\n', the bells gone.
std::string screen_of(std::string_view transcript, int width = 80);

// opening.transcript beside this file: the opening for the record "Noname"
// with 0 and the name "Ann", byte for byte, for the tests in the shell.
// Throws when the file cannot be read.
std::string opening_transcript_file();

}  // namespace ninthwise::testing
