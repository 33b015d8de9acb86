// Reading ahead and the end mark.
#include "files/byte_reader.hpp"

#include <algorithm>

namespace ninthwise {

// Delivers a source's bytes singly through a borrowed buffer, refilling it when used up, until an
// empty block or the end mark stops delivery for good.
std::optional<std::uint8_t> ByteReader::next_byte() {
  if (!more_data_) return std::nullopt;
  if (position_ == fill_) {
    const std::size_t count = source_.read_block(buffer_);
    if (count == 0) {
      more_data_ = false;
      return std::nullopt;
    }
    fill_ = count;
    position_ = 0;
  }
  const auto byte = static_cast<std::uint8_t>(buffer_[position_]);
  if (byte == end_mark) {
    more_data_ = false;
    return std::nullopt;
  }
  ++position_;
  return byte;
}

std::size_t TextBlockSource::read_block(std::span<char> into) {
  const std::size_t count = std::min(into.size(), bytes_.size());
  std::copy_n(bytes_.begin(), count, into.begin());
  // Later calls continue after the copied bytes; an exhausted text answers 0.
  bytes_.remove_prefix(count);
  return count;
}

}  // namespace ninthwise
