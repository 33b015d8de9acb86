// Replacing a file whole: the lock, the left-overs, the new file, the
// rewrite in place.
#include "files/file_replacement.hpp"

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
#include "files/file_opening.hpp"
#include "files/host_errors.hpp"

namespace ninthwise {

namespace {

// The new file's name: hidden, and marked so that no person would choose it,
// so that only the game's own left-overs are ever taken for such.
constexpr std::string_view new_file_marker = ".new-";
// The end of the name, chosen at random: six letters or digits.
constexpr std::size_t new_file_random_length = 6;
constexpr std::string_view random_characters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Names tried before the folder counts as refusing new files.
constexpr int new_file_attempts = 100;

std::string new_file_prefix(const std::string& target_name) {
  return "." + target_name + std::string(new_file_marker);
}

bool is_new_file_name(std::string_view name, const std::string& prefix) {
  if (name.size() != prefix.size() + new_file_random_length || !name.starts_with(prefix)) {
    return false;
  }
  const std::string_view random = name.substr(prefix.size());
  return std::all_of(random.begin(), random.end(),
                     [](char c) { return random_characters.find(c) != std::string_view::npos; });
}

std::string random_end() {
  unsigned char bytes[new_file_random_length];
  if (::getentropy(bytes, sizeof bytes) != 0) raise_host_error(FileStep::create_for_writing, errno);
  std::string end;
  for (const unsigned char byte : bytes) {
    end.push_back(random_characters[byte % random_characters.size()]);
  }
  return end;
}

// How long a save waits for another save of the same file: a lock held
// longer than this is held by something that is not a save (a stopped
// game), and the player is told instead of frozen.
constexpr std::chrono::milliseconds lock_retry{50};
constexpr int lock_attempts = 60;

// Times the file may be replaced under a waiting save before it gives up.
constexpr int longest_replacement_chase = 40;

enum class LockAnswer { locked, held_by_a_save, held_by_readers, no_locks };

// Saves take a write lock, which only a process that may write the file can
// take; a process that may only read it can take only a read lock. So a
// read lock in the way is held by readers, and no save runs: the save goes
// on at once without the lock, never delayed by someone who may only read.
// Locks of the open file itself, where the host has them, so that the
// save's other descriptors of the file do not let go of it.
LockAnswer try_lock(const FileHandle& file) {
#if defined(F_OFD_SETLK)
  struct flock wanted {};
  wanted.l_type = F_WRLCK;
  wanted.l_whence = SEEK_SET;
  for (;;) {
    struct flock lock = wanted;
    if (::fcntl(file.descriptor(), F_OFD_SETLK, &lock) == 0) return LockAnswer::locked;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return LockAnswer::no_locks;
    lock = wanted;
    if (::fcntl(file.descriptor(), F_OFD_GETLK, &lock) != 0) return LockAnswer::no_locks;
    // Let go of meanwhile: tried again at once.
    if (lock.l_type == F_UNLCK) continue;
    return lock.l_type == F_RDLCK ? LockAnswer::held_by_readers : LockAnswer::held_by_a_save;
  }
#else
  for (;;) {
    if (::flock(file.descriptor(), LOCK_EX | LOCK_NB) == 0) return LockAnswer::locked;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LockAnswer::no_locks;
    // A shared lock granted: only shared locks, which saves never take.
    if (::flock(file.descriptor(), LOCK_SH | LOCK_NB) == 0) {
      ::flock(file.descriptor(), LOCK_UN);
      return LockAnswer::held_by_readers;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return LockAnswer::no_locks;
    return LockAnswer::held_by_a_save;
  }
#endif
}

// Retried across the program's own pauses while another save holds the
// lock, so that a signal ends the wait as it ends a wait for a key. Answers
// whether the file is locked: not where the file system keeps no locks, and
// not where only readers hold them.
bool lock_file(const FileHandle& file, const Pause& pause, int& attempts) {
  for (;;) {
    switch (try_lock(file)) {
      case LockAnswer::locked:
        return true;
      case LockAnswer::held_by_readers:
      case LockAnswer::no_locks:
        return false;
      case LockAnswer::held_by_a_save:
        break;
    }
    if (++attempts > lock_attempts) raise_error(permission_denied);
    pause(lock_retry);
  }
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The name's own status in the folder, links not followed; false where
// nothing has the name.
bool examine_name(const FilePlace& place, struct stat& status) {
  if (::fstatat(place.folder.descriptor(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return true;
  }
  if (errno != ENOENT) raise_host_error(FileStep::examine, errno);
  return false;
}

struct HeldFile {
  FileHandle file;      // opened for reading and writing; not open when there is none
  bool locked = false;  // false where no lock could be had or was needed
};

// A save that renamed a new file over the one locked meanwhile leaves the
// lock on the old file, so the name must still name the locked file, or the
// new one is opened and locked in turn. A file that may not be both read
// and written is not replaced: the save must read it again to compare.
HeldFile open_and_lock(const FilePlace& place, const Pause& pause) {
  int attempts = 0;
  for (int chase = 0; chase < longest_replacement_chase; ++chase) {
    struct stat named {};
    if (!examine_name(place, named)) return {};
    // A device may act on being opened: it is refused before that.
    if (!S_ISREG(named.st_mode)) raise_error(path_file_access_error);
    HeldFile held{FileHandle(::openat(place.folder.descriptor(), place.name.c_str(),
                                      O_RDWR | O_NOFOLLOW | common_open_flags))};
    if (!held.file.is_open()) {
      if (errno == ENOENT) continue;
      raise_host_error(FileStep::open_for_writing, errno);
    }
    require_regular_file(held.file, FileStep::open_for_writing);
    held.locked = lock_file(held.file, pause, attempts);
    struct stat locked {};
    if (::fstat(held.file.descriptor(), &locked) != 0) raise_host_error(FileStep::examine, errno);
    if (!examine_name(place, named)) return {};
    if (same_file(locked, named)) return held;
  }
  raise_error(permission_denied);
}

// A save killed before its rename leaves its new file behind for good. Under
// the lock no other save of the file is running, so every such file of this
// player is left over. Only files that bear the marker, belong to the player
// and are no link are removed; where the folder may not be listed, nothing
// is.
void remove_left_over_new_files(const FilePlace& place) {
  const std::string prefix = new_file_prefix(place.name);
  const int folder = place.folder.descriptor();
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == ::geteuid()) {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
}

mode_t creation_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The new file beside the old one; the name chosen at random, tried again
// where it is taken.
FileHandle create_new_file(const FilePlace& place, std::string& name, int& failure) {
  for (int attempt = 0; attempt < new_file_attempts; ++attempt) {
    name = new_file_prefix(place.name) + random_end();
    FileHandle file(::openat(place.folder.descriptor(), name.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.is_open()) return file;
    failure = errno;
    if (failure != EEXIST) break;
  }
  name.clear();
  return FileHandle();
}

// A file with another name besides this one (a hard link planted in a
// shared folder) may be someone's other file: it is never written in place.
void require_single_name(const FileHandle& file) {
  struct stat status {};
  if (::fstat(file.descriptor(), &status) != 0) raise_host_error(FileStep::examine, errno);
  if (status.st_nlink != 1) raise_error(path_file_access_error);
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

NewFile create_replacement(FilePlace& place, const Pause& pause) {
  if (!place.is_located()) raise_error(bad_file_name_or_number);
  // Nothing is written through another user's link.
  if (place.foreign_link_maker || place.name == "." || place.name == "..") {
    raise_error(path_file_access_error);
  }
  HeldFile held = open_and_lock(place, pause);
  FileHandle folder = duplicate_folder(place.folder, FileStep::open_for_writing);
  const bool exists = held.file.is_open();
  struct stat status {};
  if (exists) {
    if (::fstat(held.file.descriptor(), &status) != 0) raise_host_error(FileStep::examine, errno);
    if (held.locked) remove_left_over_new_files(place);
  }

  std::string name;
  int failure = 0;
  FileHandle file = create_new_file(place, name, failure);
  if (!file.is_open()) {
    if (!exists || !refused_beside(failure)) {
      raise_host_error(FileStep::create_for_writing, failure);
    }
    require_single_name(held.file);
    FileHandle in_place(::fcntl(held.file.descriptor(), F_DUPFD_CLOEXEC, 0));
    if (!in_place.is_open()) raise_host_error(FileStep::open_for_writing, errno);
    return NewFile{std::move(in_place), Replacement{std::move(folder), place.name, std::string(),
                                                    std::move(held.file), false, held.locked}};
  }
  NewFile created{std::move(file), Replacement{std::move(folder), place.name, name,
                                               std::move(held.file), !exists, held.locked}};
  // The new file is dropped again if anything below fails.
  struct Cleanup {
    NewFile* created;
    ~Cleanup() {
      if (created != nullptr) {
        const Replacement& replacement = created->replacement;
        ::unlinkat(replacement.folder.descriptor(), replacement.new_name.c_str(), 0);
      }
    }
  } cleanup{&created};

  const int descriptor = created.file.descriptor();
  // A set-id bit would make the record a program's licence: it never
  // passes to the new file.
  mode_t mode = place.first_mode.value_or(creation_mode()) & 0777;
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
    mode = status.st_mode & 0777;
  } else if (place.first_group) {
    // Made afresh: the group the file had at start, where this user may
    // give it.
    [[maybe_unused]] const int group_kept =
        ::fchown(descriptor, static_cast<uid_t>(-1), *place.first_group);
  }
  if (::fchmod(descriptor, mode) != 0) raise_host_error(FileStep::create_for_writing, errno);
  cleanup.created = nullptr;
  return created;
}

}  // namespace ninthwise
