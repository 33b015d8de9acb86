// File names: the checks a name must pass, its completed form (drive,
// directory, name, upper case) that tells whether two names are one file, and
// the path by which the host opens it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "types/text.hpp"

namespace ninthwise {

// The host has one drive, the current one.
constexpr char current_drive = 'C';

// The longest completed name.
constexpr std::size_t longest_file_name = 129;

struct CompletedName {
  Text full_name;         // such as C:\HOME\ANN\DATA.NXR
  std::string host_path;  // the name as given, without a drive, with / between parts
};

// Checks and completes a name against the host's current directory (an
// absolute host path). Raises bad_file_name_or_number for an empty name,
// bad_file_name for a bad one and device_unavailable for a drive other than
// the current one.
CompletedName complete_file_name(std::string_view name, std::string_view host_directory);

// The same against the current directory of the process, which is asked for
// only when the name is relative: a name that does not need it is checked or
// opened even where the current directory is gone (device_unavailable).
CompletedName complete_file_name(std::string_view name);

// The host's current directory; raises device_unavailable when it cannot be
// read.
std::string current_host_directory();

}  // namespace ninthwise
