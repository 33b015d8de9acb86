// A channel's buffer between the print operations or the field readers and
// its file.
#include "files/file_channel.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "errors/run_time_error.hpp"
#include "files/file_opening.hpp"

namespace ninthwise {

namespace {

std::unique_ptr<char[]> make_buffer(std::size_t size) {
  try {
    // Left uninitialised: the buffer is only read where it was filled.
    return std::unique_ptr<char[]>(new char[size]);
  } catch (const std::bad_alloc&) {
    raise_error(out_of_memory);
  }
}

// Makes a rename durable. A directory that cannot be flushed this way (EINVAL)
// has nothing the host would flush; one that this player may not open (a
// drop-box folder) is flushed by the host in its own time: the new record is
// in place all the same.
int sync_directory(const std::string& directory) {
  FileHandle handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.is_open()) return errno == EACCES ? 0 : errno;
  const int failure = handle.sync();
  if (failure == EINVAL) return 0;
  return failure;
}

}  // namespace

FileChannel::FileChannel(FileHandle file, ChannelMode mode, Text full_name, std::size_t buffer_size,
                         std::optional<Replacement> replacement)
    : file_(std::move(file)),
      mode_(mode),
      full_name_(std::move(full_name)),
      buffer_size_(buffer_size),
      buffer_(make_buffer(buffer_size)),
      cut_pending_(mode == ChannelMode::writing),
      replacement_(std::move(replacement)),
      reader_(*this, std::span<char>(buffer_.get(), buffer_size)) {}

FileChannel::~FileChannel() { give_up(); }

void FileChannel::give_up() {
  file_.discard();
  if (replacement_) {
    if (!replacement_->new_path.empty()) ::unlink(replacement_->new_path.c_str());
    replacement_.reset();
  }
}

void FileChannel::fail(FileStep step, int host_error) {
  give_up();
  raise_host_error(step, host_error);
}

std::size_t FileChannel::read_block(std::span<char> into) {
  std::size_t count = 0;
  if (const int failure = file_.read_some(into.data(), into.size(), count)) {
    raise_host_error(FileStep::read, failure);
  }
  return count;
}

void FileChannel::print_item(std::string_view bytes, bool line_end) {
  for (const char byte : bytes) store(byte);
  if (line_end) {
    store('\r');
    store('\n');
  }
}

void FileChannel::store(char byte) {
  if (waiting_ == buffer_size_) write_out();
  buffer_[waiting_++] = byte;
}

void FileChannel::write_out() {
  if (cut_pending_) {
    // The old content goes only now, so that a file opened for writing and
    // never written keeps nothing of it, and one that is written loses it
    // at the first block.
    cut_pending_ = false;
    if (const int failure = file_.cut_here()) fail(FileStep::write, failure);
  }
  if (waiting_ == 0) return;
  const std::size_t count = waiting_;
  waiting_ = 0;
  if (const int failure = file_.write_all(buffer_.get(), count)) fail(FileStep::write, failure);
}

void FileChannel::close() {
  if (replacement_) {
    give_up();
    return;
  }
  if (mode_ != ChannelMode::reading) write_out();
  if (const int failure = file_.close()) fail(FileStep::close, failure);
}

void FileChannel::commit_replacement() {
  write_out();
  if (const int failure = file_.sync()) fail(FileStep::sync, failure);
  if (replacement_->new_path.empty()) {
    // Rewritten in place: the file is whole on the disk now.
    if (const int failure = file_.close()) fail(FileStep::close, failure);
    replacement_.reset();
    return;
  }
  if (::rename(replacement_->new_path.c_str(), replacement_->target_path.c_str()) != 0) {
    const int failure = errno;
    if (!refused_beside(failure) || !replacement_->in_place.is_open()) {
      fail(FileStep::rename, failure);
    }
    copy_into_place();
    return;
  }
  if (const int failure = file_.close()) fail(FileStep::close, failure);
  const std::string directory = directory_part(replacement_->target_path);
  // The next save waits until the new record is on the disk.
  const FileHandle lock = std::move(replacement_->record);
  replacement_.reset();
  if (const int failure = sync_directory(directory)) raise_host_error(FileStep::sync, failure);
}

// The new file, whole on the disk, is copied over the old one's content,
// which is cut first, then flushed. The new file goes in any case.
void FileChannel::copy_into_place() {
  ::unlink(replacement_->new_path.c_str());
  replacement_->new_path.clear();
  FileHandle& place = replacement_->in_place;
  if (const int failure = file_.seek(0)) fail(FileStep::seek, failure);
  if (const int failure = place.cut_here()) fail(FileStep::write, failure);
  for (;;) {
    std::size_t count = 0;
    if (const int failure = file_.read_some(buffer_.get(), buffer_size_, count)) {
      fail(FileStep::read, failure);
    }
    if (count == 0) break;
    if (const int failure = place.write_all(buffer_.get(), count)) fail(FileStep::write, failure);
  }
  if (const int failure = place.sync()) fail(FileStep::sync, failure);
  if (const int failure = place.close()) fail(FileStep::close, failure);
  file_.discard();
  replacement_.reset();
}

}  // namespace ninthwise
