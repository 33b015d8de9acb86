// How the host opens a channel's file: only a regular file, never as the
// controlling terminal, never inherited by another program, never blocking on
// a pipe, never through a link planted by someone else; and the new file that
// is to replace an existing one.
#pragma once

#include <chrono>
#include <functional>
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

// How a save waits while another process holds the record's lock: the
// program's one pause, which a signal ends as it ends a wait for a key.
using Pause = std::function<void(std::chrono::milliseconds)>;

// Opens and locks the file the path names (through trusted symbolic links
// only), checks that it may be written, and creates the new file beside it
// with its permissions. Where the folder takes no new file, the file itself
// is the channel's, to be rewritten in place. Raises the error of the failing
// cause, permission_denied when the lock stays held for seconds; nothing is
// left behind then.
NewFile create_replacement(const std::string& host_path, const Pause& pause);

// Refusals of a new file beside the record, or of the rename over it, that
// still leave the record itself to be written: a folder that takes no new
// file from this player, another player's record in a sticky folder, a
// read-only folder, a record mounted on its own.
bool refused_beside(int host_error);

}  // namespace ninthwise
