// Raising the three ways out; the top of the program catches them.
#include "errors/run_time_error.hpp"

#include <string_view>

namespace ninthwise {

namespace {

// A stable segment for a source file: its base name hashed, so that the
// report's location does not depend on where the program was built.
std::uint16_t segment_of(std::string_view file) {
  const auto slash = file.find_last_of('/');
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (const char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

void raise_error(std::uint8_t number, const char* file, unsigned line) {
  throw RunTimeError{number, segment_of(file), static_cast<std::uint16_t>(line)};
}

void end_program() { throw NormalEnd{}; }

void stop_on_break() { throw BreakKey{}; }

}  // namespace ninthwise
