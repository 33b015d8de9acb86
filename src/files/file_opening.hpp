// How the host opens a channel's file: only a regular file, never as the
// controlling terminal, never inherited by another program, never blocking on
// a pipe; and the new file that is to replace an existing one.
#pragma once

#include <string>

#include "files/file_channel.hpp"
#include "files/host_file.hpp"

namespace ninthwise {

// Opens the file with the access of the mode, creating it for writing and
// appending; an appending file stands where writing starts. Raises the error
// of the failing cause.
FileHandle open_host_file(const std::string& host_path, ChannelMode mode);

// Where appending starts: at the first byte 26 within the last 128 bytes,
// or at the end.
std::int64_t appending_start(FileHandle& file);

struct NewFile {
  FileHandle file;
  Replacement replacement;
};

// Checks that the file the path names (through any symbolic links) may be
// replaced, and creates the new file beside it with its permissions.
// Raises the error of the failing cause; nothing is left behind then.
NewFile create_replacement(const std::string& host_path);

}  // namespace ninthwise
