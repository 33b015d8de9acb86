// Turns the bytes a terminal sends for its keys into keys of the PC keyboard.
// It does no I/O: it is fed bytes and the quiet time since the last byte.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/bios_key.hpp"

namespace ninthwise {

class KeyDecoder {
 public:
  // How long an unfinished sequence waits for its next byte before the bytes
  // held so far are resolved (a lone Esc is then the Esc key).
  static constexpr std::chrono::milliseconds sequence_wait{50};

  // Feed bytes as they were read; every key they complete is appended.
  void feed(std::string_view bytes, std::vector<BiosKey>& keys);

  // Nothing has arrived for this long since the last byte: once it reaches
  // sequence_wait, an unfinished sequence is resolved and its keys appended.
  void elapsed(std::chrono::milliseconds quiet, std::vector<BiosKey>& keys);

  // True while the bytes fed end inside an unfinished sequence.
  bool pending() const { return !held_.empty(); }

 private:
  // No sequence this decoder knows comes near this length; a longer one is
  // dropped anyway, so its middle need not be kept.
  static constexpr std::size_t max_held = 32;

  // Turns the held bytes into keys as far as they go; once expired, nothing
  // more is coming and every byte held is resolved.
  void resolve(bool expired, std::vector<BiosKey>& keys);

  std::string held_;  // bytes of the unfinished sequence, if any
};

}  // namespace ninthwise
