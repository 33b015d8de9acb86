// Whole games driven by arbitrary input: as the bytes of a redirected
// standard input, or as terminal bytes decoded into keys at the keyboard.
// Every run must end by one of the program's own ways out, never by a crash
// or a hang, with the record file still readable.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/program.hpp"
#include "support/test_console.hpp"
#include "terminal/key_decoder.hpp"

namespace {

using ninthwise::BiosKey;
using ninthwise::KeyDecoder;
using ninthwise::testing::ScriptExhausted;
using ninthwise::testing::TestConsole;

std::filesystem::path scratch;

void remove_scratch_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

// The games write their record files in a scratch directory of their own.
void enter_scratch_directory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ninthwise-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
  scratch = pattern;
  std::atexit(remove_scratch_directory);
}

void fresh_record() { std::ofstream("data.nxr", std::ios::binary) << "Noname\r\n 0 \r\n"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool at_keyboard = data[0] & 1;
  const int hundredths = data[0] >> 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  fresh_record();

  TestConsole console(
      TestConsole::Setup{.input_is_console = at_keyboard, .output_is_console = (data[0] & 2) != 0});
  console.set_time({12, 34, 56, hundredths % 100});
  if (at_keyboard) {
    KeyDecoder decoder;
    std::vector<BiosKey> keys;
    decoder.feed(bytes, keys);
    decoder.elapsed(KeyDecoder::sequence_wait, keys);
    for (const BiosKey key : keys) console.press(key);
  } else {
    console.feed_input(bytes);
  }
  try {
    const ninthwise::ProgramExit exit = ninthwise::run_program(console);
    if (exit.status != 0 || exit.signal != 0) std::abort();
  } catch (const ScriptExhausted&) {
    // The keys ran out while the game waited for more: a person still typing.
  }

  // Whatever the game wrote, the next start must read a record from it.
  TestConsole next(TestConsole::Setup{.input_is_console = false, .output_is_console = false});
  ninthwise::run_program(next);
  if (next.output().find("Highscore:") == std::string::npos) std::abort();
  return 0;
}
