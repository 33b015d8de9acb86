// Opening files on the host and creating replacements.
#include "files/file_opening.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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

// A link is followed when its maker could have put the file there anyway:
// the player, root, the owner of the folder that holds it, or the owner of
// the file it leads to. A link that someone else planted in a shared folder
// would otherwise turn the player's save against the player's own files.
bool is_trusted_link(const std::string& path, const struct stat& link) {
  if (link.st_uid == ::geteuid() || link.st_uid == 0) return true;
  struct stat folder {};
  if (::stat(directory_part(path).c_str(), &folder) == 0 && folder.st_uid == link.st_uid) {
    return true;
  }
  struct stat target {};
  return ::stat(path.c_str(), &target) == 0 && target.st_uid == link.st_uid;
}

// The name's own status, links not followed; false where nothing has the
// name.
bool examine_name(const std::string& path, struct stat& status) {
  if (::lstat(path.c_str(), &status) == 0) return true;
  if (errno != ENOENT) raise_host_error(FileStep::examine, errno);
  return false;
}

// Follows symbolic links to the name of the file itself, which may not
// exist. A link that is not trusted is refused, and nothing it leads to is
// touched.
std::string follow_trusted_links(std::string path) {
  for (int hop = 0; hop < longest_link_chain; ++hop) {
    struct stat status {};
    if (!examine_name(path, status)) return path;
    if (!S_ISLNK(status.st_mode)) return path;
    if (!is_trusted_link(path, status)) raise_error(path_file_access_error);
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

// The new file's name: hidden, and marked so that no person would choose it,
// so that only the game's own left-overs are ever taken for such.
constexpr std::string_view new_file_marker = ".new-";
// The end that mkostemp fills in: six letters or digits.
constexpr std::string_view new_file_random = "XXXXXX";

std::string new_file_prefix(const std::string& target_name) {
  return "." + target_name + std::string(new_file_marker);
}

bool is_new_file_name(std::string_view name, const std::string& prefix) {
  if (name.size() != prefix.size() + new_file_random.size() || !name.starts_with(prefix)) {
    return false;
  }
  const std::string_view random = name.substr(prefix.size());
  return std::all_of(random.begin(), random.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// How long a save waits for another player's save of the same record: a
// lock held longer than this is held by something that is not a save (a
// reader, a stopped game), and the player is told instead of frozen.
constexpr std::chrono::milliseconds lock_retry{50};
constexpr int lock_attempts = 60;

// Times the record may be replaced under a waiting save before it gives up.
constexpr int longest_replacement_chase = 40;

struct HeldRecord {
  FileHandle file;      // the record opened for reading; not open when there is none
  bool locked = false;  // false where the file system keeps no locks
};

// A non-blocking attempt retried across the program's own pauses, so that a
// signal ends the wait as it ends a wait for a key. Answers false where the
// file system keeps no locks: nothing is locked then, as on a host without
// them.
bool lock_file(const FileHandle& file, const Pause& pause, int& attempts) {
  for (;;) {
    if (::flock(file.descriptor(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    if (++attempts > lock_attempts) raise_error(permission_denied);
    pause(lock_retry);
  }
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The record itself is locked, opened for reading: every player of the record
// may do that, whatever the folder allows. A save that renamed a new record
// over it meanwhile leaves the lock on the old file, so the name must still
// name the locked file, or the new one is opened and locked in turn.
HeldRecord open_and_lock(const std::string& target, const Pause& pause) {
  int attempts = 0;
  for (int chase = 0; chase < longest_replacement_chase; ++chase) {
    struct stat named {};
    if (!examine_name(target, named)) return {};
    // A device may act on being opened: it is refused before that.
    if (!S_ISREG(named.st_mode)) raise_error(path_file_access_error);
    HeldRecord held{FileHandle(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | common_flags))};
    if (!held.file.is_open()) {
      if (errno == ENOENT) continue;
      raise_host_error(FileStep::open_for_writing, errno);
    }
    require_regular_file(held.file, FileStep::open_for_writing);
    held.locked = lock_file(held.file, pause, attempts);
    if (!held.locked) return held;
    struct stat locked {};
    if (::fstat(held.file.descriptor(), &locked) != 0) {
      raise_host_error(FileStep::examine, errno);
    }
    if (!examine_name(target, named)) return {};
    if (same_file(locked, named)) return held;
  }
  raise_error(permission_denied);
}

// A save killed before its rename leaves its new file behind for good. Under
// the record's lock no other save of it is running, so every such file of
// this player is left over. Only files that bear the marker, belong to the
// player and are no link are removed; where the folder may not be listed,
// nothing is.
void remove_left_over_new_files(const std::string& target) {
  const std::string prefix = new_file_prefix(last_part(target));
  FileHandle folder(::open(directory_part(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) return;
  const int listing = ::dup(folder.descriptor());
  if (listing < 0) return;
  DIR* const directory = ::fdopendir(listing);
  if (directory == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::string> left_over;
  while (const dirent* entry = ::readdir(directory)) {
    if (is_new_file_name(entry->d_name, prefix)) left_over.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  for (const std::string& name : left_over) {
    struct stat status {};
    if (::fstatat(folder.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
      ::unlinkat(folder.descriptor(), name.c_str(), 0);
    }
  }
}

mode_t creation_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool refused_beside(int host_error) {
  switch (host_error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case EXDEV:
      return true;
    default:
      return false;
  }
}

FileHandle open_host_file(const std::string& host_path, ChannelMode mode) {
  const ModeAccess access = access_of(mode);
  const std::string path = follow_trusted_links(host_path);
  // A device may act on being opened: it is refused before that.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    raise_error(path_file_access_error);
  }
  // The links are followed already: one that appears only now is not.
  const int flags = access.flags | common_flags | O_NOFOLLOW;
  FileHandle file(::open(path.c_str(), flags));
  if (!file.is_open()) {
    if (errno != ENOENT) raise_host_error(access.open_step, errno);
    if (mode == ChannelMode::reading) raise_missing(path, access.open_step);
    file = FileHandle(::open(path.c_str(), flags | O_CREAT, 0666));
    if (!file.is_open()) {
      if (errno == ENOENT) raise_missing(path, access.create_step);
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

NewFile create_replacement(const std::string& host_path, const Pause& pause) {
  const std::string target = follow_trusted_links(host_path);
  HeldRecord held = open_and_lock(target, pause);
  FileHandle in_place;
  struct stat status {};
  const bool exists = held.file.is_open();
  if (!exists) {
    // Removed during the game: created afresh.
    if (!directory_of_exists(target)) raise_error(path_not_found);
  } else {
    if (::fstat(held.file.descriptor(), &status) != 0) raise_host_error(FileStep::examine, errno);
    // A file that may not be written is not replaced either. Open for
    // writing, it is also there to be rewritten in place.
    in_place = FileHandle(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | common_flags));
    if (!in_place.is_open()) raise_host_error(FileStep::open_for_writing, errno);
    require_regular_file(in_place, FileStep::open_for_writing);
    if (held.locked) remove_left_over_new_files(target);
  }

  std::string name = directory_part(target) + "/" + new_file_prefix(last_part(target)) +
                     std::string(new_file_random);
  FileHandle file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.is_open()) {
    const int failure = errno;
    if (!in_place.is_open() || !refused_beside(failure)) {
      raise_host_error(FileStep::create_for_writing, failure);
    }
    return NewFile{std::move(in_place),
                   Replacement{target, std::string(), std::move(held.file), FileHandle()}};
  }
  NewFile created{std::move(file),
                  Replacement{target, name, std::move(held.file), std::move(in_place)}};
  // The new file is dropped again if anything below fails.
  struct Cleanup {
    NewFile* created;
    ~Cleanup() {
      if (created != nullptr) ::unlink(created->replacement.new_path.c_str());
    }
  } cleanup{&created};

  const int descriptor = created.file.descriptor();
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
