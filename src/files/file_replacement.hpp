// How a file is replaced whole among other players who replace it too: the
// lock on it, the left-overs of killed saves, the new file beside it, and the
// rewrite in place where the folder takes no new file. Every step happens in
// the folder that the file's name was resolved to once.
#pragma once

#include <chrono>
#include <functional>

#include "files/file_channel.hpp"
#include "files/file_place.hpp"
#include "files/host_file.hpp"

namespace ninthwise {

struct NewFile {
  FileHandle file;
  Replacement replacement;
};

// How a save waits while another save holds the file's lock: the program's
// one pause, which a signal ends as it ends a wait for a key.
using Pause = std::function<void(std::chrono::milliseconds)>;

// Opens the file for reading and writing and locks it against other saves,
// then creates the new file beside it with its permission bits (never a
// set-id bit) and, where the host allows, its owner and group. A missing
// file gets the permission bits and group it had when first opened. Where
// the folder takes no new file, the file itself is the channel's, to be
// rewritten in place, unless it has other names. Raises the error of the
// failing cause (path_file_access_error for a file reached through another
// user's link, permission_denied when another save holds the lock for
// seconds); nothing is left behind then.
NewFile create_replacement(FilePlace& place, const Pause& pause);

// Refusals of a new file beside the file, or of the rename over it, that
// still leave the file itself to be written: a folder that takes no new
// file from this player, another player's file in a sticky folder, a
// read-only folder, a file mounted on its own.
bool refused_beside(int host_error);

}  // namespace ninthwise
