// Opening files on the host and creating replacements.
#include "files/file_opening.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "errors/run_time_error.hpp"
#include "files/host_errors.hpp"

namespace ninthwise {

namespace {

// O_NONBLOCK keeps a pipe from stalling the open; it is cleared at once.
constexpr int common_flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The bytes before the end that are searched for an end mark.
constexpr std::int64_t appending_window = 128;

// Symbolic links followed before the name counts as a loop.
constexpr int longest_link_chain = 40;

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
  return {O_RDWR, FileStep::open_for_appending, FileStep::create_for_appending};
}

// Anything but a regular file (a directory, a device, a pipe) is refused as
// access denied: none of them is a text file to read or to write.
void require_regular_file(FileHandle& file, FileStep step) {
  struct stat status {};
  if (::fstat(file.descriptor(), &status) != 0) raise_host_error(step, errno);
  if (!S_ISREG(status.st_mode)) raise_error(path_file_access_error);
  const int flags = ::fcntl(file.descriptor(), F_GETFL);
  if (flags < 0 || ::fcntl(file.descriptor(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    raise_host_error(step, errno);
  }
}

// A missing file in an existing directory is not the same as a missing
// directory.
[[noreturn]] void raise_missing(const std::string& path, FileStep step) {
  if (!directory_of_exists(path)) raise_error(path_not_found);
  raise_host_error(step, ENOENT);
}

// Follows symbolic links to the name of the file itself, which may not exist.
std::string follow_links(std::string path) {
  for (int hop = 0; hop < longest_link_chain; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) return path;
      raise_host_error(FileStep::examine, errno);
    }
    if (!S_ISLNK(status.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(status.st_size, 255)) + 1);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) raise_host_error(FileStep::examine, errno);
    // A link that grew since lstat: read it again.
    if (static_cast<std::size_t>(length) == target.size()) continue;
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next.empty()) raise_error(path_not_found);
    path = next.front() == '/' ? next : directory_part(path) + "/" + next;
  }
  raise_error(path_not_found);
}

// The end that mkstemp gives the name of a new file: six letters or digits.
constexpr std::string_view new_file_suffix = "-XXXXXX";

bool is_new_file_name(std::string_view name, std::string_view target_name) {
  if (name.size() != target_name.size() + new_file_suffix.size()) return false;
  if (!name.starts_with(target_name) || name[target_name.size()] != '-') return false;
  const std::string_view random = name.substr(target_name.size() + 1);
  return std::all_of(random.begin(), random.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Waits until no other replacement of a file in this directory is running,
// and keeps them waiting while this one runs. The directory is locked, not
// the file: the file is renamed over, so a lock on it would stay with the
// old file while the next player opens the new one, and a lock file of its
// own would stay in the players' directory for good. Where the directory may
// not be opened or the file system keeps no locks, nothing is locked, as on
// a host that has none.
FileHandle lock_directory(const std::string& directory) {
  FileHandle lock(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lock.is_open()) return lock;
  while (::flock(lock.descriptor(), LOCK_EX) != 0) {
    if (errno != EINTR) return FileHandle();
  }
  return lock;
}

// A replacement killed before its rename leaves its new file behind for
// good. Under the lock no other replacement is running, so every such file
// is left over. One that may not be removed stays, as it would have.
void remove_left_over_new_files(const FileHandle& lock, const std::string& target) {
  const std::string target_name = last_part(target);
  const int listing = ::dup(lock.descriptor());
  if (listing < 0) return;
  DIR* const directory = ::fdopendir(listing);
  if (directory == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::string> left_over;
  while (const dirent* entry = ::readdir(directory)) {
    if (is_new_file_name(entry->d_name, target_name)) left_over.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  for (const std::string& name : left_over) {
    struct stat status {};
    if (::fstatat(lock.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      ::unlinkat(lock.descriptor(), name.c_str(), 0);
    }
  }
}

mode_t creation_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FileHandle open_host_file(const std::string& host_path, ChannelMode mode) {
  const ModeAccess access = access_of(mode);
  // A device may act on being opened: it is refused before that.
  struct stat status {};
  if (::stat(host_path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    raise_error(path_file_access_error);
  }
  FileHandle file(::open(host_path.c_str(), access.flags | common_flags));
  if (!file.is_open()) {
    if (errno != ENOENT) raise_host_error(access.open_step, errno);
    if (mode == ChannelMode::reading) raise_missing(host_path, access.open_step);
    file = FileHandle(::open(host_path.c_str(), access.flags | common_flags | O_CREAT, 0666));
    if (!file.is_open()) {
      if (errno == ENOENT) raise_missing(host_path, access.create_step);
      raise_host_error(access.create_step, errno);
    }
  }
  require_regular_file(file, access.open_step);
  return file;
}

std::int64_t appending_start(FileHandle& file) {
  std::int64_t size = 0;
  if (const int failure = file.size(size)) raise_host_error(FileStep::seek, failure);
  if (size == 0) return 0;
  const std::int64_t from = std::max<std::int64_t>(0, size - appending_window);
  if (const int failure = file.seek(from)) raise_host_error(FileStep::seek, failure);
  char tail[appending_window];
  std::size_t filled = 0;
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
  if (const int failure = file.seek(start)) raise_host_error(FileStep::seek, failure);
  return start;
}

NewFile create_replacement(const std::string& host_path) {
  const std::string target = follow_links(host_path);
  // Locked before the file is looked at: what it is may change until then.
  FileHandle lock = lock_directory(directory_part(target));
  struct stat status {};
  const bool exists = ::stat(target.c_str(), &status) == 0;
  if (!exists) {
    if (errno != ENOENT) raise_host_error(FileStep::examine, errno);
    if (!directory_of_exists(target)) raise_error(path_not_found);
  } else {
    if (!S_ISREG(status.st_mode)) raise_error(path_file_access_error);
    // A file that may not be written is not replaced either.
    FileHandle probe(::open(target.c_str(), O_WRONLY | common_flags));
    if (!probe.is_open()) raise_host_error(FileStep::open_for_writing, errno);
    require_regular_file(probe, FileStep::open_for_writing);
  }

  if (lock.is_open()) remove_left_over_new_files(lock, target);

  std::string name = target + std::string(new_file_suffix);
  FileHandle file(::mkstemp(name.data()));
  if (!file.is_open()) raise_host_error(FileStep::create_for_writing, errno);
  NewFile created{std::move(file), Replacement{name, target, std::move(lock)}};
  // The new file is dropped again if anything below fails.
  struct Cleanup {
    NewFile* created;
    ~Cleanup() {
      if (created != nullptr) ::unlink(created->replacement.new_path.c_str());
    }
  } cleanup{&created};

  const int descriptor = created.file.descriptor();
  if (::fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0)
    raise_host_error(FileStep::create_for_writing, errno);
  mode_t mode = creation_mode();
  if (exists) {
    // Owner and group are kept where the host lets this process keep them;
    // the permission bits always. The owner only a privileged player may
    // give; the group any member of it, and a record that players share
    // through their group must keep it, or the next of them may not replace
    // it.
    if (::fchown(descriptor, status.st_uid, status.st_gid) != 0) {
      // Not privileged: the new file belongs to this user. Where the user is
      // no member of the group either, it keeps the user's group, as a file
      // the user had created would.
      [[maybe_unused]] const int group_kept =
          ::fchown(descriptor, static_cast<uid_t>(-1), status.st_gid);
    }
    mode = status.st_mode & 07777;
  }
  if (::fchmod(descriptor, mode) != 0) raise_host_error(FileStep::create_for_writing, errno);
  cleanup.created = nullptr;
  return created;
}

}  // namespace ninthwise
