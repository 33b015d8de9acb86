// The POSIX calls under the channels, each retried when a signal breaks it.
#include "files/host_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ninthwise {

// The self check matters: discard would close the very descriptor that release is about to hand
// over.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    discard();
    descriptor_ = other.release();
  }
  return *this;
}

// Leaves -1 behind, so the descriptor has one owner and the destructor of an emptied handle closes
// nothing.
int FileHandle::release() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

// A short count is not an error or the end of the file; on failure count keeps its old value.
int FileHandle::read_some(char* into, std::size_t size, std::size_t& count) {
  for (;;) {
    const ssize_t got = ::read(descriptor_, into, size);
    if (got >= 0) {
      count = static_cast<std::size_t>(got);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

// On failure, part of the bytes may already be in the file and the position moved past them.
int FileHandle::write_all(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(descriptor_, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing will never take the rest.
    if (put == 0) return ENOSPC;
    // After a short write, say 4 of 10 bytes, the next turn offers the remaining 6.
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int FileHandle::position(std::int64_t& at) {
  const off_t where = ::lseek(descriptor_, 0, SEEK_CUR);
  if (where < 0) return errno;
  at = where;
  return 0;
}

int FileHandle::seek(std::int64_t at) {
  return ::lseek(descriptor_, static_cast<off_t>(at), SEEK_SET) < 0 ? errno : 0;
}

int FileHandle::size(std::int64_t& bytes) {
  struct stat status {};
  if (::fstat(descriptor_, &status) != 0) return errno;
  bytes = status.st_size;
  return 0;
}

// ftruncate leaves the position alone, so the next write continues at the new end; a position past
// the end lengthens the file with zeros instead.
int FileHandle::cut_here() {
  std::int64_t at = 0;
  if (const int failure = position(at)) return failure;
  for (;;) {
    if (::ftruncate(descriptor_, static_cast<off_t>(at)) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int FileHandle::sync() {
  for (;;) {
    if (::fsync(descriptor_) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Releasing first makes a second close, or the destructor after it, do nothing.
int FileHandle::close() {
  const int descriptor = release();
  if (descriptor < 0) return 0;
  // The descriptor is gone after close even when it fails; EINTR says nothing
  // about the data.
  if (::close(descriptor) != 0 && errno != EINTR) return errno;
  return 0;
}

void FileHandle::discard() {
  const int descriptor = release();
  if (descriptor >= 0) ::close(descriptor);
}

}  // namespace ninthwise
