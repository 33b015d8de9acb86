// One open file channel: its mode, its file, its 512-byte buffer and, for a
// channel that replaces a file, the new file that takes the old one's place.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/print.hpp"
#include "files/byte_reader.hpp"
#include "files/host_errors.hpp"
#include "files/host_file.hpp"
#include "types/text.hpp"

namespace ninthwise {

enum class ChannelMode { reading, writing, appending };

constexpr std::size_t channel_buffer_size = 512;

// A new file beside the one it is to replace, and the lock on their
// directory that keeps every other replacement of that file waiting until
// this one is done (not open where the file system has no locks).
struct Replacement {
  std::string new_path;
  std::string target_path;
  FileHandle directory_lock;
};

class FileChannel final : public PrintChannel, private BlockSource {
 public:
  // Raises 7 when there is no memory for the buffer.
  FileChannel(FileHandle file, ChannelMode mode, Text full_name, std::size_t buffer_size,
              std::optional<Replacement> replacement = std::nullopt);
  // A replacement channel dropped before it is committed takes its new file
  // with it: the old file stays as it was.
  ~FileChannel();
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  ChannelMode mode() const { return mode_; }
  const Text& full_name() const { return full_name_; }
  bool is_replacement() const { return replacement_.has_value(); }
  bool holds_replacement_lock() const {
    return replacement_ && replacement_->directory_lock.is_open();
  }
  // False once a failure has given the file up.
  bool is_open() const { return file_.is_open(); }
  ByteReader& reader() { return reader_; }

  // A file line is never broken; its line end is CR LF.
  void print_item(std::string_view bytes, bool line_end) override;

  // Writes out, then closes. A failure gives the file up and raises.
  void close();
  // Writes out, flushes to the disk, closes and renames the new file over
  // the old one, then flushes the directory. A failure raises; before the
  // rename the old file stays untouched.
  void commit_replacement();

 private:
  std::size_t read_block(std::span<char> into) override;
  void store(char byte);
  void write_out();
  [[noreturn]] void fail(FileStep step, int host_error);
  void give_up();

  FileHandle file_;
  ChannelMode mode_;
  Text full_name_;
  std::size_t buffer_size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t waiting_ = 0;  // bytes in the buffer not yet written out
  bool cut_pending_;
  std::optional<Replacement> replacement_;
  ByteReader reader_;
};

}  // namespace ninthwise
