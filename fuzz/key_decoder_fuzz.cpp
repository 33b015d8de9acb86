// Fuzzes the terminal key decoder: arbitrary bytes in arbitrary chunks with
// pauses between them. It must not crash, must never emit Ctrl-Break, must
// hold a bounded amount of memory, and pauses shorter than the sequence wait
// must not change what the bytes decode to. A string or a mouse report made
// from the input, however its text or values run, must go whole and leave
// only the key after it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.hpp"

namespace {

// The largest single allocation asked for while the decoder runs. Operator
// new has no context to hand this through, hence the harness's own globals.
bool probing = false;
std::size_t largest_request = 0;

// No sequence worth keeping is anywhere near this; an input that grows the
// held bytes with its length soon asks for more.
constexpr std::size_t allocation_bound = 256;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "key decoder: %s\n", what);
    std::abort();
  }
}

// Chunk sizes and pauses come from a small generator seeded by the input's
// first bytes, so one input always replays the same reads.
struct Reads {
  std::uint64_t state;
  std::uint64_t next() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  }
  std::size_t chunk() { return 1 + next() % 12; }
  std::chrono::milliseconds short_pause() {
    return std::chrono::milliseconds(next() % ninthwise::KeyDecoder::sequence_wait.count());
  }
  std::chrono::milliseconds any_pause() { return std::chrono::milliseconds(next() % 120); }
};

using Keys = std::vector<ninthwise::BiosKey>;

void check_keys(const Keys& keys, std::size_t bytes_fed) {
  // Every key takes at least one byte.
  check(keys.size() <= bytes_fed, "more keys than bytes");
  for (const auto& key : keys) check(!(key == ninthwise::ctrl_break_key), "emitted (0, 0)");
}

Keys decode_whole(std::string_view input) {
  ninthwise::KeyDecoder decoder;
  Keys keys;
  keys.reserve(input.size());
  probing = true;
  decoder.feed(input, keys);
  decoder.elapsed(ninthwise::KeyDecoder::sequence_wait, keys);
  probing = false;
  check(!decoder.pending(), "pending after the wait");
  check_keys(keys, input.size());
  return keys;
}

Keys decode_in_chunks(std::string_view input, Reads reads, bool long_pauses) {
  ninthwise::KeyDecoder decoder;
  Keys keys;
  keys.reserve(input.size());
  for (std::size_t at = 0; at < input.size();) {
    std::size_t size = std::min(reads.chunk(), input.size() - at);
    auto pause = long_pauses ? reads.any_pause() : reads.short_pause();
    probing = true;
    decoder.feed(input.substr(at, size), keys);
    decoder.elapsed(pause, keys);
    probing = false;
    if (pause >= ninthwise::KeyDecoder::sequence_wait) {
      check(!decoder.pending(), "pending after the wait");
    }
    at += size;
  }
  decoder.elapsed(ninthwise::KeyDecoder::sequence_wait, keys);
  check(!decoder.pending(), "pending after the wait");
  check_keys(keys, input.size());
  return keys;
}

// What a terminal sends as a string: an introducer, a text without the bytes
// that end or break one (controls, and C2, which starts the 8-bit ST), a
// terminator. The first input byte picks the introducer and terminator.
std::string string_from(std::string_view input) {
  static constexpr std::string_view introducers[] = {
      "\033]", "\033P", "\033_", "\033^", "\033X", "\u009d", "\u0090", "\u009f", "\u009e", "\u0098",
  };
  static constexpr std::string_view terminators[] = {"\033\\", "\a", "\u009c"};
  const auto choice = static_cast<std::uint8_t>(input[0]);
  std::string bytes(introducers[choice % std::size(introducers)]);
  std::size_t text = 0;
  for (char byte : input.substr(1)) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code < 0x20 || code == 0x7F || code == 0xC2) continue;
    if (++text == ninthwise::KeyDecoder::max_string) break;
    bytes += byte;
  }
  bytes += terminators[choice / std::size(introducers) % std::size(terminators)];
  return bytes;
}

// A mouse report in the extended form: three values from 32 to 2047, each a
// UTF-8 character, made from the input's first six bytes.
std::string mouse_report_from(std::string_view input) {
  auto byte = [&](std::size_t at) {
    return at < input.size() ? static_cast<std::uint8_t>(input[at]) : 0u;
  };
  std::string bytes = "\033[M";
  for (std::size_t i = 0; i < 3; ++i) {
    const unsigned value = 32 + (byte(2 * i) << 8 | byte(2 * i + 1)) % 2016;
    if (value < 0x80) {
      bytes += static_cast<char>(value);
    } else {
      bytes += static_cast<char>(0xC0 | value >> 6);
      bytes += static_cast<char>(0x80 | (value & 0x3F));
    }
  }
  return bytes;
}

void check_dropped_whole(const std::string& dropped, Reads reads, const char* what) {
  const std::string bytes = dropped + "x";
  const Keys only_x{{'x', 0}};
  check(decode_whole(bytes) == only_x, what);
  check(decode_in_chunks(bytes, reads, false) == only_x, what);
}

}  // namespace

// Every plain form of new and delete is replaced, so that each pair matches;
// the aligned forms stay the library's own and match among themselves.
namespace {

void* allocate(std::size_t size) noexcept {
  if (probing && size > largest_request) largest_request = size;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_or_throw(std::size_t size) {
  if (void* memory = allocate(size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reads reads{0x9E3779B97F4A7C15u};
  std::size_t seed_bytes = std::min<std::size_t>(size, 4);
  for (std::size_t i = 0; i < seed_bytes; ++i) reads.state = reads.state * 131 + data[i];
  std::string_view input(reinterpret_cast<const char*>(data) + seed_bytes, size - seed_bytes);

  largest_request = 0;
  Keys whole = decode_whole(input);
  Keys chunked = decode_in_chunks(input, reads, false);
  check(whole == chunked, "short pauses between reads changed the keys");
  decode_in_chunks(input, reads, true);
  if (!input.empty()) {
    check_dropped_whole(string_from(input), reads, "a string's text became keys");
    check_dropped_whole(mouse_report_from(input), reads, "a mouse report became keys");
  }
  check(largest_request <= allocation_bound, "the decoder's memory grows with its input");
  return 0;
}
