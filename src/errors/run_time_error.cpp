// Raising the three ways out; the top of the program catches them.
#include "errors/run_time_error.hpp"

#include <string_view>

namespace ninthwise {

namespace {

// A stable segment for a source file: its folder and name hashed, so that the
// report's location does not depend on where the program was built or on the
// path by which the compiler was given the file.
std::uint16_t segment_of(std::string_view file) {
  const auto last_slash = file.find_last_of('/');
  if (last_slash != std::string_view::npos && last_slash > 0) {
    const auto folder_slash = file.find_last_of('/', last_slash - 1);
    if (folder_slash != std::string_view::npos) file.remove_prefix(folder_slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  for (const char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

void place_at(RunTimeError& error, CallSite site) {
  error.segment = segment_of(site.file);
  error.offset = static_cast<std::uint16_t>(site.line);
}

}  // namespace

void raise_error(ErrorNumber number, CallSite site) {
  RunTimeError error{number, 0, 0};
  place_at(error, site);
  throw error;
}

void reraise_at(RunTimeError& error, CallSite site) {
  place_at(error, site);
  throw;
}

void end_program() { throw NormalEnd{}; }

void stop_on_break() { throw BreakKey{}; }

}  // namespace ninthwise
