// How the host opens a channel's file: only a regular file, in the folder its
// name was resolved to, never as the controlling terminal, never inherited
// by another program, never blocking on a pipe.
#pragma once

#include <fcntl.h>

#include <cstdint>

#include "files/file_channel.hpp"
#include "files/file_place.hpp"
#include "files/host_file.hpp"

namespace ninthwise {

// O_NONBLOCK keeps a pipe from stalling the open; require_regular_file
// clears it.
inline constexpr int common_open_flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Opens the file with the access of the mode, creating it for writing and
// appending; an appending file stands where writing starts. A file reached
// through another user's link must be that user's, and is opened for reading
// only. The first opening records the file's permission bits and group in
// the place. Raises the error of the failing cause.
FileHandle open_host_file(FilePlace& place, ChannelMode mode);

// The step whose errors a failure to open in the mode gives.
FileStep open_step_of(ChannelMode mode);

// Anything but a regular file (a directory, a device, a pipe) is refused as
// access denied: none of them is a text file to read or to write.
void require_regular_file(FileHandle& file, FileStep step);

// Where appending starts: at the first byte 26 within the last 128 bytes,
// or at the end.
std::int64_t appending_start(FileHandle& file);

}  // namespace ninthwise
