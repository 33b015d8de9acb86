// The bytes of a file as a reader sees them: read ahead block by block, ended
// for good by the file's end or by the first byte 26, one byte given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ninthwise {

// Where the blocks come from: a file, or bytes in memory.
class BlockSource {
 public:
  // Up to into.size() bytes; 0 only at the end.
  virtual std::size_t read_block(std::span<char> into) = 0;

 protected:
  ~BlockSource() = default;
};

// The end mark: nothing at or after it is ever delivered.
constexpr std::uint8_t end_mark = 26;

class ByteReader {
 public:
  ByteReader(BlockSource& source, std::span<char> buffer) : source_(source), buffer_(buffer) {}

  // The next byte, or nothing at the end of the data.
  std::optional<std::uint8_t> next_byte();
  // Steps back onto the byte last delivered.
  void give_back() { --position_; }

 private:
  BlockSource& source_;
  std::span<char> buffer_;
  std::size_t fill_ = 0;
  std::size_t position_ = 0;
  bool more_data_ = true;
};

// Bytes in memory as a block source; each block at most one buffer long.
class TextBlockSource final : public BlockSource {
 public:
  explicit TextBlockSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read_block(std::span<char> into) override;

 private:
  std::string_view bytes_;
};

}  // namespace ninthwise
