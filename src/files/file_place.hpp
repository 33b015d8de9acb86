// Where a file is: its name resolved once into an open folder and a name in
// that folder, so that everything done to the file afterwards (opening,
// locking, the new file beside it, the rename, the clean-up) happens in that
// folder, whatever anyone does to the path that led there.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "files/host_errors.hpp"
#include "files/host_file.hpp"
#include "types/text.hpp"

namespace ninthwise {

struct FilePlace {
  bool is_located() const { return folder.is_open(); }

  Text full_name;     // the completed name, which tells two channels' files apart
  FileHandle folder;  // the folder that holds the file, opened to look up names only
  std::string name;   // the file's name in it, a single part
  // A symbolic link that another user made led here: its maker must own the
  // file, and nothing is written through it.
  std::optional<uid_t> foreign_link_maker;
  // The permission bits and group of the file when it was first opened
  // through this place: a file made afresh in its place gets them.
  std::optional<mode_t> first_mode;
  std::optional<gid_t> first_group;
};

// Resolves the host path from the current folder (or the root), one part at
// a time, following symbolic links by the link rule: a link made by the
// player or by root is followed, one made by another user only when that
// user also owns what it leads to; a folder's owner gets no trust of its
// own. A missing last part is a place all the same; a missing folder is
// path_not_found, a link refused path_file_access_error, and any other
// failure the error of that step.
FilePlace resolve_place(const std::string& host_path, Text full_name, FileStep step);

// The folder opened again, for a descriptor of one's own.
FileHandle duplicate_folder(const FileHandle& folder, FileStep step);

}  // namespace ninthwise
