// Arbitrary bytes as a record file: the field readers end every read in a
// value or a run-time error, never in a crash or a hang, and what a text field
// gives never holds a byte the data cannot carry. Arbitrary names: the form
// a name is stored in reads back as the name it promises, with the score.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "errors/run_time_error.hpp"
#include "files/byte_reader.hpp"
#include "files/field_reader.hpp"
#include "game/record.hpp"

namespace {

using namespace ninthwise;

// Fields until the data ends; each read takes at least one byte or raises.
void read_fields(const std::string& bytes, std::size_t buffer_size) {
  TextBlockSource source(bytes);
  std::vector<char> buffer(buffer_size);
  ByteReader reader(source, buffer);
  try {
    for (bool text = true;; text = !text) {
      if (text) {
        const Text field = read_text_field(reader);
        if (field.find('\0') != Text::npos || field.find('\x1a') != Text::npos) __builtin_trap();
      } else {
        read_number_field(reader);
      }
    }
  } catch (const RunTimeError&) {
  }
}

void store_name(const std::string& name) {
  const StoredName stored = stored_name_form(name);
  const std::string record = stored.line + "\r\n 5 \r\n";
  TextBlockSource source(record);
  char buffer[512];
  ByteReader reader(source, buffer);
  if (read_text_field(reader) != stored.reads_as) __builtin_trap();
  if (read_number_field(reader) != 5) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The first byte picks what to do: small buffers move the refills around.
  if (data[0] & 0x80) {
    store_name(rest);
  } else {
    read_fields(rest, 1 + (data[0] & 0x3f) * 8);
  }
  return 0;
}
