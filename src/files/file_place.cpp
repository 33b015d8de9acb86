// Resolving a name once, part by part, each part looked up in the folder
// opened for the part before it, and no symbolic link followed unless the
// link rule trusts it.
#include "files/file_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "errors/run_time_error.hpp"
#include "files/host_errors.hpp"

namespace ninthwise {

namespace {

// A folder opened only to look up names in it: no right to read it is
// needed, so a folder whose players may not list it still serves.
#if defined(O_PATH)
constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int folder_flags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Symbolic links followed before the name counts as a loop.
constexpr int longest_link_chain = 40;

struct Walk {
  FileStep step;
  int links = 0;
  std::optional<uid_t> foreign_maker;
};

struct Found {
  FileHandle folder;
  std::string name;
};

std::vector<std::string> parts_of(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

FileHandle open_folder_at(int folder, const char* name, FileStep step) {
  FileHandle opened(::openat(folder, name, folder_flags | O_NOFOLLOW));
  if (!opened.is_open()) {
    // A part that is no folder, or a link that appeared since it was looked
    // at, is no folder on the way.
    if (errno == ENOTDIR || errno == ELOOP || errno == ENOENT) raise_error(path_not_found);
    if (errno == EACCES) raise_error(path_file_access_error);
    raise_host_error(step, errno);
  }
  return opened;
}

FileHandle start_folder(bool absolute, FileStep step) {
  return open_folder_at(AT_FDCWD, absolute ? "/" : ".", step);
}

// A link made by the player or by root; a folder's owner gets no trust of
// its own.
bool made_by_the_player(uid_t maker) { return maker == ::geteuid() || maker == 0; }

struct Link {
  uid_t maker;
  std::string target;
};

// The link and its maker, read as one: the link opened itself, where the
// host allows, so that another link swapped in meanwhile is not read as
// this one's target under this one's maker.
std::optional<Link> read_link(int folder, const std::string& name) {
  char target[PATH_MAX + 1];
  struct stat status {};
#if defined(O_PATH)
  FileHandle link(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!link.is_open()) raise_host_error(FileStep::examine, errno);
  if (::fstat(link.descriptor(), &status) != 0) raise_host_error(FileStep::examine, errno);
  if (!S_ISLNK(status.st_mode)) return std::nullopt;
  const ssize_t length = ::readlinkat(link.descriptor(), "", target, sizeof target);
#else
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    raise_host_error(FileStep::examine, errno);
  }
  if (!S_ISLNK(status.st_mode)) return std::nullopt;
  const ssize_t length = ::readlinkat(folder, name.c_str(), target, sizeof target);
  struct stat again {};
  if (::fstatat(folder, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
      again.st_ino != status.st_ino || again.st_dev != status.st_dev) {
    raise_error(path_file_access_error);
  }
#endif
  if (length < 0) raise_host_error(FileStep::examine, errno);
  if (length == 0 || static_cast<std::size_t>(length) >= sizeof target) {
    raise_error(path_not_found);
  }
  return Link{status.st_uid, std::string(target, static_cast<std::size_t>(length))};
}

uid_t owner_at(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    // A link of another user's that leads nowhere leads to nothing of
    // that user's.
    if (errno == ENOENT) raise_error(path_file_access_error);
    raise_host_error(FileStep::examine, errno);
  }
  return status.st_uid;
}

uid_t owner_of(const FileHandle& file) {
  struct stat status {};
  if (::fstat(file.descriptor(), &status) != 0) raise_host_error(FileStep::examine, errno);
  return status.st_uid;
}

Found resolve_parts(FileHandle folder, const std::vector<std::string>& parts, Walk& walk);

// What the link leads to, from the folder that holds it; a link of another
// user's is followed only to what that user owns.
Found follow(const FileHandle& folder, const Link& link, bool last, Walk& walk) {
  if (++walk.links > longest_link_chain) raise_error(path_not_found);
  const bool trusted = made_by_the_player(link.maker);
  if (!trusted) {
    if (walk.foreign_maker && *walk.foreign_maker != link.maker) {
      raise_error(path_file_access_error);
    }
    walk.foreign_maker = link.maker;
  }
  const bool absolute = link.target.front() == '/';
  Found found =
      resolve_parts(absolute ? start_folder(true, walk.step) : duplicate_folder(folder, walk.step),
                    parts_of(link.target), walk);
  if (last) {
    if (!trusted && owner_at(found.folder.descriptor(), found.name) != link.maker) {
      raise_error(path_file_access_error);
    }
    return found;
  }
  FileHandle next = open_folder_at(found.folder.descriptor(), found.name.c_str(), walk.step);
  if (!trusted && owner_of(next) != link.maker) raise_error(path_file_access_error);
  return Found{std::move(next), std::string()};
}

Found resolve_parts(FileHandle folder, const std::vector<std::string>& parts, Walk& walk) {
  if (parts.empty()) return Found{std::move(folder), "."};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part == "." || part == "..") {
      if (last) return Found{std::move(folder), part};
      if (part == "..") folder = open_folder_at(folder.descriptor(), "..", walk.step);
      continue;
    }
    struct stat status {};
    if (::fstatat(folder.descriptor(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) raise_host_error(FileStep::examine, errno);
      if (last) return Found{std::move(folder), part};
      raise_error(path_not_found);
    }
    std::optional<Link> link;
    if (S_ISLNK(status.st_mode)) link = read_link(folder.descriptor(), part);
    if (link) {
      Found found = follow(folder, *link, last, walk);
      if (last) return found;
      folder = std::move(found.folder);
      continue;
    }
    if (last) return Found{std::move(folder), part};
    folder = open_folder_at(folder.descriptor(), part.c_str(), walk.step);
  }
  return Found{std::move(folder), "."};
}

}  // namespace

FileHandle duplicate_folder(const FileHandle& folder, FileStep step) {
  FileHandle copy(::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!copy.is_open()) raise_host_error(step, errno);
  return copy;
}

FilePlace resolve_place(const std::string& host_path, Text full_name, FileStep step) {
  Walk walk{step, 0, std::nullopt};
  Found found = resolve_parts(start_folder(!host_path.empty() && host_path.front() == '/', step),
                              parts_of(host_path), walk);
  FilePlace place;
  place.full_name = std::move(full_name);
  place.folder = std::move(found.folder);
  place.name = std::move(found.name);
  place.foreign_link_maker = walk.foreign_maker;
  return place;
}

}  // namespace ninthwise
