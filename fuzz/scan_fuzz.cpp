// Arbitrary bytes read by the text-item rule and the number grammar, from an
// arbitrary start and then item after item as a list of items is read. Any
// broken promise about the read position or the value aborts the run.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "errors/run_time_error.hpp"
#include "forms/scan.hpp"

namespace {

using ninthwise::Number;
using ninthwise::RunTimeError;
using ninthwise::Text;

constexpr bool is_gap(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void require(bool condition) {
  if (!condition) std::abort();
}

// After an item the position lies between the start (or the end of the line,
// for a start past it) and the end, and never on a gap.
void check_position(std::string_view line, std::size_t start, std::size_t position) {
  require(position <= line.size());
  require(position >= std::min(start, line.size()));
  require(position == line.size() || !is_gap(line[position]));
}

// Returns where the number ended, or nothing was read when it raised.
bool number_at(std::string_view line, std::size_t& position) {
  const std::size_t start = position;
  try {
    const Number value = ninthwise::scan_number(line, position);
    require(std::isfinite(value));
    require(std::bit_cast<std::uint32_t>(value) != 0x80000000u);  // never -0
    check_position(line, start, position);
    return true;
  } catch (const RunTimeError& error) {
    require(error.number == ninthwise::overflow || error.number == ninthwise::type_mismatch);
    position = start;
    return false;
  }
}

void text_at(std::string_view line, std::size_t& position) {
  const std::size_t start = std::min(position, line.size());
  const Text text = ninthwise::scan_text_item(line, position);
  check_position(line, start, position);
  // The text is a piece of what was read, never more.
  const std::string_view read = line.substr(start, position - start);
  require(text.size() <= read.size());
  require(read.find(text) != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view line(reinterpret_cast<const char*>(data) + 1, size - 1);

  // One start anywhere, the end and one past it included.
  std::size_t position = choice % (line.size() + 2);
  number_at(line, position);
  position = choice % (line.size() + 2);
  text_at(line, position);

  // Items one after another, each kind chosen by a bit of the first byte, with
  // the commas between them skipped; a stuck position moves on by one so that
  // every part of the line gets read. An error drops the rest of the line, as
  // the line input does.
  position = 0;
  for (unsigned item = 0; position < line.size(); ++item) {
    const std::size_t before = position;
    if ((choice >> (item % 8)) & 1) {
      if (!number_at(line, position)) break;
    } else {
      text_at(line, position);
    }
    if (position < line.size() && (line[position] == ',' || position == before)) ++position;
  }
  return 0;
}
