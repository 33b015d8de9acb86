// One open file channel: its mode, its file, its 512-byte buffer and, for a
// channel that replaces a file, the new file that takes the old one's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/print.hpp"
#include "files/byte_reader.hpp"
#include "files/host_errors.hpp"
#include "files/host_file.hpp"
#include "types/number.hpp"
#include "types/text.hpp"

namespace ninthwise {

enum class ChannelMode { reading, writing, appending };

constexpr std::size_t channel_buffer_size = 512;

// What a channel that replaces a file holds besides its own file.
struct Replacement {
  FileHandle folder;  // the folder that holds the file replaced
  std::string name;   // the file's name in it
  // The new file beside it, which takes the file's name; empty where the
  // file is rewritten in place, through the channel's own file.
  std::string new_name;
  // The replaced file opened for reading and writing and, where the lock
  // could be had, locked: every other save of it waits until this one is
  // done. Not open where the file was missing.
  FileHandle record;
  // The file was missing: the new file takes its name only while nothing
  // else has taken it meanwhile.
  bool afresh = false;
  // The lock is held: no other save runs until this one is done.
  bool locked = false;
};

// How good the record that a file holds is, read from the file's start; one
// whose rank is nothing is no record.
using RecordRank = std::function<std::optional<Number>(ByteReader&)>;

// Channels read at most this much of a file: the data ends there, so that a
// file of any size costs a reader the same short time.
constexpr std::int64_t longest_channel_read = 16 * 1024 * 1024;

class FileChannel final : public PrintChannel, private BlockSource {
 public:
  // Raises out_of_memory when there is no memory for the buffer.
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
  // The replaced file as opened for reading, or -1 where it was missing.
  int replaced_descriptor() const { return replacement_ ? replacement_->record.descriptor() : -1; }
  // False once a failure has given the file up.
  bool is_open() const { return file_.is_open(); }
  ByteReader& reader() { return reader_; }

  // A file line is never broken; its line end is CR LF.
  void print_item(std::string_view bytes, bool line_end) override;

  // Writes out, then closes. A failure gives the file up and raises.
  void close();
  // Writes out, flushes to the disk and renames the new file over the old
  // one, then flushes the directory. Where the rename is refused but the old
  // file may be written, it is rewritten in place from the new one: the new
  // bytes first, the cut after them, then the flush, so that the file holds
  // the old content or the new at every moment. A failure raises; before the
  // rename the old file stays untouched. Answers false, with nothing
  // changed, when the file was missing and another has taken its name since.
  // Without the lock, the new file changes places with the file instead of
  // replacing it, and a displaced file that ranks higher than the new one
  // goes back (see exchange_into_place).
  bool commit_replacement(const RecordRank& rank, Number new_rank);

 private:
  std::size_t read_block(std::span<char> into) override;
  void store(char byte);
  void write_out();
  void copy_into_place();
  int exchange_into_place(const RecordRank& rank, Number placed_rank);
  void rewrite_in_place(FileHandle& place, std::string_view content);
  [[noreturn]] void fail(FileStep step, int host_error);
  void give_up();

  FileHandle file_;
  ChannelMode mode_;
  Text full_name_;
  std::size_t buffer_size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t waiting_ = 0;  // bytes in the buffer not yet written out
  bool cut_pending_;
  // Rewritten in place: the new content is kept until the commit writes it.
  bool in_place_;
  std::string in_place_content_;
  std::int64_t read_so_far_ = 0;
  std::optional<Replacement> replacement_;
  ByteReader reader_;
};

}  // namespace ninthwise
