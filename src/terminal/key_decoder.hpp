// Turns the bytes a terminal sends for its keys into keys of the PC keyboard.
// It does no I/O: it is fed bytes and the quiet time since the last byte.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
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

  // The most bytes of a string (a terminal's answer: a colour, a status, a
  // title) that are dropped: far more than any answer holds, yet a string
  // that never ends, fed without a pause, leaves the keys after it alone.
  // The wait above ends a string too, as a pause means its end was lost.
  static constexpr std::size_t max_string = 4096;

  // Feed bytes as they were read; every key they complete is appended.
  void feed(std::string_view bytes, std::vector<BiosKey>& keys);

  // Nothing has arrived for this long since the last byte: once it reaches
  // sequence_wait, an unfinished sequence is resolved and its keys appended.
  void elapsed(std::chrono::milliseconds quiet, std::vector<BiosKey>& keys);

  // True while the bytes fed end inside an unfinished sequence or string.
  bool pending() const { return !held_.empty() || string_.has_value(); }

 private:
  // No sequence this decoder knows comes near this length; a longer one is
  // dropped anyway, so its middle need not be kept.
  static constexpr std::size_t max_held = 32;

  // A string a terminal sends (OSC, DCS, APC, PM or SOS), read to its end:
  // its bytes are dropped as they come, never held.
  struct OpenString {
    enum class Step {
      inside,               // the byte is part of the string
      ended,                // the string is over, the byte with it
      broken,               // the string is over; the byte is decoded afresh
      broken_after_escape,  // the string is over; ESC and the byte are decoded afresh
    };
    Step take(std::uint8_t byte);

    std::size_t length = 0;     // bytes taken so far
    bool after_escape = false;  // an ESC came, which with '\\' ends the string
    bool after_c2 = false;      // a C2 came, which with 9C ends the string
  };

  // Turns the held bytes into keys as far as they go; once expired, nothing
  // more is coming and every byte held is resolved.
  void resolve(bool expired, std::vector<BiosKey>& keys);

  // Passes the byte at the front of the held ones to the open string.
  void take_string_byte();

  std::string held_;                  // bytes of the unfinished sequence, if any
  std::optional<OpenString> string_;  // the string being read, if any
};

}  // namespace ninthwise
