// The game's opening and the screen rows of a transcript.
#include "support/transcript.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ninthwise::testing {

namespace {

constexpr std::string_view line_end = "\r\n";

}  // namespace

std::string opening_transcript(std::string_view holder, int record_score, std::string_view name) {
  const std::string lines[] = {
      "       ========Ninthwise v1.2========",
      "                     A game of ninth sums",
      "",
      // The score in its display form, " 5 ", then " by ".
      "               Highscore: " + std::to_string(record_score) + "  by " + std::string(holder),
      "",
      "Press any key to start...",
      "What's your name please?",
      "? " + std::string(name),
      "OK, " + std::string(name) + ",the rule is very easy.",
      "",
      std::string(rules_text),
      "",
      "Ready?(Press anykey.)",
      "\a",
      "GO!",
      "",
  };
  std::string transcript;
  for (const std::string& line : lines) transcript += line + std::string(line_end);
  return transcript;
}

std::string screen_of(std::string_view transcript, int width) {
  const auto row_width = static_cast<std::size_t>(width);
  std::string screen;
  const auto add_row = [&screen](std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    screen += row + "\n";
  };
  while (!transcript.empty()) {
    const std::size_t end = transcript.find(line_end);
    std::string line(transcript.substr(0, end));
    transcript.remove_prefix(end == std::string_view::npos ? transcript.size()
                                                           : end + line_end.size());
    std::erase(line, '\a');
    // A line that fills the last column takes no extra row: its line end
    // only moves down.
    if (line.empty()) add_row({});
    for (std::size_t from = 0; from < line.size(); from += row_width) {
      add_row(line.substr(from, row_width));
    }
  }
  return screen;
}

std::string opening_transcript_file() {
  const std::filesystem::path path =
      std::filesystem::path(NINTHWISE_TEST_SUPPORT_DIR) / "opening.transcript";
  std::ifstream file(path, std::ios::binary);
  // An empty text in place of a file that is not there would pass for a
  // transcript that lost its lines.
  if (!file) throw std::runtime_error("cannot open the test data " + path.string());
  std::string text{std::istreambuf_iterator<char>(file), {}};
  if (file.bad()) throw std::runtime_error("cannot read the test data " + path.string());
  return text;
}

}  // namespace ninthwise::testing
