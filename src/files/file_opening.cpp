// Opening files on the host.
#include "files/file_opening.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "errors/run_time_error.hpp"
#include "files/host_errors.hpp"

namespace ninthwise {

namespace {

// The bytes before the end that are searched for an end mark.
constexpr std::int64_t appending_window = 128;

// The two steps choose the error raised: open_step when an existing file can't be opened,
// create_step when making a missing one fails. Reading never creates, so its two steps are the
// same.
struct ModeAccess {
  int flags;
  FileStep open_step;
  FileStep create_step;
};

ModeAccess access_of(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::reading:
      return {O_RDONLY, FileStep::open_for_reading, FileStep::open_for_reading};
    case ChannelMode::writing:
      return {O_WRONLY, FileStep::open_for_writing, FileStep::create_for_writing};
    case ChannelMode::appending:
      break;
  }
  // Appending needs read access as well, because appending_start searches the file's tail through
  // the same descriptor.
  return {O_RDWR, FileStep::open_for_appending, FileStep::create_for_appending};
}

bool names_a_folder(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

FileStep open_step_of(ChannelMode mode) { return access_of(mode).open_step; }

void require_regular_file(FileHandle& file, FileStep step) {
  struct stat status {};
  if (::fstat(file.descriptor(), &status) != 0) raise_host_error(step, errno);
  if (!S_ISREG(status.st_mode)) raise_error(path_file_access_error);
  // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
  // O_NONBLOCK is taken out.
  const int flags = ::fcntl(file.descriptor(), F_GETFL);
  if (flags < 0 || ::fcntl(file.descriptor(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    raise_host_error(step, errno);
  }
}

FileHandle open_host_file(FilePlace& place, ChannelMode mode) {
  const ModeAccess access = access_of(mode);
  if (names_a_folder(place.name)) raise_error(path_file_access_error);
  if (place.foreign_link_maker && mode != ChannelMode::reading) {
    raise_error(path_file_access_error);
  }
  const int folder = place.folder.descriptor();
  const char* const name = place.name.c_str();
  // A device may act on being opened: it is refused before that. A link
  // that appears only now is not followed.
  struct stat status {};
  // A failed look-up is passed over here, since the open below meets the same missing name and
  // deals with it. A symbolic link is not a regular file either, so it is refused too.
  if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(status.st_mode)) {
    raise_error(path_file_access_error);
  }
  const int flags = access.flags | common_open_flags | O_NOFOLLOW;
  FileHandle file(::openat(folder, name, flags));
  if (!file.is_open()) {
    if (errno != ENOENT) raise_host_error(access.open_step, errno);
    if (mode == ChannelMode::reading) raise_host_error(access.open_step, ENOENT);
    // Without O_EXCL, a file that another process creates between the two opens is simply opened.
    // Neither open truncates, so existing content is still there on return.
    file = FileHandle(::openat(folder, name, flags | O_CREAT, 0666));
    if (!file.is_open()) raise_host_error(access.create_step, errno);
  }
  require_regular_file(file, access.open_step);
  // Read again from the descriptor: the earlier status came from the name, which may have been
  // missing or may since name another file.
  if (::fstat(file.descriptor(), &status) != 0) raise_host_error(access.open_step, errno);
  if (place.foreign_link_maker && status.st_uid != *place.foreign_link_maker) {
    raise_error(path_file_access_error);
  }
  if (!place.first_mode) {
    place.first_mode = status.st_mode & 0777;
    place.first_group = status.st_gid;
  }
  return file;
}

// With 300 bytes, the search starts at 172; a mark at tail index 100 gives 272, and no mark gives
// 300.
std::int64_t appending_start(FileHandle& file) {
  std::int64_t size = 0;
  if (const int failure = file.size(size)) raise_host_error(FileStep::seek, failure);
  if (size == 0) return 0;
  const std::int64_t from = std::max<std::int64_t>(0, size - appending_window);
  if (const int failure = file.seek(from)) raise_host_error(FileStep::seek, failure);
  char tail[appending_window];
  std::size_t filled = 0;
  // A read may return fewer bytes than asked for, so it repeats until the window is full or the
  // file ends.
  while (filled < sizeof tail) {
    std::size_t count = 0;
    if (const int failure = file.read_some(tail + filled, sizeof tail - filled, count)) {
      raise_host_error(FileStep::read, failure);
    }
    if (count == 0) break;
    filled += count;
  }
  const char* mark = std::find(tail, tail + filled, static_cast<char>(end_mark));
  const std::int64_t start = from + (mark - tail);
  // Reading the tail moved the file position, so it is set back to the start found.
  if (const int failure = file.seek(start)) raise_host_error(FileStep::seek, failure);
  return start;
}

}  // namespace ninthwise
