// An open file of the host, closed when dropped, and the few POSIX calls the
// channels make on it. Each call answers 0 or the host's errno; deciding what
// a failure means is left to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ninthwise {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  FileHandle(FileHandle&& other) noexcept : descriptor_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { discard(); }

  bool is_open() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

  // Up to size bytes; count is 0 at the end of the file.
  int read_some(char* into, std::size_t size, std::size_t& count);
  // All of the bytes, or ENOSPC when the host takes no more.
  int write_all(const char* bytes, std::size_t size);
  int position(std::int64_t& at);
  int seek(std::int64_t at);
  int size(std::int64_t& bytes);
  // Cuts the file at the current position.
  int cut_here();
  int sync();
  // Closes and tells whether the host kept everything.
  int close();
  // Closes without asking: the file is being given up after a failure.
  void discard();

 private:
  int release();

  int descriptor_ = -1;
};

}  // namespace ninthwise
