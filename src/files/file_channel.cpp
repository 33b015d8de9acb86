// A channel's buffer between the print operations or the field readers and
// its file.
#include "files/file_channel.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "errors/run_time_error.hpp"
#include "files/file_replacement.hpp"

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
int sync_directory(const FileHandle& folder) {
  FileHandle handle(::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.is_open()) return errno == EACCES ? 0 : errno;
  const int failure = handle.sync();
  if (failure == EINVAL) return 0;
  return failure;
}

// Gives the missing file the new file's name, unless another has taken the
// name meanwhile: a second name made for the new file, which fails where
// the name is taken. Answers 0, EEXIST when taken, or the host's failure.
int place_afresh(const Replacement& replacement) {
  const int folder = replacement.folder.descriptor();
  const char* const from = replacement.new_name.c_str();
  const char* const to = replacement.name.c_str();
  if (::linkat(folder, from, folder, to, 0) == 0) {
    ::unlinkat(folder, from, 0);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
    // A file system without second names.
#if defined(RENAME_NOREPLACE)
  if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

// The old content of a file about to be rewritten in place, to be put back
// if the new bytes cannot all be written: up to this many bytes, which any
// record holds less than.
constexpr std::size_t longest_kept_content = 64 * 1024;

std::optional<std::string> content_of(FileHandle& file) {
  std::int64_t size = 0;
  if (file.size(size) != 0 || size > static_cast<std::int64_t>(longest_kept_content)) {
    return std::nullopt;
  }
  std::string content(static_cast<std::size_t>(size), '\0');
  std::size_t filled = 0;
  if (file.seek(0) != 0) return std::nullopt;
  while (filled < content.size()) {
    std::size_t count = 0;
    if (file.read_some(content.data() + filled, content.size() - filled, count) != 0 ||
        count == 0) {
      return std::nullopt;
    }
    filled += count;
  }
  return content;
}

// After a write in place that stopped part of the way (a full disk, a limit
// on the file's size): the old bytes back over what was written, as far as
// the host takes them, so that the file still holds the old record.
void put_back(FileHandle& file, const std::optional<std::string>& old) {
  if (!old || file.seek(0) != 0) return;
  if (file.write_all(old->data(), old->size()) == 0) file.cut_here();
}

}  // namespace

FileChannel::FileChannel(FileHandle file, ChannelMode mode, Text full_name, std::size_t buffer_size,
                         std::optional<Replacement> replacement)
    : file_(std::move(file)),
      mode_(mode),
      full_name_(std::move(full_name)),
      buffer_size_(buffer_size),
      buffer_(make_buffer(buffer_size)),
      // A replacement's new file is empty, and a file rewritten in place is
      // cut only after its new bytes.
      cut_pending_(mode == ChannelMode::writing && !replacement),
      in_place_(replacement && replacement->new_name.empty()),
      replacement_(std::move(replacement)),
      reader_(*this, std::span<char>(buffer_.get(), buffer_size)) {}

FileChannel::~FileChannel() { give_up(); }

void FileChannel::give_up() {
  file_.discard();
  if (replacement_) {
    if (!replacement_->new_name.empty()) {
      ::unlinkat(replacement_->folder.descriptor(), replacement_->new_name.c_str(), 0);
    }
    replacement_.reset();
  }
}

void FileChannel::fail(FileStep step, int host_error) {
  give_up();
  raise_host_error(step, host_error);
}

std::size_t FileChannel::read_block(std::span<char> into) {
  const std::int64_t room = longest_channel_read - read_so_far_;
  if (room <= 0) return 0;
  std::size_t count = 0;
  const std::size_t wanted = std::min<std::size_t>(into.size(), static_cast<std::size_t>(room));
  if (const int failure = file_.read_some(into.data(), wanted, count)) {
    raise_host_error(FileStep::read, failure);
  }
  read_so_far_ += static_cast<std::int64_t>(count);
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
  // Rewritten in place: the whole new content goes in at the commit.
  if (in_place_) {
    in_place_content_.append(buffer_.get(), count);
    return;
  }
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

// The file's content becomes the new one in steps that each leave a record
// in it, for a kill, a full disk or a limit on the file's size at any
// moment: first the part of the new content that lies beyond the old one's
// end, after the old record, where no reader looks; then the rest over the
// old content, from the start; then the cut after the new bytes and the
// flush. A failure puts back what it changed, as far as the host lets it.
void FileChannel::rewrite_in_place(FileHandle& place, std::string_view content) {
  struct stat status {};
  if (::fstat(place.descriptor(), &status) != 0) fail(FileStep::examine, errno);
  // A file with other names is someone's other file too.
  if (status.st_nlink != 1) {
    give_up();
    raise_error(path_file_access_error);
  }
  const auto old_size = static_cast<std::size_t>(status.st_size);
  const std::optional<std::string> old = content_of(place);
  if (content.size() > old_size) {
    const std::string_view beyond = content.substr(old_size);
    int failure = place.seek(static_cast<std::int64_t>(old_size));
    if (failure == 0) failure = place.write_all(beyond.data(), beyond.size());
    if (failure != 0) {
      if (place.seek(static_cast<std::int64_t>(old_size)) == 0) place.cut_here();
      fail(FileStep::write, failure);
    }
  }
  const std::string_view over = content.substr(0, std::min(old_size, content.size()));
  if (const int failure = place.seek(0)) fail(FileStep::seek, failure);
  if (const int failure = place.write_all(over.data(), over.size())) {
    put_back(place, old);
    fail(FileStep::write, failure);
  }
  if (const int failure = place.seek(static_cast<std::int64_t>(content.size()))) {
    fail(FileStep::seek, failure);
  }
  if (const int failure = place.cut_here()) fail(FileStep::write, failure);
  if (const int failure = place.sync()) fail(FileStep::sync, failure);
}

bool FileChannel::commit_replacement(const RecordRank& rank, Number new_rank) {
  write_out();
  if (in_place_) {
    rewrite_in_place(file_, in_place_content_);
    if (const int failure = file_.close()) fail(FileStep::close, failure);
    replacement_.reset();
    return true;
  }
  if (const int failure = file_.sync()) fail(FileStep::sync, failure);
  Replacement& replacement = *replacement_;
  const int folder = replacement.folder.descriptor();
  if (replacement.afresh) {
    const int failure = place_afresh(replacement);
    if (failure == EEXIST) {
      give_up();
      return false;
    }
    if (failure != 0) fail(FileStep::rename, failure);
  } else {
    int failure = ENOTSUP;
    if (!replacement.locked && rank) failure = exchange_into_place(rank, new_rank);
    if (failure != 0 &&
        ::renameat(folder, replacement.new_name.c_str(), folder, replacement.name.c_str()) != 0) {
      failure = errno;
      if (!refused_beside(failure)) fail(FileStep::rename, failure);
      copy_into_place();
      return true;
    }
  }
  replacement.new_name.clear();
  if (const int failure = file_.close()) fail(FileStep::close, failure);
  const FileHandle folder_held = std::move(replacement.folder);
  // The next save waits until the new record is on the disk.
  const FileHandle lock = std::move(replacement.record);
  replacement_.reset();
  if (const int failure = sync_directory(folder_held)) raise_host_error(FileStep::sync, failure);
  return true;
}

// Without the lock (only readers hold one, or the file system keeps none),
// another save may take the name between this save's reading again and its
// rename, and a plain rename would throw that save's better record away. So
// the new file changes places with the record in one step: the record it
// displaces comes to the new file's name, still at hand. If that one ranks
// higher than what was put in place (or is no record), it goes back in the
// same way, and what comes back then is judged against it in turn; what
// ranks no higher is removed. Every save holds at most one record at a time and
// removes only one that is not better than the one it put in place, so the
// best of the records of saves that cross each other's way is never
// removed and ends in place, whichever save moves last. Answers 0 once
// done, or the host's failure of the first change of places (a file system
// that cannot change places, for one), with nothing changed.
int FileChannel::exchange_into_place(const RecordRank& rank, Number placed_rank) {
#if defined(RENAME_EXCHANGE)
  // Rounds of changing places before a save gives the rest up to the others.
  constexpr int longest_exchange = 40;
  Replacement& replacement = *replacement_;
  const int folder = replacement.folder.descriptor();
  const char* const held = replacement.new_name.c_str();
  const char* const name = replacement.name.c_str();
  for (int round = 0; round < longest_exchange; ++round) {
    if (::renameat2(folder, held, folder, name, RENAME_EXCHANGE) != 0) {
      if (round == 0) return errno;
      // What this save holds now is better than what it put in place: it
      // is not removed with the new file.
      const int failure = errno;
      replacement.new_name.clear();
      fail(FileStep::rename, failure);
    }
    // Nothing: no record, or none that can be read, which is not removed.
    std::optional<Number> displaced_rank;
    FileHandle displaced(::openat(folder, held, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (displaced.is_open()) {
      FileChannel reading(std::move(displaced), ChannelMode::reading, full_name_,
                          channel_buffer_size);
      displaced_rank = rank(reading.reader());
    }
    if (displaced_rank && !(*displaced_rank > placed_rank)) break;
    placed_rank = displaced_rank.value_or(std::numeric_limits<Number>::infinity());
  }
  ::unlinkat(folder, held, 0);
  return 0;
#else
  (void)rank;
  (void)placed_rank;
  return ENOTSUP;
#endif
}

// The new file, whole on the disk, is written over the old one's content.
// The new file goes in any case.
void FileChannel::copy_into_place() {
  Replacement& replacement = *replacement_;
  ::unlinkat(replacement.folder.descriptor(), replacement.new_name.c_str(), 0);
  replacement.new_name.clear();
  const std::optional<std::string> content = content_of(file_);
  if (!content) fail(FileStep::read, EIO);
  rewrite_in_place(replacement.record, *content);
  if (const int failure = replacement.record.close()) fail(FileStep::close, failure);
  file_.discard();
  replacement_.reset();
}

}  // namespace ninthwise
