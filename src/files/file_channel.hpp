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

// What a channel that replaces a file holds besides its own file.
struct Replacement {
  std::string target_path;  // the file replaced, its links followed
  // The new file beside it, which is renamed over it; empty where the file
  // is rewritten in place, through the channel's own file.
  std::string new_path;
  // The replaced file opened for reading and, where the file system keeps
  // locks, locked: every other save of it waits until this one is done. Not
  // open where the file was missing.
  FileHandle record;
  // The replaced file opened for writing, for a rewrite in place where the
  // rename is refused; not open where the file was missing.
  FileHandle in_place;
};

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
  // file may be written, it is rewritten in place from the new one. A
  // failure raises; before the rename the old file stays untouched.
  void commit_replacement();

 private:
  std::size_t read_block(std::span<char> into) override;
  void store(char byte);
  void write_out();
  void copy_into_place();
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
